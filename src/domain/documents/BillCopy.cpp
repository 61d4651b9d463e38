#include "domain/documents/BillCopy.h"

#include "core/BulkInsert.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/Schema.h"
#include "core/TransactionGuard.h"
#include "domain/documents/BillValidity.h"
#include "domain/documents/LineTable.h"

#include <QSqlQuery>

namespace {

const QString kBills = QStringLiteral("T_Bill");
const QString& kLines = LineTable::Name;
const QString kInProgress = QStringLiteral("处理中");
} // namespace

QStringList copiedHeaderColumns() {
    return {"CoutName", "CoutPrincipal", "CoutTel",      "CoutFax", "OurName",  "OurPrincipal", "OurTel",
            "OurFax",   "DeliverMode",   "DeliverPlace", "PayMode", "PayPlace", "Coin",         "CoinSign",
            "Tax",      "Cass",          "Operation",    "Quoter",  "Tmemo"};
}

QStringList copiedLineTexts() {
    QStringList names{"GoodsName", "GoodsModel", "GoodsSpec", "GoodsSafety", "Units"};
    for (int i = 1; i <= 15; ++i)
        names << QStringLiteral("Text%1").arg(i, 2, 10, QChar(u'0'));
    names << QStringLiteral("Text21");
    return names;
}

namespace {
// Line numbers taken over, an empty one becoming 0.
QStringList copiedLineNumbers() {
    QStringList names{"InPrice", "Price", "TNumber"};
    for (int i = 1; i <= 12; ++i)
        names << QStringLiteral("Number%1").arg(i, 2, 10, QChar(u'0'));
    return names;
}

// Stores the new header under a fresh code and then its marked lines; returns the code.
QString storeCopy(DbConnection& conn, const QString& sourceCode, const QString& targetType,
                  const QDate& businessDate, const QDateTime& now, const QDateTime& validUntil,
                  const QVariantList& headerValues) {
    const Dialect& d = conn.dialect();
    const QString prefix = GetBillPrefix(conn, targetType);
    const QString code = StoreWithFreshCode(
        conn,
        [&] {
            return GetNewBillCode(conn, kBills, prefix, businessDate, QStringLiteral("BillCode"), targetType);
        },
        [&](const QString& newCode) {
            BulkInsert insert(conn, kBills,
                              QStringList{"BillCode", "Identifier", "ValidityDate", "addDate", "Estate"} +
                                  copiedHeaderColumns());
            insert.append(QVariantList{newCode, targetType, validUntil, now, kInProgress} + headerValues);
            insert.commit();
            return true;
        });
    // Only the header goes through the fresh-code retry: a refused line is no code clash. The lines are
    // copied by the database in one statement, in their order, an empty number becoming 0; every
    // value and the engine's own truth value are bound, the names checked against the schema.
    QStringList targets{"CorrelativeCode", "BillCode", "AddDate", "ValidityDate", "SendDate", "RowVersion"};
    QStringList sources(targets.size(), QStringLiteral("?"));
    for (const QString& c : copiedLineTexts()) {
        targets << c;
        sources << Schema::quotedColumn(d, kLines, c);
    }
    for (const QString& c : copiedLineNumbers()) {
        targets << c;
        sources << QStringLiteral("COALESCE(%1, 0)").arg(Schema::quotedColumn(d, kLines, c));
    }
    // The price as carried over, so a price nobody has typed over since is known as no one's offer.
    targets << QStringLiteral("CopiedPrice");
    sources
        << QStringLiteral("COALESCE(%1, 0)").arg(Schema::quotedColumn(d, kLines, QStringLiteral("Price")));
    QStringList quoted;
    for (const QString& c : std::as_const(targets))
        quoted << Schema::quotedColumn(d, kLines, c);
    const QVariant when = d.toParam(ColumnKind::Date, now);
    const QVariant until = d.toParam(ColumnKind::Date, validUntil);
    conn.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4 = ? AND %5 = ? ORDER BY %6")
                  .arg(d.quote(kLines), quoted.join(u','), sources.join(u','),
                       d.quote(QStringLiteral("BillCode")), d.quote(QStringLiteral("Copy")),
                       d.quote(QStringLiteral("ID"))),
              {sourceCode, code, when, until, when, 1, sourceCode, d.boolParam(true)});
    // The copies' amounts are the module's for the values they now hold (an empty number became 0).
    LineTable::fillEmptyAmounts(conn, code);
    return code;
}

} // namespace

std::optional<QVariantList> LockedBillHeader(DbConnection& conn, const QString& code,
                                             const QStringList& columns) {
    const Dialect& d = conn.dialect();
    QStringList quoted;
    for (const QString& c : columns)
        quoted << Schema::quotedColumn(d, kBills, c);
    QSqlQuery q = conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                    .arg(quoted.join(u','), d.quote(kBills),
                                         Schema::quotedColumn(d, kBills, QStringLiteral("BillCode"))) +
                                d.rowLockClause(),
                            {code});
    if (!q.next())
        return std::nullopt;
    QVariantList row;
    for (int i = 0; i < columns.size(); ++i)
        row << Dialect::fromEngine(Schema::requireColumn(kBills, columns[i]).kind, q.value(i));
    return row;
}

QString CopyBill(DbConnection& conn, const QString& sourceCode, const QString& targetType,
                 const QDate& businessDate, const QDateTime& now, int validityDays) {
    const QStringList headerColumns = copiedHeaderColumns();

    // Header and lines are stored together or not at all.
    TransactionGuard work(conn);

    // The source header stays locked until the copy ends, so no other station deletes it meanwhile.
    const std::optional<QVariantList> headerValues = LockedBillHeader(conn, sourceCode, headerColumns);
    if (!headerValues)
        throw DatabaseError(
            QStringLiteral("单据“%1”已不存在（可能已被其他工作站删除），没有复制。").arg(sourceCode));

    try {
        const QString code = storeCopy(conn, sourceCode, targetType, businessDate, now,
                                       ValidUntil(now, validityDays), *headerValues);
        work.commit();
        return code;
    } catch (const DatabaseError& e) {
        throw DatabaseError(e.kind(), QStringLiteral("复制没有完成，没有生成新单据。") + e.summary(),
                            e.detail());
    }
}
