/*
 * Presents a QuoteComparison as a flat table. Goods columns come first, then, from
 * kFirstGroupColumn, one group of kGroupColumns columns per supplier with price, quantity,
 * validity and delivery mode. m_picks holds one supplier index per row, starting from each row's
 * preselection; a negative value means no supplier. The pick column is edited through setData with
 * an integer index that goes through pick, and a change repaints the row from kPickColumn to the
 * last column. headerData also answers kGroupRole with the supplier caption of a group's columns.
 */
#include "QuoteCompareModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace {
// Two decimals for quantities; a null value shows as an empty cell rather than 0.00.
QString number(const QVariant& v) {
    return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 2);
}
} // namespace

QString QuoteCompareModel::priceText(double price) {
    // Keeps up to six decimals but at least two: 12.5 gives 12.500000 and then 12.50, while
    // 3.14159 gives 3.141590 and then 3.14159.
    QString text = QString::number(price, 'f', 6);
    const qsizetype dot = text.indexOf(u'.');
    qsizetype end = text.size();
    while (end > dot + 3 && text[end - 1] == u'0')
        --end;
    return text.left(end);
}

QString QuoteCompareModel::offerText(int row, int supplier) const {
    const QuoteRow& r = m_cmp.rows[row];
    const QuoteOffer& o = r.offers[supplier];
    if (o.carriedOver)
        return QStringLiteral("未报价");
    if (!o.quoted)
        return {};
    // An offer without its own units falls back to the inquiry row's. The unit is shown only on
    // rows with mixed units, e.g. 12.50/kg.
    const QString units = o.units.isEmpty() ? r.units.trimmed() : o.units;
    return priceText(o.price) + (r.mixedUnits && !units.isEmpty() ? u'/' + units : QString());
}

QuoteCompareModel::QuoteCompareModel(QuoteComparison comparison, QObject* parent)
    : QAbstractTableModel(parent), m_cmp(std::move(comparison)) {
    // One pick per row, in row order; pick and data index m_picks by the same row number.
    for (const QuoteRow& r : std::as_const(m_cmp.rows))
        m_picks << r.preselected;
}

int QuoteCompareModel::supplierOfColumn(int column) const {
    if (column < kFirstGroupColumn || column >= columnCount())
        return -1;
    return (column - kFirstGroupColumn) / kGroupColumns;
}

bool QuoteCompareModel::pick(int row, int supplier) {
    if (row < 0 || row >= m_picks.size())
        return false;
    // Any negative supplier clears the pick; a non-negative one must be a listed supplier that
    // quoted this row.
    if (supplier >= 0 && (supplier >= m_cmp.suppliers.size() || !m_cmp.rows[row].offers[supplier].quoted))
        return false;
    // An unchanged pick succeeds without a dataChanged signal.
    if (m_picks[row] == supplier)
        return true;
    m_picks[row] = supplier;
    // The price cell of the picked supplier carries a ✔, so every group's cells in the row change
    // along with the pick column.
    emit dataChanged(index(row, kPickColumn), index(row, columnCount() - 1));
    return true;
}

QVector<int> QuoteCompareModel::quotedBy(int row) const {
    QVector<int> out;
    for (int s = 0; s < m_cmp.rows[row].offers.size(); ++s)
        if (m_cmp.rows[row].offers[s].quoted)
            out << s;
    return out;
}

QString QuoteCompareModel::supplierCaption(int supplier) const {
    const QuoteSupplier& s = m_cmp.suppliers[supplier];
    return QStringLiteral("%1 (%2)").arg(s.name, s.billCode);
}

int QuoteCompareModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_cmp.rows.size());
}

int QuoteCompareModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFirstGroupColumn + kGroupColumns * int(m_cmp.suppliers.size());
}

QVariant QuoteCompareModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const QuoteRow& r = m_cmp.rows[index.row()];
    const int column = index.column();
    const int picked = m_picks[index.row()];
    // EditRole hands the raw index to an editor. The display text says why nothing is picked: no
    // quotes at all, mixed units, or a row left unpicked.
    if (column == pickColumn()) {
        if (role == Qt::EditRole)
            return picked;
        if (role == Qt::DisplayRole) {
            if (picked >= 0)
                return supplierCaption(picked);
            if (quotedBy(index.row()).isEmpty())
                return QStringLiteral("（无报价）");
            return r.mixedUnits ? QStringLiteral("（单位不同，未比价）") : QStringLiteral("（不选用）");
        }
        if (role == Qt::ForegroundRole && picked < 0)
            return QBrush(Qt::gray);
        if (role == Qt::ToolTipRole) {
            const QString units =
                r.mixedUnits
                    ? QStringLiteral("本行报价的单位与询价或彼此不同，价格没有比较，请核对单位后再选用。")
                    : QString();
            if (picked >= 0)
                return supplierCaption(picked) + (units.isEmpty() ? QString() : u'\n' + units);
            return units.isEmpty() ? QVariant() : QVariant(units);
        }
        return {};
    }
    const int s = supplierOfColumn(column);
    if (s < 0) {
        if (column == 3 && r.withoutQuantity()) {
            // Quoted as 0 unless the user says otherwise: marked, and asked before generating.
            switch (role) {
            case Qt::DisplayRole:
                return QStringLiteral("无数量");
            case Qt::ForegroundRole:
                return QBrush(Qt::red);
            case Qt::ToolTipRole:
                return QStringLiteral("询价单本行没有数量，报价单上的数量将为 0。");
            default:
                break;
            }
        }
        if (role == Qt::TextAlignmentRole && column == 3)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        // The goods' texts in full in the tip: their columns stop at a readable width.
        if (role != Qt::DisplayRole && (role != Qt::ToolTipRole || column == 3))
            return {};
        // Only display and tooltip reach here, and the quantity column only for display: it has a
        // tooltip only when the quantity is missing.
        switch (column) {
        case 0:
            return r.goodsName;
        case 1:
            return r.goodsModel;
        case 2:
            return r.goodsSpec;
        case 3:
            return number(r.quantity);
        default:
            return r.units;
        }
    }
    const QuoteOffer& o = r.offers[s];
    // field is the position inside the supplier's group: 0 price, 1 quantity, 2 validity, any
    // other delivery mode.
    const int field = (column - kFirstGroupColumn) % kGroupColumns;
    const bool priceCell = field == 0;
    // A carried-over price is shown greyed as not quoted, with the carried price only in the
    // tooltip.
    if (o.carriedOver && priceCell) {
        switch (role) {
        case Qt::DisplayRole:
            return offerText(index.row(), s);
        case Qt::ForegroundRole:
            return QBrush(Qt::gray);
        case Qt::TextAlignmentRole:
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ToolTipRole:
            return QStringLiteral("单价 %1 是复制单据时带入的，供应商还没有报价。").arg(priceText(o.price));
        default:
            return {};
        }
    }
    if (!o.quoted)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (field) {
        case 0:
            // Example: the lowest price that is also picked shows as ★ 12.50 ✔.
            return (o.lowest ? QStringLiteral("★ ") : QString()) + offerText(index.row(), s) +
                   (picked == s ? QStringLiteral(" ✔") : QString());
        case 1:
            return number(o.quantity);
        case 2:
            return o.validity.isValid() ? o.validity.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        default:
            return o.deliverMode;
        }
    case Qt::TextAlignmentRole:
        return field <= 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::FontRole:
        if (priceCell && o.lowest) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::BackgroundRole:
        if (priceCell && o.lowest)
            return QBrush(QColor(0xd8, 0xf5, 0xd0));
        return {};
    case Qt::ToolTipRole:
        // On mixed-unit rows the tooltip explains the missing comparison instead of marking the
        // lowest price.
        if (priceCell && r.mixedUnits)
            return QStringLiteral("单位不同，未比价");
        return priceCell && o.lowest ? QStringLiteral("本行最低价") : QVariant();
    default:
        return {};
    }
}

bool QuoteCompareModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != pickColumn())
        return false;
    bool ok = false;
    // A value that is not an integer is refused; pick's own checks decide the rest.
    const int supplier = value.toInt(&ok);
    return ok && pick(index.row(), supplier);
}

QVariant QuoteCompareModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Rows are numbered from 1.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    const int s = supplierOfColumn(section);
    if (role == kGroupRole)
        return s < 0 ? QString() : supplierCaption(s);
    if (role != Qt::DisplayRole)
        return {};
    static const QStringList goods{QStringLiteral("品名"), QStringLiteral("型号"), QStringLiteral("规格"),
                                   QStringLiteral("数量"), QStringLiteral("单位")};
    static const QStringList group{QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("有效期"),
                                   QStringLiteral("交货方式")};
    if (section == pickColumn())
        return QStringLiteral("选用供应商");
    if (s < 0)
        return goods.value(section);
    return group[(section - kFirstGroupColumn) % kGroupColumns];
}

Qt::ItemFlags QuoteCompareModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The pick is editable only on rows where some supplier quoted.
    if (index.isValid() && index.column() == pickColumn() && !quotedBy(index.row()).isEmpty())
        f |= Qt::ItemIsEditable;
    return f;
}
