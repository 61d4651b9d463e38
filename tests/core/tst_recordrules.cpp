#include "EngineTest.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/TableObject.h"
#include "domain/masterdata/GoodsRules.h"
#include "domain/masterdata/RecordRules.h"

#include <QSqlQuery>

// The save and look-up rules of the record screens, with a second station on the same database.
class TestRecordRules : public EngineTest {
    Q_OBJECT

public:
    TestRecordRules() : EngineTest(false) {}

private:
    void goods(DbConnection& conn, const QString& code, const QString& name) {
        conn.exec("INSERT INTO T_Goods (Type, Code, Name) VALUES ('01', ?, ?)", {code, name});
    }
    QStringList storedCodes() { return storedTexts("T_Goods", "Code"); }

private slots:
    void valueExistsBindsTheValue() {
        const QString quoted = "01'; DROP TABLE T_Goods; --";
        goods(*m_conn, quoted, "a");
        QVERIFY(ValueExists(*m_conn, "T_Goods", "Code", quoted));
        QVERIFY(!ValueExists(*m_conn, "T_Goods", "Code", "x' OR '1'='1"));
        QVERIFY(!ValueExists(*m_conn, "T_Goods", "Code", ""));
        QCOMPARE(storedCodes(), QStringList{quoted});
        // Only the program's own table and column names are accepted.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ValueExists(*m_conn, "T_Goods; --", "Code", "a"));
    }

    void missingFieldsOfThePendingRow() {
        TableObject t(m_conn, "T_Goods");
        t.open();
        t.append();
        t.setValue("Name", "  ");
        t.setValue("Type", "01");
        QCOMPARE(MissingFields(t, {"Type", "Name", "Code"}), (QStringList{"Name", "Code"}));
        t.setValue("Name", "钢管");
        t.setValue("Code", "0100001");
        QVERIFY(MissingFields(t, {"Type", "Name", "Code"}).isEmpty());
    }

    void typedDuplicateStaysPending() {
        // Station A has loaded the goods; station B saves a code meanwhile.
        goods(*m_conn, "0100001", "first");
        TableObject a(m_conn, "T_Goods");
        a.open();
        auto b = otherStation();
        goods(*b, "0100002", "from B");

        // A new row with a code B has just taken.
        a.append();
        a.setValue("Type", "01");
        a.setValue("Code", "0100002");
        a.setValue("Name", "mine");
        QCOMPARE(PostUniqueCode(a, "Code"), CodeSave::Duplicate);
        QCOMPARE(a.state(), DataState::Insert);
        QCOMPARE(a.value("Name").toString(), QString("mine"));
        a.setValue("Code", "0100003");
        QCOMPARE(PostUniqueCode(a, "Code"), CodeSave::Saved);

        // An edited row given another row's code.
        QVERIFY(a.locate({"Code"}, {"0100001"}));
        a.edit();
        a.setValue("Code", "0100002");
        QCOMPARE(PostUniqueCode(a, "Code"), CodeSave::Duplicate);
        QCOMPARE(a.state(), DataState::Edit);
        a.cancel();
        QCOMPARE(storedCodes(), (QStringList{"0100001", "0100002", "0100003"}));
    }

    void generatedCodeMovesOn() {
        goods(*m_conn, "0100001", "first");
        TableObject a(m_conn, "T_Goods");
        a.open();
        a.append();
        a.setValue("Type", "01");
        a.setValue("Name", "mine");
        a.setValue("Code", GetNewGoodsCode(*m_conn, "01", "T_Goods", "Code"));
        QCOMPARE(a.value("Code").toString(), QString("0100002"));
        // Station B saves the same generated code before A does.
        auto b = otherStation();
        goods(*b, GetNewGoodsCode(*b, "01", "T_Goods", "Code"), "from B");
        const auto next = [&] { return GetNewGoodsCode(*m_conn, "01", "T_Goods", "Code"); };
        QCOMPARE(PostUniqueCode(a, "Code", next), CodeSave::Saved);
        QCOMPARE(a.value("Code").toString(), QString("0100003"));
        QCOMPARE(storedCodes(), (QStringList{"0100001", "0100002", "0100003"}));
    }

    // The goods save takes the retrying path only for the code the automatic coding proposed to this
    // new row: a code typed over it, and any code of an edited row, get the duplicate answer instead of
    // being replaced behind the user's back.
    void goodsWithoutCodes() {
        TableObject a(m_conn, "T_Goods");
        a.open();
        for (const char* name : {"never typed", "typed and wiped", "also wiped"}) {
            a.append();
            a.setValue("Type", "01");
            a.setValue("Name", name);
            if (QByteArray(name) != "never typed")
                a.setValue("Code", "");
            QCOMPARE(SaveGoods(a, {}), GoodsSave::Saved);
        }
        QSqlQuery q = m_conn->exec("SELECT COUNT(*) FROM T_Goods WHERE Code IS NULL");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 3);
    }

    void goodsSaveByHowTheCodeCame() {
        goods(*m_conn, "0100001", "first");
        TableObject a(m_conn, "T_Goods");
        a.open();
        auto b = otherStation();
        a.append();
        QCOMPARE(SaveGoods(a, {}), GoodsSave::Missing);
        a.setValue("Type", "01");
        a.setValue("Name", "generated");
        const QString generated = GetNewGoodsCode(*m_conn, "01", "T_Goods", "Code");
        a.setValue("Code", generated);
        goods(*b, generated, "from B");
        QCOMPARE(SaveGoods(a, generated), GoodsSave::Saved);
        QCOMPARE(a.value("Code").toString(), QString("0100003"));

        a.append();
        a.setValue("Type", "01");
        a.setValue("Name", "typed");
        a.setValue("Code", "0100002");
        QCOMPARE(SaveGoods(a, "0100004"), GoodsSave::Duplicate);
        QCOMPARE(a.state(), DataState::Insert);
        a.cancel();

        QVERIFY(a.locate({"Code"}, {"0100001"}));
        a.edit();
        a.setValue("Code", "0100003");
        QCOMPARE(SaveGoods(a, "0100003"), GoodsSave::Duplicate);
        QCOMPARE(a.state(), DataState::Edit);
        a.cancel();
        QCOMPARE(storedCodes(), (QStringList{"0100001", "0100002", "0100003"}));
    }
};

QTEST_MAIN(TestRecordRules)
#include "tst_recordrules.moc"
