#include "domain/documents/QuoteComparison.h"

#include "core/BulkInsert.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/Schema.h"
#include "core/TransactionGuard.h"
#include "domain/documents/BillCopy.h"
#include "domain/documents/BillRevision.h"
#include "domain/documents/LineTable.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QSqlQuery>
#include <cmath>
#include <optional>

namespace {

const QString kBills = QStringLiteral("T_Bill");
const QString& kLines = LineTable::Name;
const QString kInProgress = QStringLiteral("处理中");

using Schema::quotedColumn;

// Quoted, schema-checked column names.
QString cols(const Dialect& d, const QString& table, const QStringList& columns, const QString& alias = {}) {
    QStringList out;
    for (const QString& c : columns)
        out << (alias.isEmpty() ? QString() : alias + u'.') + quotedColumn(d, table, c);
    return out.join(u',');
}
QVariant read(const QSqlQuery& q, int i, const QString& table, const QString& column) {
    return Dialect::fromEngine(Schema::requireColumn(table, column).kind, q.value(i));
}

// The codes of the GB documents descending from the inquiry: a line points at the KX, or at an XG
// document one of whose lines points at the KX. The KX stands for its whole revision chain: the
// quotations asked for before a revision still answer it. A revised GB is left out: its revision keeps
// the links and stands for it. Bound: "GB", "已修订", the `inquiries` codes, "XG", the codes again.
QString descendantsSelect(const Dialect& d, qsizetype inquiries) {
    const QString code = quotedColumn(d, kBills, QStringLiteral("BillCode"));
    const QString type = quotedColumn(d, kBills, QStringLiteral("Identifier"));
    const QString lineCode = quotedColumn(d, kLines, QStringLiteral("BillCode"));
    const QString link = quotedColumn(d, kLines, QStringLiteral("CorrelativeCode"));
    const QString estate = quotedColumn(d, kBills, QStringLiteral("Estate"));
    const QString marks = QStringList(inquiries, QStringLiteral("?")).join(u',');
    // Every step goes through the index on CorrelativeCode: the XG documents are those of the lines
    // pointing at the KX, not every XG document searched for such a line.
    return QStringLiteral("SELECT b.%1 FROM %2 b WHERE b.%3 = ? AND (b.%7 IS NULL OR b.%7 <> ?) AND b.%1 IN ("
                          "SELECT l.%4 FROM %5 l WHERE l.%6 IN (%8) OR l.%6 IN ("
                          "SELECT x.%1 FROM %2 x WHERE x.%3 = ? AND x.%1 IN ("
                          "SELECT xl.%4 FROM %5 xl WHERE xl.%6 IN (%8))))")
        .arg(code, d.quote(kBills), type, lineCode, d.quote(kLines), link, estate, marks);
}

// The goods of a line as matched: code, and name, model and spec.
struct GoodsKey {
    QString code;
    QString triple;
};
QString tripleOf(const QString& name, const QString& model, const QString& spec) {
    // A separator that goods texts do not hold, so ("a|", "b") and ("a", "|b") stay apart.
    return name + QChar(0x1f) + model + QChar(0x1f) + spec;
}

// The inquiry rows a GB line may go to, in row order: same code where both have one, else the same
// name, model and spec.
class RowMatcher {
public:
    explicit RowMatcher(const QVector<QuoteRow>& rows) {
        for (int i = 0; i < rows.size(); ++i) {
            const QuoteRow& r = rows[i];
            if (!r.goodsCode.isEmpty())
                m_byCode[r.goodsCode].append(i);
            m_byTriple[tripleOf(r.goodsName, r.goodsModel, r.goodsSpec)].append({i, r.goodsCode.isEmpty()});
        }
    }
    // The first candidate row not yet `taken`, or -1.
    int match(const GoodsKey& key, const QVector<bool>& taken) const {
        int best = -1;
        auto consider = [&](int row) {
            if (!taken[row] && (best < 0 || row < best))
                best = row;
        };
        if (!key.code.isEmpty()) {
            for (int row : m_byCode.value(key.code))
                if (!taken[row]) {
                    consider(row);
                    break;
                }
        }
        for (const auto& [row, withoutCode] : m_byTriple.value(key.triple)) {
            if (!key.code.isEmpty() && !withoutCode)
                continue; // both have a code: the codes decide
            if (!taken[row]) {
                consider(row);
                break;
            }
        }
        return best;
    }

private:
    QHash<QString, QVector<int>> m_byCode;
    QHash<QString, QVector<std::pair<int, bool>>> m_byTriple; // row, and whether it has no code
};

// A unit as compared: "PCS " and "pcs" are one.
QString unitKey(const QString& units) {
    return units.trimmed().toCaseFolded();
}

// Whether the inquiry line and the offers for it name more than one unit; a line naming none is
// taken to be in the others'.
bool namesSeveralUnits(const QuoteRow& row) {
    QString unit = unitKey(row.units);
    for (const QuoteOffer& o : row.offers) {
        const QString u = o.quoted ? unitKey(o.units) : QString();
        if (u.isEmpty())
            continue;
        if (unit.isEmpty())
            unit = u;
        else if (u != unit)
            return true;
    }
    return false;
}

// The lowest price above zero: a line copied before copies remembered their price holds 0 where the
// supplier has not filled it in, and preselecting it would quote the customer nothing. Prices in
// different units are not ranked: per 根 is no cheaper than per 米, and the quotation takes the
// inquiry's units.
void markLowest(QuoteRow& row) {
    row.mixedUnits = namesSeveralUnits(row);
    std::optional<double> lowest;
    for (const QuoteOffer& o : std::as_const(row.offers))
        if (!row.mixedUnits && o.quoted && o.price > 0 && (!lowest || o.price < *lowest))
            lowest = o.price;
    row.preselected = -1;
    for (int i = 0; i < row.offers.size(); ++i) {
        QuoteOffer& o = row.offers[i];
        o.lowest = o.quoted && lowest && o.price == *lowest;
        if (o.lowest && row.preselected < 0)
            row.preselected = i;
    }
}

// A decimal number as an integer with `scale` places, from the shortest text that reads back as the
// double (so 1.005 is 1005 with three places, not the binary 1.00499999...).
struct Decimal {
    __int128 units = 0;
    int scale = 0;
};
std::optional<Decimal> toDecimal(double v) {
    if (!std::isfinite(v))
        return std::nullopt;
    QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    Decimal d;
    bool negative = s.startsWith(u'-');
    if (negative)
        s.remove(0, 1);
    const qsizetype dot = s.indexOf(u'.');
    if (dot >= 0) {
        d.scale = int(s.size() - dot - 1);
        s.remove(dot, 1);
    }
    if (s.size() > 36 || d.scale > 18)
        return std::nullopt;
    for (QChar c : std::as_const(s)) {
        if (!c.isDigit())
            return std::nullopt;
        d.units = d.units * 10 + c.digitValue();
    }
    if (negative)
        d.units = -d.units;
    return d;
}
__int128 pow10(int n) {
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

QVector<int> PickedRowsWithoutQuantity(const QuoteComparison& comparison, const QVector<int>& picks) {
    QVector<int> rows;
    for (int i = 0; i < comparison.rows.size() && i < picks.size(); ++i)
        if (picks[i] >= 0 && comparison.rows[i].withoutQuantity())
            rows << i;
    return rows;
}

bool MarkedUpPrice(double inPrice, double markupPercent, double* result) {
    if (!std::isfinite(markupPercent) || markupPercent < -100)
        return false;
    const std::optional<Decimal> price = toDecimal(inPrice);
    const std::optional<Decimal> markup = toDecimal(markupPercent);
    if (!price || !markup || price->scale + markup->scale > 30)
        return false;
    // price × (100 + markup) / 100 in cents: price × (100·10^m + markup) / 10^(p + m).
    const __int128 factor = 100 * pow10(markup->scale) + markup->units;
    const __int128 limit = pow10(36) / (factor + 1); // factor >= 0: the markup is at least -100
    if ((price->units < 0 ? -price->units : price->units) > limit)
        return false;
    const __int128 numerator = price->units * factor;
    const __int128 divisor = pow10(price->scale + markup->scale);
    __int128 cents = numerator / divisor;
    const __int128 rest = numerator % divisor;
    // Half away from zero: a remainder of at least half the divisor moves one cent outwards.
    if ((rest < 0 ? -rest : rest) * 2 >= divisor)
        cents += numerator < 0 ? -1 : 1;
    if (cents > __int128(9'000'000'000'000'000'000LL) || cents < -__int128(9'000'000'000'000'000'000LL))
        return false;
    // Two places in decimal text and back, so the stored double is the one nearest to the cents.
    const qint64 c = qint64(cents);
    const qint64 whole = c / 100, part = (c < 0 ? -c : c) % 100;
    const QString text = QStringLiteral("%1%2.%3")
                             .arg(c < 0 && whole == 0 ? QStringLiteral("-") : QString())
                             .arg(whole)
                             .arg(part, 2, 10, QChar(u'0'));
    *result = text.toDouble();
    return true;
}

QuoteComparison LoadQuoteComparison(DbConnection& conn, const QString& kxCode) {
    const Dialect& d = conn.dialect();
    QuoteComparison cmp;
    cmp.inquiryCode = kxCode;

    {
        QSqlQuery q = conn.exec(
            QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND %5 = ?")
                .arg(quotedColumn(d, kBills, "CoutName"), quotedColumn(d, kBills, "Estate"), d.quote(kBills),
                     quotedColumn(d, kBills, "BillCode"), quotedColumn(d, kBills, "Identifier")),
            {kxCode, QStringLiteral("KX")});
        if (!q.next())
            throw DatabaseError(QStringLiteral("询价单“%1”已不存在（可能已被其他工作站删除）。").arg(kxCode));
        cmp.customer = q.value(0).toString();
        // Quoting goes from the latest version of the inquiry: a revised one's lines are no longer asked.
        if (q.value(1).toString() == kEstateRevised) {
            const QString latest = LatestRevision(conn, kxCode);
            throw DatabaseError(
                latest.isEmpty()
                    ? QStringLiteral("询价单“%1”已被修订，请在最新的版本上比较供应报价。").arg(kxCode)
                    : QStringLiteral("询价单“%1”已被修订为“%2”，请在最新的版本上比较供应报价。")
                          .arg(kxCode, latest));
        }
    }
    // The inquiry and the versions it revises, back along RevisionOf (a lookup by code each: the
    // whole chain's forward search scans every header). A loop ends at a code already seen.
    QVariantList inquiries{kxCode};
    for (QString at = kxCode;;) {
        QSqlQuery back = conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                       .arg(quotedColumn(d, kBills, "RevisionOf"), d.quote(kBills),
                                            quotedColumn(d, kBills, "BillCode")),
                                   {at});
        if (!back.next())
            break;
        at = back.value(0).toString();
        if (at.isEmpty() || inquiries.contains(at))
            break;
        inquiries << at;
    }

    const QStringList goods{"ID", "GoodsCode", "GoodsName", "GoodsModel", "GoodsSpec", "Units", "TNumber"};
    {
        QSqlQuery q = conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                                    .arg(cols(d, kLines, goods), d.quote(kLines),
                                         quotedColumn(d, kLines, "BillCode"), quotedColumn(d, kLines, "ID")),
                                {kxCode});
        while (q.next()) {
            QuoteRow r;
            r.lineId = q.value(0).toLongLong();
            r.goodsCode = q.value(1).toString();
            r.goodsName = q.value(2).toString();
            r.goodsModel = q.value(3).toString();
            r.goodsSpec = q.value(4).toString();
            r.units = q.value(5).toString();
            r.quantity = read(q, 6, kLines, "TNumber");
            cmp.rows.append(r);
        }
    }

    QHash<QString, int> supplierIndex;
    QVector<QString> headerDeliver;
    {
        const QString sql =
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4) ORDER BY %5, %3")
                .arg(cols(d, kBills, {"BillCode", "CoutName", "addDate", "ValidityDate", "DeliverMode"}),
                     d.quote(kBills), quotedColumn(d, kBills, "BillCode"),
                     descendantsSelect(d, inquiries.size()), quotedColumn(d, kBills, "addDate"));
        QSqlQuery q = conn.exec(sql, QVariantList{QStringLiteral("GB"), kEstateRevised} + inquiries +
                                         QVariantList{QStringLiteral("XG")} + inquiries);
        while (q.next()) {
            QuoteSupplier s;
            s.billCode = q.value(0).toString();
            s.name = q.value(1).toString();
            s.addDate = read(q, 2, kBills, "addDate").toDateTime();
            s.validity = read(q, 3, kBills, "ValidityDate").toDateTime();
            supplierIndex.insert(s.billCode, int(cmp.suppliers.size()));
            cmp.suppliers.append(s);
            headerDeliver.append(q.value(4).toString());
        }
    }
    for (QuoteRow& r : cmp.rows)
        r.offers.resize(cmp.suppliers.size());
    if (cmp.suppliers.isEmpty())
        return cmp;

    // The GB lines in their order, each document's lines matched to the rows one by one.
    const RowMatcher matcher(cmp.rows);
    QVector<QVector<bool>> taken(cmp.suppliers.size(), QVector<bool>(cmp.rows.size(), false));
    // The lines of the documents found, by their codes: the descent is not worked out twice.
    QStringList marks;
    QVariantList codes;
    for (const QuoteSupplier& s : std::as_const(cmp.suppliers)) {
        marks << QStringLiteral("?");
        codes << s.billCode;
    }
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4) ORDER BY %5")
                            .arg(cols(d, kLines,
                                      {"BillCode", "GoodsCode", "GoodsName", "GoodsModel", "GoodsSpec",
                                       "Price", "TNumber", "DeliverMode", "Units", "CopiedPrice"}),
                                 d.quote(kLines), quotedColumn(d, kLines, "BillCode"), marks.join(u','),
                                 quotedColumn(d, kLines, "ID"));
    QSqlQuery q = conn.exec(sql, codes);
    while (q.next()) {
        const int s = supplierIndex.value(q.value(0).toString(), -1);
        if (s < 0)
            continue; // not expected: the codes are the documents found
        const GoodsKey key{q.value(1).toString(),
                           tripleOf(q.value(2).toString(), q.value(3).toString(), q.value(4).toString())};
        const int row = matcher.match(key, taken[s]);
        if (row < 0) {
            ++cmp.unmatchedLines;
            continue;
        }
        taken[s][row] = true;
        QuoteOffer& o = cmp.rows[row].offers[s];
        const QVariant price = read(q, 5, kLines, "Price");
        const QVariant copied = read(q, 9, kLines, "CopiedPrice");
        // A price nobody changed since the copy is the source's (the customer's, or 0), not the
        // supplier's offer. Lines stored before copies remembered their price know no copied one.
        o.carriedOver = !price.isNull() && !copied.isNull() && price.toDouble() == copied.toDouble();
        o.quoted = !price.isNull() && !o.carriedOver;
        o.price = price.toDouble();
        o.quantity = read(q, 6, kLines, "TNumber");
        o.units = q.value(8).toString().trimmed();
        o.validity = cmp.suppliers[s].validity;
        const QString mode = q.value(7).toString();
        o.deliverMode = mode.isEmpty() ? headerDeliver[s] : mode;
    }
    for (QuoteRow& r : cmp.rows)
        markLowest(r);
    return cmp;
}

QString GenerateQuotationFromComparison(DbConnection& conn, const QuoteComparison& comparison,
                                        const QVector<int>& picks, double markupPercent,
                                        const QDate& businessDate, const QDateTime& now,
                                        const QString& operatorName) {
    const Dialect& d = conn.dialect();
    if (picks.size() != comparison.rows.size())
        throw DatabaseError(QStringLiteral("选用的供应商与比较表不符，没有生成报价。"));
    if (!std::isfinite(markupPercent) || markupPercent < -100)
        throw DatabaseError(QStringLiteral("加价率必须是不小于 -100 的数字，没有生成报价。"));

    // The prices are worked out before anything is stored: a refused one stores nothing.
    struct Pick {
        int row;
        const QuoteOffer* offer;
        QString gbCode;
        double price;
    };
    QVector<Pick> chosen;
    for (int i = 0; i < picks.size(); ++i) {
        const int s = picks[i];
        if (s < 0)
            continue;
        if (s >= comparison.suppliers.size() || !comparison.rows[i].offers.value(s).quoted)
            throw DatabaseError(QStringLiteral("第 %1 行选用的供应商没有报价，没有生成报价。").arg(i + 1));
        const QuoteOffer& o = comparison.rows[i].offers[s];
        double price = 0;
        if (!MarkedUpPrice(o.price, markupPercent, &price))
            throw DatabaseError(QStringLiteral("第 %1 行的价格加价后超出范围，没有生成报价。").arg(i + 1));
        chosen.append({i, &o, comparison.suppliers[s].billCode, price});
    }
    if (chosen.isEmpty())
        throw DatabaseError(QStringLiteral("没有选用任何供应商的报价，没有生成报价。"));

    TransactionGuard work(conn);

    // The inquiry stays locked until the quotation is stored, so no other station deletes it meanwhile.
    const QStringList headerColumns = copiedHeaderColumns();
    QVariantList headerValues;
    {
        const std::optional<QVariantList> stored = LockedBillHeader(
            conn, comparison.inquiryCode, headerColumns + QStringList{"Estate", "Identifier"});
        if (!stored || stored->last().toString() != QLatin1String("KX"))
            throw DatabaseError(QStringLiteral("询价单“%1”已不存在（可能已被其他工作站删除），没有生成报价。")
                                    .arg(comparison.inquiryCode));
        if (stored->at(headerColumns.size()).toString() == kEstateRevised)
            throw DatabaseError(QStringLiteral("询价单“%1”已被修订，没有生成报价。请在最新的版本上重新比较。")
                                    .arg(comparison.inquiryCode));
        headerValues = stored->mid(0, headerColumns.size());
    }

    // The picked supplier quotations must still be there; they stay locked as the inquiry does.
    QSet<QString> gbCodes;
    for (const Pick& p : std::as_const(chosen))
        gbCodes.insert(p.gbCode);
    {
        QStringList marks;
        QVariantList values;
        for (const QString& c : std::as_const(gbCodes)) {
            marks << QStringLiteral("?");
            values << c;
        }
        QSqlQuery q =
            conn.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
                              .arg(quotedColumn(d, kBills, "BillCode"), quotedColumn(d, kBills, "Estate"),
                                   d.quote(kBills), marks.join(u',')) +
                          d.rowLockClause(),
                      values);
        QHash<QString, QString> found; // code -> state
        while (q.next())
            found.insert(q.value(0).toString(), q.value(1).toString());
        for (const Pick& p : std::as_const(chosen)) {
            if (!found.contains(p.gbCode))
                throw DatabaseError(
                    QStringLiteral("供应商报价单“%1”已不存在（可能已被其他工作站删除），没有生成报价。")
                        .arg(p.gbCode));
            if (found.value(p.gbCode) == kEstateRevised) {
                const QString latest = LatestRevision(conn, p.gbCode);
                throw DatabaseError(
                    QStringLiteral("供应商报价单“%1”已被修订%2，没有生成报价。请重新比较，选用修订后的报价。")
                        .arg(p.gbCode, latest.isEmpty() ? QString() : QStringLiteral("为“%1”").arg(latest)));
            }
        }
    }

    // The goods of the inquiry lines as they are now.
    QStringList goods{"GoodsCode", "Packing", "Weight"};
    goods << copiedLineTexts();
    QHash<qint64, QVariantList> lineGoods;
    {
        QSqlQuery q = conn.exec(QStringLiteral("SELECT %1,%2 FROM %3 WHERE %4 = ?")
                                    .arg(quotedColumn(d, kLines, "ID"), cols(d, kLines, goods),
                                         d.quote(kLines), quotedColumn(d, kLines, "BillCode")),
                                {comparison.inquiryCode});
        while (q.next()) {
            QVariantList v;
            for (int i = 0; i < goods.size(); ++i)
                v << read(q, i + 1, kLines, goods[i]);
            lineGoods.insert(q.value(0).toLongLong(), v);
        }
    }
    for (const Pick& p : std::as_const(chosen))
        if (!lineGoods.contains(comparison.rows[p.row].lineId))
            throw DatabaseError(
                QStringLiteral("询价单“%1”的第 %2 行已被其他工作站删除，没有生成报价。请重新比较。")
                    .arg(comparison.inquiryCode)
                    .arg(p.row + 1));

    // The offers and quantities picked must be the ones stored now: the window may have been open
    // while another station edited them, and a quotation at prices nobody sees would go out.
    {
        const QuoteComparison current = LoadQuoteComparison(conn, comparison.inquiryCode);
        QHash<qint64, int> rowOfLine;
        for (int i = 0; i < current.rows.size(); ++i)
            rowOfLine.insert(current.rows[i].lineId, i);
        QHash<QString, int> supplierOf;
        for (int i = 0; i < current.suppliers.size(); ++i)
            supplierOf.insert(current.suppliers[i].billCode, i);
        auto sameNumber = [](const QVariant& a, const QVariant& b) {
            return a.isNull() == b.isNull() && (a.isNull() || a.toDouble() == b.toDouble());
        };
        for (const Pick& p : std::as_const(chosen)) {
            const QuoteRow& then = comparison.rows[p.row];
            const int row = rowOfLine.value(then.lineId, -1);
            const int s = supplierOf.value(p.gbCode, -1);
            const QuoteOffer* offer = row >= 0 && s >= 0 ? &current.rows[row].offers[s] : nullptr;
            if (!offer || !offer->quoted || offer->price != p.offer->price ||
                !sameNumber(current.rows[row].quantity, then.quantity))
                throw DatabaseError(
                    QStringLiteral("第 %1 行的数量或供应商报价单“%2”的报价已被其他工作站修改，"
                                   "没有生成报价。请重新比较。")
                        .arg(p.row + 1)
                        .arg(p.gbCode));
        }
    }

    try {
        const QString code = StoreWithFreshCode(
            conn,
            [&] {
                return GetNewBillCode(conn, kBills, GetBillPrefix(conn, QStringLiteral("BJ")), businessDate,
                                      QStringLiteral("BillCode"), QStringLiteral("BJ"));
            },
            [&](const QString& newCode) {
                QStringList names{"BillCode", "Identifier", "ValidityDate",
                                  "addDate",  "Estate",     "AuditOrNot"};
                QVariantList values{newCode, QStringLiteral("BJ"), now, now, kInProgress, false};
                if (!operatorName.isEmpty()) {
                    names << QStringLiteral("Maker");
                    values << operatorName;
                }
                BulkInsert header(conn, kBills, names + headerColumns);
                header.append(values + headerValues);
                header.commit();
                return true;
            });
        if (code.isEmpty())
            throw DatabaseError(QStringLiteral("无法得到新的报价单编码。"));

        // Only the header goes through the fresh-code retry: a refused line is no code clash.
        const QStringList lineColumns =
            QStringList{"BillCode", "CorrelativeCode", "Estate", "AddDate", "ValidityDate",
                        "SendDate", "InPrice",         "Price",  "TNumber"} +
            goods;
        BulkInsert lines(conn, kLines, lineColumns + QStringList{LineTable::Amount});
        for (const Pick& p : std::as_const(chosen)) {
            const QuoteRow& r = comparison.rows[p.row];
            const QVariantList values = QVariantList{code,
                                                     p.gbCode,
                                                     kInProgress,
                                                     now,
                                                     now,
                                                     now,
                                                     p.offer->price,
                                                     p.price,
                                                     r.quantity.isNull() ? QVariant(0.0) : r.quantity} +
                                        lineGoods.value(r.lineId);
            lines.append(values + QVariantList{LineTable::amountOf(lineColumns, values)});
        }
        lines.commit();
        work.commit();
        return code;
    } catch (const DatabaseError& e) {
        throw DatabaseError(e.kind(), QStringLiteral("生成报价没有完成，没有保存任何内容。") + e.summary(),
                            e.detail());
    }
}
