#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <functional>

class DbConnection;
struct ConnectionSettings;

// Creates the tables of a new database and fills the rows a new installation ships with. The same
// code builds the delivered SQLite file and the server database.
namespace DatabaseBuilder {

// Turns a JSON cell of the shipped rows into the value to store. Without one, defaultCell is used:
// plain values as they stand, and {"argon2id": "..."} as the hash of that password.
using CellTransform =
    std::function<QVariant(const QString& table, const QString& column, const QJsonValue& cell)>;

QVariant defaultCell(const QString& table, const QString& column, const QJsonValue& cell);
// Every table and index of the current schema version, and that version.
void createSchema(DbConnection& conn);
// Reads the shipped rows file; throws DatabaseError on a malformed file or an unknown table/column.
void loadShippedRows(DbConnection& conn, const QString& jsonPath, const CellTransform& transform = {});
// Both, in one transaction.
void build(DbConnection& conn, const QString& jsonPath, const CellTransform& transform = {});

// What installServer found and did.
enum class ServerResult { Created, Upgraded, UpToDate };
// Makes the server database of the settings ready for the program: creates the database when the
// server has none of that name and builds it; a database that already holds the program's tables is
// never rebuilt, only brought up to the current schema version. Throws DatabaseError.
ServerResult installServer(const ConnectionSettings& settings, const QString& jsonPath);

} // namespace DatabaseBuilder
