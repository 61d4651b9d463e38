/*
 * Makes the next code for documents, contacts and goods. It reads the code of the latest row, by
 * ID, whose code is a given head followed by a fixed number of characters, then adds one to that
 * numeric tail; with no such row the serial starts at 1. A head is a prefix with a date, a prefix
 * alone, or a goods category, escaped so the LIKE pattern matches it literally. PostWithFreshCode
 * posts a row with such a code and asks for another while unique violations show the code was
 * taken meanwhile.
 */
#include "Numbering.h"

#include "data/DatabaseError.h"
#include "data/DbConnection.h"
#include "data/Schema.h"
#include "data/TableObject.h"
#include "shell/Seams.h"

#include <QSqlQuery>

namespace {

// Names reach SQL only when the schema knows them.
void requireColumn(const QString& table, const QString& column) {
    // Only table and column names pass through here, since they are spliced into the SQL text;
    // codes and types go in as bound values.
    const TableDef* t = Schema::table(table);
    if (!t || !t->column(column))
        throw DatabaseError(QStringLiteral("no column %1.%2").arg(table, column));
}

// A LIKE pattern that matches the text literally.
QString literal(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

QString lookup(DbConnection& conn, const char* column, const QString& type) {
    const Dialect& d = conn.dialect();
    QSqlQuery q =
        conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                      .arg(d.quote(QString::fromLatin1(column)), d.quote(QStringLiteral("Dict_Bill")),
                           d.quote(QStringLiteral("Identifier")), d.quote(QStringLiteral("ID"))),
                  {type});
    return q.next() ? q.value(0).toString() : QString();
}

// The code of the latest row whose code matches the pattern (and type); null when none does.
QString latestCode(DbConnection& conn, const QString& table, const QString& codeColumn,
                   const QString& pattern, const QString& type = {}) {
    requireColumn(table, codeColumn);
    const Dialect& d = conn.dialect();
    // The escape character matches the backslash literal() inserts, so a head containing % or _
    // matches only itself.
    QString where = QStringLiteral("%1 %2 ? ESCAPE '\\'").arg(d.quote(codeColumn), d.likeOperator());
    QVariantList values{pattern};
    // A non-null type, even an empty one, adds a match on Identifier, prepended so its value
    // follows the placeholder order.
    if (!type.isNull()) {
        where = d.quote(QStringLiteral("Identifier")) + QStringLiteral(" = ? AND ") + where;
        values.prepend(type);
    }
    // Latest means the highest ID, not the highest code.
    QSqlQuery q =
        conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 DESC LIMIT 1")
                      .arg(d.quote(codeColumn), d.quote(table), where, d.quote(QStringLiteral("ID"))),
                  values);
    return q.next() ? q.value(0).toString() : QString();
}

// The serial after the last `digits` characters of the code, with leading zeros to that width.
QString nextSerial(const QString& code, int digits) {
    const QString tail = code.right(digits);
    bool ok = !tail.isEmpty();
    for (QChar c : tail)
        ok = ok && c >= u'0' && c <= u'9';
    if (!ok)
        throw InvalidSerialError(code);
    // Example: tail 00041 at width 5 gives 00042. rightJustified only pads, so 99999 gives 100000
    // in six characters.
    return QString::number(tail.toLongLong() + 1).rightJustified(digits, u'0');
}

QString dated(DbConnection& conn, const QString& table, const QString& prefix, const QDate& date,
              const QString& codeColumn, const QString& type) {
    const QString head = prefix + u'-' + date.toString(QStringLiteral("yyyy-MM-dd")) + u'-';
    // Four underscores match exactly four characters after the head.
    const QString latest = latestCode(conn, table, codeColumn, literal(head) + QStringLiteral("____"), type);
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
    // A null type becomes an empty, non-null one, so bill codes are always looked up with the
    // Identifier condition; GetNewDatedCode passes a null type and skips it.
    return dated(conn, table, prefix, date, codeColumn, type.isNull() ? QStringLiteral("") : type);
}

QString GetNewDatedCode(DbConnection& conn, const QString& table, const QString& prefix,
                        const QString& codeColumn) {
    return dated(conn, table, prefix, seams().now().date(), codeColumn, QString());
}

QString GetNewContactCode(DbConnection& conn, const QString& table, const QString& prefix) {
    const QString head = prefix + u'-';
    const QString latest =
        latestCode(conn, table, QStringLiteral("Code"), literal(head) + QStringLiteral("_____"));
    return head + (latest.isNull() ? QStringLiteral("00001") : nextSerial(latest, 5));
}

QString GetNewGoodsCode(DbConnection& conn, const QString& category, const QString& table,
                        const QString& codeColumn) {
    const QString latest = latestCode(conn, table, codeColumn, literal(category) + QStringLiteral("_____"));
    return category + (latest.isNull() ? QStringLiteral("00001") : nextSerial(latest, 5));
}

QString PostWithFreshCode(TableObject& table, const QString& codeField,
                          const std::function<QString()>& nextCode) {
    // Each refusal means another station has just taken the code. A busy station can win many rounds
    // in a row, so the limit only guards against a code source that never moves on.
    constexpr int kAttempts = 1000;
    // nextCode is called afresh each round, so one that re-reads the latest code steps past a code
    // another station just took. Only unique violations are retried; any other error, and the
    // thousandth violation, go to the caller.
    for (int attempt = 1;; ++attempt) {
        const QString code = nextCode();
        table.setValue(codeField, code);
        try {
            table.post();
            return code;
        } catch (const DatabaseError& e) {
            if (!e.isUniqueViolation() || attempt >= kAttempts)
                throw;
        }
    }
}
