#pragma once

#include "GridColumn.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTableView>

class DataSource;
class FilterHeader;
class GridFooter;
class QComboBox;
class TableModel;

// The list grid of every screen: columns from a layout (caption, field, width, visibility, "0.00",
// ellipsis button, read-only, colour, pick lists), the shared row colours, sorting by a click on a
// title, an optional filter row under the titles, an optional footer of sums and fixed texts, row
// numbers, a find dialog and the fit-columns mode of its context menu. Its current row and the
// dataset's current row are one; rows change only while the dataset browses, so a row being edited
// is never left by a click in the grid.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(DataSource* source = nullptr, QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    TableModel* tableModel() const { return m_model; }

    // Shows these columns in this order; until it is called the grid shows every field under its name.
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    // A pick list for the column of a field: the texts shown and the values stored.
    void setColumnPickList(const QString& field, const QStringList& items, const QStringList& keys);

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // Stretches the shown columns over the grid's width; toggled by the context menu too.
    void setFitColumns(bool fit);
    bool fitColumns() const { return m_fit; }

    // The filter row: a drop-down per column listing the column's values; the chosen or typed texts
    // filter the loaded rows (a listed value matches exactly, other text anywhere in the cell).
    void setFilterRow(bool on);
    bool hasFilterRow() const;
    QComboBox* filterEditor(int column) const;
    void setFilterText(int column, const QString& text);
    // The distinct texts of the column over all loaded rows, sorted.
    QStringList filterValues(int column) const;

    // A footer row in the colour; columns whose field (upper case) is listed show running sums over
    // the rows shown.
    void setFooter(const QStringList& upperCaseFields, const QColor& color);
    // A fixed centred footer text under a column, by index over all layout columns.
    void setFooterCaption(int column, const QString& text);
    bool hasFooter() const { return m_footerOn; }
    QString footerText(int column) const;

    // The shared row colours of list grids; off, columns show their own colours.
    void setRowColors(bool on);
    void setShowRowNumbers(bool on);
    // Ctrl+F opens a find dialog over the current column.
    void setFindEnabled(bool on);
    // The next row after the current one whose cell in the column contains the text (any case);
    // makes it current and answers whether one was found.
    bool findNext(const QString& text, int column);

    // Whether the dataset holds the cursor on its row: it is inserting or editing it.
    bool keepsRow() const;
    // Whether the cursor may leave the current row; an editable grid first saves the row being
    // edited, showing the error and answering false when the save is refused.
    bool canLeaveRow();

signals:
    // The ellipsis button of a cell was clicked; the current row is the cell's row.
    void editButtonClicked(const QString& field);

protected:
    void updateGeometries() override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class FilterHeader;
    friend class GridDelegate;
    friend class GridFooter;
    void bindModel();
    void applyColumns();
    void followDataSet();
    void rowChosen(const QModelIndex& current);
    void titleClicked(int column);
    void applyFilterRow();
    void showFindDialog();
    void invalidateFooter();

    DataSource* m_source = nullptr;
    TableModel* m_model = nullptr;
    FilterHeader* m_header;
    GridFooter* m_footer;
    QList<GridColumn> m_columns;
    bool m_layout = false;
    bool m_readOnly = false;
    bool m_rowColors = true;
    bool m_fit = false;
    bool m_syncing = false;
    bool m_footerOn = false;
    QSet<QString> m_sumFields;
    QHash<int, QString> m_footerCaptions;
    mutable QHash<int, QString> m_footerCache;
    mutable bool m_footerValid = false;
    QAction* m_findAction = nullptr;
    QList<QMetaObject::Connection> m_tableConnections;
    QPointer<QWidget> m_editor; // the cell editor opened last
};

// The read-only list of a name-and-remark screen: "名称" (Name) and "备注" (TMemo), fitted to the width.
DataGrid* NameRemarkGrid(DataSource* source, QWidget* parent, const char* objectName);
