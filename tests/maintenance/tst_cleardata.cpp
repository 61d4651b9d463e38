/*
 * Tests ClearActions against a database connection m_conn that EngineTest provides. load() reads
 * the clearing actions stored with the database. run() executes one action's statement text as a
 * single all-or-nothing unit and throws DatabaseError on failure. splitStatements() cuts that text
 * at semicolons outside quotes and notes. The tests fill rows first, then check row counts table
 * by table.
 */
#include "DataRow.h"
#include "EngineTest.h"
#include "core/ClearActions.h"
#include "core/DatabaseError.h"

#include <QSqlQuery>
#include <QTest>
#include <map>

// The clearing actions that ship with the database, and how an action's statements run, on both
// engines.
class TestClearData : public EngineTest {
    Q_OBJECT

public:
    TestClearData() : EngineTest(true) {}

private:
    // Returns -1 when the query yields no row, so it can't be mistaken for an empty table.
    int count(const QString& sql) {
        QSqlQuery q = m_conn->exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }
    // One row in every table the shipped actions clear (the sample rows cover the others).
    void fillDocumentsAndRecords() {
        m_conn->exec("INSERT INTO T_Bill (BillCode, Identifier) VALUES ('BJ-2026-12-12-0001', 'BJ')");
        m_conn->exec("INSERT INTO T_BillDetail (BillCode, GoodsCode) VALUES ('BJ-2026-12-12-0001', 'G1')");
        m_conn->exec("INSERT INTO T_BillDetail (BillCode, GoodsCode) VALUES ('BJ-2026-12-12-0001', 'G2')");
        m_conn->exec("INSERT INTO T_Goods (Code, Name) VALUES ('G1', 'screw')");
        m_conn->exec("INSERT INTO T_Cout (Code, Name) VALUES ('WL00001', 'firm')");
        m_conn->exec("INSERT INTO T_Model (Code, Name) VALUES ('YP-1', 'sample')");
        m_conn->exec("INSERT INTO T_Send (Code, CoutName) VALUES ('JS-1', 'firm')");
    }

private slots:
    // Each shipped action empties what its caption names and nothing else.
    void shippedActionsClearWhatTheyName() {
        fillDocumentsAndRecords();
        // Labels mapped to their count queries. Sort is counted per Type, so clearing one tree can
        // be told apart from the others.
        const std::map<QString, QString> counts{
            {"documents", "SELECT count(*) FROM T_Bill"},
            {"lines", "SELECT count(*) FROM T_BillDetail"},
            {"demands", "SELECT count(*) FROM T_Model"},
            {"shipments", "SELECT count(*) FROM T_Send"},
            {"goods", "SELECT count(*) FROM T_Goods"},
            {"contacts", "SELECT count(*) FROM T_Cout"},
            {"areas", "SELECT count(*) FROM Post_Area"},
            {"goods tree", "SELECT count(*) FROM Sort WHERE Type = 'Goods'"},
            {"contact tree", "SELECT count(*) FROM Sort WHERE Type = 'Cout'"},
            {"sample tree", "SELECT count(*) FROM Sort WHERE Type = 'Model'"},
            {"lookups", "SELECT count(*) FROM Other"},
            {"operators", "SELECT count(*) FROM Operator"},
        };
        // Each shipped caption mapped to the labels it must empty. Lookups and operators appear
        // under no caption, so every action must leave them unchanged.
        const std::map<QString, QStringList> clears{
            {"清除询价报价单据（含单据明细）", {"documents", "lines"}},
            {"清除送样需求资料", {"demands"}},
            {"清除样品寄送资料", {"shipments"}},
            {"清除货物资料", {"goods"}},
            {"清除往来资料", {"contacts"}},
            {"清除邮政区域资料", {"areas"}},
            {"清除货物分类", {"goods tree"}},
            {"清除往来分类", {"contact tree"}},
            {"清除送样分类", {"sample tree"}},
        };
        const QVector<ClearActions::Action> actions = ClearActions::load(*m_conn);
        // With equal sizes and every caption found in clears, the shipped set matches the expected
        // captions.
        QCOMPARE(actions.size(), qsizetype(clears.size()));
        for (const ClearActions::Action& a : actions) {
            QVERIFY2(clears.count(a.caption), qPrintable(a.caption));
            // Counts are taken again before each action, because earlier actions have already
            // emptied some tables.
            std::map<QString, int> before;
            for (const auto& [what, sql] : counts)
                before[what] = count(sql);
            ClearActions::run(*m_conn, a);
            for (const auto& [what, sql] : counts) {
                const bool cleared = clears.at(a.caption).contains(what);
                // A table with no rows before would read 0 either way; this check keeps such a
                // case from passing unnoticed.
                QVERIFY2(!cleared || before[what] > 0, qPrintable(a.caption + ": " + what + " had no rows"));
                QCOMPARE(count(sql), cleared ? 0 : before[what]);
            }
        }
        // The first loaded action comes ticked.
        QCOMPARE(actions.first().ticked, true);
    }

    // The lines go first and the documents after, in one unit of work: a statement that fails undoes
    // the ones before it in the same action.
    void anActionIsAllOrNothing() {
        fillDocumentsAndRecords();
        bool refused = false;
        try {
            // The braced action is caption, ticked flag and statement text. The second statement
            // names a table that doesn't exist.
            ClearActions::run(*m_conn, {"bad", true, "delete from T_BillDetail; delete from T_NoSuchTable"});
        } catch (const DatabaseError&) {
            refused = true;
        }
        QVERIFY(refused);
        // Both lines are still there: the delete that ran first was undone with the failing
        // statement.
        QCOMPARE(count("SELECT count(*) FROM T_BillDetail"), 2);
        // The connection goes on working after the refused statement.
        ClearActions::run(*m_conn, {"ok", true, "delete from T_Goods"});
        QCOMPARE(count("SELECT count(*) FROM T_Goods"), 0);
    }

    void statementsSplitOutsideQuotes_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("statements");
        dataRow("one", "delete from T_Goods", QStringList{"delete from T_Goods"});
        dataRow("two, trailing ;", " delete from T_BillDetail ;\n delete from T_Bill; ",
                QStringList{"delete from T_BillDetail", "delete from T_Bill"});
        dataRow("; in a text", "update Other set TMemo = 'a;''b' where Type = 'x'; delete from T_Goods",
                QStringList{"update Other set TMemo = 'a;''b' where Type = 'x'", "delete from T_Goods"});
        dataRow("; in a name", "delete from \"odd;name\";delete from T_Goods",
                QStringList{"delete from \"odd;name\"", "delete from T_Goods"});
        // Empty pieces between separators are dropped, not returned as empty statements.
        dataRow("only separators", " ; ;\n", QStringList{});
        // A note in a stored text may hold a quote or ';': neither opens a text nor ends a statement.
        dataRow("notes",
                "-- the goods' list; every row\ndelete from T_Goods; /* then; the 'firms' */ "
                "delete from T_Cout -- done",
                QStringList{"delete from T_Goods", "delete from T_Cout"});
        dataRow("only a note", "-- nothing to clear yet", QStringList{});
        dataRow("note marks in a text", "update Other set TMemo = '--/*' where Type = 'x'",
                QStringList{"update Other set TMemo = '--/*' where Type = 'x'"});
    }
    void statementsSplitOutsideQuotes() {
        QFETCH(QString, sql);
        QFETCH(QStringList, statements);
        QCOMPARE(ClearActions::splitStatements(sql), statements);
    }

    // A text holding ';' is stored as written, not cut into two statements; a note runs as nothing.
    void aQuotedSemicolonRunsAsWritten() {
        fillDocumentsAndRecords();
        // The leading note holds both a quote and a ';'. Neither opens a text or splits off a
        // statement, so only the update and the delete run.
        ClearActions::run(*m_conn, {"memo", true,
                                    "-- the goods' memo is kept;\n"
                                    "update T_Goods set TMemo = 'cleared; see log' where Code = 'G1'; "
                                    "delete from T_Cout"});
        QSqlQuery q = m_conn->exec("SELECT TMemo FROM T_Goods WHERE Code = 'G1'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("cleared; see log"));
        QCOMPARE(count("SELECT count(*) FROM T_Cout"), 0);
    }
};

QTEST_GUILESS_MAIN(TestClearData)
#include "tst_cleardata.moc"
