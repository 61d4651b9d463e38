#include "ZipArchive.h"

#include <QFile>
#include <unzip.h>

QByteArray ReadZipEntry(const QString& archive, const QString& entry) {
    const QByteArray path = QFile::encodeName(archive);
    unzFile zip = unzOpen64(path.constData());
    if (!zip)
        return {};
    QByteArray out;
    // Case-sensitive: the parts of a workbook are named exactly.
    if (unzLocateFile(zip, entry.toUtf8().constData(), 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK) {
            QByteArray data;
            data.reserve(qsizetype(std::min<ZPOS64_T>(info.uncompressed_size, 1u << 30)));
            char buffer[65536];
            int n = 0;
            while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
                data.append(buffer, n);
            // A damaged entry (n < 0) or a failed CRC check at the close gives nothing.
            if (unzCloseCurrentFile(zip) == UNZ_OK && n == 0)
                out = data.isNull() ? QByteArray("") : data;
        } else {
            unzCloseCurrentFile(zip);
        }
    }
    unzClose(zip);
    return out;
}
