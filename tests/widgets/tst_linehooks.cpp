#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/TableObject.h"
#include "widgets/DMFrm.h"

#include <QFile>
#include <QTest>
#include <QThread>

// The data module's line table over lines as an older database holds them (amounts empty, or stored
// by an earlier module): amounts from the line-amount module stored as lines are saved, and the
// document code a line takes when it has none.
class TestLineHooks : public ProgramTest {
    Q_OBJECT

    TableObject* lines() {
        TableObject* bills = frmDM()->use(frmDM()->tblT_Bill);
        [&] { QVERIFY(bills->locate({"BillCode"}, {"BJ-1"})); }();
        return frmDM()->use(frmDM()->tblT_BillDetail);
    }
    QVariant amountOf(TableObject* t, const QString& goods) {
        if (!t->locate({"GoodsCode"}, {goods}))
            return QStringLiteral("missing");
        return t->value("TMoney");
    }

private slots:
    void init() {
        m_fx.prepare();
        m_fx.execOnFile("INSERT INTO T_Bill (Identifier, BillCode) VALUES ('BJ', 'BJ-1')");
        m_fx.execOnFile(
            "INSERT INTO T_BillDetail (BillCode, GoodsCode, Price, TNumber, TMoney) VALUES "
            "('BJ-1', 'A', 2.5, 3, NULL), ('BJ-1', 'B', 0.03125, 1, NULL), ('BJ-1', 'C', NULL, 4, 1)");
        m_program = m_fx.startLoggedIn();
    }

    // The data module's lines show what is stored; a line saved stores the module's amount, or none
    // while the module is missing, and saving works either way.
    void amountsAreTheModulesAsStored() {
        // The program folder has no module: the lines show what the database holds.
        TableObject* t = lines();
        QCOMPARE(t->recordCount(), 3);
        QVERIFY(amountOf(t, "A").isNull());
        QVERIFY(amountOf(t, "B").isNull());
        QCOMPARE(amountOf(t, "C").toDouble(), 1.0);
        QVERIFY(t->locate({"GoodsCode"}, {"C"}));
        t->edit();
        t->setValue("TNumber", 4);
        t->post();
        QCOMPARE(m_fx.queryOnFile("SELECT TNumber FROM T_BillDetail WHERE GoodsCode = 'C'").toDouble(), 4.0);
        QVERIFY(m_fx.queryOnFile("SELECT TMoney FROM T_BillDetail WHERE GoodsCode = 'C'").isNull());

        // The module put in place while the program runs is used for lines saved from then on.
        QVERIFY(QFile::copy(TestDb::appDir() + "/libdvCalc.so", m_fx.programDir + "/libdvCalc.so"));
        QThread::msleep(1100);
        t->refresh();
        QVERIFY(amountOf(t, "B").isNull()); // filled at the next start
        QVERIFY(t->locate({"GoodsCode"}, {"A"}));
        t->edit();
        t->setValue("Price", 1.25);
        QCOMPARE(t->value("TMoney").toDouble(), 3.75);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, t->setValue("TMoney", 1));
        t->post();
        QCOMPARE(m_fx.queryOnFile("SELECT TMoney FROM T_BillDetail WHERE GoodsCode = 'A'").toDouble(), 3.75);
        QCOMPARE(t->value("TMoney").toDouble(), 3.75);
    }

    void aLineWithoutCodeTakesTheLastCreatedDocument() {
        TableObject* t = lines();
        // Before any document was created in this run, the code stays empty.
        QVERIFY(t->locate({"GoodsCode"}, {"C"}));
        t->edit();
        t->setValue("BillCode", "");
        t->post();
        QCOMPARE(m_fx.queryOnFile("SELECT BillCode FROM T_BillDetail WHERE GoodsCode = 'C'").toString(),
                 QString());
        frmDM()->BillCode = "BJ-2";
        QVERIFY(t->locate({"GoodsCode"}, {"B"}));
        t->edit();
        t->setValue("BillCode", "");
        t->post();
        QCOMPARE(m_fx.queryOnFile("SELECT BillCode FROM T_BillDetail WHERE GoodsCode = 'B'").toString(),
                 QString("BJ-2"));
        // A line with its code keeps it.
        QVERIFY(t->locate({"GoodsCode"}, {"A"}));
        t->edit();
        t->setValue("TNumber", 7);
        t->post();
        QCOMPARE(m_fx.queryOnFile("SELECT BillCode FROM T_BillDetail WHERE GoodsCode = 'A'").toString(),
                 QString("BJ-1"));
    }
};

QTEST_MAIN(TestLineHooks)
#include "tst_linehooks.moc"
