#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class DbConnection;

// One row as the database holds it at the moment it is read: the values of the table's schema
// columns by name (any case), each typed as the schema types its column.
class StoredRow {
public:
    bool isEmpty() const { return m_values.isEmpty(); }
    // The schema's column names, in the schema's order.
    const QStringList& columns() const { return m_columns; }
    // The column's value; empty for a column the row does not have.
    QVariant value(const QString& column) const { return m_values.value(column.toLower()); }

private:
    friend StoredRow ReadStoredRow(DbConnection& conn, const QString& table, const QVariant& id);
    QStringList m_columns;
    QHash<QString, QVariant> m_values; // lower-case column -> value
};

// The row of the table (one of the schema's) with this ID, read now; empty when no row has it (another
// station has deleted it). Throws DatabaseError for a table the schema lacks or a failed read.
StoredRow ReadStoredRow(DbConnection& conn, const QString& table, const QVariant& id);
