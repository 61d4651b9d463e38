/*
 * Reads one row by ID, naming the schema's columns in schema order so the i-th result value
 * belongs to the i-th column. Each value is stored under its lower-case name, converted to its
 * column's kind.
 */
#include "StoredRow.h"

#include "DatabaseError.h"
#include "DbConnection.h"
#include "Schema.h"

#include <QSqlQuery>

StoredRow ReadStoredRow(DbConnection& conn, const QString& table, const QVariant& id) {
    const TableDef* def = Schema::table(table);
    if (!def)
        throw DatabaseError(QStringLiteral("表 %1 不在数据库结构中。").arg(table));
    const Dialect& d = conn.dialect();
    QStringList quoted;
    for (const ColumnDef& c : def->columns)
        quoted << d.quote(c.name);
    QSqlQuery q = conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                .arg(quoted.join(u','), d.quote(def->name), d.quote(QStringLiteral("ID"))),
                            {id});
    StoredRow row;
    // When no row has this ID, the result stays empty, with no column names either.
    if (!q.next())
        return row;
    for (int i = 0; i < int(def->columns.size()); ++i) {
        const ColumnDef& c = def->columns[i];
        row.m_columns << c.name;
        row.m_values.insert(c.name.toLower(), Dialect::fromEngine(c.kind, q.value(i)));
    }
    return row;
}
