#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/CnMoney.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "documents/BillFrm.h"
#include "documents/NavigationFrm.h"
#include "masterdata/ListFrm.h"
#include "reports/PreviewFrm.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/TableModel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

// One quotation from start to print, as a user makes it: the navigator's "报价客户" tab, "新建 &N",
// the customer from the list browser, two lines typed into the grid, "保存&S", the document listed at
// once, and Rpt_01 printed to PDF with the amounts and the amount in words.
class TestQuotationWalk : public QObject {
    Q_OBJECT

    ProgramFixture m_fx;
    std::unique_ptr<RunningProgram> m_program;
    std::unique_ptr<DbConnection> m_other;

    template <class T> static T* in(QObject* w, const char* name) {
        T* child = w->findChild<T*>(QString::fromLatin1(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    static int column(DataGrid* grid, const QString& field) {
        for (int i = 0; i < grid->columns().size(); ++i)
            if (grid->columns()[i].field.compare(field, Qt::CaseInsensitive) == 0)
                return i;
        qFatal("no column %s", qPrintable(field));
    }
    // Types into a cell through the grid's own cell editor and leaves it with Tab, as a user does.
    static void typeCell(DataGrid* grid, const QString& field, const QString& text) {
        const QModelIndex cell = grid->model()->index(grid->currentIndex().row(), column(grid, field));
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        const QList<QLineEdit*> editors = grid->viewport()->findChildren<QLineEdit*>();
        QLineEdit* editor = editors.isEmpty() ? nullptr : editors.last();
        QVERIFY2(editor, qPrintable("no cell editor for " + field));
        editor->selectAll();
        // Chinese comes in through an input method, which commits the whole text at once.
        if (text.toLatin1() == text.toUtf8())
            QTest::keyClicks(editor, text);
        else
            editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Tab);
        QApplication::processEvents(); // the closed editor goes
    }
    static QString pdfText(const QString& file) {
        QProcess p;
        p.start("pdftotext", {"-layout", file, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void initTestCase_data() { TestDb::addEngineRows(); }
    void cleanup() {
        m_program.reset();
        m_other.reset();
        m_fx.dropServerDatabase();
    }

    void oneQuotation() {
        QFETCH_GLOBAL(bool, server);
        m_fx.prepare();
        if (server)
            REQUIRE_SERVER();
        QVERIFY(QDir().mkpath(m_fx.programDir + "/Reports"));
        QVERIFY(
            QFile::copy(TestDb::appDir() + "/Reports/Rpt_01.fr3", m_fx.programDir + "/Reports/Rpt_01.fr3"));
        QVERIFY(QFile::copy(TestDb::appDir() + "/libdvCalc.so", m_fx.programDir + "/libdvCalc.so"));
        QString error;
        m_other = m_fx.useEngine(server, &error);
        QVERIFY2(m_other, qPrintable(error));
        m_other->exec("INSERT INTO T_Cout (Code, Name, Type, Contact, Tel, Fax) VALUES ('WL00001', "
                      "'上海测试贸易有限公司', '0101', '王经理', '021-1234', '021-5678')");
        m_program = m_fx.startLoggedIn();
        QVERIFY(m_program);

        frmMain()->findChild<QAction*>("tbNavigation")->trigger();
        auto* nav = frmMain()->findChild<TfrmNavigation*>();
        QVERIFY(nav);
        auto* tabs = in<QTabWidget>(nav, "pcBill");
        tabs->setCurrentWidget(in<QWidget>(nav, "tsBJ"));

        const QString pdf = QDir(m_fx.workDir).filePath("quotation.pdf");
        QString code;
        int listedWhileOpen = -1;
        m_fx.seams->onModal = [&](QDialog* d) {
            if (auto* list = qobject_cast<TfrmList*>(d)) {
                // The only contact is the current row.
                in<QAction>(list, "btnSelect")->trigger();
                return 1;
            }
            if (qobject_cast<TfrmPreview*>(d)) {
                m_fx.seams->nextFileName = pdf;
                in<QAction>(d, "btnPdf")->trigger();
                return 1;
            }
            if (d != frmBill())
                return 0;
            TfrmBill* bill = frmBill();
            code = in<QLineEdit>(bill, "edtBillCode")->text();
            in<QToolButton>(bill, "btnCoutName")->click();
            auto* grid = in<DataGrid>(bill, "grdDetail");
            typeCell(grid, "GoodsName", "无缝钢管");
            typeCell(grid, "Price", "2.5");
            typeCell(grid, "TNumber", "3");
            in<QAction>(bill, "btnAddLine")->trigger();
            typeCell(grid, "GoodsName", "法兰");
            typeCell(grid, "Price", "0.33333");
            typeCell(grid, "TNumber", "3");
            in<QAction>(bill, "btnSave")->trigger();
            listedWhileOpen = nav->headerGrid()->dataSource()->dataSet()->recordCount();
            in<QMenu>(bill, "pmPrint")->findChild<QAction*>("mniPrint01")->trigger();
            in<QAction>(bill, "btnQuit")->trigger();
            return 0;
        };
        in<QAction>(nav, "btnNew")->trigger();
        m_fx.seams->onModal = nullptr;

        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(m_fx.seams->messages.value(0).text));
        QVERIFY2(code.startsWith("BJ-"), qPrintable(code));
        QCOMPARE(listedWhileOpen, 1);
        QSqlQuery h = m_other->exec("SELECT Identifier, CoutName, CoutPrincipal, CoutTel FROM T_Bill WHERE "
                                    "BillCode = ?",
                                    {code});
        QVERIFY(h.next());
        QCOMPARE(h.value(0).toString() + "|" + h.value(1).toString() + "|" + h.value(2).toString() + "|" +
                     h.value(3).toString(),
                 QString("BJ|上海测试贸易有限公司|王经理|021-1234"));
        QSqlQuery l = m_other->exec(
            "SELECT GoodsName, Price, TNumber FROM T_BillDetail WHERE BillCode = ? ORDER BY ID", {code});
        QStringList stored;
        while (l.next())
            stored << l.value(0).toString() + " " + QString::number(l.value(1).toDouble()) + " × " +
                          QString::number(l.value(2).toDouble());
        QCOMPARE(stored, (QStringList{"无缝钢管 2.5 × 3", "法兰 0.33333 × 3"}));
        // The navigator lists the new document and its lines with their amounts.
        QCOMPARE(nav->headerGrid()->dataSource()->dataSet()->value("BillCode").toString(), code);
        QCOMPARE(nav->lineGrid()->footerText(column(nav->lineGrid(), "TMoney")), QString("8.50"));

        const QString text = pdfText(pdf);
        QVERIFY2(text.contains("上海测试贸易有限公司"), qPrintable(text));
        QVERIFY2(text.contains("无缝钢管") && text.contains("法兰"), qPrintable(text));
        QVERIFY2(text.contains("7.50") && text.contains("1.00") && text.contains("8.50"), qPrintable(text));
        QVERIFY2(text.contains(FloatToCnMoney(8.5)), qPrintable(text));
    }
};

QTEST_MAIN(TestQuotationWalk)
#include "tst_quotationwalk.moc"
