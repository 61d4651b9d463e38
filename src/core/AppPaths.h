#pragma once

#include <QString>

// The program's own folder (the database file and the report templates are found there) as
// opposed to the current directory (config.ini, Images, Tools, the restart target).
namespace AppPaths {

QString programDir();
// Lets a test stand in for the folder of the executable.
void setProgramDir(const QString& dir);
// programDir()/Database/Quotation.db, absolute and normalised.
QString databaseFile();

} // namespace AppPaths
