/*
 * Fills combo-box lists and grid pick lists with one column of the lookup rows of a given Type.
 * Both loaders share one query helper, which checks the table and columns against the schema and
 * binds the type as a parameter.
 */
#include "LookupLists.h"

#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Schema.h"
#include "widgets/DataGrid.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QSqlQuery>

namespace {

QStringList values(DbConnection& conn, const QString& table, const QString& type, const QString& field) {
    // The schema lookups come first, so an unknown table or field fails before any SQL runs, and
    // the quoted names come from the schema rather than from the caller's text.
    const ColumnDef& column = Schema::requireColumn(table, field);
    Schema::requireColumn(table, QStringLiteral("Type"));
    const Dialect& d = conn.dialect();
    QSqlQuery q = conn.exec(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
            .arg(d.quote(column.name), d.quote(Schema::table(table)->name), d.quote(QStringLiteral("Type"))),
        {type});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

void LoadComboItems(QComboBox* combo, DbConnection& conn, const QString& table, const QString& type,
                    const QString& field) {
    SetComboItems(combo, values(conn, table, type, field));
}

void SetComboItems(QComboBox* combo, const QStringList& items) {
    const QString text = combo->currentText();
    // Only an editable box is muted, because clear() would empty its edit text. A non-editable box
    // reselects its old text by search, ending at index -1 when the new list lacks it, and reports
    // that change as usual.
    const QSignalBlocker quiet(combo->isEditable() ? combo : nullptr);
    combo->clear();
    combo->addItems(items);
    if (combo->isEditable())
        combo->setEditText(text);
    else
        combo->setCurrentIndex(combo->findText(text));
}

void LoadColumnPickList(DbConnection& conn, DataGrid* grid, const QString& table, const QString& field,
                        const QString& type) {
    bool found = false;
    for (const GridColumn& c : grid->columns())
        found = found || c.field.compare(field, Qt::CaseInsensitive) == 0;
    if (!found)
        throw DatabaseError(QStringLiteral("the grid has no column for %1").arg(field));
    const QStringList names = values(conn, table, type, QStringLiteral("Name"));
    grid->setColumnPickList(field, names, names);
}
