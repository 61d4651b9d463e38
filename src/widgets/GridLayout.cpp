/*
 * Reads per-table grid column layouts from the FieldShow table and applies them to a DataGrid,
 * with small helpers for colour text, row colours and footers. ReadGridLayout is the one query
 * that both loaders go through. LoadGridLayout sets the columns and the filter row before it binds
 * the data source and reopens its dataset.
 */
#include "GridLayout.h"

#include "DataGrid.h"
#include "FieldBinder.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"

#include <QSqlQuery>

void SplitText(const QString& text, const QString& separator, QStringList& pieces) {
    // Empty pieces are kept: "A,,B," gives "A", "", "B", "", and an empty text gives one empty
    // piece.
    pieces = text.split(separator, Qt::KeepEmptyParts);
}

QColor HexToColor(const QString& text) {
    QString t = text;
    t.remove(u'#');
    t.remove(QStringLiteral("   "));
    t.remove(u'"');
    auto part = [&](int at) {
        bool ok = false;
        const int v = t.mid(at, 2).toInt(&ok, 16);
        return ok ? v : 0;
    };
    // Example: "#1A2B3C" is stripped to "1A2B3C" and reads as 26, 43, 60; a short text such as
    // "1A" yields 26, 0, 0.
    return QColor(part(0), part(2), part(4));
}

QString ColorToHex(const QColor& color) {
    // toRgb first converts a colour held in another colour spec; each channel is zero-padded to
    // two digits, so a red of 10 writes "0a".
    const QColor c = color.toRgb();
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QChar(u'0'))
        .arg(c.green(), 2, 16, QChar(u'0'))
        .arg(c.blue(), 2, 16, QChar(u'0'));
}

GridRowColors PaintGridRow(int recordNumber, bool selected) {
    if (selected)
        return {QColor(0x95, 0xBB, 0xFF), QColor(0xFF, 0x00, 0x00)};
    // The positive check keeps negative numbers on the even colour, since their remainder is
    // negative in C++.
    const bool odd = recordNumber > 0 && recordNumber % 2 == 1;
    return {odd ? QColor(0xD8, 0xE9, 0xD8) : QColor(0xF7, 0xFB, 0xFF), QColor()};
}

QList<GridColumn> ReadGridLayout(DbConnection& conn, const QString& tableName, bool withReadOnlyAndColor) {
    const Dialect& d = conn.dialect();
    auto q = [&](const char* name) { return d.quote(QString::fromLatin1(name)); };
    QSqlQuery query = conn.exec(QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7, %8 FROM %9 WHERE %10 = ? "
                                               "ORDER BY %11")
                                    .arg(q("Show"), q("Name"), q("Field"), q("width"), q("DotSize"),
                                         q("ShowButton"), q("ReadOnly"), q("Color"), q("FieldShow"))
                                    .arg(q("TableName"), q("ShowID")),
                                {tableName});
    QList<GridColumn> columns;
    while (query.next()) {
        GridColumn c;
        c.visible = query.value(0).toInt() == 1;
        c.title = query.value(1).toString();
        c.field = query.value(2).toString();
        c.width = query.value(3).toInt();
        // Only a DotSize of exactly 2 marks two decimals.
        c.twoDecimals = query.value(4).toInt() == 2;
        c.button = query.value(5).toInt() == 1;
        if (withReadOnlyAndColor) {
            c.readOnly = query.value(6).toInt() == 1;
            const QString color = query.value(7).toString();
            if (!color.isEmpty())
                c.color = HexToColor(color);
        }
        columns << c;
    }
    return columns;
}

void LoadGridLayout(DbConnection& conn, DataGrid* grid, const QString& tableName, DataSource* source,
                    bool filterRow) {
    grid->setColumns(ReadGridLayout(conn, tableName));
    grid->setFilterRow(filterRow);
    grid->setDataSource(source);
    TableObject* t = source->dataSet();
    // Closing first makes open reread the dataset even when it was already open.
    t->close();
    t->open();
}

void LoadGridLayoutOnly(DbConnection& conn, DataGrid* grid, const QString& tableName, DataSource*) {
    grid->setColumns(ReadGridLayout(conn, tableName, false));
    grid->setFilterRow(true);
}

void SetFooterSums(DataGrid* grid, const QString& fields, const QColor& color) {
    QStringList pieces;
    SplitText(fields.toUpper(), QStringLiteral(","), pieces);
    grid->setFooter(pieces, color);
}

void SetFooterCaption(DataGrid* grid, int column, const QString& text) {
    grid->setFooterCaption(column, text);
}
