#pragma once

#include "GridColumn.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVector>

class TableObject;

// Shows a table object's visible rows in a view: one column per field, or the columns of a grid
// layout. Edits go through the table object (which enters the edit state), so a grid and the
// data-bound fields share one current row. Rows take the shared row colours.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableModel(TableObject* table, QObject* parent = nullptr);

    TableObject* table() const { return m_table; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The shared row colours (on by default) paint over column colours, as in every list grid.
    void setRowColors(bool on) { m_rowColors = on; }
    bool rowColors() const { return m_rowColors; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool readOnly() const { return m_readOnly; }
    // Layout columns in place of one column per field (an empty layout has no columns).
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    // The dataset field of a model column; -1 when it has none.
    int fieldOf(int column) const;
    // The text a cell shows: "0.00" for two-decimal columns, the pick-list text for pick lists.
    QString displayText(int row, int column) const;
    // The same for a value of that column's field already at hand.
    QString displayValue(const QVariant& value, int column, int field) const;

private:
    void mapFields();

    TableObject* m_table;
    bool m_readOnly = false;
    bool m_rowColors = true;
    QList<GridColumn> m_columns;
    bool m_layout = false;  // false: one column per field
    QVector<int> m_fieldOf; // per layout column
};
