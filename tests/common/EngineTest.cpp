/*
 * Runs each engine test case on a fresh database of the engine the global data row chooses: init()
 * builds it and cleanup() destroys it, so m_conn is valid only between them. The helpers read and
 * write that database directly, and atOnce and otherStation open more connections with the same
 * settings.
 */
#include "EngineTest.h"

#include "core/BulkInsert.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Schema.h"

#include <QSqlQuery>
#include <mutex>
#include <thread>
#include <vector>

void EngineTest::init() {
    // The flag comes from the global rows that initTestCase_data adds, so every case runs once per
    // engine.
    QFETCH_GLOBAL(bool, server);
    if (server)
        REQUIRE_SERVER();
    m_db = std::make_unique<TestDb::Fresh>(server, m_content);
    m_conn = &m_db->conn();
}

void EngineTest::cleanup() {
    // The database goes first, then m_conn is cleared, so no pointer into the freed connection is
    // left.
    m_db.reset();
    m_conn = nullptr;
}

std::unique_ptr<DbConnection> EngineTest::otherStation() const {
    auto conn = std::make_unique<DbConnection>();
    QString error;
    if (!conn->open(m_conn->settings(), &error))
        qFatal("second station: %s", qPrintable(error));
    return conn;
}

QStringList EngineTest::storedTexts(const QString& table, const QString& column) const {
    const Dialect& d = m_conn->dialect();
    QSqlQuery q =
        m_conn->exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(d.quote(column), d.quote(table)));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList EngineTest::atOnce(const std::function<void(DbConnection&, int)>& work, int stations) const {
    const ConnectionSettings settings = m_conn->settings();
    QStringList errors;
    std::mutex lock;
    // Each thread opens its own connection from the copied settings; a failed open leaves open's
    // reason in error, and an escaped exception leaves its message.
    auto station = [&](int number) {
        QString error;
        try {
            DbConnection conn;
            if (conn.open(settings, &error))
                work(conn, number);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (!error.isEmpty()) {
            const std::lock_guard<std::mutex> guard(lock);
            errors << QStringLiteral("station %1: %2").arg(number).arg(error);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < stations; ++i)
        threads.emplace_back(station, i);
    // Every thread is joined before returning, so the captured locals outlive every station that
    // uses them.
    for (std::thread& t : threads)
        t.join();
    return errors;
}

QList<QVariantMap> EngineTest::storedRows(const QString& table, const QString& column,
                                          const QVariant& value) const {
    const TableDef* def = Schema::table(table);
    if (!def)
        qFatal("no table %s", qPrintable(table));
    const Dialect& d = m_conn->dialect();
    QStringList quoted;
    // Columns are selected in schema order, so q.value(i) below matches def->columns[i].
    for (const ColumnDef& c : def->columns)
        quoted << d.quote(c.name);
    QSqlQuery q = m_conn->exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY ID")
                                   .arg(quoted.join(u','), table, d.quote(column)),
                               {value});
    QList<QVariantMap> out;
    while (q.next()) {
        QVariantMap row;
        for (int i = 0; i < int(def->columns.size()); ++i)
            row[def->columns[i].name] = Dialect::fromEngine(def->columns[i].kind, q.value(i));
        out << row;
    }
    return out;
}

int EngineTest::rowCount(const QString& table) const {
    QSqlQuery q = m_conn->exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    return q.next() ? q.value(0).toInt() : -1;
}

void EngineTest::insertRow(const QString& table, const QVariantMap& values) const {
    // QVariantMap's keys() and values() come in the same key order, so the single row lines up
    // with the column list.
    BulkInsert bulk(*m_conn, table, values.keys());
    bulk.append(values.values());
    bulk.commit();
}

QString EngineTest::refusalOf(const std::function<void()>& write) {
    try {
        write();
    } catch (const DatabaseError& e) {
        return e.message();
    }
    return QStringLiteral("(not refused)");
}
