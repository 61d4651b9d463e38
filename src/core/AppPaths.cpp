/*
 * Resolves the program folder: a non-empty override from setProgramDir wins, otherwise the
 * executable's folder; the database path derives from it.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace AppPaths {

namespace {
QString g_override;
}

QString programDir() {
    return g_override.isEmpty() ? QCoreApplication::applicationDirPath() : g_override;
}

void setProgramDir(const QString& dir) {
    g_override = dir;
}

QString databaseFile() {
    return QDir::cleanPath(QDir(programDir()).absoluteFilePath(QStringLiteral("Database/Quotation.db")));
}

} // namespace AppPaths
