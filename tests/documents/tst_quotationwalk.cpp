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
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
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
    // Ticks the Copy box of every line, as a user clicks each one.
    static void tickAll(DataGrid* grid, TableObject* lines) {
        const int copy = column(grid, "Copy");
        for (int r = 0; r < lines->recordCount(); ++r) {
            const QModelIndex cell = grid->model()->index(r, copy);
            grid->setCurrentIndex(cell);
            grid->model()->setData(cell, Qt::Checked, Qt::CheckStateRole);
        }
    }
    // Prints the shown document through the first print entry into a PDF file.
    void print(TfrmBill* bill, const QString& file) {
        m_pdf = file;
        in<QMenu>(bill, "pmPrint")->findChild<QAction*>("mniPrint01")->trigger();
    }
    QString m_pdf;
    static QString pdfText(const QString& file) {
        QProcess p;
        p.start("pdftotext", {"-layout", file, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The program on the engine with a customer, a supplier's goods and the quotation template.
    void start() {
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
    }
    TfrmNavigation* navigator(const char* tab) {
        frmMain()->findChild<QAction*>("tbNavigation")->trigger();
        auto* nav = frmMain()->findChild<TfrmNavigation*>();
        if (nav)
            in<QTabWidget>(nav, "pcBill")->setCurrentWidget(in<QWidget>(nav, tab));
        return nav;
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
                m_fx.seams->nextFileName = m_pdf.isEmpty() ? pdf : m_pdf;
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

    // The trading loop: a customer's inquiry filled from the catalogue, copied into an inquiry to a
    // supplier, that copied into a quotation; each printed. Every copied line names the document it
    // came from.
    void tradingLoop() {
        start();
        m_other->exec("INSERT INTO T_Goods (Code, Type, Name, Model, Units, InPrice, OutPrice, TMemo) VALUES "
                      "('0100001', '01', '无缝钢管', 'M-1', '支', 8, 10, '镀锌'), "
                      "('0100002', '01', '法兰', 'DN50', '片', 2, 3.5, '')");
        TfrmNavigation* nav = navigator("tsKX");
        QVERIFY(nav);
        const QDir cwd(m_fx.workDir);
        QStringList codes;
        m_fx.seams->onModal = [&](QDialog* d) {
            if (auto* list = qobject_cast<TfrmList*>(d)) {
                in<QAction>(list, "btnSelect")->trigger(); // the only contact
                return 1;
            }
            if (qobject_cast<TfrmPreview*>(d)) {
                m_fx.seams->nextFileName = m_pdf;
                in<QAction>(d, "btnPdf")->trigger();
                return 1;
            }
            if (auto* picker = qobject_cast<TfrmChoiceGoods*>(d)) {
                TableObject* goods = frmDM()->tblT_Goods;
                for (const char* code : {"0100001", "0100002"}) {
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
            emit grid->editButtonClicked("CorrelativeCode");
            lines->first();
            typeCell(grid, "TNumber", "100");
            lines->next();
            typeCell(grid, "TNumber", "40");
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
