#include "EngineTest.h"
#include "TcpProxy.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "core/TransactionGuard.h"

#include <QSqlQuery>

// A server that goes away while a station is working: the station says so in Chinese, keeps what
// was not saved, and goes on by itself once the server answers again, without a restart.
class TestReconnect : public QObject {
    Q_OBJECT

    QString m_db;
    std::unique_ptr<TcpProxy> m_proxy;
    std::unique_ptr<DbConnection> m_conn;

    int goodsNamed(const QString& name) {
        DbConnection direct;
        if (!direct.open(TestDb::serverSettings(m_db)))
            return -1;
        QSqlQuery q = direct.exec("SELECT count(*) FROM T_Goods WHERE Name = ?", {name});
        return q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    void init() {
        REQUIRE_SERVER();
        m_db = TestDb::createServerDatabase(true, false);
        const ConnectionSettings direct = TestDb::serverSettings(m_db);
        m_proxy = std::make_unique<TcpProxy>(direct.host, quint16(direct.port));
        ConnectionSettings viaProxy = direct;
        viaProxy.host = QStringLiteral("127.0.0.1");
        viaProxy.port = m_proxy->port();
        m_conn = std::make_unique<DbConnection>();
        QString err;
        QVERIFY2(m_conn->open(viaProxy, &err), qPrintable(err));
        m_conn->exec("INSERT INTO T_Goods (Code, Name) VALUES ('G1', 'before')");
    }
    void cleanup() {
        m_conn.reset();
        m_proxy.reset();
        if (!m_db.isEmpty())
            TestDb::dropServerDatabase(m_db);
        m_db.clear();
    }

    void outageKeepsInputAndRecovers() {
        TableObject goods(m_conn.get(), "T_Goods");
        goods.open();
        goods.edit();
        goods.setValue("Name", "typed during the outage");

        m_proxy->stop();
        for (int i = 0; i < 2; ++i) { // the first failure and the ones after it say the same
            try {
                goods.post();
                QFAIL("a save without a server must fail");
            } catch (const DatabaseError& e) {
                QVERIFY(e.isConnectionLost());
                QVERIFY2(e.message().startsWith("无法连接数据库服务器"), qPrintable(e.message()));
            }
            QCOMPARE(goods.state(), DataState::Edit);
            QCOMPARE(goods.value("Name").toString(), QString("typed during the outage"));
        }
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_conn->exec("SELECT count(*) FROM T_Goods"));

        m_proxy->start();
        goods.post(); // the same input, saved once the server is back
        QCOMPARE(goods.state(), DataState::Browse);
        QCOMPARE(goodsNamed("typed during the outage"), 1);
        goods.refresh();
        QCOMPARE(goods.recordCount(), 1);
    }

    // The server restarted while the station was idle: its next read simply works.
    void readAfterARestartWhileIdle() {
        m_proxy->stop();
        m_proxy->start();
        QSqlQuery q = m_conn->exec("SELECT Name FROM T_Goods");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("before"));
    }

    void unitOfWorkCutOffStoresNothing() {
        {
            TransactionGuard work(*m_conn);
            m_conn->exec("INSERT INTO T_Goods (Code, Name) VALUES ('G2', 'half')");
            m_proxy->stop();
            m_proxy->start();
            // The transaction went with the connection: the rest of the unit is refused too.
            QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                     m_conn->exec("INSERT INTO T_Goods (Code, Name) VALUES ('G3', 'half')"));
            QVERIFY_THROWS_EXCEPTION(DatabaseError, work.commit());
        }
        QCOMPARE(goodsNamed("half"), 0);
        m_conn->exec("INSERT INTO T_Goods (Code, Name) VALUES ('G4', 'after')"); // and then it goes on
        QCOMPARE(goodsNamed("after"), 1);
    }
};

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"
