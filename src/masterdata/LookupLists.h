#pragma once

#include <QString>
#include <QStringList>

class DataGrid;
class DbConnection;
class QComboBox;

// Replaces a combo box's list; the box's own text stays as it is. An editable box signals no change
// of text on the way (a bound box would otherwise store an empty value for a moment).
void SetComboItems(QComboBox* combo, const QStringList& items);
// Fills a combo box's list with the field of the rows of one lookup type, in the order the database
// returns them; the box's own text stays as it is. Callers pass "Other" and "Name".
void LoadComboItems(QComboBox* combo, DbConnection& conn, const QString& table, const QString& type,
                    const QString& field);
// Gives the grid column bound to the field a pick list of the type's names (shown and stored alike).
// A grid without such a column is an error.
void LoadColumnPickList(DbConnection& conn, DataGrid* grid, const QString& table, const QString& field,
                        const QString& type);
