/*
 * Groups the detail rows of a table by goods name or by counterparty, depending on the kind, and
 * sums each group and a grand total. For a range of at least a month it also sums the amounts by
 * calendar month. The groups are ranked by amount. SummaryExportTable turns the result into an
 * ExportTable with one row per group and a final total row, using the caption and name helpers
 * below.
 */
#include "DetailSummary.h"

#include "TableObject.h"

#include <QHash>
#include <algorithm>

// Both dates must be valid and end must fall at least one calendar month after begin.
bool SummaryShowsMonths(const QDate& begin, const QDate& end) {
    return begin.isValid() && end.isValid() && end >= begin.addMonths(1);
}

namespace {

// Every line counts towards lines, quantity and amount, and a null value adds 0. Only a non-null
// price moves low, high and sum; the first priced line sets low and high outright because priced
// is still 0.
void addLine(SummaryGroup& g, const QVariant& quantity, const QVariant& amount, const QVariant& price) {
    ++g.lines;
    g.quantity += quantity.toDouble();
    g.amount += amount.toDouble();
    if (price.isNull())
        return;
    const double p = price.toDouble();
    g.lowPrice = g.priced ? std::min(g.lowPrice, p) : p;
    g.highPrice = g.priced ? std::max(g.highPrice, p) : p;
    g.priceSum += p;
    ++g.priced;
}

// Every date in a month maps to the same first-day key.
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
    QHash<QDate, double> monthAmounts;
    QHash<QString, int> index;
    // A field the table lacks (index -1) reads as null, so all rows fall in one empty-named group
    // and its sums stay 0.
    auto value = [&t](int row, int field) { return field >= 0 ? t.valueAt(row, field) : QVariant(); };
    for (int r = 0; r < t.recordCount(); ++r) {
        const QString name = value(r, nameField).toString();
        auto it = index.constFind(name);
        if (it == index.cend()) {
            it = index.insert(name, int(s.groups.size()));
            s.groups.append(SummaryGroup{name});
        }
        const QVariant quantity = value(r, quantityField);
        const QVariant amount = value(r, amountField);
        const QVariant price = value(r, priceField);
        addLine(s.groups[*it], quantity, amount, price);
        addLine(s.total, quantity, amount, price);
        if (byMonth) {
            // A row without a valid date is left out of the months but still counts in its group
            // and the total.
            const QDate d = value(r, dateField).toDateTime().date();
            if (d.isValid())
                monthAmounts[monthOf(d)] += amount.toDouble();
        }
    }
    // Ties in amount go by name: amounts 80 A, 50 B, 80 C sort as A, C, B.
    std::sort(s.groups.begin(), s.groups.end(), [](const SummaryGroup& a, const SummaryGroup& b) {
        return a.amount != b.amount ? a.amount > b.amount : a.name < b.name;
    });
    // Each month from begin's month through end gets an entry; a month without rows gets 0.
    if (byMonth)
        for (QDate m = monthOf(begin); m <= end; m = m.addMonths(1))
            s.months.append({m, monthAmounts.value(m)});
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
    // The lambda holds its own copy of the summary, and the extra row index equal to the group
    // count selects the total.
    out.row = [s, number](int r) {
        const bool total = r == s.groups.size();
        const SummaryGroup& g = total ? s.total : s.groups[r];
        QVector<ExportCell> cells{ExportCell(total ? QStringLiteral("合计") : SummaryNameText(g.name)),
                                  ExportCell(QString::number(g.lines), true, g.lines, false),
                                  number(g.quantity), number(g.amount)};
        // Without any priced line the three price columns stay empty rather than showing 0.
        if (g.priced)
            cells << number(g.lowPrice) << number(g.averagePrice()) << number(g.highPrice);
        else
            cells << ExportCell() << ExportCell() << ExportCell();
        return cells;
    };
    return out;
}
