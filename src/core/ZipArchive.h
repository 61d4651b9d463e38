#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Reads one entry of a zip archive (an .xlsx workbook, an exported file) through minizip, the zip
// library libxlsxwriter links as well. Null when the archive or the entry cannot be read.
QByteArray ReadZipEntry(const QString& archive, const QString& entry);

// One entry of a zip archive read as it is inflated, so a large part (a sheet of many rows, or a
// small file that inflates to gigabytes) never has to fit in memory at once. Open after construction
// when the entry could be opened; failed() tells, once read to the end, whether the entry was damaged
// (its check sum did not match) or grew beyond `maxBytes`.
class ZipEntryDevice : public QIODevice {
public:
    ZipEntryDevice(const QString& archive, const QString& entry, qint64 maxBytes);
    ~ZipEntryDevice() override;
    bool isSequential() const override { return true; }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void finish();

    void* m_zip = nullptr;
    bool m_entryOpen = false;
    bool m_failed = false;
    qint64 m_read = 0;
    qint64 m_max = 0;
};
