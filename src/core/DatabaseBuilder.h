#pragma once

#include "Schema.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QVector>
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
// Called once for each shipped row with its table, the columns given and their values, already turned
// into the dialect's bound values.
using RowSink = std::function<void(const TableDef& table, const QVector<const ColumnDef*>& columns,
                                   const QVariantList& values)>;
// Reads the shipped rows file; throws DatabaseError on a malformed file or an unknown table/column.
void readShippedRows(const Dialect& dialect, const QString& jsonPath, const CellTransform& transform,
                     const RowSink& sink);
// Reads the shipped rows file into the database.
void loadShippedRows(DbConnection& conn, const QString& jsonPath, const CellTransform& transform = {});
// Both, in one transaction.
void build(DbConnection& conn, const QString& jsonPath, const CellTransform& transform = {});

// A plain SQL script (UTF-8) that makes in an empty PostgreSQL database what build() makes: every
// table and index, the schema version and the shipped rows, in one transaction. For psql, so that
// the server database can be delivered without a server at build time. Throws DatabaseError.
QByteArray postgresScript(const QString& jsonPath);

// What installServer found and did.
enum class ServerResult { Created, Upgraded, UpToDate };
// Makes the server database of the settings ready for the program: creates the database when the
// server has none of that name and builds it; a database that already holds the program's tables is
// never rebuilt, only brought up to the current schema version. Throws DatabaseError.
ServerResult installServer(const ConnectionSettings& settings, const QString& jsonPath);

} // namespace DatabaseBuilder
