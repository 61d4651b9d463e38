#include "SchemaUpgrade.h"

#include "DbConnection.h"
#include "Schema.h"
#include "TransactionGuard.h"

#include <QSqlQuery>

namespace {

const QString kVersionTable = QStringLiteral("SchemaVersion");

// What a step adds beyond the tables and indexes that name it in their `since`.
void extraWork(DbConnection&, int) {}

void runStep(DbConnection& conn, int version) {
    const Dialect& d = conn.dialect();
    for (const TableDef& t : Schema::tables())
        if (t.since == version)
            conn.exec(Schema::createTableStatement(d, t));
    for (const IndexDef& i : Schema::indexes())
        if (i.since == version)
            conn.exec(Schema::createIndexStatement(d, i));
    extraWork(conn, version);
    SchemaUpgrade::writeVersion(conn, version);
}

} // namespace

SchemaTooNewError::SchemaTooNewError(int stored, int known)
    : DatabaseError(QStringLiteral("数据库的结构版本为 %1，比本程序能打开的版本 %2 新。请使用新版本的程序。")
                        .arg(stored)
                        .arg(known)),
      m_stored(stored) {}

namespace SchemaUpgrade {

int currentVersion() {
    int v = 1;
    for (const TableDef& t : Schema::tables())
        v = std::max(v, t.since);
    for (const IndexDef& i : Schema::indexes())
        v = std::max(v, i.since);
    return v;
}

int storedVersion(DbConnection& conn) {
    const Dialect& d = conn.dialect();
    if (!conn.exec(d.tableExistsQuery(), {kVersionTable}).next())
        return 1;
    QSqlQuery q = conn.exec(QStringLiteral("SELECT MAX(%1) FROM %2")
                                .arg(d.quote(QStringLiteral("Version")), d.quote(kVersionTable)));
    return q.next() && !q.value(0).isNull() ? q.value(0).toInt() : 1;
}

void writeVersion(DbConnection& conn, int version) {
    const Dialect& d = conn.dialect();
    conn.exec(QStringLiteral("DELETE FROM %1").arg(d.quote(kVersionTable)));
    conn.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)")
                  .arg(d.quote(kVersionTable), d.quote(QStringLiteral("Version"))),
              {version});
}

int upgrade(DbConnection& conn) {
    const int found = storedVersion(conn);
    const int target = currentVersion();
    if (found > target)
        throw SchemaTooNewError(found, target);
    for (int v = found; v < target;) {
        TransactionGuard step(conn);
        const QString lock = conn.dialect().schemaLockStatement();
        if (!lock.isEmpty())
            conn.exec(lock);
        // Another station may have upgraded while this one waited for the lock.
        const int now = storedVersion(conn);
        if (now > target)
            throw SchemaTooNewError(now, target);
        if (now == v)
            runStep(conn, v + 1);
        step.commit();
        v = std::max(now, v + 1);
    }
    return found;
}

} // namespace SchemaUpgrade
