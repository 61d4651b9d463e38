#include "BillCopy.h"

#include "core/BulkInsert.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/Schema.h"
#include "core/TransactionGuard.h"

#include <QSqlQuery>
#include <vector>

namespace {

const QString kBills = QStringLiteral("T_Bill");
const QString kLines = QStringLiteral("T_BillDetail");
const QString kInProgress = QStringLiteral("处理中");

// Header columns taken over as they are.
QStringList copiedHeaderColumns() {
    return {"CoutName", "CoutPrincipal", "CoutTel",      "CoutFax", "OurName",  "OurPrincipal", "OurTel",
            "OurFax",   "DeliverMode",   "DeliverPlace", "PayMode", "PayPlace", "Coin",         "CoinSign",
            "Tax",      "Cass",          "Operation",    "Quoter",  "Tmemo"};
}

// Line columns taken over as they are, and those whose empty value becomes 0.
QStringList copiedLineTexts() {
    QStringList names{"GoodsName", "GoodsModel", "GoodsSpec", "GoodsSafety", "Units"};
    for (int i = 1; i <= 15; ++i)
        names << QStringLiteral("Text%1").arg(i, 2, 10, QChar(u'0'));
    names << QStringLiteral("Text21");
    return names;
}
QStringList copiedLineNumbers() {
    QStringList names{"InPrice", "Price", "TNumber"};
    for (int i = 1; i <= 12; ++i)
        names << QStringLiteral("Number%1").arg(i, 2, 10, QChar(u'0'));
    return names;
}

// SELECT of the named columns; the names are checked against the schema before they reach SQL.
QString selectColumns(const Dialect& d, const QString& table, const QStringList& columns) {
    QStringList quoted;
    for (const QString& c : columns)
        quoted << d.quote(Schema::requireColumn(table, c).name);
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
        .arg(quoted.join(u','), d.quote(table), d.quote(QStringLiteral("BillCode")));
}

QVariantList readRow(const QSqlQuery& q, const QString& table, const QStringList& columns) {
    QVariantList row;
    for (int i = 0; i < columns.size(); ++i)
        row << Dialect::fromEngine(Schema::requireColumn(table, columns[i]).kind, q.value(i));
    return row;
}

// Stores the new header under a fresh code and then its lines; returns the code.
QString storeCopy(DbConnection& conn, const QString& sourceCode, const QString& targetType,
                  const QDate& businessDate, const QDateTime& now, const QVariantList& headerValues,
                  const std::vector<QVariantList>& lines) {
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
            insert.append(QVariantList{newCode, targetType, now, now, kInProgress} + headerValues);
            insert.commit();
            return true;
        });
    // Only the header goes through the fresh-code retry: a refused line is no code clash.
    BulkInsert insert(conn, kLines,
                      QStringList{"CorrelativeCode", "BillCode", "AddDate", "ValidityDate", "SendDate"} +
                          copiedLineTexts() + copiedLineNumbers());
    for (const QVariantList& line : lines)
        insert.append(QVariantList{sourceCode, code, now, now, now} + line);
    insert.commit();
    return code;
}

} // namespace

QString CopyBill(DbConnection& conn, const QString& sourceCode, const QString& targetType,
                 const QDate& businessDate, const QDateTime& now) {
    const Dialect& d = conn.dialect();
    const QStringList headerColumns = copiedHeaderColumns();
    const QStringList lineColumns = copiedLineTexts() + copiedLineNumbers();
    const int firstNumber = int(copiedLineTexts().size());

    // Header and lines are stored together or not at all.
    TransactionGuard work(conn);

    // The source header stays locked until the copy ends, so no other station deletes it meanwhile.
    QSqlQuery header = conn.exec(selectColumns(d, kBills, headerColumns) + d.rowLockClause(), {sourceCode});
    if (!header.next())
        throw DatabaseError(
            QStringLiteral("单据“%1”已不存在（可能已被其他工作站删除），没有复制。").arg(sourceCode));
    const QVariantList headerValues = readRow(header, kBills, headerColumns);
    header.finish();

    // The marked lines, compared with the engine's own truth value.
    std::vector<QVariantList> lines;
    QSqlQuery marked = conn.exec(selectColumns(d, kLines, lineColumns) +
                                     QStringLiteral(" AND %1 = ? ORDER BY %2")
                                         .arg(d.quote(QStringLiteral("Copy")), d.quote(QStringLiteral("ID"))),
                                 {sourceCode, d.boolParam(true)});
    while (marked.next()) {
        QVariantList row = readRow(marked, kLines, lineColumns);
        for (int i = firstNumber; i < row.size(); ++i)
            if (row[i].isNull())
                row[i] = 0.0;
        lines.push_back(row);
    }
    marked.finish();

    try {
        const QString code = storeCopy(conn, sourceCode, targetType, businessDate, now, headerValues, lines);
        work.commit();
        return code;
    } catch (const DatabaseError& e) {
        throw DatabaseError(e.kind(), QStringLiteral("复制没有完成，没有生成新单据。") + e.summary(),
                            e.detail());
    }
}
