#pragma once

#include "Dialect.h"

#include <QString>
#include <QStringList>
#include <vector>

struct ColumnDef {
    QString name;
    ColumnKind kind;
    int size = 0;           // characters, where the program fixes it
    QString defaultValue{}; // a text default the database supplies for new rows
    int since = 1;          // the schema version that added the column
};

// The column every stored table has for optimistic locking: each update raises it by one, and an
// update or delete must find the value it read, or another station has changed the row meanwhile.
inline const QString kRowVersion = QStringLiteral("RowVersion");

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    int since = 1;                                      // the schema version that added the table
    const ColumnDef* column(const QString& name) const; // without regard to case
};

struct IndexDef {
    QString table;
    QStringList columns;
    bool unique = false;
    int since = 1; // the schema version that added the index
    // A partial index: only the rows where this column is empty (none when blank).
    QString whereEmpty{};
    QString name() const;
};

// Every table, column and index of the database, for both engines, as of the program's schema
// version (see SchemaUpgrade for how older databases reach it).
namespace Schema {

const std::vector<TableDef>& tables();
const TableDef* table(const QString& name); // without regard to case
// The column, for names that are about to go into SQL; throws DatabaseError for a table or column
// the schema does not have.
const ColumnDef& requireColumn(const QString& table, const QString& column);
// The column's name quoted for the dialect, checked as requireColumn checks it.
QString quotedColumn(const Dialect& dialect, const QString& table, const QString& column);
const std::vector<IndexDef>& indexes();
// A column as it stands in CREATE TABLE or ALTER TABLE ... ADD COLUMN.
QString columnDefinition(const Dialect& dialect, const ColumnDef& column);
QString createTableStatement(const Dialect& dialect, const TableDef& table);
QString createIndexStatement(const Dialect& dialect, const IndexDef& index);
// CREATE TABLE and CREATE INDEX statements of a new database in the dialect, in dependency-free order.
QStringList createStatements(const Dialect& dialect);

} // namespace Schema
