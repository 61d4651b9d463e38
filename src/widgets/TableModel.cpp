/*
 * Adapts a TableObject to Qt's item views: each model column maps to a dataset field, either one
 * per field or through the layout columns given to setColumns, and fieldOf is the one place that
 * mapping is read. The table's reset signals are relayed as model resets, and rowChanged as
 * dataChanged over the whole row. Reads format values by column settings and field kind. Writes
 * move the table to the row, enter the edit state when it is browsing and set the field, and
 * errors are shown through RunGuarded.
 */
#include "TableModel.h"

#include "GridLayout.h"
#include "SlotGuard.h"
#include "core/NumberText.h"
#include "core/TableObject.h"

#include <QWidget>

TableModel::TableModel(TableObject* table, QObject* parent) : QAbstractTableModel(parent), m_table(table) {
    // Bracketing the table's reload keeps views from reading rows halfway through it.
    connect(table, &TableObject::aboutToReset, this, [this] { beginResetModel(); });
    connect(table, &TableObject::reset, this, [this] {
        mapFields(); // the fields may have changed with a reopen
        endResetModel();
    });
    // Covers the whole row, from column 0 to the last column.
    connect(table, &TableObject::rowChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1))); });
}

void TableModel::setColumns(const QList<GridColumn>& columns) {
    beginResetModel();
    m_columns = columns;
    // Once set, the layout stays in force; an empty list gives a model with no columns, not one
    // column per field.
    m_layout = true;
    mapFields();
    endResetModel();
}

void TableModel::mapFields() {
    // One entry per layout column, in the same order, each resolved by field name against the
    // table's current fields.
    m_fieldOf.clear();
    for (const GridColumn& c : std::as_const(m_columns))
        m_fieldOf << m_table->fieldIndex(c.field);
}

int TableModel::fieldOf(int column) const {
    if (!m_layout)
        return column < m_table->fieldCount() ? column : -1;
    return column >= 0 && column < m_fieldOf.size() ? m_fieldOf[column] : -1;
}

int TableModel::rowCount(const QModelIndex& parent) const {
    // An inactive table shows no rows.
    return parent.isValid() || !m_table->isActive() ? 0 : m_table->recordCount();
}

int TableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return !m_layout ? m_table->fieldCount() : int(m_columns.size());
}

QString TableModel::displayText(int row, int column) const {
    const int f = fieldOf(column);
    return f < 0 ? QString() : displayValue(m_table->valueAt(row, f), column, f);
}

QString TableModel::displayValue(const QVariant& v, int column, int f) const {
    // A null value shows as empty before any formatting, so pick lists and two-decimal columns
    // never format a missing value.
    if (v.isNull())
        return {};
    if (m_layout) {
        const GridColumn& c = m_columns[column];
        if (!c.pickKeys.isEmpty()) {
            // The stored key maps to the pick item at the same position: keys {"1","2"} with items
            // {"A","B"} show "B" for 2. An unknown key, or one with no item at its position, shows
            // the raw value.
            const qsizetype i = c.pickKeys.indexOf(v.toString());
            return i >= 0 && i < c.pickItems.size() ? c.pickItems[i] : v.toString();
        }
        const ColumnKind kind = m_table->field(f).kind;
        // Two decimals apply only to Number and Integer fields; the flag does nothing on other
        // kinds.
        if (c.twoDecimals && (kind == ColumnKind::Number || kind == ColumnKind::Integer))
            return FixedDecimals(v.toDouble(), 2);
    }
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        // Exactly midnight counts as a date alone, so 00:00:00 is shown without its time.
        return d.time() == QTime(0, 0) ? d.date().toString(QStringLiteral("yyyy-MM-dd"))
                                       : d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int f = fieldOf(index.column());
    switch (role) {
    case Qt::EditRole:
        return f < 0 ? QVariant() : m_table->valueAt(index.row(), f);
    case Qt::DisplayRole:
        // Boolean fields show no text; CheckStateRole supplies their check box.
        if (f >= 0 && m_table->field(f).kind == ColumnKind::Boolean)
            return {}; // shown as a check box
        return displayText(index.row(), index.column());
    case Qt::CheckStateRole:
        if (f >= 0 && m_table->field(f).kind == ColumnKind::Boolean)
            return m_table->valueAt(index.row(), f).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        // Row colours take precedence over column colours; the row is passed as index.row() + 1.
        if (m_rowColors)
            return PaintGridRow(index.row() + 1, false).background;
        if (m_layout && m_columns[index.column()].color.isValid())
            return m_columns[index.column()].color;
        return {};
    case Qt::TextAlignmentRole:
        if (f >= 0 &&
            (m_table->field(f).kind == ColumnKind::Number || m_table->field(f).kind == ColumnKind::Integer))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Refused unless flags allow editing or checking, so read-only, calculated and identity fields
    // cannot be written through the view.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    // Called from the view's editor machinery: an error is shown here and the edit refused.
    return RunGuarded(qobject_cast<QWidget*>(QObject::parent()), [&] {
        // The table's current row follows the edited cell, and the data-bound fields share that
        // row.
        m_table->moveTo(index.row());
        // Only a browsing table is put into the edit state; a table in any other state is left as
        // it is.
        if (m_table->state() == DataState::Browse)
            m_table->edit();
        m_table->setValue(fieldOf(index.column()), v);
    });
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int field = fieldOf(index.column());
    // Invalid indexes, a read-only model and columns without a field, or whose field is read-only,
    // calculated or identity, get only the base flags.
    if (!index.isValid() || m_readOnly || field < 0 || m_table->field(field).readOnly ||
        m_table->field(field).calculated || m_table->field(field).kind == ColumnKind::Identity)
        return f;
    if (m_layout && m_columns[index.column()].readOnly)
        return f;
    if (m_table->field(field).kind == ColumnKind::Boolean)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (m_layout)
        return section < m_columns.size() ? m_columns[section].title : QString();
    return section < m_table->fieldCount() ? m_table->field(section).name : QString();
}
