#pragma once

#include "DbConnection.h"

#include <QString>

// Why the database could not be opened, said so that the user knows what to mend: the embedded file
// (missing, unreadable, not a database, not this program's, read-only) or the server (no answer, an
// unknown host, a refused login, a missing database).
namespace DatabaseProblem {

enum class ServerFailure { Unreachable, UnknownHost, LoginRefused, DatabaseMissing, Other };
// Reads the driver's error text of a failed server connection.
ServerFailure classifyServerError(const QString& driverError);

// Before opening the file: empty when it exists and can be read, otherwise the error text.
QString fileUnusable(const QString& path);
// The file exists but the driver would not open or read it.
QString fileOpenFailed(const QString& path, const QString& driverError);
QString serverOpenFailed(const ConnectionSettings& settings, const QString& driverError);
// The database opened but lacks a table every start needs.
QString notOurs(const ConnectionSettings& settings, const QString& missingTable);

// The file, or the folder its journal is written to, refuses writes (write bits are checked as well
// as access, so that the superuser is held to them too).
bool isReadOnly(const QString& path);
// The warning of a start on a read-only file.
QString readOnlyWarning(const QString& path);

} // namespace DatabaseProblem
