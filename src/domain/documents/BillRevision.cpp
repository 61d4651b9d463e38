#include "domain/documents/BillRevision.h"

#include "domain/documents/BillCopy.h"

#include "core/BulkInsert.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/Schema.h"
#include "core/TransactionGuard.h"
#include "domain/documents/BillValidity.h"
#include "domain/documents/LineTable.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace {

const QString kBills = QStringLiteral("T_Bill");
const QString& kLines = LineTable::Name;
const QString kInProgress = QStringLiteral("处理中");
const QString kCode = QStringLiteral("BillCode");
const QString kRevisionOf = QStringLiteral("RevisionOf");

// Every stored column of a table but the ones the database gives each new row.
QStringList copiedColumns(const QString& table) {
    QStringList names;
    for (const ColumnDef& c : Schema::table(table)->columns)
        if (c.name != QLatin1String("ID") && c.name != kRowVersion)
            names << c.name;
    return names;
}

using Schema::quotedColumn;

// The documents whose `column` holds `value`, as entries of the history.
QVector<RevisionEntry> entriesWhere(DbConnection& conn, const QString& column, const QString& value) {
    const Dialect& d = conn.dialect();
    QSqlQuery rows =
        conn.exec(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = ?")
                      .arg(quotedColumn(d, kBills, kCode), quotedColumn(d, kBills, QStringLiteral("addDate")),
                           quotedColumn(d, kBills, QStringLiteral("Estate")),
                           quotedColumn(d, kBills, QStringLiteral("Maker")), d.quote(kBills),
                           quotedColumn(d, kBills, column)),
                  {value});
    QVector<RevisionEntry> out;
    while (rows.next())
        out.append({rows.value(0).toString(),
                    Dialect::fromEngine(ColumnKind::Date, rows.value(1)).toDateTime(),
                    rows.value(2).toString(), rows.value(3).toString()});
    return out;
}

bool entryOrder(const RevisionEntry& a, const RevisionEntry& b) {
    if (a.addDate != b.addDate)
        return a.addDate < b.addDate;
    return a.code < b.code;
}

// Stores the new header under a fresh code, then a copy of every line; returns the code.
QString storeRevision(DbConnection& conn, const QString& revised, const QString& type,
                      const QDate& businessDate, const QStringList& headerColumns,
                      QVariantList headerValues) {
    const Dialect& d = conn.dialect();
    const qsizetype codeAt = headerColumns.indexOf(kCode);
    const QString prefix = GetBillPrefix(conn, type);
    const QString code = StoreWithFreshCode(
        conn, [&] { return GetNewBillCode(conn, kBills, prefix, businessDate, kCode, type); },
        [&](const QString& newCode) {
            headerValues[codeAt] = newCode;
            BulkInsert insert(conn, kBills, headerColumns);
            insert.append(headerValues);
            insert.commit();
            return true;
        });
    // The lines are copied by the database in one statement, in their order; only their document and
    // state change. Every value is bound and every name checked against the schema.
    QStringList targets{d.quote(kRowVersion)}, sources{QStringLiteral("?")};
    for (const QString& c : copiedColumns(kLines)) {
        targets << quotedColumn(d, kLines, c);
        sources << (c == kCode || c == QLatin1String("Estate") ? QStringLiteral("?")
                                                               : quotedColumn(d, kLines, c));
    }
    QVariantList values{1};
    for (const QString& c : copiedColumns(kLines))
        if (c == kCode)
            values << code;
        else if (c == QLatin1String("Estate"))
            values << kInProgress;
    values << revised;
    conn.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4 = ? ORDER BY %5")
                  .arg(d.quote(kLines), targets.join(u','), sources.join(u','),
                       quotedColumn(d, kLines, kCode), quotedColumn(d, kLines, QStringLiteral("ID"))),
              values);
    return code;
}

} // namespace

QString ReviseBill(DbConnection& conn, const QString& code, const QDate& businessDate, const QDateTime& now,
                   const QString& operatorName, int validityDays) {
    const Dialect& d = conn.dialect();
    const QStringList columns = copiedColumns(kBills);

    TransactionGuard work(conn);

    // The revised header stays locked until the end: a second station revising it at once waits here
    // and then finds it revised.
    const std::optional<QVariantList> stored = LockedBillHeader(conn, code, columns);
    if (!stored)
        throw DatabaseError(
            QStringLiteral("单据“%1”已不存在（可能已被其他工作站删除），没有修订。").arg(code));
    QVariantList values = *stored;
    auto at = [&](const char* column) -> QVariant& { return values[columns.indexOf(QLatin1String(column))]; };

    // Marked revised but no revision left (deleted, or the state chosen by hand): revised again, as
    // there is no later version to go on with.
    if (at("Estate").toString() == kEstateRevised) {
        const QString latest = LatestRevision(conn, code);
        if (!latest.isEmpty())
            throw DatabaseError(
                QStringLiteral("单据“%1”已被修订为“%2”，请修订最新的版本。").arg(code, latest));
    }

    const QString type = at("Identifier").toString();
    at("RevisionOf") = code;
    at("Estate") = kInProgress;
    at("addDate") = now;
    at("Maker") = operatorName;
    at("AuditOrNot") = false;
    at("AuditName") = QVariant(QMetaType::fromType<QString>());
    at("AuditDate") = QVariant(QMetaType::fromType<QDateTime>());
    // A revision is offered anew: a validity that has passed would list it among the warnings at once,
    // so it is valid as a new document of its type is. A document without one keeps none.
    const QDateTime validity = at("ValidityDate").toDateTime();
    if (validity.isValid() && validity < now)
        at("ValidityDate") = ValidUntil(now, validityDays);

    try {
        const QString revision = storeRevision(conn, code, type, businessDate, columns, values);
        conn.exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = %3 + 1 WHERE %4 = ?")
                      .arg(d.quote(kBills), quotedColumn(d, kBills, QStringLiteral("Estate")),
                           d.quote(kRowVersion), quotedColumn(d, kBills, kCode)),
                  {kEstateRevised, code});
        work.commit();
        return revision;
    } catch (const DatabaseError& e) {
        throw DatabaseError(e.kind(), QStringLiteral("修订没有完成，没有生成新单据。") + e.summary(),
                            e.detail());
    }
}

QString LatestRevision(DbConnection& conn, const QString& code) {
    QString latest;
    QSet<QString> seen{code};
    for (QString at = code;;) {
        QVector<RevisionEntry> next = entriesWhere(conn, kRevisionOf, at);
        if (next.isEmpty())
            return latest;
        at = std::max_element(next.begin(), next.end(), entryOrder)->code;
        if (seen.contains(at))
            return latest;
        seen.insert(at);
        latest = at;
    }
}

QVector<RevisionEntry> RevisionChain(DbConnection& conn, const QString& code) {
    const Dialect& d = conn.dialect();
    // Back to the first document of the chain.
    QString first, at = code;
    QSet<QString> seen;
    for (; !at.isEmpty() && !seen.contains(at);) {
        QSqlQuery back = conn.exec(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                .arg(quotedColumn(d, kBills, kRevisionOf), d.quote(kBills), quotedColumn(d, kBills, kCode)),
            {at});
        if (!back.next())
            break;
        seen.insert(at);
        first = at;
        at = back.value(0).toString();
    }
    if (first.isEmpty())
        return {};

    // Then forward through every revision of it, a generation at a time: the links give the order,
    // as each station dates its documents by its own clock.
    QVector<RevisionEntry> chain = entriesWhere(conn, kCode, first);
    QSet<QString> listed{first};
    for (qsizetype begin = 0; begin < chain.size();) {
        const qsizetype end = chain.size();
        for (qsizetype i = begin; i < end; ++i)
            for (const RevisionEntry& e : entriesWhere(conn, kRevisionOf, chain[i].code))
                if (!listed.contains(e.code)) {
                    listed.insert(e.code);
                    chain.append(e);
                }
        std::sort(chain.begin() + end, chain.end(), entryOrder);
        begin = end;
    }
    // Links that loop have no first document: the dates are all there is to go by.
    if (seen.contains(at))
        std::sort(chain.begin(), chain.end(), entryOrder);
    for (RevisionEntry& e : chain)
        e.shown = e.code == code;
    return chain;
}
