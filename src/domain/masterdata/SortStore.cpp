#include "domain/masterdata/SortStore.h"

#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/Schema.h"
#include "core/TransactionGuard.h"

#include <QSqlQuery>

namespace {

QString q(DbConnection& conn, const char* name) {
    return conn.dialect().quote(QString::fromLatin1(name));
}

bool digitsOnly(const QString& text) {
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

// Locks the row for the rest of the unit of work without changing it; false when no row matches.
// A deletion and an insertion below the same category lock that category first, so on the server
// one waits for the other and then sees its work (the embedded file lets one writer in at a time).
bool lockRow(DbConnection& conn, const QString& where, const QVariantList& values) {
    QSqlQuery lock = conn.exec(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %3")
                                   .arg(q(conn, "Sort"), conn.dialect().quote(kRowVersion), where),
                               values);
    return lock.numRowsAffected() > 0;
}

} // namespace

QString ParentSortCode(const QString& code) {
    return code.size() > 2 ? code.left(code.size() - 2) : QString();
}

QString NextChildSortCode(DbConnection& conn, const QString& type, const QString& parent) {
    QSqlQuery max = conn.exec(QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3 = ? AND %1 LIKE ? ESCAPE '\\'")
                                  .arg(q(conn, "Code"), q(conn, "Sort"), q(conn, "Type")),
                              {type, Dialect::likeLiteral(parent) + QStringLiteral("__")});
    const QString highest = max.next() ? max.value(0).toString() : QString();
    if (highest.isEmpty())
        return parent + QStringLiteral("01");
    if (highest.endsWith(QLatin1String("99")))
        return {};
    if (!digitsOnly(highest))
        throw InvalidSerialError(highest);
    // Counted on the last two digits: a parent of zeros ("00") would lose its digits as a number.
    return parent + QString::number(highest.right(2).toInt() + 1).rightJustified(2, u'0');
}

bool HasSubCategories(DbConnection& conn, const QString& type, const QString& code) {
    QSqlQuery below =
        conn.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %3 LIKE ? ESCAPE '\\' LIMIT 1")
                      .arg(q(conn, "Sort"), q(conn, "Type"), q(conn, "Code")),
                  {type, Dialect::likeLiteral(code) + QStringLiteral("_%")});
    return below.next();
}

SortInsert InsertSortRow(DbConnection& conn, const QString& type, const QString& parent,
                         const QString& proposed, const QString& name) {
    // The proposed code while it still fits its place, then the next free one at each try.
    QString first = proposed.trimmed();
    if (first.size() != parent.size() + 2 || !first.startsWith(parent) || !digitsOnly(first))
        first.clear();
    SortWrite outcome = SortWrite::Done;
    const QString stored = StoreWithFreshCode(
        conn,
        [&] {
            const QString code = first.isEmpty() ? NextChildSortCode(conn, type, parent) : first;
            first.clear();
            if (code.isEmpty())
                outcome = SortWrite::LevelFull;
            return code;
        },
        [&](const QString& code) {
            if (!parent.isEmpty() &&
                !lockRow(conn, QStringLiteral("%1 = ? AND %2 = ?").arg(q(conn, "Type"), q(conn, "Code")),
                         {type, parent})) {
                outcome = SortWrite::ParentGone;
                return false;
            }
            conn.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                          .arg(q(conn, "Sort"), q(conn, "Name"), q(conn, "Code"), q(conn, "Type")),
                      {name, code, type});
            return true;
        });
    return {outcome, stored};
}

SortWrite RenameSortRow(DbConnection& conn, qint64 id, qint64 version, const QString& name) {
    const QString rowVersion = conn.dialect().quote(kRowVersion);
    QSqlQuery update = conn.exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = %3 + 1 WHERE %4 = ? AND %3 = ?")
                                     .arg(q(conn, "Sort"), q(conn, "Name"), rowVersion, q(conn, "ID")),
                                 {name, id, version});
    return update.numRowsAffected() == 1 ? SortWrite::Done : SortWrite::RowChanged;
}

SortWrite DeleteSortRow(DbConnection& conn, const QString& type, qint64 id, qint64 version,
                        const QString& code) {
    TransactionGuard work(conn);
    if (!lockRow(conn,
                 QStringLiteral("%1 = ? AND %2 = ?").arg(q(conn, "ID"), conn.dialect().quote(kRowVersion)),
                 {id, version}))
        return SortWrite::RowChanged;
    if (HasSubCategories(conn, type, code))
        return SortWrite::HasChildren;
    conn.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(q(conn, "Sort"), q(conn, "ID")), {id});
    work.commit();
    return SortWrite::Done;
}
