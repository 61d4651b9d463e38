#pragma once

#include <QString>
#include <QStringList>

class DbConnection;

// The login's check of name and password against the Operator table.
struct LoginResult {
    bool ok = false;
    QString authority; // the operator's permission string when ok
};

// Succeeds when exactly one Operator row has the name and its password matches exactly (case and
// blanks count; an empty password matches an empty box). Stored hashes are verified; a row from an
// older database that still holds the password itself is compared as text once and then re-stored
// as a hash. Name and password are bound, never pasted into SQL.
LoginResult CheckOperatorLogin(DbConnection& conn, const QString& name, const QString& password);

// Whether a typed password matches what an Operator row holds: a hash is verified, a password kept
// as text by an older database is compared exactly.
bool PasswordMatches(const QString& stored, const QString& typed);

enum class PasswordChange { Changed, WrongOldPassword, EmptyNewPassword, UnchangedPassword };

// The password change of the logged-in operator: the old password must match the first row of that
// name (no row never matches); the new password, without leading and trailing blanks, is stored as a
// hash in the rows of that name.
PasswordChange ChangeOperatorPassword(DbConnection& conn, const QString& name, const QString& oldPassword,
                                      const QString& newPassword);

// Whether a login used the delivered operator with its delivered password ("admin" / "admin"), which
// every installation knows: that password must be replaced before the login completes.
bool IsShippedPassword(const QString& name, const QString& password);

// Replacing the delivered password: as ChangeOperatorPassword, but the new password (without leading
// and trailing blanks) may be neither empty nor the old one.
PasswordChange ReplaceShippedPassword(DbConnection& conn, const QString& name, const QString& oldPassword,
                                      const QString& newPassword);

// The names the login offers: operators of Type "操作员", in the order they were added.
QStringList OperatorNames(DbConnection& conn);

// The main window's title from the first AppInfo row: SoftName + "(通用版)" + " v" + Version + "(" +
// EmitDate + ")".
QString ProductTitle(DbConnection& conn);
