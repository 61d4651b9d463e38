/*
 * Builds keyword and category filters for a data grid from the table's FieldShow layout. The
 * search drop-down is filled with the captions of visible columns, and BuildSearchFilter maps the
 * chosen caption back to its field. SearchGrid then has the database select the matching rows,
 * while FilterByTreeNode filters the loaded rows by a tree node's code or name. Each of the
 * drop-down, filter-building and search calls rereads the layout from the database.
 */
#include "GridSearch.h"

#include "DataGrid.h"
#include "FieldBinder.h"
#include "GridLayout.h"
#include "core/DbConnection.h"
#include "widgets/Seams.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// The shown FieldShow columns of a table, in order.
QList<GridColumn> shownColumns(DbConnection& conn, const QString& tableName) {
    QList<GridColumn> shown;
    for (const GridColumn& c : ReadGridLayout(conn, tableName, false))
        if (c.visible)
            shown << c;
    return shown;
}

TableObject* dataSetOf(DataGrid* grid) {
    return grid->dataSource() ? grid->dataSource()->dataSet() : nullptr;
}

} // namespace

void LoadSearchFields(QComboBox* fields, DbConnection& conn, const QString& tableName,
                      const QString& defaultCaption) {
    fields->clear();
    for (const GridColumn& c : shownColumns(conn, tableName))
        fields->addItem(c.title);
    // An editable combo shows the default caption even when no item carries it; a fixed combo that
    // finds no match is left with no selection (index -1).
    if (fields->isEditable())
        fields->setEditText(defaultCaption);
    else
        fields->setCurrentIndex(fields->findText(defaultCaption));
}

std::optional<FilterCondition> BuildSearchFilter(QComboBox* fields, DbConnection& conn,
                                                 const QString& tableName, QLineEdit* keyword) {
    std::optional<QString> column;
    for (const GridColumn& c : shownColumns(conn, tableName))
        if (c.title == fields->currentText())
            column = c.field; // the last one of that caption wins
    if (!column)
        return std::nullopt;
    FilterCondition c;
    c.field = *column;
    c.op = FilterCondition::Op::Contains;
    c.value = keyword->text();
    c.cs = Qt::CaseInsensitive;
    return c;
}

void SearchGrid(QComboBox* fields, DataGrid* grid, DbConnection& conn, QLineEdit* keyword,
                const QString& tableName) {
    TableObject* t = dataSetOf(grid);
    if (!t)
        return;
    // An empty field or keyword is refused before any layout query is made.
    const std::optional<FilterCondition> filter = fields->currentText().isEmpty() || keyword->text().isEmpty()
                                                      ? std::nullopt
                                                      : BuildSearchFilter(fields, conn, tableName, keyword);
    if (!filter) {
        ShowInformation(grid, QStringLiteral("查询请求无效"),
                        QStringLiteral("请先选择需要查询的字段并输入关键字！"));
        // Turning the filter off brings back the rows both for a refused search and for one that
        // finds nothing.
        t->setFiltered(false);
        return;
    }
    // The database selects the rows: a large table is not read whole to show a few.
    t->selectInDatabase({*filter});
    if (t->recordCount() == 0) {
        ShowInformation(grid, QStringLiteral("没有符合条件的结果"),
                        QStringLiteral("数据库中不包含您要查询的内容！请重新设置查询条件。"));
        t->setFiltered(false);
    }
}

void FilterByTreeNode(QTreeWidget* tree, DataGrid* grid, const QString& column, int mode) {
    TableObject* t = dataSetOf(grid);
    QTreeWidgetItem* node = tree->currentItem();
    if (!t || !node)
        return;
    // The first top-level node is taken as the root that shows all rows.
    if (node == tree->topLevelItem(0)) {
        t->setFiltered(false);
        return;
    }
    // A node reads "code-name".
    const QString text = node->text(0);
    const qsizetype dash = text.indexOf(u'-');
    // For "01-Fruit" the dash is at 2, so mode 1 takes "01" and any other mode takes "Fruit"; with
    // no dash, both modes take the whole text.
    const QString key = mode == 1 ? text.left(dash < 0 ? text.size() : dash) : text.mid(dash + 1);
    FilterCondition c;
    c.field = column;
    c.op = FilterCondition::Op::StartsWith;
    c.value = key;
    t->setFilter({c});
    t->setFiltered(true);
}

void ShowRecordCount(const QString& prefix, const QString& suffix, QLabel* panel, DataGrid* grid) {
    TableObject* t = dataSetOf(grid);
    // A grid without a dataset, or with a closed one, reports 0.
    panel->setText(prefix + QString::number(t && t->isActive() ? t->recordCount() : 0) + suffix);
}
