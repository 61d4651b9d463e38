#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class DbConnection;

// Backup, restore and compaction of the embedded database file. The file holds every record of the
// firm, so each action first makes its new file complete and checked under a temporary name beside
// the target, and only then puts it in place with one atomic rename; a failure leaves every existing
// file as it was. All of them throw DatabaseError with the reason the user reads.
namespace DatabaseFiles {

// Empty on the embedded file; on the server the sentence that sends the user to the server tool.
QString serverRefusal(const DbConnection& conn);

// "Quotation_bak_2026-12-12.db": the date in a form that can always stand in a file name.
QString backupFileName(const QDate& date);

// Empty when the file is a sound database of this program (a SQLite file that passes its integrity
// check, holds the program's tables and is not newer than the program); otherwise why it is not.
// The file is opened read-only.
QString checkDatabaseFile(const QString& path);

// Writes a consistent copy of the open embedded database to target, through SQLite's own online copy
// (VACUUM INTO), while the program keeps running. An existing target is replaced only once the new
// copy is complete and checked.
void backupTo(DbConnection& conn, const QString& target);

// Replaces the database of the open connection by the chosen file. The file is checked first; then
// the current database is kept as a dated safety copy beside it, and the checked copy of the chosen
// file takes its place. On success the connection stays closed (the program ends) and the safety
// copy's path is returned; on failure the database is untouched and the connection open again.
QString restoreFrom(DbConnection& conn, const QString& source, const QDateTime& now);

// Rewrites the database compactly (VACUUM INTO a work file beside it), checks the result and puts it
// in place. On success and on failure the connection is open again afterwards; on failure the
// database file is exactly as it was.
void compact(DbConnection& conn);

} // namespace DatabaseFiles
