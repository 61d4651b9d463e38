/*
 * Tests RunImport, which writes the rows of a sheet into the goods or contacts table, on both
 * engines through EngineTest. A request names the table, carries a map built by BuildImportMap
 * from the mapping rows stored for that table and the sheet's headings, and says whether missing
 * codes are generated. The outcome holds the number of rows stored and a list of failures by sheet
 * row, column and reason; any failure means nothing is stored. An optional progress object and
 * callback see each stored row count and allow cancelling, which throws TaskCancelled; no case may
 * leave a transaction open.
 */
#include "DataRow.h"
#include "EngineTest.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Workbook.h"
#include "domain/maintenance/ImportRules.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

// The import of sheet rows into goods and contacts on both engines: all rows or none, the rows that
// fail and why, generated codes, the map made from the kept mapping, and cancelling.
class TestImport : public EngineTest {
    Q_OBJECT

public:
    TestImport() : EngineTest(true) {}

private:
    // Builds a one-sheet workbook; columnCount is the widest row, so short and empty rows are
    // allowed.
    static SheetData sheetOf(const QList<QStringList>& rows) {
        SheetData s;
        s.name = "Sheet1";
        s.rows = rows;
        for (const QStringList& r : rows)
            s.columnCount = std::max(s.columnCount, int(r.size()));
        return s;
    }
    // The headings the delivered mapping expects for goods: code, name, category, purchase price.
    static QStringList goodsHeadings() { return {"货物编码", "货物名称", "类别", "进价"}; }
    // The map is rebuilt from the stored mapping rows on every call, so a heading saved to a
    // mapping row changes every later request.
    ImportRequest goodsRequest(const QStringList& headings = goodsHeadings(), bool generate = false) {
        return {"T_Goods", BuildImportMap(LoadMappingRows(*m_conn, "T_Goods"), headings), generate};
    }
    int count(const QString& table) {
        // The table name is quoted by the connection's dialect because it is joined into the SQL
        // text rather than bound.
        QSqlQuery q = m_conn->exec("SELECT COUNT(*) FROM " + m_conn->dialect().quote(table));
        q.next();
        return q.value(0).toInt();
    }
    // Inserts a goods row straight into the table, not through the import, to set up clashes and
    // code series.
    void storeGoods(const QString& code, const QString& type = "01") {
        m_conn->exec("INSERT INTO T_Goods (Code, Name, Type) VALUES (?, ?, ?)", {code, "已有 " + code, type});
    }

private slots:
    void storesEveryRowWithItsType() {
        // Sheet row 1 is the headings; the empty row is skipped without a failure, so three rows
        // are stored and the callback is told 1, 2, 3. Empty cells store NULL, surrounding spaces
        // are trimmed, and each new row starts at RowVersion 1.
        const int before = count("T_Goods");
        const QString hostile = "O'Brien\"; DROP TABLE T_Goods; --";
        const SheetData sheet = sheetOf({goodsHeadings(),
                                         {"A-1", "螺丝", "01", "12.5"},
                                         {},
                                         {"A-2", hostile, "", ""},
                                         {"A-3", " 垫圈 ", "02", "-3"}});
        TaskProgress progress;
        QList<int> told;
        const ImportOutcome outcome =
            RunImport(*m_conn, goodsRequest(), sheet, &progress, [&](int n) { told << n; });
        QVERIFY(outcome.succeeded());
        QCOMPARE(outcome.stored, 3);
        QCOMPARE(told, QList<int>({1, 2, 3}));
        QCOMPARE(count("T_Goods"), before + 3);
        QSqlQuery q = m_conn->exec(
            "SELECT Code, Name, Type, InPrice, RowVersion FROM T_Goods WHERE Code LIKE 'A-%' ORDER BY Code");
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QString("螺丝"));
        QCOMPARE(q.value(3).toDouble(), 12.5);
        QCOMPARE(q.value(4).toInt(), 1);
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), hostile); // a bound value, stored as typed
        QVERIFY(q.value(2).isNull());
        QVERIFY(q.value(3).isNull());
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QString("垫圈"));
        QCOMPARE(q.value(3).toDouble(), -3.0);
    }

    // Row numbers count the heading row as 1, so the second data row is 3; each case puts one bad
    // row among good ones and names the column by its field label.
    void aFailingRowStoresNothing_data() {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("reason");
        const QStringList good1{"B-1", "螺丝", "01", "1"};
        const QStringList good2{"B-2", "螺母", "01", "2"};
        dataRow("empty name in the middle", QList<QStringList>{good1, {"B-9", "", "01", "1"}, good2}, 3,
                "名称", "名称为空");
        dataRow("empty name as the last row", QList<QStringList>{good1, good2, {"B-9", "  ", "01", "1"}}, 4,
                "名称", "名称为空");
        dataRow("empty code", QList<QStringList>{good1, {"", "垫圈", "01", "1"}, good2}, 3, "货物编码",
                "编码为空");
        // A code repeated within the sheet names the row of its first use: B-1 first appears in
        // row 2.
        dataRow("code twice in the sheet", QList<QStringList>{good1, good2, {"B-1", "垫圈", "01", "1"}}, 4,
                "货物编码", "编码“B-1”与第 2 行重复");
        dataRow("code already stored", QList<QStringList>{good1, {"OLD-1", "垫圈", "01", "1"}, good2}, 3,
                "货物编码", "编码“OLD-1”已经存在");
        dataRow("text in a number column", QList<QStringList>{good1, good2, {"B-3", "垫圈", "01", "十二"}}, 4,
                "进价", "“十二”不是数字");
        dataRow("formula error in a text column",
                QList<QStringList>{good1, {"B-3", "垫圈", "#N/A", "1"}, good2}, 3, "类别",
                "“#N/A”是公式的错误值");
        // Infinity and NaN are refused as numbers even though double parsing could read them.
        dataRow("infinity in a number column",
                QList<QStringList>{good1, {"B-3", "垫圈", "01", "-inf"}, good2}, 3, "进价", "“-inf”不是数字");
        dataRow("not a number in a number column",
                QList<QStringList>{good1, {"B-3", "垫圈", "01", "NaN"}, good2}, 3, "进价", "“NaN”不是数字");
    }
    void aFailingRowStoresNothing() {
        QFETCH(QList<QStringList>, rows);
        QFETCH(int, row);
        QFETCH(QString, column);
        QFETCH(QString, reason);
        // OLD-1 is stored first so the already-stored case has a clash; comparing the codes before
        // and after shows the good rows were rolled back too.
        storeGoods("OLD-1");
        const QStringList codesBefore = storedTexts("T_Goods", "Code");
        rows.prepend(goodsHeadings());
        const ImportOutcome outcome = RunImport(*m_conn, goodsRequest(), sheetOf(rows));
        QVERIFY(!outcome.succeeded());
        QCOMPARE(outcome.stored, 0);
        QCOMPARE(outcome.failures.size(), 1);
        QCOMPARE(outcome.failures[0].row, row);
        QCOMPARE(outcome.failures[0].column, column);
        QCOMPARE(outcome.failures[0].reason, reason);
        QCOMPARE(storedTexts("T_Goods", "Code"), codesBefore);
        QCOMPARE(m_conn->transactionDepth(), 0);
    }

    // Numbers as people type them into a text cell.
    void numbersAsTyped_data() {
        // Grouping commas, an exponent, surrounding spaces and full-width digits, point and minus
        // must all be read as numbers.
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        dataRow("grouped", "1,234.5", 1234.5);
        dataRow("exponent", "1e3", 1000.0);
        dataRow("spaces around", "  12 ", 12.0);
        dataRow("full-width digits", "１２．５", 12.5);
        dataRow("full-width minus", "－３", -3.0);
    }
    void numbersAsTyped() {
        QFETCH(QString, text);
        QFETCH(double, number);
        const ImportOutcome outcome =
            RunImport(*m_conn, goodsRequest(), sheetOf({goodsHeadings(), {"N-1", "螺丝", "01", text}}));
        QVERIFY2(outcome.succeeded(), qPrintable(outcome.failures.value(0).reason));
        QSqlQuery q = m_conn->exec("SELECT InPrice FROM T_Goods WHERE Code = 'N-1'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), number);
    }

    // One row may fail on several columns: row 2 has no code, no name and a price of x, and row 4
    // has no name and repeats row 3's C-1, five failures in all. Within a row they are listed from
    // the last column back to the first.
    void everyFailingRowIsListed() {
        const ImportOutcome outcome = RunImport(
            *m_conn, goodsRequest(),
            sheetOf(
                {goodsHeadings(), {"", "", "01", "x"}, {"C-1", "好", "01", "1"}, {"C-1", "", "01", "1"}}));
        QCOMPARE(outcome.failures.size(), 5);
        QStringList seen;
        for (const RowFailure& f : outcome.failures)
            seen << QString::number(f.row) + f.column;
        QCOMPARE(seen, QStringList({"2进价", "2名称", "2货物编码", "4名称", "4货物编码"}));
    }

    // With generation off, the three rows without codes fail, and row 0100004 is not stored
    // either, since one failure stores nothing. With it on, 0100004 is taken from the sheet, so 一
    // gets 0100005 after the stored 0100003 and 四 gets 0100006; category 02 has no stored code, so
    // 二 starts at 0200001. Ordering by ID shows sheet order is kept.
    void generatedCodes() {
        storeGoods("0100001");
        storeGoods("0100003"); // the latest of the series, as the goods screen counts on from it
        const SheetData sheet = sheetOf({goodsHeadings(),
                                         {"", "一", "01", ""},
                                         {"", "二", "02", ""},
                                         {"0100004", "三", "01", ""},
                                         {"", "四", "01", ""}});
        const ImportOutcome off = RunImport(*m_conn, goodsRequest(), sheet);
        QCOMPARE(off.failures.size(), 3);
        QVERIFY(!storedTexts("T_Goods", "Code").contains("0100004"));

        // The series goes on after the latest stored code, past the code typed in the sheet.
        const ImportOutcome on = RunImport(*m_conn, goodsRequest(goodsHeadings(), true), sheet);
        QVERIFY(on.succeeded());
        QCOMPARE(on.stored, 4);
        QSqlQuery q =
            m_conn->exec("SELECT Name, Code FROM T_Goods WHERE Name IN ('一','二','三','四') ORDER BY ID");
        QStringList codes;
        while (q.next())
            codes << q.value(0).toString() + q.value(1).toString();
        QCOMPARE(codes, QStringList({"一0100005", "二0200001", "三0100004", "四0100006"}));
    }

    // Another station stores a code of the sheet while the import runs. PostgreSQL takes it, so the
    // import stores nothing and names the code; SQLite makes the other station wait for the import.
    void aCodeStoredMeanwhileAtAnotherStation() {
        // The callback runs after row 1 is stored, while the import's transaction is open, and the
        // other station then inserts M-2. On PostgreSQL that insert commits, so row 3 fails and
        // M-1 is rolled back; on SQLite the insert throws a DatabaseError, caught here, and both
        // rows are stored.
        QFETCH_GLOBAL(bool, server);
        const auto other = otherStation();
        bool otherStored = false;
        const SheetData sheet = sheetOf({goodsHeadings(), {"M-1", "一", "01", ""}, {"M-2", "二", "01", ""}});
        const ImportOutcome outcome = RunImport(*m_conn, goodsRequest(), sheet, nullptr, [&](int n) {
            if (n != 1)
                return;
            try {
                other->exec("INSERT INTO T_Goods (Code, Name, Type) VALUES ('M-2', '别处', '01')");
                otherStored = true;
            } catch (const DatabaseError&) {
            }
        });
        QCOMPARE(otherStored, server);
        if (server) {
            QCOMPARE(outcome.failures.size(), 1);
            QCOMPARE(outcome.failures[0].row, 3);
            QCOMPARE(outcome.failures[0].column, QString("货物编码"));
            QCOMPARE(outcome.failures[0].reason, QString("编码“M-2”刚被其他工作站保存"));
            QCOMPARE(storedTexts("T_Goods", "Name").filter("别处").size(), 1);
            QVERIFY(!storedTexts("T_Goods", "Code").contains("M-1"));
        } else {
            QVERIFY(outcome.succeeded());
            QCOMPARE(storedTexts("T_Goods", "Name").filter(QRegularExpression("^(一|二)$")).size(), 2);
        }
        QCOMPARE(m_conn->transactionDepth(), 0);
    }

    // With generation on, a goods row without a category cannot get a code and fails with that
    // reason.
    void generatedGoodsCodeNeedsACategory() {
        const ImportOutcome outcome = RunImport(*m_conn, goodsRequest(goodsHeadings(), true),
                                                sheetOf({goodsHeadings(), {"", "一", "", ""}}));
        QCOMPARE(outcome.failures.size(), 1);
        QCOMPARE(outcome.failures[0].reason, QString("类别为空，无法生成货物编码"));
    }

    // Contact codes go on from the stored WL-00007 as WL-00008 and WL-00009, keeping the
    // five-digit number; the second heading fills Contact.
    void generatedContactCodes() {
        m_conn->exec("INSERT INTO T_Cout (Code, Name) VALUES ('WL-00007', '老客户')");
        const QStringList headings{"往来单位", "联系人"};
        const ImportRequest request{"T_Cout", BuildImportMap(LoadMappingRows(*m_conn, "T_Cout"), headings),
                                    true};
        const ImportOutcome outcome =
            RunImport(*m_conn, request, sheetOf({headings, {"甲公司", "张三"}, {"乙公司", "李四"}}));
        QVERIFY(outcome.succeeded());
        QSqlQuery q =
            m_conn->exec("SELECT Code, Contact FROM T_Cout WHERE Name IN ('甲公司','乙公司') ORDER BY ID");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("WL-00008"));
        QCOMPARE(q.value(1).toString(), QString("张三"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("WL-00009"));
    }

    void theFirstOfTwoEqualHeadingsIsImported() {
        // Two 货物名称 headings put Name in the map twice, at 1-based columns 1 and 3, with the
        // entries ordered by field; the first column wins, so the stored name is 左.
        const QStringList headings{"货物名称", "货物编码", "货物名称", "类别"};
        const ImportRequest request = goodsRequest(headings);
        QStringList map;
        for (const ImportMapEntry& e : request.map)
            map << e.text();
        QCOMPARE(map, QStringList({"Code=2", "Name=1", "Name=3", "Type=4"}));
        QVERIFY(RunImport(*m_conn, request, sheetOf({headings, {"左", "D-1", "右", "01"}})).succeeded());
        QSqlQuery q = m_conn->exec("SELECT Name FROM T_Goods WHERE Code = 'D-1'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("左"));
    }

    // Headings matching no mapping give an empty map, and RunImport throws ImportError instead of
    // storing empty rows; a field the table lacks also throws, and neither leaves a transaction
    // open.
    void mapThatImportsNothingIsAnError() {
        const QStringList headings{"Artikel", "Bezeichnung"};
        const ImportRequest request = goodsRequest(headings);
        QVERIFY(request.map.isEmpty());
        QVERIFY_THROWS_EXCEPTION(ImportError,
                                 RunImport(*m_conn, request, sheetOf({headings, {"E-1", "螺丝"}})));
        // A field the table lacks is refused before anything is written.
        const ImportRequest wrong{"T_Goods", {{"NoSuchColumn", "无此列", 1}}, false};
        QVERIFY_THROWS_EXCEPTION(ImportError, RunImport(*m_conn, wrong, sheetOf({{"x"}, {"1"}})));
        QCOMPARE(m_conn->transactionDepth(), 0);
    }

    // The callback sets the cancel flag once 20 rows are counted; RunImport throws TaskCancelled
    // and every row stored so far is rolled back.
    void cancellingRollsBackTheRowsStored() {
        const QStringList codesBefore = storedTexts("T_Goods", "Code");
        QList<QStringList> rows{goodsHeadings()};
        for (int i = 1; i <= 50; ++i)
            rows << QStringList{QString("F-%1").arg(i), "货物", "01", "1"};
        TaskProgress progress;
        QVERIFY_THROWS_EXCEPTION(TaskCancelled,
                                 RunImport(*m_conn, goodsRequest(), sheetOf(rows), &progress, [&](int n) {
                                     if (n == 20)
                                         progress.cancelled = true;
                                 }));
        QCOMPARE(storedTexts("T_Goods", "Code"), codesBefore);
        QCOMPARE(m_conn->transactionDepth(), 0);
    }

    // All 20000 rows go in one run; the time is only logged, never checked, and the last price
    // 20000.5 shows the final row's number was read.
    void tensOfThousandsOfRows() {
        const int before = count("T_Goods");
        QList<QStringList> rows{goodsHeadings()};
        for (int i = 1; i <= 20000; ++i)
            rows << QStringList{QString("M-%1").arg(i), QString("货物 %1").arg(i), "01",
                                QString::number(i) + ".5"};
        QElapsedTimer clock;
        clock.start();
        const ImportOutcome outcome = RunImport(*m_conn, goodsRequest(), sheetOf(rows));
        qInfo("20000 rows stored in %lld ms", clock.elapsed());
        QCOMPARE(outcome.stored, 20000);
        QCOMPARE(count("T_Goods"), before + 20000);
        QSqlQuery q = m_conn->exec("SELECT InPrice FROM T_Goods WHERE Code = 'M-20000'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 20000.5);
    }

    // SaveMappingHeading writes the heading into the mapping row's remark; another connection
    // reads it at once, so it is committed, and the row's RowVersion goes from 1 to 2.
    void theChosenHeadingIsKept() {
        const QList<MappingRow> rows = LoadMappingRows(*m_conn, "T_Goods");
        QVERIFY(rows.size() >= 4);
        QCOMPARE(rows[0].field, QString("Code"));
        SaveMappingHeading(*m_conn, rows[0].id, "Artikel");
        auto other = otherStation();
        QCOMPARE(LoadMappingRows(*other, "T_Goods")[0].remark, QString("Artikel"));
        QSqlQuery q = m_conn->exec("SELECT RowVersion FROM FieldShow WHERE ID = ?", {rows[0].id});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
    }
};

// The GUI-less main suffices, as the import runs without widgets.
QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
