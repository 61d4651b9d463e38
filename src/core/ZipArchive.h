#pragma once

#include <QByteArray>
#include <QString>

// Reads one entry of a zip archive (an .xlsx workbook, an exported file) through minizip, the zip
// library libxlsxwriter links as well. Null when the archive or the entry cannot be read.
QByteArray ReadZipEntry(const QString& archive, const QString& entry);
