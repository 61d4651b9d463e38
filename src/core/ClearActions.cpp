/*
 * Reads the ClearData actions (a caption, whether it starts ticked, and a stored SQL text) and
 * runs one by splitting its text with splitStatements and executing the pieces in one transaction.
 * shipped reads the same rows from the built-in shipped-rows resource, finding each column by
 * name, and addShippedWhereEmpty copies them into a ClearData table that has no rows.
 */
#include "ClearActions.h"

#include "DatabaseError.h"
#include "DbConnection.h"
#include "TransactionGuard.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

namespace ClearActions {

QVector<Action> load(DbConnection& conn) {
    QSqlQuery q = conn.exec(QStringLiteral("SELECT Action, F_Flag, SQL FROM ClearData ORDER BY ID"));
    QVector<Action> actions;
    // The value positions 0 to 2 follow the SELECT list: Action, F_Flag, SQL.
    while (q.next())
        actions.append({q.value(0).toString(), q.value(1).toBool(), q.value(2).toString()});
    return actions;
}

QStringList splitStatements(const QString& sql) {
    QStringList out;
    QString current;
    QChar quote; // the quote character of the text or name being read; null outside
    enum class Note { None, Line, Block } note = Note::None;
    const auto finish = [&] {
        if (!current.trimmed().isEmpty())
            out << current.trimmed();
        current.clear();
    };
    // Traced: "DELETE FROM T; -- a;b\nUPDATE X SET N='a;b'" gives two statements, "DELETE FROM T"
    // and "UPDATE X SET N='a;b'": the note's ';' is dropped and the quoted ';' is kept.
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
        // A note ("-- …" to the end of the line, "/* … */") may hold quotes and ';' of its own: it is
        // left out, so it neither opens a text nor ends a statement.
        if (note == Note::Line) {
            if (c == u'\n') {
                note = Note::None;
                // The newline is kept so the words on either side of the note stay apart.
                current += c;
            }
            continue;
        }
        if (note == Note::Block) {
            if (c == u'*' && next == u'/') {
                note = Note::None;
                current += u' ';
                ++i;
            }
            continue;
        }
        if (!quote.isNull()) {
            // A doubled quote inside a quoted text closes and opens again: the same result.
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'-' && next == u'-') {
            note = Note::Line;
            ++i;
            continue;
        } else if (c == u'/' && next == u'*') {
            note = Note::Block;
            ++i;
            continue;
        } else if (c == u';') {
            finish();
            continue;
        }
        current += c;
    }
    // The last statement needs no closing ';'; a text of only notes or blanks gives an empty list.
    finish();
    return out;
}

void run(DbConnection& conn, const Action& action) {
    // A statement that throws skips the commit below, leaving the guard uncommitted when it goes
    // out of scope.
    TransactionGuard work(conn);
    for (const QString& statement : splitStatements(action.sql))
        conn.exec(statement);
    work.commit();
}

QVector<Action> shipped() {
    QFile f(QStringLiteral(":/database/shipped-rows.json"));
    if (!f.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("程序中缺少交付的数据（shipped-rows.json）。"));
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    // Only the first ClearData entry of the file is used; the return inside the loop ends the
    // search.
    for (const QJsonValue& tv : doc.object().value(QStringLiteral("tables")).toArray()) {
        const QJsonObject t = tv.toObject();
        if (t.value(QStringLiteral("table")).toString() != QLatin1String("ClearData"))
            continue;
        const QJsonArray columns = t.value(QStringLiteral("columns")).toArray();
        // Throws rather than returning an index, so each of the three lookups below either finds
        // its column or stops the read.
        const auto at = [&](const char* name) {
            for (qsizetype i = 0; i < columns.size(); ++i)
                if (columns[i].toString() == QLatin1String(name))
                    return i;
            throw DatabaseError(
                QStringLiteral("交付的数据中 ClearData 缺少列 %1。").arg(QLatin1String(name)));
        };
        const qsizetype action = at("Action"), flag = at("F_Flag"), sql = at("SQL");
        QVector<Action> out;
        for (const QJsonValue& rv : t.value(QStringLiteral("rows")).toArray()) {
            const QJsonArray row = rv.toArray();
            out.append({row[action].toString(), row[flag].toBool(), row[sql].toString()});
        }
        return out;
    }
    throw DatabaseError(QStringLiteral("交付的数据中没有 ClearData。"));
}

int addShippedWhereEmpty(DbConnection& conn, const QVector<Action>& shipped) {
    QSqlQuery q = conn.exec(QStringLiteral("SELECT COUNT(*) FROM ClearData"));
    // A count query with no row, or any existing row, adds nothing and returns 0.
    if (!q.next() || q.value(0).toInt() > 0)
        return 0;
    // Releases the count query before the inserts run on the same connection.
    q.finish();
    for (const Action& a : shipped)
        conn.exec(QStringLiteral("INSERT INTO ClearData (Action, F_Flag, SQL) VALUES (?, ?, ?)"),
                  {a.caption, a.ticked, a.sql});
    // Every row passed is counted, since each insert either succeeds or throws out of this
    // function.
    return int(shipped.size());
}

} // namespace ClearActions
