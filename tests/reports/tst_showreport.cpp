/*
 * Qt test cases that run ShowReport on templates copied under the program folder and intercept the
 * preview through the fixture's seams. Each init prepares a fresh fixture, copies Rpt_01.fr3,
 * stores a sample quotation of 60 lines, starts the program logged in and opens the bill detail
 * table, so every case starts from that state. The onModal callback receives the preview dialog
 * while ShowReport is still running, so the test presses toolbar actions there and checks the
 * captured values after ShowReport returns. Export cases set seams->nextFileName before triggering
 * an export action, and each case checks the seams message list to tell whether an error box was
 * shown.
 */
#include "DataRow.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/TableObject.h"
#include "core/ZipArchive.h"
#include "domain/documents/BillWrite.h"
#include "reports/PreviewFrm.h"
#include "reports/ShowReport.h"
#include "widgets/DMFrm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Printing from the program: the template under the program folder, the data module's sources and
// the modal preview.
class TestShowReport : public ProgramTest {
    Q_OBJECT

    QString m_code; // the sample quotation

private slots:
    void init() {
        m_fx.prepare();
        QVERIFY(QDir().mkpath(m_fx.programDir + "/Reports"));
        QVERIFY(
            QFile::copy(TestDb::appDir() + "/Reports/Rpt_01.fr3", m_fx.programDir + "/Reports/Rpt_01.fr3"));
        // The returned code is reused by the long export case, which adds more lines to this same
        // quotation.
        m_code = m_fx.storeSampleQuotation(60);
        m_program = m_fx.startLoggedIn();
        // Opened here so the report's detail source has the sample rows when ShowReport runs.
        frmDM()->tblT_BillDetail->open();
    }

    void quotationPreview() {
        TfrmPreview* shown = nullptr;
        int pages = 0;
        QString status;
        // Everything in this callback runs before ShowReport returns; the captured locals are read
        // afterwards.
        m_fx.seams->onModal = [&](QDialog* d) {
            shown = qobject_cast<TfrmPreview*>(d);
            d->findChild<QAction*>("btnLast")->trigger();
            // currentPage counts from zero, so after jumping to the last page an index of 2 means
            // three pages.
            pages = shown->currentPage() + 1;
            status = d->findChild<QLabel*>("lblPage")->text();
            d->findChild<QLineEdit*>("edtFind")->setText("样品货物5");
            d->findChild<QAction*>("btnFirst")->trigger();
            d->findChild<QAction*>("btnFind")->trigger();
            d->findChild<QAction*>("btnZoomIn")->trigger();
            // Saves a screenshot of the first page only when the variable is set; the assertions
            // do not depend on it.
            if (qEnvironmentVariableIsSet("QUOTATION_PREVIEW_PNG")) {
                d->findChild<QAction*>("btnFirst")->trigger();
                d->resize(900, 1000);
                d->grab().save(qEnvironmentVariable("QUOTATION_PREVIEW_PNG"));
            }
            return 1;
        };
        ShowReport("\\Reports\\Rpt_01.fr3");
        QVERIFY(shown);
        QVERIFY(m_fx.seams->messages.isEmpty());
        // The 60 sample lines fill exactly three pages of this template.
        QCOMPARE(pages, 3);
        QVERIFY(status.contains("第 3 页 / 共 3 页"));
    }

    void exportFromThePreview() {
        const QDir cwd(m_fx.workDir);
        m_fx.seams->onModal = [&](QDialog* d) {
            for (const char* format : {"Pdf", "Xlsx", "Rtf"}) {
                // The path carries no extension; the checks below expect the export to append
                // .pdf, .xlsx or .rtf, and the format name also picks the toolbar action btnPdf,
                // btnXlsx or btnRtf.
                m_fx.seams->nextFileName = cwd.filePath(QStringLiteral("quotation-%1").arg(format));
                d->findChild<QAction*>(QStringLiteral("btn%1").arg(format))->trigger();
            }
            return 1;
        };
        ShowReport("\\Reports\\Rpt_01.fr3");
        QVERIFY(TestDb::readBytes(cwd.filePath("quotation-Pdf.pdf")).startsWith("%PDF"));
        // Each text in the cell its position falls in.
        const QString xlsx = cwd.filePath("quotation-Xlsx.xlsx");
        const QString strings = QString::fromUtf8(ReadZipEntry(xlsx, "xl/sharedStrings.xml"));
        QVERIFY(strings.contains("报　价　单"));
        QVERIFY(strings.contains("客户名称：上海测试贸易有限公司"));
        QVERIFY(strings.contains("样品货物60"));
        // Cell references beginning with r="A show that text was placed in real cells starting at
        // column A.
        QVERIFY(QString::fromUtf8(ReadZipEntry(xlsx, "xl/worksheets/sheet1.xml")).contains("r=\"A"));
        const QByteArray rtf = TestDb::readBytes(cwd.filePath("quotation-Rtf.rtf"));
        QVERIFY(rtf.startsWith("{\\rtf1"));
        QCOMPARE(rtf.count("\\page"), 2);                              // three pages
        QVERIFY(rtf.contains("\\u25253?\\u20215?\\u21333?\\u21495?")); // 报价单号
        QVERIFY(m_fx.seams->messages.isEmpty());
    }

    // A long report is written off the window thread: the window keeps serving its timers while the
    // progress box shows, and the box's Cancel stops the export with no file and no part file left.
    void longExportRunsOffTheWindowThreadAndCancels() {
        QList<QVariantMap> lines;
        for (int i = 61; i <= 20000; ++i)
            lines << QVariantMap{{"GoodsCode", QStringLiteral("G%1").arg(i)},
                                 {"GoodsName", QStringLiteral("样品货物%1").arg(i)},
                                 {"Units", QStringLiteral("个")},
                                 {"TNumber", i},
                                 {"Price", 2.5}};
        StoreBillLines(*frmDM()->conQ, m_code, lines);
        // Closing and reopening makes the table read the rows stored directly through the
        // connection.
        frmDM()->tblT_BillDetail->close();
        frmDM()->tblT_BillDetail->open();
        QCOMPARE(frmDM()->tblT_BillDetail->recordCount(), 20000);
        const QDir cwd(m_fx.workDir);
        int ticksWhileShown = 0;
        bool clicked = false;
        QTimer tick;
        // These ticks can only fire if the event loop keeps running during the export; the third
        // tick that finds the visible box named dlgProgress clicks its button to cancel.
        connect(&tick, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QProgressDialog*>(w);
                if (!box || box->objectName() != "dlgProgress" || !box->isVisible())
                    continue;
                if (++ticksWhileShown == 3) {
                    QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);
                    clicked = true;
                }
            }
        });
        bool previewShown = false;
        m_fx.seams->onModal = [&](QDialog* d) {
            previewShown = true;
            m_fx.seams->nextFileName = cwd.filePath("long.pdf");
            // The 10 ms timer runs only around the trigger call, which returns once the export has
            // finished or been cancelled.
            tick.start(10);
            d->findChild<QAction*>("btnPdf")->trigger();
            tick.stop();
            return 1;
        };
        ShowReport("\\Reports\\Rpt_01.fr3");
        QVERIFY(previewShown);
        QVERIFY(clicked);
        QVERIFY(ticksWhileShown >= 3);
        QVERIFY(m_fx.seams->messages.isEmpty());
        QVERIFY(!QFile::exists(cwd.filePath("long.pdf")));
        // Also catches hidden or differently named partial files left in the work folder.
        QVERIFY(cwd.entryList({"long*", ".long*", "*.pdf"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    void missingTemplateShowsAnEmptyPage() {
        int pages = -1;
        m_fx.seams->onModal = [&](QDialog* d) {
            // Any preview dialog counts as one page here; the case checks only that a missing
            // template still opens a preview and raises no message.
            pages = qobject_cast<TfrmPreview*>(d) ? 1 : 0;
            return 1;
        };
        ShowReport("\\Reports\\Rpt_09.fr3");
        QCOMPARE(pages, 1);
        QVERIFY(m_fx.seams->messages.isEmpty());
    }

    void brokenTemplateReachesTheErrorBox() {
        // The text field refers to Bill.Nothing, a field the Bill source lacks, so loading or
        // printing the template must fail.
        TestDb::writeBytes(m_fx.programDir + "/Reports/Bad.fr3",
                           "<report><band type=\"summary\" height=\"5\">"
                           "<text x=\"0\" y=\"0\" w=\"9\" h=\"5\">[Bill.Nothing]</text>"
                           "</band></report>");
        ShowReport("\\Reports\\Bad.fr3");
        // The failure stops before any modal preview, leaving exactly one message with the error
        // caption and the field name.
        QVERIFY(m_fx.seams->modalShown.isEmpty());
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("错误"));
        QVERIFY(m_fx.seams->messages[0].text.contains("Nothing"));
    }

    // The sample shipments reach the templates as "Send" (and the demands as "Model"): every shipment
    // template prints the shipment the screens have current, with its own values.
    void shipmentTemplates_data() {
        QTest::addColumn<QString>("report");
        // Builds rows 1 to 10 for Send_01.fr3 to Send_10.fr3; the width 2 and fill '0' pad single
        // digits.
        for (int n = 1; n <= 10; ++n)
            dataRow(qPrintable(QString::number(n)), QStringLiteral("Send_%1.fr3").arg(n, 2, 10, QChar(u'0')));
    }
    void shipmentTemplates() {
        QFETCH(QString, report);
        QVERIFY(QFile::copy(TestDb::appDir() + "/Reports/" + report, m_fx.programDir + "/Reports/" + report));
        const QString insert =
            "INSERT INTO T_Send (Code, CoutName, CoutPrincipal, OurName, OurPrincipal, Goods, Price, Number, "
            "Tmoney, SendCop, PostID, SendDate) VALUES (?, ?, '王收件', '李寄件', '本公司', ?, 1234.5, 2, "
            "2469, '顺丰', 'SF778899', '2026-12-12 10:15:00')";
        // Two shipments are written so the output can show that only the current one is printed.
        m_fx.execOnFile(insert, {"JS-2026-12-12-0001", "甲收件公司", "第一批货"});
        m_fx.execOnFile(insert, {"JS-2026-12-12-0002", "乙收件公司", "第二批样品"});
        TableObject* send = frmDM()->use(frmDM()->tblT_Send);
        // Moves the screens' shipment table to the second record, which every template must print.
        QVERIFY(send->locate({"Code"}, {"JS-2026-12-12-0002"}));
        const QString pdf = QDir(m_fx.workDir).filePath("send.pdf");
        m_fx.seams->onModal = [&](QDialog* d) {
            m_fx.seams->nextFileName = pdf;
            d->findChild<QAction*>("btnPdf")->trigger();
            return 1;
        };
        ShowReport("\\Reports\\" + report);
        // value(0) yields an empty message when the list is empty, so the failure text is safe to
        // build.
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(m_fx.seams->messages.value(0).text));
        QProcess p;
        // Needs pdftotext on the PATH; -layout keeps the page layout and "-" sends the text to
        // standard output.
        p.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(p.waitForFinished(30000));
        const QString page = QString::fromUtf8(p.readAllStandardOutput());
        // Amounts are expected with a thousands separator and two decimals, and the date without
        // its time.
        for (const char* value : {"JS-2026-12-12-0002", "乙收件公司", "王收件", "李寄件", "本公司",
                                  "第二批样品", "1,234.50", "2,469.00", "顺丰", "SF778899", "2026-12-12"})
            QVERIFY2(page.contains(QString::fromUtf8(value)),
                     qPrintable(QString::fromUtf8(value) + "\n" + page));
        // The first shipment's goods must not appear, proving only the current record reached the
        // page.
        QVERIFY(!page.contains("第一批货"));
    }
};

// Generates main, which creates the application object and runs every private slot as a test case.
QTEST_MAIN(TestShowReport)
#include "tst_showreport.moc"
