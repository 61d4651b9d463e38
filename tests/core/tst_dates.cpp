#include "DataRow.h"
#include "EngineTest.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"

#include <QSqlQuery>
#include <ctime>

// Dates and times come back exactly as written on both engines, whatever the time zones of the
// station and of the server session, and do not move when a row is saved again.
class TestDates : public EngineTest {
    Q_OBJECT

public:
    TestDates() : EngineTest(true) {}

private:
    static void setStationZone(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }
    static void setSessionZone(DbConnection& conn, const char* zone) {
        if (conn.settings().mode == ConnectionSettings::Mode::Server)
            conn.exec(QStringLiteral("SET TIME ZONE '%1'").arg(QString::fromLatin1(zone)));
    }

private slots:
    void cleanupTestCase() { setStationZone("UTC"); }

    // The stored text of the embedded file, read by the quick path and the general one alike.
    void storedTextReadsBack_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // ISO text, empty for no date
        dataRow("stored form", "2026-12-12 09:30:05", "2026-12-12T09:30:05");
        dataRow("ISO with T", "2026-12-12T09:30:05", "2026-12-12T09:30:05");
        dataRow("date only", "2026-12-12", "2026-12-12T00:00:00");
        dataRow("no such day", "2026-02-30 00:00:00", "");
        dataRow("letters", "2026-1a-12 09:30:05", "");
        dataRow("first and last year", "0001-01-01 00:00:00", "0001-01-01T00:00:00");
    }
    void storedTextReadsBack() {
        QFETCH_GLOBAL(bool, server);
        if (server)
            QSKIP("the embedded file's text form");
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QVariant v = Dialect::fromEngine(ColumnKind::Date, text);
        QCOMPARE(v.isNull() ? QString() : v.toDateTime().toString(Qt::ISODate), expected);
    }

    void comeBackAsWritten_data() {
        QTest::addColumn<QByteArray>("station");
        QTest::addColumn<QByteArray>("session");
        dataRow("east of the server", QByteArray("Asia/Shanghai"), QByteArray("America/New_York"));
        dataRow("west of the server", QByteArray("America/Los_Angeles"), QByteArray("Asia/Tokyo"));
        dataRow("same zone", QByteArray("Europe/Berlin"), QByteArray("Europe/Berlin"));
    }
    void comeBackAsWritten() {
        QFETCH(QByteArray, station);
        QFETCH(QByteArray, session);
        setStationZone(station.constData());
        setSessionZone(*m_conn, session.constData());
        const QDateTime written(QDate(2026, 3, 8),
                                QTime(10, 20, 30)); // the embedded file keeps whole seconds
        const QDateTime dateOnly(QDate(2026, 12, 31), QTime(0, 0));

        TableObject bills(m_conn, "T_Bill");
        bills.open();
        bills.append();
        bills.setValue("BillCode", "D-1");
        bills.setValue("addDate", written);
        bills.setValue("ValidityDate", dateOnly.date());
        bills.post();
        // Saved again for another field: the date must not move.
        bills.edit();
        bills.setValue("CoutName", "again");
        bills.post();

        // Read by this station, and by another whose session and station zones differ.
        TableObject again(m_conn, "T_Bill");
        again.open();
        QVERIFY(again.locate({"BillCode"}, {"D-1"}));
        QCOMPARE(again.value("addDate").toDateTime().toString(Qt::ISODateWithMs),
                 written.toString(Qt::ISODateWithMs));
        QCOMPARE(again.value("ValidityDate").toDateTime().toString(Qt::ISODate),
                 dateOnly.toString(Qt::ISODate));

        DbConnection other;
        QVERIFY(other.open(m_conn->settings()));
        setSessionZone(other, "UTC");
        setStationZone("Pacific/Auckland");
        TableObject elsewhere(&other, "T_Bill");
        elsewhere.open();
        QVERIFY(elsewhere.locate({"BillCode"}, {"D-1"}));
        QCOMPARE(elsewhere.value("addDate").toDateTime().toString(Qt::ISODateWithMs),
                 written.toString(Qt::ISODateWithMs));
        QSqlQuery q =
            other.exec("SELECT count(*) FROM T_Bill WHERE addDate = ?", {other.dialect().dateParam(written)});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1); // a filter on the date finds it too
    }
};

QTEST_GUILESS_MAIN(TestDates)
#include "tst_dates.moc"
