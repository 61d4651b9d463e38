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
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    const ColumnDef* column(const QString& name) const; // without regard to case
};

// Every table and column of the database, for both engines.
namespace Schema {

const std::vector<TableDef>& tables();
const TableDef* table(const QString& name); // without regard to case
// The column, for names that are about to go into SQL; throws DatabaseError for a table or column
// the schema does not have.
const ColumnDef& requireColumn(const QString& table, const QString& column);
// CREATE TABLE and CREATE UNIQUE INDEX statements in the dialect, in dependency-free order.
QStringList createStatements(const Dialect& dialect);

} // namespace Schema
