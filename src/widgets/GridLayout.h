#pragma once

#include "GridColumn.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class DataGrid;
class DataSource;
class DbConnection;

// Splits at every separator; the text after the last one (possibly empty) is the last piece.
void SplitText(const QString& text, const QString& separator, QStringList& pieces);

// Colour text "#rrggbb". Reading drops every "#", every run of three blanks and every double quote,
// then reads characters 1-2, 3-4 and 5-6 as hexadecimal red, green and blue (invalid or missing: 0).
QColor HexToColor(const QString& text);
// "#" and two lower-case hexadecimal digits each for red, green and blue.
QString ColorToHex(const QColor& color);

// The row colours every list grid shares.
struct GridRowColors {
    QColor background;
    QColor text; // invalid: unchanged
};
// Selected: #95BBFF with red text; otherwise #D8E9D8 for odd record numbers, #F7FBFF for even ones (a
// record number of 0 or less counts as even).
GridRowColors PaintGridRow(int recordNumber, bool selected);

// The columns of a grid from the FieldShow rows of one TableName, in ShowID order.
QList<GridColumn> ReadGridLayout(DbConnection& conn, const QString& tableName,
                                 bool withReadOnlyAndColor = true);

// Builds the grid's columns from FieldShow, with the filter row when asked, binds the grid to the
// data source and reopens the source's dataset so that it is read with the new columns.
void LoadGridLayout(DbConnection& conn, DataGrid* grid, const QString& tableName, DataSource* source,
                    bool filterRow);
// The same columns without read-only state and colour, always with the filter row; neither binds the
// grid nor opens anything.
void LoadGridLayoutOnly(DbConnection& conn, DataGrid* grid, const QString& tableName, DataSource* source);

// One footer row in the colour; the columns whose field is in the comma-separated list (any case)
// show their running sums.
void SetFooterSums(DataGrid* grid, const QString& fields, const QColor& color);
// A fixed centred footer text under the column at this index (counting hidden columns).
void SetFooterCaption(DataGrid* grid, int column, const QString& text);
