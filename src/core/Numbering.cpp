/*
 * Makes new record codes by reading the latest matching code from the database and adding one to
 * its serial, and stores a record under such a code, retrying when another station stored it
 * first. Dated codes are prefix, "-", the date as yyyy-MM-dd, "-" and four digits; contact codes
 * are prefix, "-" and five digits; goods codes are the category and five digits. latestCode finds
 * the matching row and nextSerial counts on from its tail. StoreWithFreshCode runs each attempt in
 * its own transaction.
 */
#include "Numbering.h"

#include "core/Clock.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Schema.h"
#include "core/TableObject.h"
#include "core/TransactionGuard.h"

#include <QSqlQuery>
#include <optional>

namespace {

// Reads the column of the Dict_Bill row with the lowest ID for the type; a null string when no row
// has it.
QString lookup(DbConnection& conn, const char* column, const QString& type) {
    const Dialect& d = conn.dialect();
    QSqlQuery q =
        conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                      .arg(d.quote(QString::fromLatin1(column)), d.quote(QStringLiteral("Dict_Bill")),
                           d.quote(QStringLiteral("Identifier")), d.quote(QStringLiteral("ID"))),
                  {type});
    return q.next() ? q.value(0).toString() : QString();
}

// The code of the latest row whose code matches the pattern (and is of the type, when one is
// given); null when none does. Names reach SQL only when the schema knows them.
QString latestCode(DbConnection& conn, const QString& table, const QString& codeColumn,
                   const QString& pattern, const std::optional<QString>& type = std::nullopt) {
    Schema::requireColumn(table, codeColumn);
    const Dialect& d = conn.dialect();
    // Each underscore in the pattern matches exactly one character, so a code whose serial has
    // more digits than the pattern allows is not found.
    QString where = QStringLiteral("%1 %2 ? ESCAPE '\\'").arg(d.quote(codeColumn), d.likeOperator());
    QVariantList values{pattern};
    if (type) {
        where = d.quote(QStringLiteral("Identifier")) + QStringLiteral(" = ? AND ") + where;
        values.prepend(*type);
    }
    // Latest means the row with the highest ID, not the greatest code.
    QSqlQuery q =
        conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 DESC LIMIT 1")
                      .arg(d.quote(codeColumn), d.quote(table), where, d.quote(QStringLiteral("ID"))),
                  values);
    return q.next() ? q.value(0).toString() : QString();
}

// The serial after the last `digits` characters of the code, with leading zeros to that width.
QString nextSerial(const QString& code, int digits) {
    const QString tail = code.right(digits);
    // An empty tail (no digits asked for, or an empty code) is refused like a tail holding
    // letters.
    bool ok = !tail.isEmpty();
    for (QChar c : tail)
        ok = ok && c >= u'0' && c <= u'9';
    if (!ok)
        throw InvalidSerialError(code);
    // "C-00041" with 5 digits gives tail "00041", then "00042"; "9999" with 4 digits gives
    // "10000", which rightJustified does not cut back to four.
    return QString::number(tail.toLongLong() + 1).rightJustified(digits, u'0');
}

QString dated(DbConnection& conn, const QString& table, const QString& prefix, const QDate& date,
              const QString& codeColumn, const std::optional<QString>& type) {
    const QString head = prefix + u'-' + date.toString(QStringLiteral("yyyy-MM-dd")) + u'-';
    const QString latest =
        latestCode(conn, table, codeColumn, Dialect::likeLiteral(head) + QStringLiteral("____"), type);
    // With no code of that prefix and day yet, the day's series starts at 0001.
    return head + (latest.isNull() ? QStringLiteral("0001") : nextSerial(latest, 4));
}

} // namespace

QString GetBillPrefix(DbConnection& conn, const QString& type) {
    return lookup(conn, "Prefix", type);
}

QString GetBillName(DbConnection& conn, const QString& type) {
    return lookup(conn, "BillName", type);
}

QString GetNewBillCode(DbConnection& conn, const QString& table, const QString& prefix, const QDate& date,
                       const QString& codeColumn, const QString& type) {
    return dated(conn, table, prefix, date, codeColumn, type);
}

QString GetNewDatedCode(DbConnection& conn, const QString& table, const QString& prefix,
                        const QString& codeColumn) {
    return dated(conn, table, prefix, appClock().now().date(), codeColumn, std::nullopt);
}

QString GetNewContactCode(DbConnection& conn, const QString& table, const QString& prefix) {
    const QString head = prefix + u'-';
    const QString latest =
        latestCode(conn, table, QStringLiteral("Code"), Dialect::likeLiteral(head) + QStringLiteral("_____"));
    return head + (latest.isNull() ? QStringLiteral("00001") : nextSerial(latest, 5));
}

QString GetNewGoodsCode(DbConnection& conn, const QString& category, const QString& table,
                        const QString& codeColumn) {
    const QString latest =
        latestCode(conn, table, codeColumn, Dialect::likeLiteral(category) + QStringLiteral("_____"));
    return category + (latest.isNull() ? QStringLiteral("00001") : nextSerial(latest, 5));
}

QString NextCodeInSeries(const QString& code, int digits) {
    // "AB00099" with 5 digits keeps "AB" and gives "AB00100"; it throws InvalidSerialError when
    // the last five characters are not all digits.
    return code.left(code.size() - digits) + nextSerial(code, digits);
}

QString StoreWithFreshCode(DbConnection& conn, const std::function<QString()>& nextCode,
                           const std::function<bool(const QString& code)>& store) {
    // Each refusal means another station has just taken the code. A busy station can win many rounds
    // in a row, so the limit only guards against a code source that never moves on.
    constexpr int kAttempts = 1000;
    for (int attempt = 1;; ++attempt) {
        // Asked again each round, so the source can read the code the other station has just
        // stored and move past it.
        const QString code = nextCode();
        // An empty code ends the attempt without storing anything.
        if (code.isEmpty())
            return {};
        try {
            TransactionGuard work(conn);
            // When store refuses, the function returns empty before commit.
            if (!store(code))
                return {};
            work.commit();
            return code;
        } catch (const DatabaseError& e) {
            // Only a duplicate code is retried, and only 1000 times; any other database error, or
            // the last duplicate, goes to the caller.
            if (!e.isUniqueViolation() || attempt >= kAttempts)
                throw;
        }
    }
}

QString PostWithFreshCode(TableObject& table, const QString& codeField,
                          const std::function<QString()>& nextCode) {
    // Always reports success, so a failed post can only stop the attempt by throwing, which is how
    // a duplicate code reaches the retry.
    return StoreWithFreshCode(*table.connection(), nextCode, [&](const QString& code) {
        table.setValue(codeField, code);
        table.post();
        return true;
    });
}
