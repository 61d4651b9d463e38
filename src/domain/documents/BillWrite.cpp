/*
 * Stores whole documents and extra lines directly into T_Bill and T_BillDetail, without table
 * objects. StoreNewBill opens one unit of work and takes a fresh code from the type's prefix and
 * the business date. It inserts the header, where the program's columns win over given ones, and
 * then hands the lines to StoreBillLines under that code. StoreBillLines holds the header row
 * locked, sets each line's code, state and amount, and sends consecutive lines with the same
 * columns through one insert.
 */
#include "BillWrite.h"

#include "LineTable.h"
#include "core/BulkInsert.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/TransactionGuard.h"

#include <optional>

namespace {
const QString kInProgress = QStringLiteral("处理中");
} // namespace

QString StoreNewBill(DbConnection& conn, const BillDraft& draft) {
    TransactionGuard work(conn);
    const QString prefix = GetBillPrefix(conn, draft.type);
    const QString code = StoreWithFreshCode(
        conn,
        [&] {
            return GetNewBillCode(conn, QStringLiteral("T_Bill"), prefix, draft.businessDate,
                                  QStringLiteral("BillCode"), draft.type);
        },
        [&](const QString& newCode) {
            // The program's columns go first, so a draft column with the same name in any letter
            // case is skipped: a header with {"estate": ...} still stores "处理中".
            QStringList names{"BillCode", "Identifier", "addDate", "Estate"};
            QVariantList values{newCode, draft.type, draft.now, kInProgress};
            // When there is no operator, a Maker given in draft.header is stored instead.
            if (!draft.operatorName.isEmpty()) {
                names << QStringLiteral("Maker");
                values << draft.operatorName;
            }
            for (auto it = draft.header.cbegin(); it != draft.header.cend(); ++it) {
                if (names.contains(it.key(), Qt::CaseInsensitive))
                    continue;
                names << it.key();
                values << it.value();
            }
            BulkInsert header(conn, QStringLiteral("T_Bill"), names);
            header.append(values);
            header.commit();
            return true;
        });
    // An empty code from StoreWithFreshCode ends the unit with an error before any line is stored.
    if (code.isEmpty())
        throw DatabaseError(QStringLiteral("无法得到新的单据编码。"));
    QList<QVariantMap> lines = draft.lines;
    // Lines get the document's moment as AddDate and SendDate only where they give none; the draft
    // itself is not changed.
    for (QVariantMap& line : lines)
        for (const char* date : {"AddDate", "SendDate"})
            if (!line.contains(QString::fromLatin1(date)))
                line.insert(QString::fromLatin1(date), draft.now);
    StoreBillLines(conn, code, lines);
    work.commit();
    return code;
}

void StoreBillLines(DbConnection& conn, const QString& billCode, const QList<QVariantMap>& lines) {
    TransactionGuard work(conn);
    const Dialect& d = conn.dialect();
    // The header row stays locked until the unit ends, so no station can delete it while its lines
    // go in.
    if (!conn.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                           .arg(d.quote(QStringLiteral("T_Bill")), d.quote(QStringLiteral("BillCode"))) +
                       d.rowLockClause(),
                   {billCode})
             .next())
        throw DatabaseError(
            QStringLiteral("单据“%1”已不存在（可能已被其他工作站删除），明细没有加入。").arg(billCode));
    // Lines of the same columns go in through one prepared statement.
    std::optional<BulkInsert> insert;
    QStringList insertNames;
    for (const QVariantMap& given : lines) {
        QStringList names{LineTable::Code};
        QVariantList values{billCode};
        if (!given.contains(QStringLiteral("Estate"))) {
            names << QStringLiteral("Estate");
            values << kInProgress;
        }
        for (auto it = given.cbegin(); it != given.cend(); ++it) {
            if (it.key().compare(LineTable::Code, Qt::CaseInsensitive) == 0 ||
                it.key().compare(LineTable::Amount, Qt::CaseInsensitive) == 0)
                continue;
            names << it.key();
            values << it.value();
        }
        const QVariant amount = LineTable::amountOf(names, values);
        // QVariantMap iterates its keys in order, so lines with the same keys give the same column
        // list: lines {Price, Qty}, {Price, Qty}, {Price} use two statements.
        if (!insert || names != insertNames) {
            if (insert)
                insert->commit();
            insert.reset();
            insert.emplace(conn, LineTable::Name, names + QStringList{LineTable::Amount});
            insertNames = names;
        }
        insert->append(values + QVariantList{amount});
    }
    // An empty list inserts nothing, but the document must still exist.
    if (insert)
        insert->commit();
    work.commit();
}
