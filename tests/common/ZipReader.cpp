/*
 * Pulls one entry's bytes out of a zip archive read fully into memory, finding it through the
 * end-of-central-directory record and the central directory rather than by scanning local headers.
 * Stored entries come back unchanged and deflated ones go through zlib. Anything unreadable yields
 * an empty array.
 */
#include "ZipReader.h"

#include <QFile>
#include <zlib.h>

namespace {

quint32 le32(const QByteArray& b, qsizetype at) {
    // A read past either end gives 0, which ends the directory walk.
    if (at < 0 || at + 4 > b.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24);
}

quint16 le16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return quint16(p[0] | (p[1] << 8));
}

QByteArray inflateRaw(const QByteArray& in, qsizetype expected) {
    QByteArray out(expected, '\0');
    z_stream s{};
    // Negative window bits select raw deflate data with no zlib header, which is how zip entries
    // hold it.
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK)
        return {};
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    s.avail_in = uInt(in.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    const int rc = inflate(&s, Z_FINISH);
    inflateEnd(&s);
    // Output is sized to the recorded uncompressed size, so data that does not end within it gives
    // an empty result.
    return rc == Z_STREAM_END ? out : QByteArray();
}

} // namespace

QByteArray ReadZipEntry(const QString& archive, const QString& entry) {
    QFile f(archive);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray zip = f.readAll();
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return {};
    qsizetype at = le32(zip, end + 16);
    const int count = le16(zip, end + 10);
    const QByteArray want = entry.toUtf8();
    for (int i = 0; i < count && le32(zip, at) == 0x02014b50; ++i) {
        const int method = le16(zip, at + 10);
        const qsizetype packed = le32(zip, at + 20);
        const qsizetype size = le32(zip, at + 24);
        const int nameLen = le16(zip, at + 28), extraLen = le16(zip, at + 30),
                  commentLen = le16(zip, at + 32);
        const qsizetype local = le32(zip, at + 42);
        if (zip.mid(at + 46, nameLen) == want) {
            // Data begins after the local header's 30 fixed bytes plus its own name and extra
            // lengths, which may differ from the central ones: a 5-byte name with no extra at
            // offset 0 starts at 35.
            const qsizetype data = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
            const QByteArray raw = zip.mid(data, packed);
            return method == 0 ? raw : (method == 8 ? inflateRaw(raw, size) : QByteArray());
        }
        at += 46 + nameLen + extraLen + commentLen;
    }
    return {};
}
