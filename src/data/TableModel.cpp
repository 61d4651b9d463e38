/*
 * Exposes a table object to Qt item views. Row and column counts, values and field names come
 * straight from the table object, and its reset and row-changed signals are relayed as the model's
 * reset and dataChanged. Edits made in a view are written back through the table object after
 * moving its current row there. Header titles set here replace field names until they are cleared.
 */
#include "TableModel.h"

#include "TableObject.h"

TableModel::TableModel(TableObject* table, QObject* parent) : QAbstractTableModel(parent), m_table(table) {
    connect(table, &TableObject::aboutToReset, this, [this] { beginResetModel(); });
    connect(table, &TableObject::reset, this, [this] { endResetModel(); });
    // The changed range covers every column of the row; std::max keeps the last index at 0 when
    // there are no columns.
    connect(table, &TableObject::rowChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1))); });
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table->recordCount();
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table->fieldCount();
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const QVariant v = m_table->valueAt(index.row(), index.column());
    if (role == Qt::EditRole)
        return v;
    if (role == Qt::DisplayRole) {
        // Booleans give no display text, so only the check state from CheckStateRole is drawn.
        if (v.typeId() == QMetaType::Bool)
            return {}; // shown as a check box
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime d = v.toDateTime();
            // A time of exactly 00:00 is taken as a date only and shown without the time part; any
            // other time shows to the second.
            return d.time() == QTime(0, 0) ? d.date().toString(QStringLiteral("yyyy-MM-dd"))
                                           : d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        return v;
    }
    if (role == Qt::CheckStateRole && m_table->field(index.column()).kind == ColumnKind::Boolean)
        return v.toBool() ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only cells whose flags allow editing or checking take a value, so read-only fields and a
    // read-only model refuse here as well.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    // The table object's current row moves first, so the value lands in the clicked row; a
    // browsing table enters the edit state before the value is set.
    m_table->moveTo(index.row());
    if (m_table->state() == DataState::Browse)
        m_table->edit();
    m_table->setValue(index.column(), v);
    return true;
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || m_readOnly || m_table->field(index.column()).readOnly)
        return f;
    // Boolean fields are toggled as check boxes and are never offered as text editors.
    if (m_table->field(index.column()).kind == ColumnKind::Boolean)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_titles.contains(section)        ? m_titles.value(section)
               : section < m_table->fieldCount() ? m_table->field(section).name
                                                 : QString();
    // Vertical headers number the rows from 1.
    return section + 1;
}

void TableModel::setColumnTitle(int column, const QString& title) {
    m_titles.insert(column, title);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void TableModel::clearColumnTitles() {
    // With no titles set there is nothing to announce, so no header signal is sent.
    if (m_titles.isEmpty())
        return;
    m_titles.clear();
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}
