/*
 * Checks the requested columns against the schema and prepares one INSERT with the version column
 * fixed at 1, then binds and executes it once per appended row inside a unit of work. A state flag
 * guards every call: a refused row or a failed commit leaves the object Failed, so no later append
 * or commit is taken, and destruction rolls back anything not committed.
 */
#include "BulkInsert.h"

#include "DatabaseError.h"
#include "DbConnection.h"
#include "Schema.h"

namespace {

const TableDef& requireTable(const QString& name) {
    const TableDef* def = Schema::table(name);
    if (!def)
        throw DatabaseError(QStringLiteral("no table %1").arg(name));
    return *def;
}

// The kinds are kept in column order so that append converts value i by the kind of column i.
std::vector<ColumnKind> kindsOf(const QString& table, const QStringList& columns) {
    std::vector<ColumnKind> kinds;
    for (const QString& name : columns) {
        const ColumnDef& c = Schema::requireColumn(table, name);
        // The database numbers new rows, and a new row is at its first version.
        if (c.kind == ColumnKind::Identity || c.name == kRowVersion)
            throw DatabaseError(QStringLiteral("%1.%2 is set by the bulk insert itself").arg(table, name));
        kinds.push_back(c.kind);
    }
    return kinds;
}

// The version column, when the table has one, gets the literal 1 instead of a mark, so append
// binds exactly one value per requested column: for {Code, Name} the statement ends VALUES
// (?,?,1).
QString insertStatement(const Dialect& d, const QString& table, const QStringList& columns) {
    const TableDef& def = requireTable(table);
    QStringList names, marks;
    for (const QString& name : columns) {
        names << d.quote(def.column(name)->name);
        marks << QStringLiteral("?");
    }
    if (def.column(kRowVersion)) {
        names << d.quote(kRowVersion);
        marks << QStringLiteral("1");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(d.quote(def.name), names.join(u','), marks.join(u','));
}

} // namespace

// Initialisation follows the header's member order: a bad column throws in kindsOf before the unit
// of work opens, and the statement is prepared only after it opens.
BulkInsert::BulkInsert(DbConnection& conn, const QString& table, const QStringList& columns)
    : m_conn(conn), m_kinds(kindsOf(table, columns)), m_work(conn),
      m_query(conn.prepare(insertStatement(conn.dialect(), table, columns))) {}

BulkInsert::~BulkInsert() = default; // the statement goes first, then the unit of work rolls back

void BulkInsert::append(const QVariantList& values) {
    if (m_state != State::Open)
        throw DatabaseError(QStringLiteral("the bulk insert is no longer open"));
    // Rows are numbered from 1 for the message: a refusal on the third append reports row 3.
    const int row = m_count + 1;
    if (values.size() != qsizetype(m_kinds.size())) {
        abandon();
        throw DatabaseError(QStringLiteral("row %1 has %2 values for %3 columns")
                                .arg(row)
                                .arg(values.size())
                                .arg(m_kinds.size()));
    }
    const Dialect& d = m_conn.dialect();
    for (int i = 0; i < int(m_kinds.size()); ++i)
        m_query.bindValue(i, d.toParam(m_kinds[i], values[i]));
    try {
        m_conn.execPrepared(m_query);
    } catch (const DatabaseError& e) {
        abandon();
        throw DatabaseError(
            e.kind(),
            QStringLiteral("第 %1 行无法保存，这一批的各行都没有保存。%2").arg(row).arg(e.summary()),
            e.detail());
    }
    // The count advances only after a successful execute, so count() never includes a refused row.
    m_count = row;
}

void BulkInsert::commit() {
    if (m_state != State::Open)
        throw DatabaseError(QStringLiteral("the bulk insert is no longer open"));
    m_query.finish();
    m_state = State::Failed; // until the commit succeeds: a refused commit rolls back at destruction
    m_work.commit();
    m_state = State::Committed;
}

void BulkInsert::abandon() {
    // The state changes first, so any later call is refused even if the rollback itself throws.
    m_state = State::Failed;
    m_query.finish();
    m_work.rollback();
}
