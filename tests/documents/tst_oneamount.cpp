#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/DbConnection.h"
#include "core/SchemaUpgrade.h"
#include "core/TableObject.h"
#include "core/Workbook.h"
#include "documents/BillFrm.h"
#include "documents/NavigationFrm.h"
#include "masterdata/ListFrm.h"
#include "queries/RptQuotationFrm.h"
#include "queries/SummaryView.h"
#include "reports/PreviewFrm.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"

#include <QAbstractBarSeries>
#include <QAction>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

using GuiTest::in;

// One line typed into the editor (单价 2.5, 数量 4, 保存) and its amount followed to every place that
// shows it: the stored row, the navigator's footer, the detail query with its summary and chart, a
// master band and a detail band printed, the grid exported to .xlsx, a copy into another type and the
// mailed PDF. With the build's module the amount is 10.00 everywhere, with a stand-in module (price
// plus quantity) 6.50, and without a module it is empty everywhere while everything else works.
class TestOneAmount : public QObject {
    Q_OBJECT

    ProgramFixture m_fx;
    std::unique_ptr<RunningProgram> m_program;
    std::unique_ptr<DbConnection> m_other;
    QTemporaryDir m_bin; // the stand-in mail program
    QByteArray m_path;

    // A template of its own: each document in a master band, its lines in a detail band under it.
    static QByteArray detailBandTemplate() {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<report name=\"明细\">"
               "<page paper=\"A4\" left=\"12\" top=\"12\" right=\"12\" bottom=\"12\" size=\"9\"/>"
               "<band type=\"masterdata\" source=\"Bill\" height=\"8\">"
               "<text x=\"0\" y=\"0\" w=\"100\" h=\"6\">单据 [Bill.BillCode]</text></band>"
               "<band type=\"detaildata\" source=\"BillDetail\" master=\"Bill\" height=\"8\">"
               "<text x=\"0\" y=\"0\" w=\"60\" h=\"6\">[BillDetail.GoodsName]</text>"
               "<text x=\"70\" y=\"0\" w=\"80\" h=\"6\">明细金额=[BillDetail.TMoney]=</text></band>"
               "</report>";
    }
    // The stored amount of a document's only line, as the grid shows it; empty when none is stored.
    QString storedAmount(const QString& code) {
        QSqlQuery q = m_other->exec("SELECT TMoney FROM T_BillDetail WHERE BillCode = ?", {code});
        if (!q.next())
            return "no line";
        return q.value(0).isNull() ? QString() : QString::number(q.value(0).toDouble(), 'f', 2);
    }

private slots:
    void initTestCase_data() { TestDb::addEngineRows(); }
    void initTestCase() {
        QVERIFY(m_bin.isValid());
        m_path = qgetenv("PATH");
    }
    void cleanup() {
        qputenv("PATH", m_path);
        m_program.reset();
        m_other.reset();
        m_fx.dropServerDatabase();
    }

    void followOneAmount_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("amount");  // as grids and the shipped template show it
        QTest::addColumn<QString>("printed"); // the plain value a template prints
        QTest::newRow("the build's module") << "build"
                                            << "10.00"
                                            << "10";
        QTest::newRow("a stand-in module") << "stand-in"
                                           << "6.50"
                                           << "6.5";
        QTest::newRow("no module") << "none"
                                   << ""
                                   << "";
    }
    void followOneAmount() {
        QFETCH_GLOBAL(bool, server);
        QFETCH(QString, module);
        QFETCH(QString, amount);
        QFETCH(QString, printed);
        m_fx.prepare();
        if (server)
            REQUIRE_SERVER();
        if (module == "build")
            m_fx.placeLineModule();
        else if (module == "stand-in")
            QVERIFY(QFile::copy(QUOTATION_SUBSTITUTE_MODULE, m_fx.programDir + "/libdvCalc.so"));
        QVERIFY(QDir().mkpath(m_fx.programDir + "/Reports"));
        QVERIFY(
            QFile::copy(TestDb::appDir() + "/Reports/Rpt_01.fr3", m_fx.programDir + "/Reports/Rpt_01.fr3"));
        TestDb::writeBytes(m_fx.programDir + "/Reports/Rpt_02.fr3", detailBandTemplate());
        QString error;
        m_other = m_fx.useEngine(server, &error);
        QVERIFY2(m_other, qPrintable(error));
        m_other->exec("INSERT INTO T_Cout (Code, Name, Type, Contact, Email) VALUES ('WL00001', "
                      "'上海测试贸易有限公司', '0101', '王经理', 'sales@example.com')");
        // The mail program records its arguments.
        const QString mailer = m_bin.filePath("xdg-email");
        const QString args = m_bin.filePath("args");
        QFile::remove(args);
        TestDb::writeBytes(mailer,
                           "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0\"-args.tmp\n"
                           "mv \"$0\"-args.tmp \"$(dirname \"$0\")/args\"\nexit 0\n");
        QFile::setPermissions(mailer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
        m_program = m_fx.startLoggedIn();
        QVERIFY(m_program);

        frmMain()->findChild<QAction*>("tbNavigation")->trigger();
        auto* nav = frmMain()->findChild<TfrmNavigation*>();
        QVERIFY(nav);
        in<QTabWidget>(nav, "pcBill")->setCurrentWidget(in<QWidget>(nav, "tsBJ"));
        const QDir cwd(m_fx.workDir);
        QString code, copy, pdf;
        QString shownWhileEditing, shownAfterSave;
        m_fx.seams->onModal = [&](QDialog* d) {
            if (auto* list = qobject_cast<TfrmList*>(d)) {
                in<QAction>(list, "btnSelect")->trigger(); // the only contact
                return 1;
            }
            if (qobject_cast<TfrmPreview*>(d)) {
                m_fx.seams->nextFileName = pdf;
                in<QAction>(d, "btnPdf")->trigger();
                return 1;
            }
            if (d->objectName() == "frmMailChoice") {
                d->findChild<QListWidget*>("lstReports")->setCurrentRow(0);
                d->findChild<QPushButton*>("btnOK")->click();
                return d->result();
            }
            if (d != frmBill())
                return 0;
            TfrmBill* bill = frmBill();
            auto* grid = in<DataGrid>(bill, "grdDetail");
            TableObject* lines = frmDM()->tblT_BillDetail;
            code = in<QLineEdit>(bill, "edtBillCode")->text();
            in<QToolButton>(bill, "btnCoutName")->click();
            GuiTest::typeCell(grid, "GoodsName", "无缝钢管");
            GuiTest::typeCell(grid, "Price", "2.5");
            GuiTest::typeCell(grid, "TNumber", "4");
            shownWhileEditing = lines->value("TMoney").isNull()
                                    ? QString()
                                    : QString::number(lines->value("TMoney").toDouble(), 'f', 2);
            GuiTest::tickAll(grid, lines); // for the copy below
            in<QAction>(bill, "btnSave")->trigger();
            GuiTest::screenshot(bill, "editor");
            shownAfterSave = lines->value("TMoney").isNull()
                                 ? QString()
                                 : QString::number(lines->value("TMoney").toDouble(), 'f', 2);
            pdf = cwd.filePath("master.pdf");
            in<QMenu>(bill, "pmPrint")->findChild<QAction*>("mniPrint01")->trigger();
            pdf = cwd.filePath("detail.pdf");
            in<QMenu>(bill, "pmPrint")->findChild<QAction*>("mniPrint02")->trigger();
            bill->findChild<QAction*>("mniMail")->trigger();
            in<QMenu>(bill, "pmCopy")->findChild<QAction*>("mniCopyKX")->trigger();
            copy = in<QLineEdit>(bill, "edtBillCode")->text();
            in<QAction>(bill, "btnSave")->trigger(); // the copy opens for editing
            in<QAction>(bill, "btnQuit")->trigger();
            return 0;
        };
        in<QAction>(nav, "btnNew")->trigger();
        m_fx.seams->onModal = nullptr;
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(m_fx.seams->messages.value(0).text));
        QVERIFY2(code.startsWith("BJ-") && copy.startsWith("KX-"), qPrintable(code + " " + copy));

        // The editor, the stored row and the copy.
        QCOMPARE(shownWhileEditing, amount);
        QCOMPARE(shownAfterSave, amount);
        QCOMPARE(storedAmount(code), amount);
        QCOMPARE(storedAmount(copy), amount);

        // The navigator's footer sums the stored amounts (nothing stored sums to 0).
        in<QTabWidget>(nav, "pcBill")->setCurrentWidget(in<QWidget>(nav, "tsBJ"));
        QVERIFY(frmDM()->tblT_Bill->locate({"BillCode"}, {code}));
        DataGrid* lineGrid = nav->lineGrid();
        const int amountColumn = GuiTest::column(lineGrid, "TMoney");
        QCOMPARE(lineGrid->footerText(amountColumn), amount.isEmpty() ? QString("0.00") : amount);

        // The grid exported as a workbook, read back.
        m_fx.seams->nextFilter = "Microsoft Excel Workbook (*.xlsx)";
        m_fx.seams->nextFileName = cwd.filePath("lines.xlsx");
        in<QAction>(nav, "btnExport")->trigger();
        const WorkbookInfo book = ReadWorkbookInfo(cwd.filePath("lines.xlsx"));
        const SheetData sheet = ReadSheet(cwd.filePath("lines.xlsx"), book.sheetNames.value(0));
        const int xlsxColumn = int(sheet.headings().indexOf(lineGrid->columns()[amountColumn].title)) + 1;
        QVERIFY(xlsxColumn > 0);
        QCOMPARE(sheet.dataRowCount(), 1);
        const QString cell = sheet.cell(2, xlsxColumn);
        QCOMPARE(cell.isEmpty() ? QString() : QString::number(cell.toDouble(), 'f', 2), amount);

        // The detail query over quotations, its summary and its chart.
        frmMain()->findChild<QAction*>("tbQuery")->trigger();
        auto* query = frmMain()->findChild<TfrmRptQuotation*>();
        QVERIFY(query);
        in<QComboBox>(query, "cbbDJ")->setCurrentText("客户报价单");
        in<QDateEdit>(query, "edtBegin")->setDate(QDate(2000, 1, 1));
        in<QDateEdit>(query, "edtEnd")->setDate(QDate(9999, 12, 31));
        in<QPushButton>(query, "btnShow")->click();
        TableObject* result = query->query();
        QCOMPARE(result->recordCount(), 1);
        const QVariant queried = result->valueAt(0, result->fieldIndex("TMoney"));
        QCOMPARE(queried.isNull() ? QString() : QString::number(queried.toDouble(), 'f', 2), amount);
        in<QTabWidget>(query, "pcView")->setCurrentIndex(1);
        QTableWidget* summary = query->summaryView()->table();
        QCOMPARE(summary->item(summary->rowCount() - 1, 0)->text(), QString("合计"));
        const QString total = amount.isEmpty() ? QString("0.00") : amount;
        QCOMPARE(summary->item(0, 3)->text(), total);
        QCOMPARE(summary->item(summary->rowCount() - 1, 3)->text(), total);
        GuiTest::screenshot(frmMain(), "summary");
        const auto bars = query->summaryView()->topChart()->chart()->series();
        QCOMPARE(bars.size(), 1);
        const QBarSet* set = static_cast<QAbstractBarSeries*>(bars[0])->barSets().value(0);
        QVERIFY(set);
        QCOMPARE(QString::number(set->at(0), 'f', 2), total);

        // Both printouts and the mailed PDF.
        const QString master = GuiTest::pdfText(cwd.filePath("master.pdf"));
        const QString detail = GuiTest::pdfText(cwd.filePath("detail.pdf"));
        const QStringList mailArgs =
            QString::fromUtf8(TestDb::readBytes(args)).split('\n', Qt::SkipEmptyParts);
        const QString mailed = GuiTest::pdfText(mailArgs.value(4));
        QVERIFY2(master.contains("无缝钢管") && detail.contains("无缝钢管") && mailed.contains("无缝钢管"),
                 qPrintable(master + detail + mailed));
        QVERIFY2(detail.contains("明细金额=" + printed + "="), qPrintable(detail));
        for (const QString& text : {master, mailed}) {
            if (module == "none")
                QVERIFY2(!text.contains("10.00") && !text.contains("6.50"), qPrintable(text));
            else
                QVERIFY2(text.contains(amount), qPrintable(text));
        }
    }

    // Lines of an older database carry no amount (earlier builds never stored one). A start without
    // the module leaves them as they are; the first start with it fills every empty amount through
    // it, and nothing else of any row changes. An amount already stored stays.
    void olderLinesGetTheirAmounts() {
        QFETCH_GLOBAL(bool, server);
        m_fx.prepare();
        if (server)
            REQUIRE_SERVER();
        QString error;
        m_other = m_fx.useEngine(server, &error);
        QVERIFY2(m_other, qPrintable(error));
        // The schema of the build before: without the index of lines still to be filled, nor the
        // column of later steps.
        m_other->exec(
            QStringLiteral("DROP INDEX %1").arg(m_other->dialect().quote("IX_T_BillDetail_ID_NoTMoney")));
        m_other->exec("ALTER TABLE T_BillDetail DROP COLUMN CopiedPrice");
        m_other->exec("UPDATE SchemaVersion SET Version = 4");
        m_other->exec("INSERT INTO T_Bill (BillCode, Identifier, CoutName) VALUES ('BJ-1', 'BJ', '客户')");
        m_other->exec("INSERT INTO T_BillDetail (BillCode, GoodsName, Price, TNumber) VALUES "
                      "('BJ-1', '钢管', 2.5, 4), ('BJ-1', '法兰', 0.33333, 3), ('BJ-1', '螺丝', NULL, 3)");
        // A line saved by a build with another module keeps what it was sent with.
        m_other->exec("INSERT INTO T_BillDetail (BillCode, GoodsName, Price, TNumber, TMoney) VALUES "
                      "('BJ-1', '阀门', 1, 1, 99)");
        const auto rows = [this] {
            QSqlQuery q = m_other->exec("SELECT * FROM T_BillDetail ORDER BY ID");
            QStringList out;
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    if (q.record().fieldName(i).compare("TMoney", Qt::CaseInsensitive) != 0 &&
                        q.record().fieldName(i).compare("CopiedPrice", Qt::CaseInsensitive) != 0)
                        cells << q.value(i).toString();
                out << cells.join('|');
            }
            return out;
        };
        const auto amounts = [this] {
            QSqlQuery q = m_other->exec("SELECT TMoney FROM T_BillDetail ORDER BY ID");
            QStringList out;
            while (q.next())
                out << (q.value(0).isNull() ? QString("empty") : QString::number(q.value(0).toDouble()));
            return out;
        };
        const QStringList before = rows();

        m_program = m_fx.start();
        QVERIFY(m_program);
        m_program.reset();
        QCOMPARE(amounts(), (QStringList{"empty", "empty", "empty", "99"}));
        QCOMPARE(rows(), before);
        QSqlQuery version = m_other->exec("SELECT Version FROM SchemaVersion");
        QVERIFY(version.next());
        QCOMPARE(version.value(0).toInt(), SchemaUpgrade::currentVersion());
        version.finish(); // a reader left open would hold the embedded file against the next start

        m_fx.placeLineModule();
        QThread::msleep(1100); // a missing module is looked for again after a second, not at every line
        m_program = m_fx.start();
        QVERIFY(m_program);
        QCOMPARE(amounts(), (QStringList{"10", "1", "0", "99"}));
        QCOMPARE(rows(), before);
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(m_fx.seams->messages.value(0).text));
    }
};

QTEST_MAIN(TestOneAmount)
#include "tst_oneamount.moc"
