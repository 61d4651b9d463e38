#include "domain/users/OperatorRules.h"

#include "core/Authority.h"
#include "core/DbConnection.h"

#include <QSqlQuery>
#include <QVector>
#include <algorithm>

namespace {

struct StoredOperator {
    QVariant id;
    QString name;
    QString authority;
};

// Every operator row. On the server the rows stay locked until the unit of work ends; the embedded
// file's unit of work already holds the write lock.
QVector<StoredOperator> readOperators(DbConnection& conn) {
    const Dialect& d = conn.dialect();
    QString sql = QStringLiteral("SELECT %1, %2, %3 FROM %4")
                      .arg(d.quote(QStringLiteral("ID")), d.quote(QStringLiteral("Name")),
                           d.quote(QStringLiteral("Authority")), d.quote(QStringLiteral("Operator")));
    sql += d.rowLockClause();
    QSqlQuery q = conn.exec(sql);
    QVector<StoredOperator> rows;
    while (q.next())
        rows.push_back({q.value(0), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

// Holding a right means not being refused it, the same reading the permission check makes.
bool managesOperators(const QString& authority) {
    return !Authority::refuses(authority, Rights::ManageOperators);
}

bool sameId(const QVariant& a, const QVariant& b) {
    return a.toLongLong() == b.toLongLong();
}

bool otherManagerExists(const QVector<StoredOperator>& rows, const QVariant& id) {
    for (const StoredOperator& r : rows)
        if (!sameId(r.id, id) && managesOperators(r.authority))
            return true;
    return false;
}

} // namespace

ActingOperator ReadActingOperator(DbConnection& conn, const QString& name) {
    ActingOperator acting;
    int matches = 0;
    for (const StoredOperator& r : readOperators(conn)) {
        if (r.name != name)
            continue;
        ++matches;
        acting.id = r.id;
        acting.authority = r.authority;
    }
    acting.exists = matches == 1; // as at login, a name must be unambiguous
    if (!acting.exists)
        return {};
    return acting;
}

OperatorDeleteRefusal CheckOperatorDelete(DbConnection& conn, const QVariant& id) {
    const QVector<StoredOperator> rows = readOperators(conn);
    const auto target =
        std::find_if(rows.begin(), rows.end(), [&](const StoredOperator& r) { return sameId(r.id, id); });
    if (target == rows.end())
        return OperatorDeleteRefusal::None; // already gone: the delete itself will say so
    if (rows.size() == 1)
        return OperatorDeleteRefusal::OnlyOperator;
    if (managesOperators(target->authority) && !otherManagerExists(rows, id))
        return OperatorDeleteRefusal::LastManager;
    return OperatorDeleteRefusal::None;
}

bool TakesAwayLastManager(DbConnection& conn, const QVariant& id, const QString& newAuthority) {
    if (managesOperators(newAuthority))
        return false;
    const QVector<StoredOperator> rows = readOperators(conn);
    const auto target =
        std::find_if(rows.begin(), rows.end(), [&](const StoredOperator& r) { return sameId(r.id, id); });
    return target != rows.end() && managesOperators(target->authority) && !otherManagerExists(rows, id);
}
