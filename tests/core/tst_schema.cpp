/*
 * Checks that the tables the engine built match the schema definition, and that the shipped rows
 * are in place: each declared column exists in the live database, the unique indexes refuse
 * duplicate codes, the dictionary, operator and grid layout rows are present, and the clearing
 * statements empty the documents. Each slot works on the m_conn that EngineTest provides. The
 * count helper reads one scalar, so every row check here is a single count query compared against
 * a fixed number.
 */
#include "AuthorityText.h"
#include "DataRow.h"
#include "EngineTest.h"
#include "core/ClearActions.h"
#include "core/DatabaseError.h"
#include "core/PasswordHash.h"
#include "core/Schema.h"
#include "core/TableObject.h"

#include <QSet>
#include <QSqlRecord>
#include <memory>

// The tables and the shipped rows, on both engines.
class TestSchema : public EngineTest {
    Q_OBJECT

public:
    TestSchema() : EngineTest(true) {}

private:
    // Returns the first column of the first row, or -1 when the query yields no row; -1 is never a
    // real count, so it fails both the equality checks and the "> 0" checks.
    int count(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q = m_conn->exec(sql, values);
        return q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    void everyTableHasEveryColumn() {
        for (const TableDef& t : Schema::tables()) {
            // The name passes through the dialect's quote and then loses its double quotes, so
            // record() is asked for the table in the form the dialect writes it, without quoting
            // characters.
            const QSqlRecord rec = m_conn->database().record(m_conn->dialect().quote(t.name).remove(u'"'));
            QSet<QString> actual;
            for (int i = 0; i < rec.count(); ++i)
                actual << rec.fieldName(i).toLower();
            for (const ColumnDef& c : t.columns)
                QVERIFY2(actual.contains(c.name.toLower()), qPrintable(t.name + "." + c.name));
            // Besides its own columns, each table must declare an ID column of identity kind.
            QVERIFY2(t.column("ID") && t.column("ID")->kind == ColumnKind::Identity, qPrintable(t.name));
        }
    }

    // Each row gives two inserts and whether the second one must be refused; the last row shows
    // that Sort's uniqueness covers Type and Code together, so the same code under another tree is
    // accepted.
    void uniqueIndexesRefuseDuplicates_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("refused");
        dataRow("bill code", "INSERT INTO T_Bill (BillCode) VALUES ('BJ-1')",
                "INSERT INTO T_Bill (BillCode) VALUES ('BJ-1')", true);
        dataRow("goods code", "INSERT INTO T_Goods (Code) VALUES ('G1')",
                "INSERT INTO T_Goods (Code) VALUES ('G1')", true);
        dataRow("contact code", "INSERT INTO T_Cout (Code) VALUES ('WL-1')",
                "INSERT INTO T_Cout (Code) VALUES ('WL-1')", true);
        dataRow("sample code", "INSERT INTO T_Model (Code) VALUES ('YP-1')",
                "INSERT INTO T_Model (Code) VALUES ('YP-1')", true);
        dataRow("shipment code", "INSERT INTO T_Send (Code) VALUES ('JS-1')",
                "INSERT INTO T_Send (Code) VALUES ('JS-1')", true);
        dataRow("same category twice", "INSERT INTO Sort (Type, Code) VALUES ('X', '01')",
                "INSERT INTO Sort (Type, Code) VALUES ('X', '01')", true);
        dataRow("same code in another tree", "INSERT INTO Sort (Type, Code) VALUES ('X', '01')",
                "INSERT INTO Sort (Type, Code) VALUES ('Y', '01')", false);
    }
    void uniqueIndexesRefuseDuplicates() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, refused);
        // The first insert must succeed; an exception here fails the test instead of being counted
        // as a refusal.
        m_conn->exec(first);
        // Only a DatabaseError counts as a refusal; any other exception escapes the catch below.
        bool threw = false;
        try {
            m_conn->exec(second);
        } catch (const DatabaseError&) {
            threw = true;
        }
        QCOMPARE(threw, refused);
    }

    void shippedRows() {
        // Exactly four bill identifiers, and each of the four must appear once with a non-empty
        // prefix.
        QCOMPARE(count("SELECT count(*) FROM Dict_Bill"), 4);
        for (const char* id : {"KX", "BJ", "XG", "GB"})
            QCOMPARE(count("SELECT count(*) FROM Dict_Bill WHERE Identifier = ? AND Prefix <> ''", {id}), 1);
        QCOMPARE(count("SELECT count(*) FROM AppInfo"), 1);
        QCOMPARE(count("SELECT count(*) FROM Company"), 1);
        QVERIFY(count("SELECT count(*) FROM ClearData") > 0);
        // The dictionary lists in Other are keyed by Chinese type names, turned from the UTF-8
        // literals into text before binding.
        for (const char* list : {"结算货币", "数量单位", "交货方式", "付款方式", "业务状态", "课税形式"})
            QVERIFY2(count("SELECT count(*) FROM Other WHERE Type = ?", {QString::fromUtf8(list)}) > 0, list);
        for (const char* tree : {"Goods", "Cout", "Model"})
            QVERIFY2(count("SELECT count(*) FROM Sort WHERE Type = ?", {tree}) > 0, tree);
        // No documents are shipped, only dictionaries and settings.
        QCOMPARE(count("SELECT count(*) FROM T_Bill"), 0);
    }

    void gridLayoutsNameRealColumns() {
        TableObject fs(m_conn, "FieldShow");
        fs.open();
        QSet<QString> grids;
        // Every FieldShow row must name a table the schema knows and one of its columns, with a
        // positive width, a caption and a colour written with a leading '#'.
        for (fs.first(); !fs.eof(); fs.next()) {
            const QString grid = fs.value("TableName").toString();
            grids << grid;
            const TableDef* t = Schema::table(grid);
            QVERIFY2(t && t->column(fs.value("Field").toString()),
                     qPrintable(grid + "." + fs.value("Field").toString()));
            QVERIFY(fs.value("width").toInt() > 0);
            QVERIFY(!fs.value("Name").toString().isEmpty());
            QVERIFY(fs.value("Color").toString().startsWith('#'));
        }
        // The set of grids must be exactly these eight, so a layout for an unknown grid, or a grid
        // with no layout, fails.
        QCOMPARE(grids, (QSet<QString>{"T_Bill", "T_BillDetail", "T_Goods", "T_Cout", "T_Model", "T_Send",
                                       "Post_Area", "FieldShow"}));
        // The Copy column of the detail grid must be listed once and marked as shown.
        QCOMPARE(count("SELECT count(*) FROM FieldShow WHERE TableName = 'T_BillDetail' AND Field = 'Copy' "
                       "AND show = 1"),
                 1);
    }

    void initialOperatorHasAHashAndEveryRight() {
        QSqlQuery q = m_conn->exec("SELECT Name, PassWord, Authority, Type FROM Operator");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("admin"));
        // The stored password is a hash, and checking it is case-sensitive: "admin" verifies,
        // "Admin" does not.
        QVERIFY(PasswordHash::isHash(q.value(1).toString()));
        QVERIFY(PasswordHash::verify(q.value(1).toString(), "admin"));
        QVERIFY(!PasswordHash::verify(q.value(1).toString(), "Admin"));
        QCOMPARE(q.value(2).toString(), AuthorityText::all());
        QCOMPARE(q.value(3).toString(), QString("操作员"));
        // Inserted without a Type, the second operator must still count under 操作员, so that type
        // comes from the column's default.
        m_conn->exec("INSERT INTO Operator (Name) VALUES ('another')");
        QCOMPARE(count("SELECT count(*) FROM Operator WHERE Type = ?", {QString("操作员")}), 2);
    }

    void clearingStatementsRun() {
        m_conn->exec("INSERT INTO T_Bill (BillCode) VALUES ('BJ-1')");
        // Runs every clearing action loaded from the database; the bill inserted just before must
        // be gone afterwards.
        for (const ClearActions::Action& a : ClearActions::load(*m_conn))
            ClearActions::run(*m_conn, a);
        QCOMPARE(count("SELECT count(*) FROM T_Bill"), 0);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
