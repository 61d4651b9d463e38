/*
 * Tests how new document, contact and goods codes are generated, run against both engines through
 * the connection `m_conn` that `EngineTest` provides. The helpers `bill` and `next` put rows
 * straight into T_Bill and ask `GetNewBillCode` for the following code, so each case reads as a
 * row written and then a code expected. `PostWithFreshCode` is tested both with a stale code that
 * collides on save and with two stations saving 200 bills each at the same time on the server.
 */
#include "EngineTest.h"
#include "FakeSeams.h"
#include "core/DatabaseError.h"
#include "core/Numbering.h"
#include "core/TableObject.h"

#include <QSet>

// The code generators on both engines, and two stations creating documents at once on the server.
class TestNumbering : public EngineTest {
    Q_OBJECT

public:
    TestNumbering() : EngineTest(true) {}

private:
    // Inserts with bound values and bypasses TableObject, so no code is generated for the row.
    void bill(const QString& type, const QString& code) {
        m_conn->exec("INSERT INTO T_Bill (Identifier, BillCode) VALUES (?, ?)", {type, code});
    }
    // A null prefix (the default `{}`) means the type's prefix is looked up in the dictionary; an
    // empty but non-null string would be used as it is.
    QString next(const QString& type, const QDate& date, const QString& prefix = {}) {
        return GetNewBillCode(*m_conn, "T_Bill", prefix.isNull() ? GetBillPrefix(*m_conn, type) : prefix,
                              date, "BillCode", type);
    }

private slots:
    void dictionary() {
        QCOMPARE(GetBillPrefix(*m_conn, "BJ"), QString("BJ"));
        QCOMPARE(GetBillName(*m_conn, "XG"), QString("问询供应"));
        QCOMPARE(GetBillPrefix(*m_conn, "ZZ"), QString());
        // The quote-laden identifier finds nothing, which shows that it is bound as a value and
        // not spliced into the SQL.
        QCOMPARE(GetBillName(*m_conn, "' OR '1'='1"), QString());
        m_conn->exec("UPDATE Dict_Bill SET Prefix = 'QT' WHERE Identifier = 'BJ'");
        QCOMPARE(GetBillPrefix(*m_conn, "BJ"), QString("QT")); // read again every time
    }

    void documentCodes() {
        const QDate day(2010, 3, 5), nextDay(2010, 3, 6);
        QCOMPARE(next("BJ", day), QString("BJ-2010-03-05-0001"));
        bill("BJ", "BJ-2010-03-05-0001");
        bill("BJ", "BJ-2010-03-05-0011");
        // The latest matching row is 0011, so 11 + 1 gives 0012.
        QCOMPARE(next("BJ", day), QString("BJ-2010-03-05-0012"));
        QCOMPARE(next("BJ", nextDay), QString("BJ-2010-03-06-0001")); // a new series each date
        // Another type with the same prefix counts by itself.
        QCOMPARE(next("KX", day, "BJ"), QString("BJ-2010-03-05-0001"));
        // The latest inserted row counts, not the highest serial.
        bill("BJ", "BJ-2010-03-05-0003");
        QCOMPARE(next("BJ", day), QString("BJ-2010-03-05-0004"));
        m_conn->exec("DELETE FROM T_Bill WHERE BillCode = 'BJ-2010-03-05-0003'");
        // With 0003 gone, the latest matching row is 0011 again.
        QCOMPARE(next("BJ", day), QString("BJ-2010-03-05-0012"));
        // Only four characters after the date match: a five-digit serial leaves the series.
        bill("BJ", "BJ-2010-03-05-9999");
        // 9999 + 1 gives 10000, which is wider than the four-digit pattern.
        QCOMPARE(next("BJ", day), QString("BJ-2010-03-05-10000"));
        bill("BJ", "BJ-2010-03-05-10000");
        // The 10000 row has five characters after the date and is not matched, so the latest
        // matching row is still 9999 and 10000 comes again.
        QCOMPARE(next("BJ", day), QString("BJ-2010-03-05-10000"));
        // Wildcards in the prefix are literal.
        bill("BJ", "B%-2010-03-05-0007");
        // If `_` were a wildcard, "B_-2010-03-05-____" would match the B% row and give 0008.
        QCOMPARE(next("BJ", day, "B_"), QString("B_-2010-03-05-0001"));
        // An unknown type: empty prefix.
        QCOMPARE(next("ZZ", day), QString("-2010-03-05-0001"));
    }

    void otherCodes() {
        // Fixes the generators' notion of today at 2026-12-12.
        FakeSeams::install()->clock = QDateTime(QDate(2026, 12, 12), QTime(9, 0));
        QCOMPARE(GetNewDatedCode(*m_conn, "T_Send", "JS", "Code"), QString("JS-2026-12-12-0001"));
        m_conn->exec("INSERT INTO T_Send (Code) VALUES ('JS-2026-12-12-0041'), ('JS-2026-12-11-0077')");
        // Only today's rows count: 0041 gives 0042, and the 2026-12-11 row is ignored.
        QCOMPARE(GetNewDatedCode(*m_conn, "T_Send", "JS", "Code"), QString("JS-2026-12-12-0042"));
        QCOMPARE(GetNewDatedCode(*m_conn, "T_Model", "YP", "Code"), QString("YP-2026-12-12-0001"));

        QCOMPARE(GetNewContactCode(*m_conn, "T_Cout", "WL"), QString("WL-00001"));
        m_conn->exec("INSERT INTO T_Cout (Code) VALUES ('WL-00009'), ('WL-123456')");
        // WL-123456 has six digits after the prefix and does not match, so 00009 gives 00010.
        QCOMPARE(GetNewContactCode(*m_conn, "T_Cout", "WL"), QString("WL-00010"));
        m_conn->exec("INSERT INTO T_Cout (Code) VALUES ('WL-99999')");
        // 99999 + 1 widens to six digits.
        QCOMPARE(GetNewContactCode(*m_conn, "T_Cout", "WL"), QString("WL-100000"));

        // Goods: per category; a sub-category's longer codes never match the parent's pattern.
        QCOMPARE(GetNewGoodsCode(*m_conn, "0102", "T_Goods", "Code"), QString("010200001"));
        m_conn->exec("INSERT INTO T_Goods (Code) VALUES ('010200002'), ('01020100007'), ('0100005')");
        // The pattern is the category followed by five characters: 01020100007 is too long for
        // 0102, so 010200002 gives 010200003.
        QCOMPARE(GetNewGoodsCode(*m_conn, "0102", "T_Goods", "Code"), QString("010200003"));
        QCOMPARE(GetNewGoodsCode(*m_conn, "010201", "T_Goods", "Code"), QString("01020100008"));
        // For category 01 only 0100005 has the right length.
        QCOMPARE(GetNewGoodsCode(*m_conn, "01", "T_Goods", "Code"), QString("0100006"));
    }

    void nonNumericTailIsAnError() {
        bill("BJ", "BJ-2010-03-05-00A1");
        // 00A1 fits the four-character pattern but is not a number, so an error is raised instead
        // of the row being skipped.
        QVERIFY_THROWS_EXCEPTION(InvalidSerialError, next("BJ", QDate(2010, 3, 5)));
        m_conn->exec("INSERT INTO T_Goods (Code) VALUES ('0102ABCDE')");
        try {
            GetNewGoodsCode(*m_conn, "0102", "T_Goods", "Code");
            QFAIL("no error");
        } catch (const InvalidSerialError& e) {
            // The error carries the offending code.
            QCOMPARE(e.code(), QString("0102ABCDE"));
        }
        // Names outside the schema never reach SQL.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, GetNewGoodsCode(*m_conn, "01", "T_Goods; DROP", "Code"));
    }

    void retryTakesTheNextFreeCode() {
        // The code worked out is already taken (another station saved it after we read): the save is
        // retried with a fresh code.
        bill("BJ", "BJ-2010-03-05-0001");
        TableObject bills(m_conn, "T_Bill");
        bills.open();
        bills.append();
        bills.setValue("Identifier", "BJ");
        int rounds = 0;
        // The first code collides with the row `bill` inserted; the second round asks `next`
        // again, which now sees 0001 and gives 0002.
        const QString stored = PostWithFreshCode(bills, "BillCode", [&] {
            ++rounds;
            if (rounds == 1)
                return QString("BJ-2010-03-05-0001"); // stale
            return next("BJ", QDate(2010, 3, 5));
        });
        QCOMPARE(stored, QString("BJ-2010-03-05-0002"));
        QCOMPARE(rounds, 2);
        QCOMPARE(bills.state(), DataState::Browse);
        // Any other error is passed on at once.
        bills.append();
        QVERIFY_THROWS_EXCEPTION(InvalidSerialError, PostWithFreshCode(bills, "BillCode", []() -> QString {
                                     throw InvalidSerialError("x");
                                 }));
    }

    void twoStationsNeverShareACode() {
        QFETCH_GLOBAL(bool, server);
        if (!server)
            QSKIP("the embedded file serves one station");
        // `atOnce` runs the lambda once per station on its own connection and collects their error
        // messages; 400 rows from 200 each means two stations.
        const QStringList errors = atOnce([](DbConnection& conn, int station) {
            TableObject bills(&conn, "T_Bill");
            bills.open();
            for (int i = 0; i < 200; ++i) {
                bills.append();
                bills.setValue("Identifier", "BJ");
                bills.setValue("CoutName", station == 0 ? "A" : "B");
                PostWithFreshCode(bills, "BillCode", [&] {
                    return GetNewBillCode(conn, "T_Bill", "BJ", QDate(2026, 12, 12), "BillCode", "BJ");
                });
            }
        });
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        QSqlQuery q = m_conn->exec("SELECT BillCode FROM T_Bill");
        QSet<QString> codes;
        int rows = 0;
        while (q.next()) {
            codes << q.value(0).toString();
            ++rows;
        }
        QCOMPARE(rows, 400);
        // As many distinct codes as rows means no two saves shared a code.
        QCOMPARE(codes.size(), 400);
        QVERIFY(codes.contains("BJ-2026-12-12-0400"));
    }
};

QTEST_MAIN(TestNumbering)
#include "tst_numbering.moc"
