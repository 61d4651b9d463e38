#include "ClearActions.h"

#include "DbConnection.h"
#include "TransactionGuard.h"

#include <QSqlQuery>

namespace ClearActions {

QVector<Action> load(DbConnection& conn) {
    QSqlQuery q = conn.exec(QStringLiteral("SELECT Action, F_Flag, SQL FROM ClearData ORDER BY ID"));
    QVector<Action> actions;
    while (q.next())
        actions.append({q.value(0).toString(), q.value(1).toBool(), q.value(2).toString()});
    return actions;
}

QStringList splitStatements(const QString& sql) {
    QStringList out;
    QString current;
    QChar quote; // the quote character of the text or name being read; null outside
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            // A doubled quote inside a quoted text closes and opens again: the same result.
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            if (!current.trimmed().isEmpty())
                out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

void run(DbConnection& conn, const Action& action) {
    TransactionGuard work(conn);
    for (const QString& statement : splitStatements(action.sql))
        conn.exec(statement);
    work.commit();
}

int addShippedWhereEmpty(DbConnection& conn, const QVector<Action>& shipped) {
    QSqlQuery q = conn.exec(QStringLiteral("SELECT COUNT(*) FROM ClearData"));
    if (!q.next() || q.value(0).toInt() > 0)
        return 0;
    q.finish();
    for (const Action& a : shipped)
        conn.exec(QStringLiteral("INSERT INTO ClearData (Action, F_Flag, SQL) VALUES (?, ?, ?)"),
                  {a.caption, a.ticked, a.sql});
    return int(shipped.size());
}

} // namespace ClearActions
