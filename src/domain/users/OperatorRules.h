#pragma once

#include <QString>
#include <QVariant>

class DbConnection;

// The rules that keep the operators manageable, judged on the stored rows at the moment of a change,
// so that what another station did a moment ago counts. Call them inside the unit of work that makes
// the change: on the server they keep the operator rows locked until it ends, so two stations cannot
// both take away the last of something.

// The operator who is acting, as stored now.
struct ActingOperator {
    bool exists = false; // exactly one row has the name
    QVariant id;
    QString authority;
};
ActingOperator ReadActingOperator(DbConnection& conn, const QString& name);

enum class OperatorDeleteRefusal {
    None,
    OnlyOperator, // nobody could log in afterwards
    LastManager,  // nobody could manage operators afterwards
};
// Whether the operator of that ID may be deleted.
OperatorDeleteRefusal CheckOperatorDelete(DbConnection& conn, const QVariant& id);

// Whether storing the permission string for the operator of that ID would leave no operator with
// the right to manage operators.
bool TakesAwayLastManager(DbConnection& conn, const QVariant& id, const QString& newAuthority);
