#pragma once

#include "core/TableObject.h"

#include <QString>
#include <optional>

class DataGrid;
class DbConnection;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

// The search-field drop-down: the captions of the shown FieldShow columns of the table, in order,
// with the default caption as its text.
void LoadSearchFields(QComboBox* fields, DbConnection& conn, const QString& tableName,
                      const QString& defaultCaption);

// The keyword search as a filter condition: the column whose caption the drop-down shows (the last
// one in order when several match) contains the keyword as typed, in any case. None when no shown
// column has that caption.
std::optional<FilterCondition> BuildSearchFilter(QComboBox* fields, DbConnection& conn,
                                                 const QString& tableName, QLineEdit* keyword);

// Filters the grid's rows by the keyword, rereading the table; refuses an empty field or keyword and
// shows all rows again when nothing matches.
void SearchGrid(QComboBox* fields, DataGrid* grid, DbConnection& conn, QLineEdit* keyword,
                const QString& tableName);

// Rows of the selected category node and the nodes below it (column starting with the node's code in
// mode 1, its name in mode 0); the root node shows all rows.
void FilterByTreeNode(QTreeWidget* tree, DataGrid* grid, const QString& column, int mode);

// prefix + the number of rows the grid shows + suffix, such as "当前共有12个货物记录".
void ShowRecordCount(const QString& prefix, const QString& suffix, QLabel* panel, DataGrid* grid);
