#include "EngineTest.h"

#include "core/DbConnection.h"

#include <QSqlQuery>

void EngineTest::init() {
    QFETCH_GLOBAL(bool, server);
    if (server)
        REQUIRE_SERVER();
    m_db = std::make_unique<TestDb::Fresh>(server, m_content);
    m_conn = &m_db->conn();
}

void EngineTest::cleanup() {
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
