#pragma once

#include <QAbstractTableModel>
#include <QHash>

class TableObject;

// Shows a table object's visible rows in a view; one column per field. Edits go through the table
// object (which enters the edit state), so a grid and the data-bound fields share one current row.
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

    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // A header title in place of the field name.
    void setColumnTitle(int column, const QString& title);
    void clearColumnTitles();

private:
    TableObject* m_table;
    bool m_readOnly = false;
    QHash<int, QString> m_titles;
};
