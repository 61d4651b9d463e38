/*
 * Checks and changes operator passwords and reads the login's name list and the window title.
 * Identifiers are quoted through the connection's dialect and values are bound. Login and password
 * change both compare through PasswordMatches, which accepts a hash or plain text. A plain-text
 * login is rewritten as a hash, and each password write also increments the row version.
 */
#include "domain/users/OperatorLogin.h"

#include "core/DbConnection.h"
#include "core/PasswordHash.h"
#include "core/Schema.h"
#include "core/StoredKeys.h"

#include <QSqlQuery>
#include <QVariant>

LoginResult CheckOperatorLogin(DbConnection& conn, const QString& name, const QString& password) {
    const Dialect& d = conn.dialect();
    QSqlQuery q = conn.exec(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ?")
                                .arg(d.quote(QStringLiteral("ID")), d.quote(QStringLiteral("PassWord")),
                                     d.quote(QStringLiteral("Authority")),
                                     d.quote(QStringLiteral("Operator")), d.quote(QStringLiteral("Name"))),
                            {name});
    if (!q.next())
        return {};
    const QVariant id = q.value(0);
    const QString stored = q.value(1).toString();
    const QString authority = q.value(2).toString();
    // Duplicates are found by reading one more row after the fields are taken, so two rows with
    // the same name both fail.
    if (q.next())
        return {}; // the name must be unambiguous
    // finish releases the SELECT's result before the UPDATE runs on the same connection.
    q.finish();

    if (!PasswordMatches(stored, password))
        return {};
    // Reaching the UPDATE means the matched value was plain text, and it is stored again as a hash
    // of the typed password.
    if (PasswordHash::isHash(stored))
        return {true, authority};
    // The row version moves with every write, so a station holding the old row notices.
    conn.exec(QStringLiteral("UPDATE %1 SET %2 = ?, %4 = %4 + 1 WHERE %3 = ?")
                  .arg(d.quote(QStringLiteral("Operator")), d.quote(QStringLiteral("PassWord")),
                       d.quote(QStringLiteral("ID")), d.quote(kRowVersion)),
              {PasswordHash::hash(password), id});
    // After the rewrite the login succeeds with the authority read before it.
    return {true, authority};
}

bool PasswordMatches(const QString& stored, const QString& typed) {
    // A value that is not a hash is compared as exact text, so case and surrounding blanks count.
    return PasswordHash::isHash(stored) ? PasswordHash::verify(stored, typed) : stored == typed;
}

PasswordChange ChangeOperatorPassword(DbConnection& conn, const QString& name, const QString& oldPassword,
                                      const QString& newPassword) {
    const Dialect& d = conn.dialect();
    // ORDER BY ID makes the lowest-ID row the one checked when several rows share the name.
    QSqlQuery q = conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                                .arg(d.quote(QStringLiteral("PassWord")), d.quote(QStringLiteral("Operator")),
                                     d.quote(QStringLiteral("Name")), d.quote(QStringLiteral("ID"))),
                            {name});
    if (!q.next() || !PasswordMatches(q.value(0).toString(), oldPassword))
        return PasswordChange::WrongOldPassword;
    q.finish();
    // The UPDATE matches by Name, so every row of that name gets the same hash, made from the
    // trimmed new password: " abc " stores the hash of "abc".
    conn.exec(QStringLiteral("UPDATE %1 SET %2 = ?, %4 = %4 + 1 WHERE %3 = ?")
                  .arg(d.quote(QStringLiteral("Operator")), d.quote(QStringLiteral("PassWord")),
                       d.quote(QStringLiteral("Name")), d.quote(kRowVersion)),
              {PasswordHash::hash(newPassword.trimmed()), name});
    return PasswordChange::Changed;
}

bool IsShippedPassword(const QString& name, const QString& password) {
    return name == QLatin1String("admin") && password == QLatin1String("admin");
}

PasswordChange ReplaceShippedPassword(DbConnection& conn, const QString& name, const QString& oldPassword,
                                      const QString& newPassword) {
    const QString stored = newPassword.trimmed();
    if (stored.isEmpty())
        return PasswordChange::EmptyNewPassword;
    // The old password is not trimmed here: an old "admin" and a new " admin " give
    // UnchangedPassword.
    if (stored == oldPassword)
        return PasswordChange::UnchangedPassword;
    return ChangeOperatorPassword(conn, name, oldPassword, newPassword);
}

QStringList OperatorNames(DbConnection& conn) {
    const Dialect& d = conn.dialect();
    QSqlQuery q = conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                                .arg(d.quote(QStringLiteral("Name")), d.quote(QStringLiteral("Operator")),
                                     d.quote(QStringLiteral("Type")), d.quote(QStringLiteral("ID"))),
                            {QString::fromUtf8(StoredKeys::OperatorType)});
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QString ProductTitle(DbConnection& conn) {
    const Dialect& d = conn.dialect();
    QSqlQuery q = conn.exec(QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY %5")
                                .arg(d.quote(QStringLiteral("SoftName")), d.quote(QStringLiteral("Version")),
                                     d.quote(QStringLiteral("EmitDate")), d.quote(QStringLiteral("AppInfo")),
                                     d.quote(QStringLiteral("ID"))));
    if (!q.next())
        return {};
    return q.value(0).toString() + QStringLiteral("(通用版)") + QStringLiteral(" v") + q.value(1).toString() +
           u'(' + q.value(2).toString() + u')';
}
