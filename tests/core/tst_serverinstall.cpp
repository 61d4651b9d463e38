/*
 * Runs DatabaseBuilder::installServer against a real server in three situations. A fresh database
 * name is reported as Created and, on a second call, as UpToDate without losing what was entered.
 * A database holding the previous build's schema is reported as Upgraded and gets no shipped rows.
 * A database with an unrelated table makes the call throw and is left without the program's
 * tables. Each name goes through settingsFor, which records it so that cleanup drops the database
 * after every test.
 */
#include "TestDb.h"
#include "core/DatabaseBuilder.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/SchemaUpgrade.h"

#include <QCoreApplication>
#include <QSqlQuery>

// Setting up the server database from connection settings: made once with the schema and shipped
// rows, and never rebuilt over a database that holds data.
class TestServerInstall : public QObject {
    Q_OBJECT

    QStringList m_made;

    // The name is recorded before the settings are returned, so cleanup drops the database even
    // when the test fails part-way.
    ConnectionSettings settingsFor(const QString& name) {
        m_made << name;
        return TestDb::serverSettings(name);
    }
    // Returns the scalar of the first row, or -1 when there is none, which no expected count
    // matches.
    static int count(DbConnection& conn, const QString& sql) {
        QSqlQuery q = conn.exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    // Each test is skipped when no server is reachable.
    void init() { REQUIRE_SERVER(); }
    // Connects to the postgres maintenance database, because a database cannot be dropped from a
    // session attached to it; WITH (FORCE) ends sessions still attached, such as a connection a
    // test left open.
    void cleanup() {
        for (const QString& name : std::as_const(m_made)) {
            DbConnection admin;
            if (admin.open(TestDb::serverSettings("postgres")))
                admin.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
        }
        // Cleared so that names are not dropped again in the next test.
        m_made.clear();
    }

    void createsOnceAndKeepsRows() {
        // A name with capitals, as the delivered "Vuzidadur200": the database is made under it as written.
        const ConnectionSettings s =
            settingsFor(QStringLiteral("Vuz_Install_%1").arg(QCoreApplication::applicationPid()));
        QCOMPARE(DatabaseBuilder::installServer(s, TestDb::shippedRowsPath()),
                 DatabaseBuilder::ServerResult::Created);
        DbConnection conn;
        QVERIFY(conn.open(s));
        QCOMPARE(SchemaUpgrade::storedVersion(conn), SchemaUpgrade::currentVersion());
        QCOMPARE(count(conn, "SELECT count(*) FROM Dict_Bill"), 4);
        QCOMPARE(count(conn, "SELECT count(*) FROM Operator WHERE Name = 'admin'"), 1);
        // A row standing for the firm's own input, which the second install must keep.
        conn.exec("INSERT INTO T_Goods (Code, Name) VALUES ('G1', 'entered by the firm')");

        QCOMPARE(DatabaseBuilder::installServer(s, TestDb::shippedRowsPath()),
                 DatabaseBuilder::ServerResult::UpToDate);
        QCOMPARE(count(conn, "SELECT count(*) FROM T_Goods"), 1);
        QCOMPARE(count(conn, "SELECT count(*) FROM Dict_Bill"), 4);
    }

    void upgradesADatabaseOfThePreviousBuild() {
        const QString name = TestDb::createServerDatabase(false, false);
        const ConnectionSettings s = settingsFor(name);
        {
            DbConnection conn;
            QVERIFY(conn.open(s));
            // Builds the previous build's tables and puts one row in them before installServer
            // sees the database.
            TestDb::createPreviousBuildSchema(conn);
            conn.exec("INSERT INTO T_Goods (Code, Name) VALUES ('G1', 'old')");
        }
        QCOMPARE(DatabaseBuilder::installServer(s, TestDb::shippedRowsPath()),
                 DatabaseBuilder::ServerResult::Upgraded);
        DbConnection conn;
        QVERIFY(conn.open(s));
        QCOMPARE(count(conn, "SELECT count(*) FROM T_Goods WHERE Name = 'old'"), 1);
        QCOMPARE(count(conn, "SELECT count(*) FROM Dict_Bill"), 0); // nothing shipped is added over data
    }

    void leavesAForeignDatabaseAlone() {
        const QString name = TestDb::createServerDatabase(false, false);
        const ConnectionSettings s = settingsFor(name);
        {
            DbConnection conn;
            QVERIFY(conn.open(s));
            // A table that is not the program's own, so the database counts as foreign.
            conn.exec("CREATE TABLE ledger (id integer)");
        }
        QVERIFY_THROWS_EXCEPTION(DatabaseError, DatabaseBuilder::installServer(s, TestDb::shippedRowsPath()));
        DbConnection conn;
        QVERIFY(conn.open(s));
        // The tables query with T_Bill bound returns no row, so the failed install created
        // nothing.
        QVERIFY(!conn.exec(conn.dialect().tableExistsQuery(), {"T_Bill"}).next());
    }
};

QTEST_GUILESS_MAIN(TestServerInstall)
#include "tst_serverinstall.moc"
