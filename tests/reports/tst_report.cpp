#include "FakeSeams.h"
#include "FileSizeLimit.h"
#include "TestDb.h"
#include "core/TableObject.h"
#include "core/TaskProgress.h"
#include "reportcore/ReportEngine.h"
#include "reportcore/ReportExport.h"
#include "reportcore/ScriptWatchdog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Templates run over a small quotation and written to PDF, read back with pdftotext.
class TestReport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<DbConnection> m_conn;
    std::unique_ptr<TableObject> m_bill, m_detail, m_goods, m_cout, m_company;
    ReportData m_data;

    QString pdfText(const PreparedReport& report) {
        const QString file = QDir(m_dir.path()).filePath("out.pdf");
        QString error;
        if (!ExportReportPdf(report, file, &error))
            return "export failed: " + error;
        if (qEnvironmentVariableIsSet("QUOTATION_KEEP_PDF")) // for looking at the pages
            QFile::copy(file, qEnvironmentVariable("QUOTATION_KEEP_PDF"));
        QProcess p;
        p.start("pdftotext", {"-layout", file, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    PreparedReport run(const QByteArray& xml) {
        return PrepareReport(ParseReportTemplate(xml, "test"), m_data);
    }
    static QByteArray page(const QByteArray& bands) {
        return "<report><page paper=\"A4\" left=\"10\" top=\"10\" right=\"10\" bottom=\"10\" size=\"10\"/>" +
               bands + "</report>";
    }

private slots:
    void initTestCase() {
        FakeSeams::install();
        const QString db = QDir(m_dir.path()).filePath("q.db");
        TestDb::buildSqlite(db, true);
        m_conn = std::make_unique<DbConnection>();
        QVERIFY(m_conn->open(ConnectionSettings::embedded(db)));
        m_conn->exec("UPDATE Company SET Name = '宁波德沃贸易有限公司', Tel = '0574-8888 0000'");
        m_conn->exec("INSERT INTO T_Bill (BillCode, Identifier, CoutName, Coin, addDate) VALUES "
                     "('BJ20261212-001', 'BJ', '上海测试贸易有限公司', '人民币', '2026-12-12 00:00:00'), "
                     "('BJ20261212-002', 'BJ', '杭州样例公司', '人民币', '2026-12-12 00:00:00')");
        m_conn->exec(
            "INSERT INTO T_BillDetail (BillCode, GoodsCode, GoodsName, Units, TNumber, Price, TMoney, "
            "GoodsSafety) VALUES "
            "('BJ20261212-001', 'G01', '无缝钢管', '支', 10, 12.5, 125, 'UL'), "
            "('BJ20261212-001', 'G02', '电源适配器', '个', 3, 1000, 3000, 'CE'), "
            "('BJ20261212-001', 'G03', '插头', '个', 2, 0.335, 0.67, 'UL'), "
            "('BJ20261212-002', 'G09', '螺丝', '盒', 1, 5, 5, 'CE')");
        m_bill = std::make_unique<TableObject>(m_conn.get(), "T_Bill");
        m_bill->open();
        m_detail = std::make_unique<TableObject>(m_conn.get(), "T_BillDetail");
        m_detail->setMasterLink(m_bill.get(), "BillCode", "BillCode");
        m_detail->open();
        m_conn->exec("INSERT INTO T_Goods (Code, Name, Type, Model, Units, InPrice, OutPrice) VALUES "
                     "('0100001', '无缝钢管', '01', 'M-1', '支', 10, 12.5)");
        m_conn->exec(
            "INSERT INTO T_Cout (Code, Name, Contact, Tel, CFO, CFOTel, Province, City, Address, Zip) VALUES "
            "('C001', '上海测试贸易有限公司', '张三', '021-5555', '李四', '021-6666', '上海市', '浦东新区', "
            "'测试路8号', '200120')");
        m_goods = std::make_unique<TableObject>(m_conn.get(), "T_Goods");
        m_goods->open();
        m_cout = std::make_unique<TableObject>(m_conn.get(), "T_Cout");
        m_cout->open();
        m_company = std::make_unique<TableObject>(m_conn.get(), "Company");
        m_company->open();
        m_data.addSource("Bill", m_bill.get());
        m_data.addSource("BillDetail", m_detail.get());
        m_data.addSource("Goods", m_goods.get());
        m_data.addSource("Cout", m_cout.get());
        m_data.addSource("Company", m_company.get());
    }

    void quotationTemplate() {
        QFile f(TestDb::appDir() + "/Reports/Rpt_01.fr3");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const PreparedReport report = run(f.readAll());
        QCOMPARE(report.pages.size(), 1);
        const QString text = pdfText(report);
        for (const char* s :
             {"宁波德沃贸易有限公司", "上海测试贸易有限公司", "无缝钢管", "电源适配器", "3,000.00",
              "合计（人民币）", "3,125.67", "大写金额：叁仟壹佰贰拾伍元陆角柒分", "2026-12-12"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + "\n" + text));
        QVERIFY(!text.contains("螺丝")); // another document's line
        QVERIFY(text.contains("BJ20261212-001"));
        QVERIFY(text.contains("G02"));
        QStringList placed;
        for (const PlacedItem& i : report.pages[0].items)
            placed << i.text;
        QVERIFY(placed.contains("报价单号：BJ20261212-001"));
        QVERIFY(placed.contains("G02"));
        QVERIFY(placed.contains("第 1 页　共 1 页"));
    }

    void everyShippedTemplateRenders_data() {
        QTest::addColumn<QString>("file");
        const QDir reports(TestDb::appDir() + "/Reports");
        const QStringList files = reports.entryList({"*.fr3"}, QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 43); // Rpt 8, YeWu 10, CaiWu 10, Send 10, Model 3, two lists
        for (const QString& f : files)
            QTest::newRow(qPrintable(f)) << reports.filePath(f);
    }
    void everyShippedTemplateRenders() {
        QFETCH(QString, file);
        const ReportTemplate t = LoadReportTemplate(file);
        QVERIFY(!t.isEmpty());
        const PreparedReport report = PrepareReport(t, m_data);
        QVERIFY(!report.pages.isEmpty());
        QVERIFY(!report.pages[0].items.isEmpty());
        for (const PreparedPage& p : report.pages)
            for (const PlacedItem& i : p.items) {
                QVERIFY2(!i.text.contains(u'['), qPrintable(i.text)); // every expression ran
                QVERIFY(i.mm.right() <= report.pageMm.width() + 1e-6);
                QVERIFY(i.mm.bottom() <= report.pageMm.height() + 1e-6);
            }
        const QString text = pdfText(report);
        QVERIFY(text.contains("宁波德沃贸易有限公司") || text.contains("QUOTATION"));
        // Fields, variables and formatted fields are read without the script engine; in brackets
        // the same expressions go through it, and every text must come out the same.
        ReportTemplate scripted = t;
        for (ReportBand& band : scripted.bands)
            for (ReportItem& item : band.items)
                item.text.replace("[", "[(").replace("]", ")]");
        const PreparedReport byScript = PrepareReport(scripted, m_data);
        QCOMPARE(byScript.pages.size(), report.pages.size());
        for (int p = 0; p < report.pages.size(); ++p)
            for (int i = 0; i < report.pages[p].items.size(); ++i)
                QCOMPARE(report.pages[p].items[i].text, byScript.pages[p].items[i].text);
    }

    // Preparing stops at the first row once the progress is cancelled.
    void cancelledPreparationStops() {
        QFile f(TestDb::appDir() + "/Reports/Rpt_01.fr3");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const ReportTemplate layout = ParseReportTemplate(f.readAll(), "Rpt_01");
        TaskProgress progress;
        const PreparedReport whole =
            PrepareReport(layout, TakeReportSnapshot(layout, m_data), {}, {}, &progress);
        QCOMPARE(progress.done.load(), progress.total.load());
        QVERIFY(progress.total > 0);
        progress.cancelled = true;
        QVERIFY_THROWS_EXCEPTION(
            TaskCancelled, PrepareReport(layout, TakeReportSnapshot(layout, m_data), {}, {}, &progress));
    }

    void expressionsAndFunctions_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("result");
        QTest::newRow("field of the current record") << "[Bill.BillCode]"
                                                     << "BJ20261212-001";
        QTest::newRow("source and field in any case") << "[bill.billcode]"
                                                      << "BJ20261212-001";
        QTest::newRow("money in words, any case") << "[floattocnmoney(12345.67)]"
                                                  << "壹万贰仟叁佰肆拾伍元陆角柒分";
        QTest::newRow("sum over the lines") << "[SUM(BillDetail.TMoney)]"
                                            << "3125.67";
        QTest::newRow("count of rows") << "[COUNT(BillDetail)]"
                                       << "3";
        QTest::newRow("max") << "[max(BillDetail.Price)]"
                             << "1000";
        QTest::newRow("sum of a product")
            << "[FormatFloat('0.00', SUM(BillDetail.TNumber * BillDetail.Price))]"
            << "3125.67";
        QTest::newRow("thousands") << "[FormatFloat('#,##0.00', 1234567.891)]"
                                   << "1,234,567.89";
        QTest::newRow("negative thousands") << "[FormatFloat('#,##0', -1234567)]"
                                            << "-1,234,567";
        QTest::newRow("date format") << "[FormatDateTime('yyyy年mm月dd日', Bill.addDate)]"
                                     << "2026年12月12日";
        QTest::newRow("empty field") << "<[Bill.CoutTel]>"
                                     << "<>";
        QTest::newRow("brackets in a string") << "[Bill.Coin + '[元]']"
                                              << "人民币[元]";
        QTest::newRow("literal text only") << "合计"
                                           << "合计";
        QTest::newRow("comparison and choice") << "[Bill.Coin == '人民币' && Page >= 1 ? 'RMB' : Bill.Coin]"
                                               << "RMB";
        QTest::newRow("string methods") << "[Bill.BillCode.substr(0, 2).toLowerCase()]"
                                        << "bj";
        QTest::newRow("Math and number methods") << "[Math.round(2.5) + (1.25).toFixed(1) + 10 / 4]"
                                                 << "31.32.5";
    }
    void expressionsAndFunctions() {
        QFETCH(QString, expression);
        QFETCH(QString, result);
        QByteArray xml =
            page("<band type=\"reporttitle\" height=\"10\"><text x=\"0\" y=\"0\" w=\"100\" h=\"10\">" +
                 expression.toHtmlEscaped().toUtf8() + "</text></band>");
        const PreparedReport report = run(xml);
        QCOMPARE(report.pages[0].items[0].text, result);
    }

    void errorsAreReported_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        QTest::newRow("malformed XML") << QByteArray("<report><band type=\"summary\"") << "第";
        QTest::newRow("not a template") << QByteArray("<html/>") << "report";
        QTest::newRow("unknown band") << page("<band type=\"nonsense\" height=\"5\"/>") << "nonsense";
        QTest::newRow("unknown field") << page("<band type=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" "
                                               "w=\"9\" h=\"5\">[Bill.NoSuch]</text></band>")
                                       << "NoSuch";
        QTest::newRow("bad expression") << page("<band type=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" "
                                                "w=\"9\" h=\"5\">[1 +* 2]</text></band>")
                                        << "表达式有误";
        QTest::newRow("unknown name at run time") << page("<band type=\"summary\" height=\"5\"><text x=\"0\" "
                                                          "y=\"0\" w=\"9\" h=\"5\">[Nobody.X]</text></band>")
                                                  << "表达式有误";
        QTest::newRow("data band without source")
            << page("<band type=\"masterdata\" height=\"5\"/>") << "source";
        QTest::newRow("unclosed bracket") << page("<band type=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" "
                                                  "w=\"9\" h=\"5\">[Bill.BillCode</text></band>")
                                          << "]";
    }
    void errorsAreReported() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        try {
            run(xml);
            QFAIL("no error");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // Templates that would loop for ever or build a value too large for memory stop with a message
    // that names the template and the expression; a report run afterwards works as before.
    void runawayTemplatesStop_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("named"); // the part of the expression the message shows
        const QString loop = "(function(){while(true){}})()";
        QTest::newRow("endless loop") << loop << loop;
        QTest::newRow("loop escaping the wrapper")
            << "1); }, (function(){while(true){}})(), function(){ return (1"
            << "1); }, (function(){";
        QTest::newRow("string doubled in a loop") << "(function(){var s='x'; while(true) s+=s; return s;})()"
                                                  << "var s='x'";
        QTest::newRow("string doubled by assignments") << "(s = 'xy', s = s + s, s = s + s, s)"
                                                       << "s = s + s";
        QTest::newRow("huge join") << "new Array(1e9).join('x')"
                                   << "new Array(1e9)";
        QTest::newRow("huge repeat") << "'x'.repeat(2e9)"
                                     << "'x'.repeat(2e9)";
        QTest::newRow("huge buffer") << "Bill.BillCode.length + new Uint8Array(4e9).length"
                                     << "new Uint8Array(4e9)";
        QTest::newRow("constructor through a string") << "'a'.constructor.constructor('while(true){}')()"
                                                      << "'a'.constructor";
        QTest::newRow("computed member") << "'a'['constructor']['constructor']('while(true){}')()"
                                         << "'a'['constructor']";
        QTest::newRow("loop inside a sum") << "SUM(BillDetail.TMoney + " + loop + ")" << loop;
        QTest::newRow("code hidden by a regular expression") << "1 + /'/ + 'x'.repeat(2e9) + /'/"
                                                             << "'x'.repeat(2e9)";
    }
    void runawayTemplatesStop() {
        QFETCH(QString, expression);
        QFETCH(QString, named);
        const QByteArray xml =
            page("<band type=\"summary\" height=\"10\"><text x=\"0\" y=\"0\" w=\"100\" h=\"10\">[" +
                 expression.toHtmlEscaped().toUtf8() + "]</text></band>");
        QElapsedTimer clock;
        clock.start();
        try {
            PrepareReport(ParseReportTemplate(xml, "runaway.fr3"), m_data);
            QFAIL("no error");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().startsWith("报表模板 runaway.fr3："), qPrintable(e.message()));
            QVERIFY2(e.message().contains("表达式"), qPrintable(e.message()));
            QVERIFY2(e.message().contains(named), qPrintable(e.message()));
        }
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(run(page("<band type=\"summary\" height=\"10\"><text x=\"0\" y=\"0\" w=\"100\" "
                          "h=\"10\">[Bill.BillCode]</text></band>"))
                     .pages[0]
                     .items[0]
                     .text,
                 QString("BJ20261212-001"));
    }

    // A report whose sum runs over every line for every line, far past its time limit.
    void timeLimitStopsASlowReport() {
        m_conn->inTransaction([this] {
            for (int i = 0; i < 3000; ++i)
                m_conn->exec(
                    "INSERT INTO T_BillDetail (BillCode, GoodsName, TMoney) VALUES ('BJ20261212-001', "
                    "'慢', 1)");
        });
        m_detail->refresh();
        const QByteArray xml = page("<band type=\"masterdata\" source=\"BillDetail\" height=\"0\">"
                                    "<text x=\"0\" y=\"0\" w=\"100\" h=\"5\">[SUM(BillDetail.TMoney * 2)]"
                                    "</text></band>");
        ReportLimits limits;
        limits.timeLimitMs = 300;
        QElapsedTimer clock;
        clock.start();
        QString message;
        try {
            PrepareReport(ParseReportTemplate(xml, "slow.fr3"), m_data, {}, limits);
        } catch (const ReportError& e) {
            message = e.message();
        }
        const qint64 elapsed = clock.elapsed();
        m_conn->exec("DELETE FROM T_BillDetail WHERE GoodsName = '慢'");
        m_detail->refresh();
        QVERIFY2(message.startsWith("报表模板 slow.fr3："), qPrintable(message));
        QVERIFY2(message.contains("运行超过 0.3 秒"), qPrintable(message));
        QVERIFY2(message.contains("BillDetail.TMoney * 2"), qPrintable(message));
        QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
    }

    void limitsStopTheReport_data() {
        QTest::addColumn<int>("maxPages");
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<QString>("message");
        QTest::newRow("pages") << 2 << 100 << "报表超过 2 页";
        QTest::newRow("rows") << 100 << 2 << "报表的数据超过 2 行";
    }
    void limitsStopTheReport() {
        QFETCH(int, maxPages);
        QFETCH(int, maxRows);
        QFETCH(QString, message);
        ReportLimits limits;
        limits.maxPages = maxPages;
        limits.maxRows = maxRows;
        // Three lines of the current document, one page each.
        const QByteArray xml = page("<band type=\"masterdata\" source=\"BillDetail\" height=\"200\">"
                                    "<text x=\"0\" y=\"0\" w=\"100\" h=\"5\">[Line]</text></band>");
        try {
            PrepareReport(ParseReportTemplate(xml, "big.fr3"), m_data, {}, limits);
            QFAIL("no error");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().startsWith("报表模板 big.fr3：" + message), qPrintable(e.message()));
        }
        limits.maxPages = limits.maxRows = 3;
        QCOMPARE(PrepareReport(ParseReportTemplate(xml, "big.fr3"), m_data, {}, limits).pages.size(), 3);
    }

    void watchdogInterruptsAndReleasesTheEngine() {
        QJSEngine engine;
        {
            ScriptWatchdog watchdog(engine, std::chrono::milliseconds(100));
            QVERIFY(engine.evaluate("while (true) {}").isError());
            QVERIFY(watchdog.expired());
        }
        QCOMPARE(engine.evaluate("1 + 1").toInt(), 2);
        ScriptWatchdog idle(engine, std::chrono::seconds(60));
        QCOMPARE(engine.evaluate("2 + 2").toInt(), 4);
        QVERIFY(!idle.expired());
    }

    // A full disk during an export: an error naming the file, and the file written before stays.
    void failedExportKeepsTheOldFile_data() {
        QTest::addColumn<int>("writer");
        QTest::addColumn<QString>("extension");
        QTest::newRow("pdf") << 0 << "pdf";
        QTest::newRow("xlsx") << 1 << "xlsx";
        QTest::newRow("rtf") << 2 << "rtf";
    }
private:
    // The writer of a _data row, the quotation prepared for it and an old file "报价单.<ext>" in a
    // folder of its own, for the cases where an export must leave that file as it was.
    struct OldFileCase {
        using Writer = bool (*)(const PreparedReport&, const QString&, QString*, TaskProgress*);
        Writer write;
        PreparedReport report;
        QDir dir;
        QString file;
    };
    OldFileCase oldFileCase(const QString& folder) {
        QFETCH(int, writer);
        QFETCH(QString, extension);
        QFile f(TestDb::appDir() + "/Reports/Rpt_01.fr3");
        f.open(QIODevice::ReadOnly);
        OldFileCase c{
            std::array<OldFileCase::Writer, 3>{ExportReportPdf, ExportReportXlsx, ExportReportRtf}[writer],
            run(f.readAll()),
            QDir(QDir(m_dir.path()).filePath(folder + "-" + extension)),
            {}};
        c.dir.mkpath(".");
        c.file = c.dir.filePath("报价单." + extension);
        TestDb::writeBytes(c.file, "old");
        return c;
    }

private slots:
    void failedExportKeepsTheOldFile() {
        const OldFileCase c = oldFileCase("full");
        QVERIFY(!c.report.pages.isEmpty() && !c.report.pages[0].items.isEmpty()); // the template was read
        QString error;
        bool written;
        {
            FileSizeLimit full(256);
            written = c.write(c.report, c.file, &error, nullptr);
        }
        QVERIFY(!written);
        QVERIFY2(error.startsWith("无法写入文件 " + c.file), qPrintable(error));
        QCOMPARE(TestDb::readBytes(c.file), QByteArray("old"));
        QCOMPARE(c.dir.entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(c.file).fileName()});
        QVERIFY2(c.write(c.report, c.file, &error, nullptr), qPrintable(error));
        QVERIFY(TestDb::readBytes(c.file).size() > 256);
    }

    // An export cancelled half way stops with TaskCancelled and leaves the file written before as it
    // was, with no part file beside it.
    void cancelledExportKeepsTheOldFile_data() { failedExportKeepsTheOldFile_data(); }
    void cancelledExportKeepsTheOldFile() {
        const OldFileCase c = oldFileCase("cancel");
        QVERIFY(!c.report.pages.isEmpty() && !c.report.pages[0].items.isEmpty()); // the template was read
        TaskProgress progress;
        progress.cancelled = true;
        QString error;
        QVERIFY_THROWS_EXCEPTION(TaskCancelled, c.write(c.report, c.file, &error, &progress));
        QCOMPARE(TestDb::readBytes(c.file), QByteArray("old"));
        QCOMPARE(c.dir.entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(c.file).fileName()});
    }

    void moneyFunctionIsRegistered() {
        const QList<ReportFunctionInfo>& functions = RegisteredReportFunctions();
        const auto it = std::find_if(functions.begin(), functions.end(),
                                     [](const ReportFunctionInfo& f) { return f.name == "FloatToCnMoney"; });
        QVERIFY(it != functions.end());
        QCOMPARE(it->declaration, QString("function FloatToCnMoney(AFloat: Double): string"));
        QCOMPARE(it->category, QString("Dovrel函数"));
        QCOMPARE(it->description, QString("人民币大写金额转换函数"));
    }

    void missingTemplateGivesAnEmptyPage() {
        const ReportTemplate t = LoadReportTemplate(QDir(m_dir.path()).filePath("Reports/NoSuch.fr3"));
        QVERIFY(t.isEmpty());
        const PreparedReport report = PrepareReport(t, m_data);
        QCOMPARE(report.pages.size(), 1);
        QVERIFY(report.pages[0].items.isEmpty());
        QVERIFY(pdfText(report).trimmed().isEmpty());
    }

    void pagesBreakWithHeadersAndFooters() {
        // 40 lines of 10 mm do not fit one page of 277 mm: headers repeat, footers count pages.
        for (int i = 0; i < 37; ++i)
            m_conn->exec(
                "INSERT INTO T_BillDetail (BillCode, GoodsName, TMoney) VALUES ('BJ20261212-001', ?, 1)",
                {QStringLiteral("补充%1").arg(i)});
        m_detail->refresh();
        const PreparedReport report =
            run(page("<band type=\"reporttitle\" height=\"20\"><text x=\"0\" y=\"0\" w=\"100\" "
                     "h=\"10\">TITLE</text></band>"
                     "<band type=\"pageheader\" height=\"10\"><text x=\"0\" y=\"0\" w=\"100\" "
                     "h=\"10\">HEADER</text></band>"
                     "<band type=\"masterdata\" source=\"BillDetail\" height=\"10\">"
                     "<text x=\"0\" y=\"0\" w=\"100\" h=\"10\">ROW [Line]</text></band>"
                     "<band type=\"summary\" height=\"10\"><text x=\"0\" y=\"0\" w=\"100\" h=\"10\">TOTAL "
                     "[SUM(BillDetail.TMoney)]</text></band>"
                     "<band type=\"pagefooter\" height=\"10\"><text x=\"0\" y=\"0\" w=\"100\" "
                     "h=\"10\">[Page]/[TotalPages]</text></band>"));
        m_conn->exec("DELETE FROM T_BillDetail WHERE GoodsName LIKE '补充%'");
        m_detail->refresh();
        QCOMPARE(report.pages.size(), 2);
        QStringList first, second;
        for (const PlacedItem& i : report.pages[0].items)
            first << i.text;
        for (const PlacedItem& i : report.pages[1].items)
            second << i.text;
        QCOMPARE(first.first(), QString("TITLE"));
        QCOMPARE(first[1], QString("HEADER"));
        QCOMPARE(first.last(), QString("1/2"));
        QCOMPARE(second.first(), QString("HEADER"));
        QVERIFY(!second.contains("TITLE"));
        QCOMPARE(second.last(), QString("2/2"));
        QCOMPARE(first.size() + second.size(),
                 2 + 40 + 1 + 2 + 1); // title and header, rows, summary, footers, header
        QVERIFY(second.contains("ROW 40"));
        QVERIFY(second.contains("TOTAL 3162.67"));
        // Every item lies inside the page's printable area.
        for (const PreparedPage& p : report.pages)
            for (const PlacedItem& i : p.items)
                QVERIFY(i.mm.bottom() <= 297 - 10 + 1e-6);
    }

    void groupsAndDetailBands() {
        const PreparedReport report = run(
            page("<band type=\"masterdata\" source=\"Bill\" height=\"8\"><text x=\"0\" y=\"0\" w=\"100\" "
                 "h=\"8\">BILL [Bill.BillCode]</text></band>"
                 "<band type=\"detaildata\" source=\"BillDetail\" master=\"Bill\" height=\"8\">"
                 "<text x=\"0\" y=\"0\" w=\"100\" h=\"8\">  [Line]. [BillDetail.GoodsName]</text></band>"));
        QStringList texts;
        for (const PlacedItem& i : report.pages[0].items)
            texts << i.text;
        QCOMPARE(texts, (QStringList{"BILL BJ20261212-001", "  1. 无缝钢管", "  2. 电源适配器", "  3. 插头",
                                     "BILL BJ20261212-002", "  1. 螺丝"}));
        QCOMPARE(m_bill->recNo(), 0); // the window's current record is left alone

        m_detail->sortBy("GoodsSafety");
        const PreparedReport grouped =
            run(page("<band type=\"groupheader\" condition=\"BillDetail.GoodsSafety\" height=\"8\">"
                     "<text x=\"0\" y=\"0\" w=\"100\" h=\"8\">GROUP [BillDetail.GoodsSafety]</text></band>"
                     "<band type=\"masterdata\" source=\"BillDetail\" height=\"8\"><text x=\"0\" y=\"0\" "
                     "w=\"100\" h=\"8\">[BillDetail.GoodsCode]</text></band>"
                     "<band type=\"groupfooter\" height=\"8\"><text x=\"0\" y=\"0\" w=\"100\" h=\"8\">SUB "
                     "[SUM(BillDetail.TMoney)]</text></band>"
                     "<band type=\"summary\" height=\"8\"><text x=\"0\" y=\"0\" w=\"100\" h=\"8\">ALL "
                     "[SUM(BillDetail.TMoney)]</text></band>"));
        m_detail->sortBy(QString());
        texts.clear();
        for (const PlacedItem& i : grouped.pages[0].items)
            texts << i.text;
        QCOMPARE(texts, (QStringList{"GROUP CE", "G02", "SUB 3000", "GROUP UL", "G01", "G03", "SUB 125.67",
                                     "ALL 3125.67"}));
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
