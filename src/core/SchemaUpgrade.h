#pragma once

#include "DatabaseError.h"

#include <QStringList>

class Dialect;

class DbConnection;

// A database whose schema is newer than this program knows: it is not opened.
class SchemaTooNewError : public DatabaseError {
public:
    SchemaTooNewError(int stored, int known);
    int stored() const { return m_stored; }

private:
    int m_stored;
};

// The schema version a database has reached and the numbered steps that bring an older database up
// to the program's version. Version 1 is the schema of databases made before the version was
// stored; every later step is one unit of work, so a failed step leaves the database as it was.
namespace SchemaUpgrade {

// The version this program creates and expects.
int currentVersion();
// The version stored in the database: 1 when it stores none.
int storedVersion(DbConnection& conn);
// Records the version (inside the caller's unit of work).
void writeVersion(DbConnection& conn, int version);
// The statements writeVersion runs, for a script that builds a database without a connection.
QStringList versionStatements(const Dialect& dialect, int version);
// Upgrades step by step; returns the version found before. Several stations may start at once:
// one upgrades while the others wait, then find the work done. Throws SchemaTooNewError for a
// database newer than the program and DatabaseError when a step fails.
int upgrade(DbConnection& conn);

} // namespace SchemaUpgrade
