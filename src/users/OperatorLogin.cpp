/*
 * Reads the Operator row for a login and the product title from AppInfo, quoting every identifier
 * through the connection's dialect and binding values as parameters.
 */
#include "OperatorLogin.h"

#include "PasswordHash.h"
#include "data/DbConnection.h"

#include <QSqlQuery>
#include <QVariant>

LoginResult CheckOperatorLogin(DbConnection& conn, const QString& name, const QString& password) {
    const Dialect& d = conn.dialect();
    QSqlQuery q = conn.exec(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ?")
                                .arg(d.quote(QStringLiteral("ID")), d.quote(QStringLiteral("PassWord")),
                                     d.quote(QStringLiteral("Authority")),
                                     d.quote(QStringLiteral("Operator")), d.quote(QStringLiteral("Name"))),
                            {name});
    // No row with that name gives the empty LoginResult, whose ok is false.
    if (!q.next())
        return {};
    const QVariant id = q.value(0);
    const QString stored = q.value(1).toString();
    const QString authority = q.value(2).toString();
    if (q.next())
        return {}; // the name must be unambiguous
    // Ends the read before the possible UPDATE below runs on the same connection.
    q.finish();

    if (PasswordHash::isHash(stored))
        return PasswordHash::verify(stored, password) ? LoginResult{true, authority} : LoginResult{};
    // A matching plain-text password is replaced by its hash, so the next login takes the verify
    // path above.
    if (stored != password)
        return {};
    conn.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                  .arg(d.quote(QStringLiteral("Operator")), d.quote(QStringLiteral("PassWord")),
                       d.quote(QStringLiteral("ID"))),
              {PasswordHash::hash(password), id});
    return {true, authority};
}

QString ProductTitle(DbConnection& conn) {
    const Dialect& d = conn.dialect();
    QSqlQuery q = conn.exec(QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY %5")
                                .arg(d.quote(QStringLiteral("SoftName")), d.quote(QStringLiteral("Version")),
                                     d.quote(QStringLiteral("EmitDate")), d.quote(QStringLiteral("AppInfo")),
                                     d.quote(QStringLiteral("ID"))));
    // Without any AppInfo row the title is empty.
    if (!q.next())
        return {};
    return q.value(0).toString() + QStringLiteral("(通用版)") + QStringLiteral(" v") + q.value(1).toString() +
           u'(' + q.value(2).toString() + u')';
}
