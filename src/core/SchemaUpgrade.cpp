#include "SchemaUpgrade.h"

#include "ClearActions.h"
#include "DbConnection.h"
#include "Schema.h"
#include "StoredKeys.h"
#include "TransactionGuard.h"

#include <QSqlQuery>

namespace {

const QString kVersionTable = QStringLiteral("SchemaVersion");

// Operators of one name: all but the first are renamed "name (ID)", so the unique index can be made
// without losing a row. Their passwords and rights stay; an administrator sees the new names. A new
// name that another operator already bears ("zhang (2)" beside two "zhang") takes a further number.
void renameDuplicateOperators(DbConnection& conn) {
    const Dialect& d = conn.dialect();
    const QString id = d.quote(QStringLiteral("ID")), name = d.quote(QStringLiteral("Name")),
                  table = d.quote(QStringLiteral("Operator"));
    auto taken = [&](const QString& candidate) {
        return conn.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, name), {candidate})
            .next();
    };
    QSqlQuery q = conn.exec(QStringLiteral("SELECT a.%1, a.%2 FROM %3 a WHERE EXISTS (SELECT 1 FROM %3 b "
                                           "WHERE b.%2 = a.%2 AND b.%1 < a.%1) ORDER BY a.%1")
                                .arg(id, name, table));
    QList<std::pair<qlonglong, QString>> renames;
    while (q.next())
        renames.append({q.value(0).toLongLong(), q.value(1).toString()});
    q.finish();
    for (const auto& [rowId, old] : renames) {
        // One pass of arg(): a "%2" inside the old name stays as typed.
        const QString number = QString::number(rowId);
        QString renamed = QStringLiteral("%1 (%2)").arg(old, number);
        for (int n = 2; taken(renamed); ++n)
            renamed = QStringLiteral("%1 (%2-%3)").arg(old, number, QString::number(n));
        conn.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table, name, id), {renamed, rowId});
    }
}

// The business state a revised document takes is shipped; a firm that already keeps a state of that
// name keeps its own row as it is.
void addRevisedState(DbConnection& conn) {
    const Dialect& d = conn.dialect();
    const QString table = d.quote(QStringLiteral("Other")), type = d.quote(QStringLiteral("Type")),
                  name = d.quote(QStringLiteral("Name"));
    const QString state = QString::fromUtf8(StoredKeys::Lookup::BusinessState);
    if (conn.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %3 = ?").arg(table, type, name),
                  {state, QString::fromUtf8(StoredKeys::Estate::Revised)})
            .next())
        return;
    conn.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                  .arg(table, type, name, d.quote(QStringLiteral("TMemo"))),
              {state, QString::fromUtf8(StoredKeys::Estate::Revised), QString()});
}

// The last step that changes rows only (no table, column or index names it).
constexpr int kLastRowStep = 3;

// What a step does beyond the tables, columns and indexes that name it in their `since`, before
// the indexes are made.
void extraWork(DbConnection& conn, int version) {
    if (version == 2)
        renameDuplicateOperators(conn);
    // Databases made before the clearing actions shipped have an empty list; a list the firm keeps
    // is left exactly as it is.
    if (version == 3)
        ClearActions::addShippedWhereEmpty(conn, ClearActions::shipped());
    if (version == 4)
        addRevisedState(conn);
}

void runStep(DbConnection& conn, int version) {
    const Dialect& d = conn.dialect();
    for (const TableDef& t : Schema::tables()) {
        if (t.since == version) {
            conn.exec(Schema::createTableStatement(d, t));
            continue;
        }
        if (t.since > version)
            continue;
        for (const ColumnDef& c : t.columns)
            if (c.since == version)
                conn.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                              .arg(d.quote(t.name), Schema::columnDefinition(d, c)));
    }
    extraWork(conn, version);
    for (const IndexDef& i : Schema::indexes())
        if (i.since == version)
            conn.exec(Schema::createIndexStatement(d, i));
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
    int v = kLastRowStep;
    for (const TableDef& t : Schema::tables())
        v = std::max(v, t.since);
    for (const IndexDef& i : Schema::indexes())
        v = std::max(v, i.since);
    for (const TableDef& t : Schema::tables())
        for (const ColumnDef& c : t.columns)
            v = std::max(v, c.since);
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

QStringList versionStatements(const Dialect& d, int version) {
    // The version is a number of this program's own, so it may stand in the text.
    return {QStringLiteral("DELETE FROM %1").arg(d.quote(kVersionTable)),
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(d.quote(kVersionTable), d.quote(QStringLiteral("Version")))
                .arg(version)};
}

void writeVersion(DbConnection& conn, int version) {
    for (const QString& sql : versionStatements(conn.dialect(), version))
        conn.exec(sql);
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
