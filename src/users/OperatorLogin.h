#pragma once

#include <QString>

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

// The main window's title from the first AppInfo row: SoftName + "(通用版)" + " v" + Version + "(" +
// EmitDate + ")".
QString ProductTitle(DbConnection& conn);
