#pragma once

#include <QByteArray>
#include <QString>

// Reads one entry of a zip archive (stored or deflated), by its central directory; empty when the
// archive or the entry cannot be read.
QByteArray ReadZipEntry(const QString& archive, const QString& entry);
