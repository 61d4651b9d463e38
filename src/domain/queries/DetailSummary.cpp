#include "domain/queries/DetailSummary.h"

#include "core/DateKey.h"
#include "core/TableObject.h"

#include <QHash>
#include <algorithm>

bool SummaryShowsMonths(const QDate& begin, const QDate& end) {
    return begin.isValid() && end.isValid() && end >= begin.addMonths(1);
}

namespace {

// A line without a price (hasPrice false) counts, but not among the prices; one without a stored
// amount (saved while no line-amount module was there) not in the average price.
void addLine(SummaryGroup& g, double quantity, double amount, bool hasAmount, bool hasPrice, double p) {
    ++g.lines;
    g.quantity += quantity;
    g.amount += amount;
    if (!hasPrice)
        return;
    g.lowPrice = g.priced ? std::min(g.lowPrice, p) : p;
    g.highPrice = g.priced ? std::max(g.highPrice, p) : p;
    ++g.priced;
    if (hasAmount) {
        g.pricedAmount += amount;
        g.pricedQuantity += quantity;
    }
}

QDate monthOf(const QDate& d) {
    return QDate(d.year(), d.month(), 1);
}

} // namespace

DetailSummary SummariseDetail(const TableObject& t, DetailQueryKind kind, const QDate& begin,
                              const QDate& end) {
    DetailSummary s;
    s.kind = kind;
    const int nameField =
        t.fieldIndex(kind == DetailQueryKind::Goods ? QStringLiteral("GoodsName") : kDetailCounterparty);
    const int quantityField = t.fieldIndex(QStringLiteral("TNumber"));
    const int amountField = t.fieldIndex(QStringLiteral("TMoney"));
    const int priceField = t.fieldIndex(QStringLiteral("Price"));
    const int dateField = t.fieldIndex(kDetailBillValidity);
    const bool byMonth = SummaryShowsMonths(begin, end);
    // A million lines are summed in well under a second: the stored values are read as they are kept,
    // and the groups are found by views of the stored names (the table does not change meanwhile).
    QHash<QStringView, int> index;
    QHash<qint64, double> dayAmounts; // by the day of the date key
    constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
    for (int r = 0; r < t.recordCount(); ++r) {
        // Blanks around a name are typing slips that every list hides: one group, shown trimmed.
        const QStringView name = t.storedText(r, nameField).trimmed();
        auto it = index.constFind(name);
        if (it == index.cend()) {
            it = index.insert(name, int(s.groups.size()));
            s.groups.append(SummaryGroup{name.toString()});
        }
        const double quantity = t.storedNumber(r, quantityField);
        const double amount = t.storedNumber(r, amountField);
        const bool hasAmount = !t.storedIsNull(r, amountField);
        const bool hasPrice = !t.storedIsNull(r, priceField);
        const double price = t.storedNumber(r, priceField);
        addLine(s.groups[*it], quantity, amount, hasAmount, hasPrice, price);
        addLine(s.total, quantity, amount, hasAmount, hasPrice, price);
        if (byMonth && !t.storedIsNull(r, dateField)) {
            const qint64 key = t.storedDateKey(r, dateField);
            dayAmounts[key >= 0 ? key / kDayMs : (key - kDayMs + 1) / kDayMs] += amount;
        }
    }
    std::sort(s.groups.begin(), s.groups.end(), [](const SummaryGroup& a, const SummaryGroup& b) {
        return a.amount != b.amount ? a.amount > b.amount : a.name < b.name;
    });
    if (byMonth) {
        QHash<QDate, double> monthAmounts;
        for (auto it = dayAmounts.cbegin(); it != dayAmounts.cend(); ++it)
            monthAmounts[monthOf(DateKey::toDateTime(it.key() * kDayMs).date())] += it.value();
        QDate first = monthOf(begin);
        QDate last = monthOf(end);
        const int spanned = (last.year() - first.year()) * 12 + last.month() - first.month() + 1;
        if (spanned > kMaxSummaryMonths) {
            if (monthAmounts.isEmpty())
                return s;
            first = last = monthAmounts.cbegin().key();
            for (auto it = monthAmounts.cbegin(); it != monthAmounts.cend(); ++it) {
                first = std::min(first, it.key());
                last = std::max(last, it.key());
            }
        }
        for (QDate m = first; m <= last; m = m.addMonths(1))
            s.months.append({m, monthAmounts.value(m)});
    }
    return s;
}

QString SummaryNameCaption(DetailQueryKind kind) {
    return kind == DetailQueryKind::Goods ? QStringLiteral("货物名称") : QStringLiteral("往来名称");
}

QString SummaryNameText(const QString& name) {
    return name.isEmpty() ? QStringLiteral("（未填写）") : name;
}

ExportTable SummaryExportTable(const DetailSummary& s) {
    ExportTable out;
    out.captions = {SummaryNameCaption(s.kind), QStringLiteral("明细行数"), QStringLiteral("数量合计"),
                    QStringLiteral("金额合计"), QStringLiteral("最低单价"), QStringLiteral("平均单价"),
                    QStringLiteral("最高单价")};
    out.rowCount = int(s.groups.size()) + 1;
    auto number = [](double v) { return ExportCell(QString::number(v, 'f', 2), true, v, true); };
    out.row = [s, number](int r) {
        const bool total = r == s.groups.size();
        const SummaryGroup& g = total ? s.total : s.groups[r];
        QVector<ExportCell> cells{ExportCell(total ? QStringLiteral("合计") : SummaryNameText(g.name)),
                                  ExportCell(QString::number(g.lines), true, g.lines, false),
                                  number(g.quantity), number(g.amount)};
        if (g.priced)
            cells << number(g.lowPrice) << (g.hasAveragePrice() ? number(g.averagePrice()) : ExportCell())
                  << number(g.highPrice);
        else
            cells << ExportCell() << ExportCell() << ExportCell();
        return cells;
    };
    return out;
}

QStringList SummaryColumnTips() {
    // In the order of the captions above: only the average price needs telling how it is worked out.
    const QString average = QStringLiteral(
        "按数量加权的平均单价：有单价各行的金额合计 ÷ 这些行的数量合计（不是各单价的简单平均）。");
    return {QString(), QString(), QString(), QString(), QString(), average, QString()};
}
