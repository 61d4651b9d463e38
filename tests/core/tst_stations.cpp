/*
 * Plays two stations against one database: m_conn and m_other are opened with the same settings,
 * and a TableObject on each loads T_Goods or the bill tables. The tests post from one side and
 * then from the other, checking that a RowVersion mismatch raises RecordChangedError, Changed or
 * Deleted, and leaves the refused side showing what is stored. The header-and-line tests link
 * T_BillDetail to T_Bill through setMasterLink and check that pending lines are saved with their
 * header, or are kept pending when either part is refused. init seeds G1 and G2 before every test,
 * and cleanup closes m_other before the base cleanup runs.
 */
#include "DataRow.h"
#include "EngineTest.h"
#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/TableObject.h"

#include <QSqlQuery>

// Two stations on one database (two connections), and a document's header with its lines: no
// write overwrites or resurrects what another station saved, and no pending line is dropped.
class TestStations : public EngineTest {
    Q_OBJECT

public:
    TestStations() : EngineTest(true) {}

private:
    // The second station. It is opened inside a test through openBoth or directly, and closed in
    // cleanup.
    DbConnection m_other;

    // Returns the first value of the first row, or an invalid QVariant when there is none, which
    // reads as an empty string or 0.
    QVariant stored(const QString& sql) {
        QSqlQuery q = m_conn->exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    // The codes and names a station shows, and those stored for the same codes.
    static QStringList shown(const TableObject& t) {
        QStringList out;
        // Reads the rows the table object holds, in its own order, as "Code=Name" strings.
        for (int r = 0; r < t.recordCount(); ++r)
            out << t.valueAt(r, t.fieldIndex("Code")).toString() + u'=' +
                       t.valueAt(r, t.fieldIndex("Name")).toString();
        return out;
    }
    QStringList storedLike(const QString& codePattern) {
        QStringList out;
        // Ordered by ID, so shown() equals this list only when the table object lists its rows in
        // the same order they were inserted.
        QSqlQuery q =
            m_conn->exec("SELECT Code, Name FROM T_Goods WHERE Code LIKE ? ORDER BY ID", {codePattern});
        while (q.next())
            out << q.value(0).toString() + u'=' + q.value(1).toString();
        return out;
    }
    // Opens the second station with the first one's settings and puts both table objects on G1.
    void openBoth(TableObject& a, TableObject& b) {
        QVERIFY(m_other.open(m_conn->settings()));
        a.open();
        b.open();
        QVERIFY(a.locate({"Code"}, {"G1"}));
        QVERIFY(b.locate({"Code"}, {"G1"}));
    }

private slots:
    void init() {
        EngineTest::init();
        // EngineTest::init leaves m_conn null when the test is skipped, so nothing is seeded then.
        if (!m_conn)
            return; // skipped: no server
        m_conn->exec("INSERT INTO T_Goods (Code, Name) VALUES ('G1', 'original'), ('G2', 'second')");
    }
    void cleanup() {
        // The second connection closes before the base cleanup runs.
        m_other.close();
        EngineTest::cleanup();
    }

    void secondStationCannotOverwriteANewerEdit() {
        TableObject a(m_conn, "T_Goods"), b(&m_other, "T_Goods");
        openBoth(a, b);
        a.edit();
        a.setValue("Name", "from A");
        b.edit();
        b.setValue("Name", "from B");
        // A saves first, so B's copy, loaded before A's post, is now older than the stored row.
        a.post();
        try {
            b.post();
            QFAIL("the older copy must not be written over the newer one");
        } catch (const RecordChangedError& e) {
            QCOMPARE(e.kind(), RecordChangedError::Changed);
        }
        QCOMPARE(stored("SELECT Name FROM T_Goods WHERE Code = 'G1'").toString(), QString("from A"));
        // B now shows the record as A left it and may edit it again.
        QCOMPARE(b.state(), DataState::Browse);
        QCOMPARE(b.value("Name").toString(), QString("from A"));
        b.edit();
        b.setValue("Name", "from B, after reading A");
        b.post();
        QCOMPARE(stored("SELECT Name FROM T_Goods WHERE Code = 'G1'").toString(),
                 QString("from B, after reading A"));
        // Version trace: the seeded row starts at 1, A's post makes it 2, B's refused post writes
        // nothing, and B's second post makes it 3.
        QCOMPARE(stored("SELECT RowVersion FROM T_Goods WHERE Code = 'G1'").toInt(), 3);
    }

    void editingARowDeletedElsewhereSavesNothing() {
        TableObject a(m_conn, "T_Goods"), b(&m_other, "T_Goods");
        openBoth(a, b);
        // A deletes G1 while B still holds its copy.
        a.remove();
        b.edit();
        b.setValue("Name", "ghost");
        try {
            b.post();
            QFAIL("a deleted row must not be reported as saved");
        } catch (const RecordChangedError& e) {
            QCOMPARE(e.kind(), RecordChangedError::Deleted);
        }
        // Only G2 is left in the database, and B has dropped G1 and moved to G2.
        QCOMPARE(stored("SELECT count(*) FROM T_Goods").toInt(), 1);
        QCOMPARE(b.recordCount(), 1); // the deleted row is gone from B's list
        QCOMPARE(b.value("Code").toString(), QString("G2"));
    }

    void deletingARowChangedElsewhereIsRefused() {
        TableObject a(m_conn, "T_Goods"), b(&m_other, "T_Goods");
        openBoth(a, b);
        a.edit();
        a.setValue("Name", "kept");
        a.post();
        // B's copy predates A's post, so the delete is refused and B then shows A's value.
        QVERIFY_THROWS_EXCEPTION(RecordChangedError, b.remove());
        QCOMPARE(stored("SELECT Name FROM T_Goods WHERE Code = 'G1'").toString(), QString("kept"));
        QCOMPARE(b.value("Name").toString(), QString("kept"));
    }

    void repeatedSavesOfOneStation() {
        TableObject a(m_conn, "T_Goods");
        a.open();
        QVERIFY(a.locate({"Code"}, {"G2"}));
        for (const char* name : {"one", "two", "three"}) {
            a.edit();
            a.setValue("Name", name);
            a.post();
        }
        // Three posts from the seeded version 1 give 4.
        QCOMPARE(stored("SELECT RowVersion FROM T_Goods WHERE Code = 'G2'").toInt(), 4);
        a.append();
        // A row inserted by this station; the edit that follows must match the version the insert
        // stored.
        a.setValue("Code", "G3");
        a.post();
        a.edit();
        a.setValue("Name", "new row edited");
        a.post(); // a row inserted here is updated by the version it was given
        QCOMPARE(stored("SELECT Name FROM T_Goods WHERE Code = 'G3'").toString(), QString("new row edited"));
    }

    // A pending line is saved when its header moves or is saved, or the header stays where it is.
    void pendingLineIsSavedWithItsHeader_data() {
        // Each action is done on the header while it has one edited line and one appended line
        // pending.
        QTest::addColumn<QString>("action");
        dataRow("header moves", "next");
        dataRow("header saved", "post");
        dataRow("new header", "append");
    }
    void pendingLineIsSavedWithItsHeader() {
        QFETCH(QString, action);
        m_conn->exec("INSERT INTO T_Bill (BillCode, Identifier) VALUES ('B1', 'BJ'), ('B2', 'BJ')");
        m_conn->exec("INSERT INTO T_BillDetail (BillCode, GoodsName, Price) VALUES ('B1', 'line', 1)");
        TableObject bills(m_conn, "T_Bill"), lines(m_conn, "T_BillDetail");
        // The lines follow the bill through BillCode on both sides; B1, the first bill, shows its
        // one line.
        lines.setMasterLink(&bills, "BillCode", "BillCode");
        bills.open();
        lines.open();
        QCOMPARE(lines.recordCount(), 1);
        bills.edit();
        bills.setValue("CoutName", "customer");
        lines.edit();
        lines.setValue("Price", 99.5);
        lines.append();
        lines.setValue("GoodsName", "added line");
        if (action == "next")
            bills.next();
        else if (action == "post")
            bills.post();
        else
            bills.append();
        QCOMPARE(stored("SELECT Price FROM T_BillDetail WHERE GoodsName = 'line'").toDouble(), 99.5);
        // The added line gets B1's code through the master link, not by being set here.
        QCOMPARE(stored("SELECT BillCode FROM T_BillDetail WHERE GoodsName = 'added line'").toString(),
                 QString("B1"));
        QCOMPARE(stored("SELECT CoutName FROM T_Bill WHERE BillCode = 'B1'").toString(), QString("customer"));
    }

    // The header is saved before its pending line, in one unit of work: a header that is refused,
    // deleted elsewhere or given a fresh code never leaves the line stored apart from it.
    void lineFollowsItsHeader_data() {
        // The name of the case that makes the header's save fail or change its code.
        QTest::addColumn<QString>("what");
        dataRow("header refused by its check", "refused");
        dataRow("header deleted elsewhere", "deleted");
        dataRow("code taken elsewhere", "taken");
    }
    void lineFollowsItsHeader() {
        QFETCH(QString, what);
        QVERIFY(m_other.open(m_conn->settings()));
        m_conn->exec("INSERT INTO T_Bill (BillCode, Identifier) VALUES ('B1', 'BJ')");
        TableObject bills(m_conn, "T_Bill"), lines(m_conn, "T_BillDetail");
        lines.setMasterLink(&bills, "BillCode", "BillCode");
        bills.open();
        lines.open();
        // The deleted case edits the stored B1, which m_other removes later; the others append a
        // new header BJ-0001.
        if (what == "deleted") {
            bills.edit();
            bills.setValue("CoutName", "c");
        } else {
            bills.append();
            bills.setValue("BillCode", "BJ-0001");
            bills.setValue("Identifier", "BJ");
        }
        lines.append();
        lines.setValue("GoodsName", "my line");
        if (what == "refused") {
            // A check run before the header is saved: it refuses a header with no CoutName, which
            // the new header has.
            bills.beforePost = [](TableObject& t) {
                if (t.value("CoutName").toString().isEmpty())
                    throw DatabaseError("请填写往来单位");
            };
            QVERIFY_THROWS_EXCEPTION(DatabaseError, bills.post());
            // The refused header left no line stored.
            QCOMPARE(stored("SELECT count(*) FROM T_BillDetail").toInt(), 0);
            QCOMPARE(lines.state(), DataState::Insert); // still pending, as typed
            bills.setValue("CoutName", "customer");
            bills.post();
            QCOMPARE(stored("SELECT BillCode FROM T_BillDetail WHERE GoodsName = 'my line'").toString(),
                     QString("BJ-0001"));
        } else if (what == "deleted") {
            // The other station deletes B1 after it was loaded, so the header's save is refused as
            // stale and its line is not stored on its own.
            m_other.exec("DELETE FROM T_Bill WHERE BillCode = 'B1'");
            QVERIFY_THROWS_EXCEPTION(RecordChangedError, bills.post());
            QCOMPARE(stored("SELECT count(*) FROM T_BillDetail").toInt(), 0);
        } else {
            m_other.exec("INSERT INTO T_Bill (BillCode, Identifier) VALUES ('BJ-0001', 'BJ')");
            int n = 0;
            // The generator counts up from BJ-0001, which the other station already holds, so the
            // save ends on BJ-0002 and the line must carry that code.
            const QString code =
                PostWithFreshCode(bills, "BillCode", [&] { return QStringLiteral("BJ-000%1").arg(++n); });
            QCOMPARE(code, QString("BJ-0002"));
            QCOMPARE(stored("SELECT BillCode FROM T_BillDetail WHERE GoodsName = 'my line'").toString(),
                     code);
            // The line was saved as well and shows the header's final code.
            QCOMPARE(lines.state(), DataState::Browse);
            QCOMPARE(lines.value("BillCode").toString(), code);
        }
    }

    void refusedLineKeepsTheHeaderOnItsRow() {
        m_conn->exec("INSERT INTO T_Bill (BillCode, Identifier) VALUES ('B1', 'BJ'), ('B2', 'BJ')");
        m_conn->exec("INSERT INTO T_BillDetail (BillCode, GoodsName) VALUES ('B1', 'line')");
        TableObject bills(m_conn, "T_Bill"), lines(m_conn, "T_BillDetail");
        lines.setMasterLink(&bills, "BillCode", "BillCode");
        bills.open();
        lines.open();
        // Refuses a line with a negative price, so moving the header has to fail while such a line
        // is pending.
        lines.beforePost = [](TableObject& t) {
            if (t.value("Price").toDouble() < 0)
                throw DatabaseError("单价不能为负数");
        };
        lines.edit();
        lines.setValue("Price", -1);
        // The header cannot move while its pending line is refused: it stays on B1 and the line
        // keeps the value typed.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, bills.next());
        QCOMPARE(bills.value("BillCode").toString(), QString("B1"));
        QCOMPARE(lines.state(), DataState::Edit);
        QCOMPARE(lines.value("Price").toDouble(), -1.0); // still there to be mended
        lines.setValue("Price", 5);
        // With the price mended, the move saves the line and reaches B2.
        bills.next();
        QCOMPARE(bills.value("BillCode").toString(), QString("B2"));
        QCOMPARE(stored("SELECT Price FROM T_BillDetail WHERE GoodsName = 'line'").toDouble(), 5.0);
    }

    // A station that searched through the database sees what another station stored meanwhile when
    // it searches again; a change or delete by the other station refuses its save and shows what is
    // stored; a batch that clashes with the other station's row stores nothing.
    void searchedStationBesideAnotherOne() {
        using Op = FilterCondition::Op;
        TableObject a(m_conn, "T_Goods"), b(&m_other, "T_Goods");
        openBoth(a, b);
        // The lower-case prefix must still find the upper-case codes, because the second search
        // has to show all three G rows.
        a.selectInDatabase({{"Code", Op::StartsWith, "g"}});
        b.append();
        b.setValue("Code", "G3");
        b.setValue("Name", "from B");
        b.post();
        a.selectInDatabase({{"Code", Op::StartsWith, "g"}});
        QCOMPARE(shown(a), storedLike("G%"));
        // G1 and G2 from init, and G3 that B stored between the two searches.
        QCOMPARE(a.recordCount(), 3);

        QVERIFY(b.locate({"Code"}, {"G1"}));
        b.edit();
        b.setValue("Name", "B's name");
        b.post();
        QVERIFY(a.locate({"Code"}, {"G1"}));
        a.edit();
        a.setValue("Name", "A's name");
        QVERIFY_THROWS_EXCEPTION(RecordChangedError, a.post());
        // The refused save leaves A showing B's stored name in place of what A typed.
        QCOMPARE(a.value("Name").toString(), QString("B's name"));
        QCOMPARE(shown(a), storedLike("G%"));

        QVERIFY(b.locate({"Code"}, {"G3"}));
        b.remove();
        QVERIFY(a.locate({"Code"}, {"G3"}));
        a.edit();
        a.setValue("Name", "ghost");
        // G3 is gone from storage, so the refused save must also leave it out of A's list.
        QVERIFY_THROWS_EXCEPTION(RecordChangedError, a.post());
        QCOMPARE(shown(a), storedLike("G%"));

        b.append();
        b.setValue("Code", "G9");
        b.post();
        int n = 0;
        // The callback adds G7, G8 and G9 while n runs from 0 to 2 and stops at n == 3; G9 clashes
        // with B's row, and no row of the batch may remain stored.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, a.appendRows({"Code", "Name"}, [&](QVariantList& row) {
            if (n == 3)
                return false;
            row << QStringLiteral("G%1").arg(7 + n++) << "batch";
            return true;
        }));
        QCOMPARE(stored("SELECT COUNT(*) FROM T_Goods WHERE Name = 'batch'").toInt(), 0);
        a.append();
        a.setValue("Code", "G10");
        // A pending row is cancelled before the refresh, so the refreshed list must again equal
        // what is stored.
        a.cancel();
        a.refresh();
        QCOMPARE(shown(a), storedLike("G%"));
    }
};

QTEST_GUILESS_MAIN(TestStations)
#include "tst_stations.moc"
