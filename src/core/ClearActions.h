#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class DbConnection;

// The clearing actions of the ClearData table: what the user may wipe before real use, each with the
// statements that do it.
namespace ClearActions {

struct Action {
    QString caption;     // Action
    bool ticked = false; // F_Flag: ticked when the list is first shown
    QString sql;         // one or more statements, separated by ';'
};

// Every row of ClearData, in the order of its ID.
QVector<Action> load(DbConnection& conn);

// The statements of a stored text, split on ';' outside quoted texts and names; notes ("--", "/* */")
// and empty pieces dropped.
QStringList splitStatements(const QString& sql);

// Runs the statements of one action as one unit of work: all of them or none. Throws DatabaseError.
void run(DbConnection& conn, const Action& action);

// The actions a new installation ships with (the ClearData rows of the shipped rows file built into
// the program). Throws DatabaseError when they cannot be read.
QVector<Action> shipped();

// For databases whose ClearData table is empty (made by earlier versions): adds the rows a new
// installation ships with. Rows that exist are never touched. Returns the number of rows added.
int addShippedWhereEmpty(DbConnection& conn, const QVector<Action>& shipped);

} // namespace ClearActions
