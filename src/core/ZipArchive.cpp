/*
 * Wraps minizip for reading workbook parts. ReadZipEntry opens the archive, inflates one named
 * entry fully into memory and closes the entry and archive on every path, returning a null array
 * on any failure and a non-null empty one for an empty entry. ZipEntryDevice keeps the archive and
 * entry open as a sequential read-only QIODevice, counting inflated bytes against its cap and
 * recording damage in m_failed, so callers check failed() after reading.
 */
#include "ZipArchive.h"

#include <QFile>
#include <algorithm>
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
            // The reservation trusts the header's size only up to 1 GiB; the loop still appends
            // whatever actually inflates.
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

ZipEntryDevice::ZipEntryDevice(const QString& archive, const QString& entry, qint64 maxBytes)
    : m_max(maxBytes) {
    const QByteArray path = QFile::encodeName(archive);
    unzFile zip = unzOpen64(path.constData());
    m_zip = zip;
    if (zip && !entry.isEmpty() && unzLocateFile(zip, entry.toUtf8().constData(), 1) == UNZ_OK &&
        unzOpenCurrentFile(zip) == UNZ_OK) {
        m_entryOpen = true;
        // The device is opened only when the entry is, so isOpen() tells callers whether reading
        // can start.
        QIODevice::open(QIODevice::ReadOnly);
    } else {
        m_failed = true;
    }
}

ZipEntryDevice::~ZipEntryDevice() {
    if (m_entryOpen)
        unzCloseCurrentFile(static_cast<unzFile>(m_zip));
    if (m_zip)
        unzClose(static_cast<unzFile>(m_zip));
}

void ZipEntryDevice::finish() {
    if (!m_entryOpen)
        return;
    m_entryOpen = false;
    // The close checks the check sum of an entry read to its end.
    if (unzCloseCurrentFile(static_cast<unzFile>(m_zip)) != UNZ_OK)
        m_failed = true;
}

qint64 ZipEntryDevice::readData(char* data, qint64 maxSize) {
    if (!m_entryOpen)
        return -1;
    if (maxSize <= 0) // asked for nothing: minizip's 0 would read as the end of the entry
        return 0;
    const int n =
        unzReadCurrentFile(static_cast<unzFile>(m_zip), data, unsigned(std::min<qint64>(maxSize, 1 << 20)));
    // A read error or passing maxBytes ends the entry at once and marks it failed; its check sum
    // is then not tested.
    if (n < 0 || (m_read += n) > m_max) {
        m_failed = true;
        m_entryOpen = false;
        unzCloseCurrentFile(static_cast<unzFile>(m_zip));
        return -1;
    }
    if (n == 0) {
        finish();
        return -1;
    }
    return n;
}
