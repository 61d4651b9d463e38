/*
 * Walks the program's GUI the way a user would, and checks both the stored rows and the printed
 * PDF text. Each test calls start() and then a navigator tab, and installs a single onModal
 * handler. That handler is called for every modal dialog, and the bill editor is one of them. So
 * the whole editing session runs inside the handler before the btnNew trigger returns. Nested
 * dialogs re-enter the handler: the contact list, the print preview and the goods picker.
 * answerListOrPreview handles the first two. m_pdf is shared between print() and the handler, so
 * it must be set before each preview opens.
 */
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/CnMoney.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "documents/BillFrm.h"
#include "documents/ChoiceGoodsFrm.h"
#include "documents/NavigationFrm.h"
#include "masterdata/ListFrm.h"
#include "reports/PreviewFrm.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/TableModel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using GuiTest::column;
using GuiTest::in;
using GuiTest::pdfText;
using GuiTest::tickAll;
using GuiTest::typeCell;

// One quotation from start to print, as a user makes it: the navigator's "报价客户" tab, "新建 &N",
// the customer from the list browser, two lines typed into the grid, "保存&S", the document listed at
// once, and Rpt_01 printed to PDF with the amounts and the amount in words.
class TestQuotationWalk : public ProgramTest {
    Q_OBJECT

    // Prints the shown document through the first print entry into a PDF file.
    void print(TfrmBill* bill, const QString& file) {
        // The preview opens during the trigger below and reads m_pdf from answerListOrPreview, so
        // the name has to be stored first.
        m_pdf = file;
        in<QMenu>(bill, "pmPrint")->findChild<QAction*>("mniPrint01")->trigger();
    }
    // Target file for the next preview; it stays set until the next print() call.
    QString m_pdf;
    // The list browser, its current row chosen (the only contact), and the preview, saved as m_pdf;
    // -1 for any other dialog.
    int answerListOrPreview(QDialog* d) {
        // Accepting the list picks its current row, which is the one contact start() inserted.
        if (auto* list = qobject_cast<TfrmList*>(d)) {
            in<QAction>(list, "btnSelect")->trigger();
            return 1;
        }
        if (qobject_cast<TfrmPreview*>(d)) {
            // nextFileName is read when btnPdf asks for a file name, so it is set just before the
            // trigger.
            m_fx.seams->nextFileName = m_pdf;
            in<QAction>(d, "btnPdf")->trigger();
            return 1;
        }
        // The negative answer lets callers tell "not handled" apart from the 0 they return for
        // dialogs they leave alone.
        return -1;
    }

    // The program on the engine with a customer, a supplier's goods and the quotation template.
    void start() {
        // A failing QVERIFY or a skip here only returns from start(), not from the test slot.
        // m_program stays null in that case, and each caller checks for that.
        QFETCH_GLOBAL(bool, server);
        m_fx.prepare();
        if (server)
            REQUIRE_SERVER();
        QVERIFY(QDir().mkpath(m_fx.programDir + "/Reports"));
        QVERIFY(
            QFile::copy(TestDb::appDir() + "/Reports/Rpt_01.fr3", m_fx.programDir + "/Reports/Rpt_01.fr3"));
        // The line module is copied so that lines get amounts. The 8.50 and 1,140.00 checks below
        // rely on those amounts.
        QVERIFY(QFile::copy(TestDb::appDir() + "/libdvCalc.so", m_fx.programDir + "/libdvCalc.so"));
        QString error;
        m_other = m_fx.useEngine(server, &error);
        QVERIFY2(m_other, qPrintable(error));
        // The only contact. Its Contact and Tel come back on the header as CoutPrincipal and
        // CoutTel.
        m_other->exec("INSERT INTO T_Cout (Code, Name, Type, Contact, Tel, Fax) VALUES ('WL00001', "
                      "'上海测试贸易有限公司', '0101', '王经理', '021-1234', '021-5678')");
        m_program = m_fx.startLoggedIn();
        QVERIFY(m_program);
    }
    // Triggers the toolbar action on every call and returns null when no navigator appears; the
    // tab is chosen by its object name.
    TfrmNavigation* navigator(const char* tab) {
        frmMain()->findChild<QAction*>("tbNavigation")->trigger();
        auto* nav = frmMain()->findChild<TfrmNavigation*>();
        if (nav)
            in<QTabWidget>(nav, "pcBill")->setCurrentWidget(in<QWidget>(nav, tab));
        return nav;
    }

private slots:
    void initTestCase_data() { TestDb::addEngineRows(); }

    void oneQuotation() {
        start();
        if (!m_program)
            return; // skipped or failed, as start() said
        TfrmNavigation* nav = navigator("tsBJ");
        QVERIFY(nav);

        const QString pdf = QDir(m_fx.workDir).filePath("quotation.pdf");
        QString code;
        int listedWhileOpen = -1;
        // References to code and listedWhileOpen are captured. The handler is cleared right after
        // btnNew returns, so it never outlives them.
        m_fx.seams->onModal = [&](QDialog* d) {
            if (const int answer = answerListOrPreview(d); answer >= 0)
                return answer;
            if (d != frmBill())
                return 0;
            TfrmBill* bill = frmBill();
            code = in<QLineEdit>(bill, "edtBillCode")->text();
            in<QToolButton>(bill, "btnCoutName")->click();
            auto* grid = in<DataGrid>(bill, "grdDetail");
            typeCell(grid, "GoodsName", "无缝钢管");
            typeCell(grid, "Price", "2.5");
            typeCell(grid, "TNumber", "3");
            // A new line becomes current, so the next typeCell calls fill the second row instead
            // of overwriting the first.
            in<QAction>(bill, "btnAddLine")->trigger();
            typeCell(grid, "GoodsName", "法兰");
            typeCell(grid, "Price", "0.33333");
            typeCell(grid, "TNumber", "3");
            in<QAction>(bill, "btnSave")->trigger();
            // The count is read while the editor is still open. This shows the list picks up the
            // document at save, not when the editor closes.
            listedWhileOpen = nav->headerGrid()->dataSource()->dataSet()->recordCount();
            print(bill, pdf);
            in<QAction>(bill, "btnQuit")->trigger();
            return 0;
        };
        in<QAction>(nav, "btnNew")->trigger();
        // Cleared so later dialogs don't reach a handler that refers to this slot's locals.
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
        // QString::number drops trailing zeros, so 2.50 reads "2.5" and 3.0 reads "3".
        while (l.next())
            stored << l.value(0).toString() + " " + QString::number(l.value(1).toDouble()) + " × " +
                          QString::number(l.value(2).toDouble());
        QCOMPARE(stored, (QStringList{"无缝钢管 2.5 × 3", "法兰 0.33333 × 3"}));
        // The navigator lists the new document and its lines with their amounts.
        QCOMPARE(nav->headerGrid()->dataSource()->dataSet()->value("BillCode").toString(), code);
        // 2.5 × 3 = 7.50 and 0.33333 × 3 = 0.99999, shown as 1.00; together they show as 8.50.
        QCOMPARE(nav->lineGrid()->footerText(column(nav->lineGrid(), "TMoney")), QString("8.50"));

        const QString text = pdfText(pdf);
        QVERIFY2(text.contains("上海测试贸易有限公司"), qPrintable(text));
        QVERIFY2(text.contains("无缝钢管") && text.contains("法兰"), qPrintable(text));
        QVERIFY2(text.contains("7.50") && text.contains("1.00") && text.contains("8.50"), qPrintable(text));
        // The amount in words is compared with FloatToCnMoney's own output for the same total.
        QVERIFY2(text.contains(FloatToCnMoney(8.5)), qPrintable(text));
    }

    // The trading loop: a customer's inquiry filled from the catalogue, copied into an inquiry to a
    // supplier, that copied into a quotation; each printed. Every copied line names the document it
    // came from.
    void tradingLoop() {
        start();
        if (!m_program)
            return;
        // OutPrice (10 and 3.5) is the price the lines are expected to carry; InPrice is not.
        m_other->exec("INSERT INTO T_Goods (Code, Type, Name, Model, Units, InPrice, OutPrice, TMemo) VALUES "
                      "('0100001', '01', '无缝钢管', 'M-1', '支', 8, 10, '镀锌'), "
                      "('0100002', '01', '法兰', 'DN50', '片', 2, 3.5, '')");
        TfrmNavigation* nav = navigator("tsKX");
        QVERIFY(nav);
        const QDir cwd(m_fx.workDir);
        QStringList codes;
        m_fx.seams->onModal = [&](QDialog* d) {
            if (const int answer = answerListOrPreview(d); answer >= 0)
                return answer;
            // Each locate makes a goods row current, and btnSelect takes the current row.
            // Returning 0 after btnQuit leaves the picker handled.
            if (auto* picker = qobject_cast<TfrmChoiceGoods*>(d)) {
                TableObject* goods = frmDM()->tblT_Goods;
                for (const char* code : {"0100001", "0100002"}) {
                    // The handler returns int, so QVERIFY can't be used inside it; a missing goods
                    // row aborts the run instead.
                    if (!goods->locate({"Code"}, {QString::fromLatin1(code)}))
                        qFatal("no goods %s", code);
                    in<QPushButton>(picker, "btnSelect")->click();
                }
                in<QPushButton>(picker, "btnQuit")->click();
                return 0;
            }
            if (d != frmBill())
                return 0;
            TfrmBill* bill = frmBill();
            auto* grid = in<DataGrid>(bill, "grdDetail");
            TableObject* lines = frmDM()->tblT_BillDetail;
            // The inquiry: the customer, the goods through the line's ellipsis, the quantities typed.
            codes << in<QLineEdit>(bill, "edtBillCode")->text();
            in<QToolButton>(bill, "btnCoutName")->click();
            // Emitting the ellipsis signal opens the goods picker, which re-enters this handler
            // and adds both goods as lines.
            emit grid->editButtonClicked("CorrelativeCode");
            // first() and next() move the current line, so each quantity is typed into its own
            // row.
            lines->first();
            typeCell(grid, "TNumber", "100");
            lines->next();
            typeCell(grid, "TNumber", "40");
            // Only ticked lines are carried into a copy.
            tickAll(grid, lines);
            in<QAction>(bill, "btnSave")->trigger();
            print(bill, cwd.filePath("kx.pdf"));
            // Into an inquiry to a supplier, its lines ticked in turn for the quotation.
            in<QMenu>(bill, "pmCopy")->findChild<QAction*>("mniCopyXG")->trigger();
            codes << in<QLineEdit>(bill, "edtBillCode")->text();
            tickAll(grid, lines);
            in<QAction>(bill, "btnSave")->trigger();
            print(bill, cwd.filePath("xg.pdf"));
            in<QMenu>(bill, "pmCopy")->findChild<QAction*>("mniCopyBJ")->trigger();
            codes << in<QLineEdit>(bill, "edtBillCode")->text();
            in<QAction>(bill, "btnSave")->trigger();
            print(bill, cwd.filePath("bj.pdf"));
            in<QAction>(bill, "btnQuit")->trigger();
            return 0;
        };
        in<QAction>(nav, "btnNew")->trigger();
        m_fx.seams->onModal = nullptr;

        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(m_fx.seams->messages.value(0).text));
        QCOMPARE(codes.size(), 3);
        QVERIFY2(codes[0].startsWith("KX-") && codes[1].startsWith("XG-") && codes[2].startsWith("BJ-"),
                 qPrintable(codes.join(' ')));
        // Each document holds both goods at the catalogue's prices and the typed quantities, and each
        // copy names its source.
        const QString sources[] = {QString(), codes[0], codes[1]};
        // sources[0] is empty because the first inquiry was typed in and names no source document.
        for (int i = 0; i < 3; ++i) {
            QSqlQuery q =
                m_other->exec("SELECT d.GoodsName, d.Price, d.TNumber, d.CorrelativeCode, b.CoutName FROM "
                              "T_BillDetail d JOIN T_Bill b ON b.BillCode = d.BillCode WHERE "
                              "d.BillCode = ? ORDER BY d.ID",
                              {codes[i]});
            QStringList rows;
            while (q.next())
                rows << QStringList{q.value(0).toString(), QString::number(q.value(1).toDouble()),
                                    QString::number(q.value(2).toDouble()), q.value(3).toString(),
                                    q.value(4).toString()}
                            .join('|');
            const QString from = sources[i];
            QCOMPARE(rows, (QStringList{"无缝钢管|10|100|" + from + "|上海测试贸易有限公司",
                                        "法兰|3.5|40|" + from + "|上海测试贸易有限公司"}));
        }
        for (const char* file : {"kx.pdf", "xg.pdf", "bj.pdf"}) {
            const QString text = pdfText(cwd.filePath(QString::fromLatin1(file)));
            QVERIFY2(text.contains("无缝钢管") && text.contains("法兰"), qPrintable(file + (": " + text)));
            QVERIFY2(text.contains("1,140.00"), qPrintable(file + (": " + text))); // 1000 + 140
            QVERIFY2(text.contains(FloatToCnMoney(1140)), qPrintable(file + (": " + text)));
        }
    }
};

QTEST_MAIN(TestQuotationWalk)
#include "tst_quotationwalk.moc"
