/*
 * Runs the report engine end to end against an SQLite database built once in initTestCase.
 * Templates are parsed and prepared against named table sources in m_data, and the prepared pages
 * are checked item by item or exported to PDF, XLSX or RTF and read back. Two quotations are
 * stored, and the detail table follows the bill table's current record, so most expectations come
 * from the first quotation's three lines, which total 3125.67. Tests that add or change rows undo
 * the change and refresh the tables, so later tests see the original data. Limit, time-out and
 * cancellation cases must stop with ReportError or TaskCancelled and leave the engine and old
 * files usable.
 */
#include "DataRow.h"
#include "FakeSeams.h"
#include "FileSizeLimit.h"
#include "TestDb.h"
#include "core/AppPaths.h"
#include "core/ExportWriters.h"
#include "core/TableObject.h"
#include "core/TaskProgress.h"
#include "core/ZipArchive.h"
#include "domain/documents/BillWrite.h"
#include "reportcore/ReportEngine.h"
#include "reportcore/ReportExport.h"
#include "reportcore/ScriptWatchdog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QJSEngine>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

// Templates run over a small quotation and written to PDF, read back with pdftotext.
class TestReport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every TableObject below reads through this connection. It is declared before the tables, so
    // it is destroyed after them.
    std::unique_ptr<DbConnection> m_conn;
    // Table views over the database. m_detail is tied to m_bill by BillCode, and the others list
    // whole tables. Tests refresh them after writing rows so that reports read the new data.
    std::unique_ptr<TableObject> m_bill, m_detail, m_goods, m_cout, m_company, m_model, m_send;
    // Maps the source names that templates use (Bill, BillDetail, Goods, Cout, Company, Model,
    // Send) to the tables above. It is filled in initTestCase.
    ReportData m_data;

    // Exports to out.pdf in the temporary folder and returns pdftotext's text. An export failure
    // comes back as text starting "export failed: ", so the callers' contains checks fail and
    // print it. Each call overwrites the same file.
    QString pdfText(const PreparedReport& report) {
        const QString file = QDir(m_dir.path()).filePath("out.pdf");
        QString error;
        if (!ExportReportPdf(report, file, &error))
            return "export failed: " + error;
        if (qEnvironmentVariableIsSet("QUOTATION_KEEP_PDF")) // for looking at the pages
            QFile::copy(file, qEnvironmentVariable("QUOTATION_KEEP_PDF"));
        QProcess p;
        // The dash sends pdftotext's output to standard output, and -layout keeps the text in its
        // physical layout on the page.
        p.start("pdftotext", {"-layout", file, "-"});
        // Waits up to 30 seconds. A missing or hung pdftotext leaves empty output, and the
        // callers' checks then fail on it.
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Parses template XML under the name "test" and prepares it against every registered source,
    // with no options or limits passed.
    PreparedReport run(const QByteArray& xml) {
        return PrepareReport(ParseReportTemplate(xml, "test"), m_data);
    }
    // The cells of a workbook's first sheet: "B7" -> the number it holds, or its text in quotes.
    static QMap<QString, QString> sheetCells(const QString& xlsx) {
        // First collects the shared-string table, joining every text run inside each si element in
        // order. A cell of type s can then be replaced by its text by index.
        QStringList shared;
        QXmlStreamReader s(ReadZipEntry(xlsx, "xl/sharedStrings.xml"));
        while (s.readNext() != QXmlStreamReader::Invalid && !s.atEnd())
            if (s.isStartElement() && s.name() == u"si") {
                QString text;
                // Reads up to the matching end of si, because rich text splits one string into
                // several runs.
                while (!(s.readNext() == QXmlStreamReader::EndElement && s.name() == u"si") && !s.atEnd())
                    if (s.isCharacters())
                        text += s.text();
                shared << text;
            }
        QMap<QString, QString> cells;
        QXmlStreamReader x(ReadZipEntry(xlsx, "xl/worksheets/sheet1.xml"));
        QString ref, type;
        // Each c element sets the reference and type that its following v element uses. Shared
        // strings are wrapped in quotes and numbers are kept as written, so "1000" and "\"1000\""
        // stay distinct.
        while (x.readNext() != QXmlStreamReader::Invalid && !x.atEnd()) {
            if (x.isStartElement() && x.name() == u"c") {
                ref = x.attributes().value("r").toString();
                type = x.attributes().value("t").toString();
            } else if (x.isStartElement() && x.name() == u"v") {
                const QString v = x.readElementText();
                // For example, t="s" with v 3 becomes the fourth shared string in quotes, and an
                // index past the table gives empty quotes through value().
                cells[ref] = type == "s" ? '"' + shared.value(v.toInt()) + '"' : v;
            }
        }
        return cells;
    }
    // Gives the column letters of the first cell, in key order, that holds value: "B7" gives "B"
    // and "AA12" gives "AA". When no cell holds the value, key() returns an empty reference, and
    // left(-1) of an empty string is empty.
    static QString columnOf(const QMap<QString, QString>& cells, const QString& value) {
        const QString ref = cells.key(value);
        return ref.left(ref.indexOf(QRegularExpression("\\d")));
    }
    // Wraps bands in a template with an A4 page, 10 mm margins and size 10. This leaves 190 x 277
    // mm for the bands.
    static QByteArray page(const QByteArray& bands) {
        return "<report><page paper=\"A4\" left=\"10\" top=\"10\" right=\"10\" bottom=\"10\" size=\"10\"/>" +
               bands + "</report>";
    }

private slots:
    void initTestCase() {
        // Installed before any table or report is built.
        FakeSeams::install();
        const QString db = QDir(m_dir.path()).filePath("q.db");
        TestDb::buildSqlite(db, true);
        m_conn = std::make_unique<DbConnection>();
        QVERIFY(m_conn->open(ConnectionSettings::embedded(db)));
        // The company name set here is what the shipped templates print. Every template's PDF is
        // later searched for it.
        m_conn->exec("UPDATE Company SET Name = '宁波德沃贸易有限公司', Tel = '0574-8888 0000'");
        // Two quotations stored as the program stores them, the amounts from the build's module.
        AppPaths::setProgramDir(TestDb::appDir());
        // Builds one detail line with no amount. The checks below expect amounts of 125, 3000 and
        // 0.67, so they are derived when the bill is stored.
        const auto line = [](const char* code, const char* name, const char* units, double number,
                             double price, const char* safety) {
            return QVariantMap{{"GoodsCode", code}, {"GoodsName", name}, {"Units", units},
                               {"TNumber", number}, {"Price", price},    {"GoodsSafety", safety}};
        };
        const QDate day(2026, 12, 12);
        // First quotation: 10 x 12.5 = 125, 3 x 1000 = 3000 and 2 x 0.335 = 0.67, a total of
        // 3125.67. Its safety marks UL, CE and UL feed the grouping test. Tests expect its code to
        // end in 0001 and the next one's in 0002.
        StoreNewBill(*m_conn, {"BJ",
                               day,
                               QDateTime(day, QTime(0, 0)),
                               QString(),
                               {{"CoutName", "上海测试贸易有限公司"}, {"Coin", "人民币"}},
                               {line("G01", "无缝钢管", "支", 10, 12.5, "UL"),
                                line("G02", "电源适配器", "个", 3, 1000, "CE"),
                                line("G03", "插头", "个", 2, 0.335, "UL")}});
        // A second quotation with one line worth 5. It lets tests check that a report on the
        // current bill leaves out another bill's lines, and that a band over Bill runs twice.
        StoreNewBill(*m_conn, {"BJ",
                               day,
                               QDateTime(day, QTime(0, 0)),
                               QString(),
                               {{"CoutName", "杭州样例公司"}, {"Coin", "人民币"}},
                               {line("G09", "螺丝", "盒", 1, 5, "CE")}});
        m_bill = std::make_unique<TableObject>(m_conn.get(), "T_Bill");
        m_bill->open();
        m_detail = std::make_unique<TableObject>(m_conn.get(), "T_BillDetail");
        // Links the details to the bill's BillCode, so BillDetail shows only the current bill's
        // lines. m_bill stays on its first record, which is why BillDetail bands see three lines.
        m_detail->setMasterLink(m_bill.get(), "BillCode", "BillCode");
        m_detail->open();
        // A goods code with a leading zero, which the XLSX test expects to stay text.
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
        // One sample demand and, below, one shipment, so the Model_ and Send_ templates each have
        // a row to print.
        m_conn->exec("INSERT INTO T_Model (Code, Client, ClientCode, DemandSort, Name, ModelType, Amount, "
                     "Safety, SendType, Date) VALUES ('YP-2026-12-12-0001', '上海测试贸易有限公司', 'C001', "
                     "'01', '电源适配器', 'AC线', 20, 'UL', '制作中', '2026-12-12 00:00:00')");
        m_conn->exec(
            "INSERT INTO T_Send (Code, CoutName, CoutPrincipal, OurName, OurPrincipal, Goods, Price, "
            "Number, Tmoney, Insurance, SendDate) VALUES ('JS-2026-12-12-0001', '上海测试贸易有限公司', "
            "'张三', '王五', '宁波德沃贸易有限公司', '电源适配器样品', 12.5, 4, 50, 2, "
            "'2026-12-12 10:15:00')");
        m_model = std::make_unique<TableObject>(m_conn.get(), "T_Model");
        m_model->open();
        m_send = std::make_unique<TableObject>(m_conn.get(), "T_Send");
        m_send->open();
        m_data.addSource("Model", m_model.get());
        m_data.addSource("Send", m_send.get());
    }

    void quotationTemplate() {
        // Rpt_01.fr3 is read from the program's Reports folder, as the shipped quotation template.
        QFile f(TestDb::appDir() + "/Reports/Rpt_01.fr3");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const PreparedReport report = run(f.readAll());
        QCOMPARE(report.pages.size(), 1);
        const QString text = pdfText(report);
        // Each text is searched in the pdftotext output, and the whole output is printed on
        // failure. 3,000.00 is G02's amount and 3,125.67 the total, also spelled out in capitals.
        for (const char* s :
             {"宁波德沃贸易有限公司", "上海测试贸易有限公司", "无缝钢管", "电源适配器", "3,000.00",
              "合计（人民币）", "3,125.67", "大写金额：叁仟壹佰贰拾伍元陆角柒分", "2026-12-12"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + "\n" + text));
        QVERIFY(!text.contains("螺丝")); // another document's line
        QVERIFY(text.contains("BJ-2026-12-12-0001"));
        QVERIFY(text.contains("G02"));
        // These texts are also checked as placed, where a label and its value must form one item.
        QStringList placed;
        for (const PlacedItem& i : report.pages[0].items)
            placed << i.text;
        QVERIFY(placed.contains("报价单号：BJ-2026-12-12-0001"));
        QVERIFY(placed.contains("G02"));
        QVERIFY(placed.contains("第 1 页　共 1 页"));
    }

    void everyShippedTemplateRenders_data() {
        QTest::addColumn<QString>("file");
        const QDir reports(TestDb::appDir() + "/Reports");
        const QStringList files = reports.entryList({"*.fr3"}, QDir::Files, QDir::Name);
        // Adding or removing a template changes this count and fails here first.
        QCOMPARE(files.size(), 43); // Rpt 8, YeWu 10, CaiWu 10, Send 10, Model 3, two lists
        for (const QString& f : files)
            dataRow(qPrintable(f), reports.filePath(f));
    }
    // Runs once per shipped template. It prepares the template against the stored quotation,
    // checks that every item ran and lies on the page, then prepares it again through the script
    // engine and compares the two results.
    void everyShippedTemplateRenders() {
        QFETCH(QString, file);
        // A missing file loads as an empty template, as missingTemplateGivesAnEmptyPage shows, so
        // the emptiness check catches a file that could not be read.
        const ReportTemplate t = LoadReportTemplate(file);
        QVERIFY(!t.isEmpty());
        const PreparedReport report = PrepareReport(t, m_data);
        QVERIFY(!report.pages.isEmpty());
        QVERIFY(!report.pages[0].items.isEmpty());
        for (const PreparedPage& p : report.pages)
            for (const PlacedItem& i : p.items) {
                QVERIFY2(!i.text.contains(u'['), qPrintable(i.text)); // every expression ran
                // 1e-6 mm of slack absorbs rounding in the item rectangles.
                QVERIFY(i.mm.right() <= report.pageMm.width() + 1e-6);
                QVERIFY(i.mm.bottom() <= report.pageMm.height() + 1e-6);
            }
        const QString text = pdfText(report);
        // The company name set in initTestCase, or the word QUOTATION, must reach the PDF.
        QVERIFY(text.contains("宁波德沃贸易有限公司") || text.contains("QUOTATION"));
        // Fields, variables and formatted fields are read without the script engine; in brackets
        // the same expressions go through it, and every text must come out the same.
        ReportTemplate scripted = t;
        // Each bracket is rewritten so that [Bill.Coin] becomes [(Bill.Coin)], the script-engine
        // form described above.
        for (ReportBand& band : scripted.bands)
            for (ReportItem& item : band.items)
                item.text.replace("[", "[(").replace("]", ")]");
        const PreparedReport byScript = PrepareReport(scripted, m_data);
        QCOMPARE(byScript.pages.size(), report.pages.size());
        // Texts are compared by page and by index, so both runs must place items in the same
        // order.
        for (int p = 0; p < report.pages.size(); ++p)
            for (int i = 0; i < report.pages[p].items.size(); ++i)
                QCOMPARE(report.pages[p].items[i].text, byScript.pages[p].items[i].text);
    }

    // With amounts up to 999,999,999.99 and long names, every text of every shipped template fits
    // its box as prepared: one line no wider than the box, or wrapped lines that together are no
    // taller. Nothing of a text is lost, and the amounts keep the template's font size.
    void noTextIsCutOff_data() { everyShippedTemplateRenders_data(); }
    void noTextIsCutOff() {
        QFETCH(QString, file);
        // Repeated three times, the name is far wider than any column, so it must wrap or
        // continue.
        const QString longName = QString("不锈钢无缝钢管（加厚型，耐高温，出口包装）").repeated(3);
        // The amounts add up to just under a thousand million.
        const auto line = [](const QString& code, const QString& name, const QString& model,
                             const QString& spec, const char* units, double price, double other) {
            return QVariantMap{{"GoodsCode", code}, {"GoodsName", name}, {"GoodsModel", model},
                               {"GoodsSpec", spec}, {"Units", units},    {"TNumber", 1},
                               {"Price", price},    {"InPrice", other},  {"Cost", other},
                               {"Gain", other}};
        };
        // Added to the first quotation's three lines, X1..X5 bring the total to 999,999,999.99:
        // 3125.67 + 0.01 + 10000 + 99999.99 + 1000000 + 998886874.32. X5's amount alone is
        // 998,886,874.32, the other figure the checks accept.
        StoreBillLines(
            *m_conn, "BJ-2026-12-12-0001",
            {line("X1", longName, "SUPERLONGMODELNUMBER-1234567890-ABCDEFGHIJ", longName, "套", 0.01, 0.01),
             line("X2", "阀门", "V", "S", "个", 10000, 10000),
             line("X3", "法兰", "F", "S", "个", 99999.99, 99999.99),
             line("X4", "泵", "P", "S", "台", 1000000, 1000000),
             line("X5", "机组", "M", "S", "台", 998886874.32, 998886874.32)});
        // The ? placeholders take the long name from the list, so it needs no quoting inside the
        // SQL.
        m_conn->exec("INSERT INTO T_Goods (Code, Name, Type, Model, Units, InPrice, OutPrice) VALUES "
                     "('0199999', ?, '01', 'SUPERLONGMODELNUMBER-1234567890', '套', 999999999.99, "
                     "999999999.99)",
                     {longName});
        m_conn->exec(
            "INSERT INTO T_Cout (Code, Name, Contact, Tel, Province, City, Address) VALUES "
            "('C999', ?, '欧阳慕容', '021-55555555-8888', '新疆维吾尔自治区', '克孜勒苏柯尔克孜自治州', ?)",
            {longName, longName});
        // The sample demand and shipment shown carry long texts and the largest amounts.
        m_conn->exec("UPDATE T_Model SET Client = ?, Name = ?, Model = 'SUPERLONGMODELNUMBER-1234567890', "
                     "Amount = 999999999.99, TMemo = ?",
                     {longName, longName, longName});
        m_conn->exec("UPDATE T_Send SET CoutName = ?, CoutAddress = ?, Goods = ?, Price = 999999999.99, "
                     "Number = 999999999.99, Tmoney = 999999999.99, Insurance = 999999999.99, Tmemo = ?",
                     {longName, longName, longName, longName});
        // Runs when the function returns, including after a failed check. It removes the added
        // rows, puts T_Model and T_Send back to their initTestCase values and refreshes the
        // tables, so the next data row does not find the X lines twice.
        const auto restore = qScopeGuard([&] {
            m_conn->exec("DELETE FROM T_BillDetail WHERE GoodsCode LIKE 'X_'");
            m_conn->exec("DELETE FROM T_Goods WHERE Code = '0199999'");
            m_conn->exec("DELETE FROM T_Cout WHERE Code = 'C999'");
            m_conn->exec(
                "UPDATE T_Model SET Client = '上海测试贸易有限公司', Name = '电源适配器', Model = NULL, "
                "Amount = 20, TMemo = NULL");
            m_conn->exec("UPDATE T_Send SET CoutName = '上海测试贸易有限公司', CoutAddress = NULL, "
                         "Goods = '电源适配器样品', Price = 12.5, Number = 4, Tmoney = 50, Insurance = 2, "
                         "Tmemo = NULL");
            for (TableObject* t : {m_detail.get(), m_goods.get(), m_cout.get(), m_model.get(), m_send.get()})
                t->refresh();
        });
        // Refreshed so that the report reads the rows just written.
        for (TableObject* t : {m_detail.get(), m_goods.get(), m_cout.get(), m_model.get(), m_send.get()})
            t->refresh();

        const ReportTemplate t = LoadReportTemplate(file);
        const PreparedReport report = PrepareReport(t, m_data);
        // Joins every item text on every page, one per line, for the containment checks below.
        const QString all = [&] {
            QString texts;
            for (const PreparedPage& p : report.pages)
                for (const PlacedItem& i : p.items)
                    texts += i.text + u'\n';
            return texts;
        }();
        // The large amounts and the long names are on the pages.
        const bool amounts =
            file.contains("Rpt_0") && !file.endsWith("Rpt_02.fr3") && !file.endsWith("Rpt_03.fr3");
        QVERIFY(!amounts || all.contains("999,999,999.99") || all.contains("998,886,874.32"));
        // Goods_List and Model_ print the amount unformatted, while Send_ prints it with thousands
        // separators.
        QVERIFY(!file.endsWith("Goods_List.fr3") || all.contains("999999999.99"));
        QVERIFY(!file.contains("Rpt_0") || all.contains(longName));
        QVERIFY(!file.contains("Model_") || (all.contains(longName) && all.contains("999999999.99")));
        QVERIFY(!file.contains("Send_") || (all.contains(longName) && all.contains("999,999,999.99")));
        // Measured as the engine does, at a resolution fine enough for hinting not to matter.
        QImage device(1, 1, QImage::Format_RGB32);
        device.setDotsPerMeterX(int(1200 / 0.0254 + 0.5));
        device.setDotsPerMeterY(int(1200 / 0.0254 + 0.5));
        const auto mm = [](qreal px) { return px * 25.4 / 1200; };
        // Whitespace is dropped before comparing, so a wrap that removes or adds spaces at a break
        // still counts as keeping the whole text.
        const auto bare = [](QString s) { return s.remove(QRegularExpression("\\s")); };
        int numbers = 0;
        for (const PreparedPage& p : report.pages)
            for (const PlacedItem& i : p.items) {
                if (i.item->kind != ReportItem::Kind::Text)
                    continue;
                const QString what =
                    QString("%1 in a box of %2 x %3 mm").arg(i.text).arg(i.mm.width()).arg(i.mm.height());
                QCOMPARE(bare(i.lines.join(QString())), bare(i.text));
                const QFontMetricsF metrics(i.font, &device);
                for (const QString& line : i.lines)
                    QVERIFY2(mm(metrics.horizontalAdvance(line)) <= i.mm.width() - 1.2 + 0.05,
                             qPrintable(line + " / " + what));
                // The lines, at lineMm each, must fit the box's height. The next check keeps
                // lineMm no smaller than the font's own height, so lines are not squeezed together
                // to fit.
                QVERIFY2(i.lineMm * double(i.lines.size()) <= i.mm.height() + 0.05, qPrintable(what));
                QVERIFY2(i.lines.isEmpty() || i.lineMm >= mm(metrics.height()) - 0.05, qPrintable(what));
                // An item marked as a number must stay on one line at the template's point size.
                if (i.number) {
                    ++numbers;
                    QCOMPARE(i.lines.size(), 1);
                    // The columns are wide enough: amounts are not made smaller to fit.
                    QVERIFY2(qFuzzyCompare(i.font.pointSizeF(), i.item->font.pointSizeF()), qPrintable(what));
                }
            }
        // Only quotation and goods-list templates are required to hold a number item.
        if (file.contains("Rpt_0") || file.contains("Goods_List"))
            QVERIFY(numbers > 0);
        // With QUOTATION_REPORT_PNG set, Rpt_01's first page is painted at 150 dpi to that file.
        // That gives 210 / 25.4 x 150 = 1240 by 297 / 25.4 x 150 = 1753 pixels, an A4 portrait
        // page.
        if (file.endsWith("Rpt_01.fr3") && qEnvironmentVariableIsSet("QUOTATION_REPORT_PNG")) {
            QImage page(int(210 / 25.4 * 150), int(297 / 25.4 * 150), QImage::Format_RGB32);
            page.setDotsPerMeterX(int(150 / 0.0254 + 0.5));
            page.setDotsPerMeterY(int(150 / 0.0254 + 0.5));
            page.fill(Qt::white);
            QPainter painter(&page);
            PaintReportPage(painter, report, 0);
            painter.end();
            page.save(qEnvironmentVariable("QUOTATION_REPORT_PNG"));
        }
    }

    // A text that does not fit its box follows the item's rule, decided on the prepared page.
    void overflowRules_data() {
        // Each row gives extra attributes and the content of a 24 x 10 mm box. lines is a minimum,
        // or exact when it is 1. smaller means the font must end below 10 pt, and grows means the
        // box must grow past 10 mm.
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines"); // at least as many, exactly one where one
        QTest::addColumn<bool>("smaller");
        QTest::addColumn<bool>("grows");
        // A box of 24 x 10 mm at 10 pt holds some 11 digits or 6 ideographs on a line, two lines high.
        const QString amount = "[FormatFloat('#,##0.00', 999999999.99)]";
        const QString name = "不锈钢无缝钢管加厚耐高温";
        dataRow("number fits", "", "[FormatFloat('#,##0.00', 1.5)]", 1, false, false);
        dataRow("number shrinks by default", "", amount, 1, true, false);
        dataRow("currency and number shrink", "", "¥" + amount, 1, true, false);
        dataRow("name wraps by default", "", name, 2, false, false);
        dataRow("wrap shrinks what the box cannot hold", "overflow=\"wrap\"", name.repeated(3), 3, true,
                false);
        dataRow("old wrap attribute", "wrap=\"1\"", name, 2, false, false);
        dataRow("text told to shrink", "overflow=\"shrink\"", name, 1, true, false);
        dataRow("number told to wrap", "overflow=\"wrap\"", amount, 2, false, false);
        dataRow("text that grows the band", "overflow=\"grow\"", name.repeated(3), 4, false, true);
        // &#10; is an XML character reference for a line feed. The text therefore holds two lines,
        // which shrink must keep as two.
        dataRow("line breaks kept", "overflow=\"shrink\"", "第一行&#10;第二行", 2, false, false);
    }
    void overflowRules() {
        QFETCH(QString, attributes);
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(bool, smaller);
        QFETCH(bool, grows);
        // The first band holds the test box and a vertical line at x 40 spanning its 10 mm, and a
        // second band holds NEXT. The items come out in that order: box, line, NEXT.
        const PreparedReport report =
            run(page(QString("<band type=\"summary\" height=\"10\">"
                             "<text x=\"0\" y=\"0\" w=\"24\" h=\"10\" frame=\"1\" %1>%2</text>"
                             "<line x1=\"40\" y1=\"0\" x2=\"40\" y2=\"10\"/></band>"
                             "<band type=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" w=\"30\" "
                             "h=\"5\">NEXT</text></band>")
                         .arg(attributes, text)
                         .toUtf8()));
        const PlacedItem& item = report.pages[0].items[0];
        if (lines == 1)
            QCOMPARE(item.lines.size(), 1);
        else
            QVERIFY2(item.lines.size() >= lines, qPrintable(item.lines.join('|')));
        QCOMPARE(item.font.pointSizeF() < 10, smaller);
        // Spaces are removed on both sides, and the line feed is removed from the text, before
        // comparing.
        QCOMPARE(item.lines.join(QString()).remove(u' '), QString(item.text).remove(u' ').remove(u'\n'));
        QVERIFY(item.lineMm * double(item.lines.size()) <= item.mm.height() + 1e-6);
        // The band grows to hold the lines, the line reaching down to its bottom edge goes with it, and
        // the next band follows below.
        if (grows)
            QVERIFY(qFuzzyCompare(item.mm.height(), item.lineMm * double(item.lines.size()) + 1.0));
        else
            QCOMPARE(item.mm.height(), 10.0);
        const PlacedItem& line = report.pages[0].items[1];
        const PlacedItem& next = report.pages[0].items[2];
        // The line, which reaches the band's bottom at y 10, must end where the box ends, and NEXT
        // must start there. A grown band therefore pushes both of them down.
        QCOMPARE(line.mm.bottom(), item.mm.bottom());
        QCOMPARE(next.mm.top(), item.mm.bottom());
    }

    // A goods name too long for one page goes on in continuation rows on the pages after: nothing is
    // drawn outside a page's printable area, the whole name is on the pages, and the line's other
    // items (its number, price and amount) print once.
    void longNameContinuesOverPages() {
        // 2000 ideographs, far more than Rpt_01's name column holds on one page, so the line must
        // continue over at least two further pages.
        const QString name = QString("甲乙丙丁戊己庚辛壬癸").repeated(200);
        // One extra line: 7 x 4321.5 = 30,250.50, the amount that must print exactly once.
        StoreBillLines(*m_conn, "BJ-2026-12-12-0001",
                       {{{"GoodsCode", "X9"},
                         {"GoodsName", name},
                         {"GoodsModel", "LONG-9"},
                         {"Units", "套"},
                         {"TNumber", 7},
                         {"Price", 4321.5}}});
        // Removes the X9 line even when a check fails, so later tests see the three original
        // lines.
        const auto restore = qScopeGuard([&] {
            m_conn->exec("DELETE FROM T_BillDetail WHERE GoodsCode = 'X9'");
            m_detail->refresh();
        });
        m_detail->refresh();
        QFile f(TestDb::appDir() + "/Reports/Rpt_01.fr3");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const PreparedReport report = run(f.readAll());
        QVERIFY(report.pages.size() >= 3);
        // The printable area is the page less the template's margins. Every item must lie inside
        // it, with 1e-6 mm of slack.
        const QMarginsF m = report.layout->marginsMm;
        const QRectF printable(QPointF(m.left(), m.top()), QPointF(report.pageMm.width() - m.right(),
                                                                   report.pageMm.height() - m.bottom()));
        QString pieces;
        int prices = 0, amounts = 0, models = 0;
        for (int p = 0; p < report.pages.size(); ++p)
            for (const PlacedItem& i : report.pages[p].items) {
                // normalized() turns a line drawn up or to the left into a positive rectangle
                // before its edges are compared.
                const QRectF r = i.mm.normalized();
                QVERIFY2(r.left() >= printable.left() - 1e-6 && r.right() <= printable.right() + 1e-6 &&
                             r.top() >= printable.top() - 1e-6 && r.bottom() <= printable.bottom() + 1e-6,
                         qPrintable(QString("page %1: %2 at %3,%4 %5 x %6 mm")
                                        .arg(p + 1)
                                        .arg(i.text.left(20))
                                        .arg(r.left())
                                        .arg(r.top())
                                        .arg(r.width())
                                        .arg(r.height())));
                QVERIFY2(i.lineMm * double(i.lines.size()) <= r.height() + 1e-6, qPrintable(i.text.left(20)));
                // Every non-empty text that is part of the name counts as a piece. Joined in page
                // order, the pieces must rebuild the whole name, so nothing is lost or printed
                // twice.
                if (!i.text.isEmpty() && name.contains(i.text)) {
                    QCOMPARE(i.lines.join(QString()), i.text);
                    pieces += i.text;
                }
                // The price and the amount are matched exactly and the model by prefix. Each must
                // appear once over all pages, not on every continuation row.
                prices += i.text == "4,321.50";
                amounts += i.text == "30,250.50";
                models += i.text.startsWith("LONG-9");
            }
        QCOMPARE(pieces, name);
        QCOMPARE(prices, 1);
        QCOMPARE(amounts, 1);
        QCOMPARE(models, 1);
        QVERIFY(pdfText(report).contains("30,250.50"));
    }

    // A grown band that reaches a page's bottom with exactly its template's height left, its growing
    // box shorter than the row: the lines that box holds stay on the page, the rest go on, and nothing
    // is drawn below the printable area.
    void grownBandAtPageBottom_data() {
        QTest::addColumn<double>("filler"); // of the 277 mm body of an A4 page with 10 mm margins
        QTest::addColumn<QString>("box");   // the growing text's height
        // 265 of the 277 mm leaves exactly 12 mm, the row band's height, and 263.5 leaves 13.5 mm.
        // A filler of 0 adds no filler band, and the 3 mm box is lower than one line of text.
        dataRow("exactly the row's height left", 265.0, "5");
        dataRow("a little more than the row", 263.5, "5");
        dataRow("fresh page", 0.0, "5");
        dataRow("box lower than a line", 265.0, "3");
    }
    void grownBandAtPageBottom() {
        QFETCH(double, filler);
        QFETCH(QString, box);
        // 3000 ideographs in a 60 mm growing box, enough to fill more than two pages.
        const QString name = QString("甲乙丙丁戊己庚辛壬癸").repeated(300);
        // The filler is a summary band of the requested height placed before the row band. With 0
        // it is left out.
        const QString fill = filler > 0
                                 ? QString("<band type=\"summary\" height=\"%1\"><text x=\"0\" y=\"0\" "
                                           "w=\"30\" h=\"5\">FILL</text></band>")
                                       .arg(filler)
                                 : QString();
        const PreparedReport report = run(page((fill +
                                                "<band type=\"summary\" height=\"12\">"
                                                "<text x=\"0\" y=\"0\" w=\"60\" h=\"" +
                                                box + "\" overflow=\"grow\">" + name +
                                                "</text><text x=\"70\" y=\"0\" w=\"30\" h=\"12\">PRICE</text>"
                                                "<line x1=\"0\" y1=\"12\" x2=\"100\" y2=\"12\"/></band>")
                                                   .toUtf8()));
        QVERIFY(report.pages.size() >= 3);
        // The bottom of the printable area: 297 - 10 = 287 mm.
        const double bottom = report.pageMm.height() - report.layout->marginsMm.bottom();
        QString pieces;
        int prices = 0;
        for (int p = 0; p < report.pages.size(); ++p)
            for (const PlacedItem& i : report.pages[p].items) {
                QVERIFY2(i.mm.normalized().bottom() <= bottom + 1e-6,
                         qPrintable(QString("page %1: %2 ends at %3 mm, below %4 mm")
                                        .arg(p + 1)
                                        .arg(i.text.left(10))
                                        .arg(i.mm.normalized().bottom())
                                        .arg(bottom)));
                QVERIFY(i.lineMm * double(i.lines.size()) <= i.mm.height() + 1e-6);
                if (!i.text.isEmpty() && name.contains(i.text))
                    pieces += i.text;
                prices += i.text == "PRICE";
            }
        QCOMPARE(pieces, name);
        QCOMPARE(prices, 1);
    }

    // The workbook holds numbers as numbers in the format the page shows them, and each text in the
    // column of its own item: a total spanning two columns under the amounts it adds up, not under
    // the prices.
    void xlsxKeepsNumbersAndColumns() {
        // Three columns, 30 mm wide, at x 0, 30 and 60. The summary's total starts at x 30 and
        // spans 60 mm, over both price and amount, yet must land in the amount column. The last
        // text reads a goods code, which must stay text.
        const PreparedReport report = run(page(
            "<band type=\"pageheader\" height=\"8\">"
            "<text x=\"0\" y=\"0\" w=\"30\" h=\"8\">编码</text>"
            "<text x=\"30\" y=\"0\" w=\"30\" h=\"8\" align=\"center\">单价</text>"
            "<text x=\"60\" y=\"0\" w=\"30\" h=\"8\" align=\"center\">金额</text></band>"
            "<band type=\"masterdata\" source=\"BillDetail\" height=\"8\">"
            "<text x=\"0\" y=\"0\" w=\"30\" h=\"8\">[BillDetail.GoodsCode]</text>"
            "<text x=\"30\" y=\"0\" w=\"30\" h=\"8\" align=\"right\">[FormatFloat('#,##0.00', "
            "BillDetail.Price)]</text>"
            "<text x=\"60\" y=\"0\" w=\"30\" h=\"8\" align=\"right\">[FormatFloat('#,##0.00', "
            "BillDetail.TMoney)]</text></band>"
            "<band type=\"summary\" height=\"8\">"
            "<text x=\"0\" y=\"0\" w=\"30\" h=\"8\">合计</text>"
            "<text x=\"30\" y=\"0\" w=\"60\" h=\"8\" align=\"right\">¥[FormatFloat('#,##0.00', "
            "SUM(BillDetail.TMoney))]</text>"
            "<text x=\"0\" y=\"8\" w=\"90\" h=\"8\">单号 [Bill.BillCode]，共 [COUNT(BillDetail)] 行</text>"
            "<text x=\"0\" y=\"16\" w=\"30\" h=\"8\">[Goods.Code]</text></band>"));
        const QString file = QDir(m_dir.path()).filePath("columns.xlsx");
        QString error;
        QVERIFY2(ExportReportXlsx(report, file, &error), qPrintable(error));
        const QMap<QString, QString> cells = sheetCells(file);
        // Header labels are looked up quoted, the way sheetCells quotes text, and give the price
        // and amount column letters.
        const QString price = columnOf(cells, "\"单价\""), amount = columnOf(cells, "\"金额\"");
        QVERIFY(!price.isEmpty() && !amount.isEmpty() && price != amount);
        // G02's price of 1000 must sit under the price header. Its amount 3000, G03's 0.67 and the
        // 3125.67 total must sit under the amount header. Numbers are looked up unquoted, so a
        // number written as text would not be found.
        QCOMPARE(columnOf(cells, "1000"), price);
        QCOMPARE(columnOf(cells, "3000"), amount);
        QCOMPARE(columnOf(cells, "0.67"), amount);
        QCOMPARE(columnOf(cells, "3125.67"), amount);
        QCOMPARE(columnOf(cells, "\"G02\""), columnOf(cells, "\"编码\""));
        // Texts stay texts: codes keep their leading zeros, a sentence with numbers in it stays whole.
        QVERIFY(cells.values().contains("\"0100001\""));
        QVERIFY(cells.values().contains("\"单号 BJ-2026-12-12-0001，共 3 行\""));
        // A quoted value with an optional ¥, digits with commas and two decimals is an amount that
        // was written as text.
        for (const QString& v : cells)
            QVERIFY2(!v.contains(QRegularExpression("^\"¥?[\\d,]+\\.\\d\\d\"$")),
                     qPrintable(v)); // an amount as text
        // The number formats match what the page shows: plain #,##0.00, and a ¥ format that puts
        // the minus sign after the currency sign.
        const QByteArray styles = ReadZipEntry(file, "xl/styles.xml");
        QVERIFY(styles.contains("formatCode=\"#,##0.00\""));
        QVERIFY(styles.contains("formatCode=\"&quot;¥&quot;#,##0.00;&quot;¥&quot;-#,##0.00\""));
    }

    // An amount after a currency code or a sign with letters is a number in the workbook, shown with
    // the same prefix; a text longer than a cell holds is cut to the limit with a warning naming its
    // row, not left out.
    void xlsxCurrencyAmountsAndLongTexts() {
        // 40000 characters exceed the 32767 limit that the warning must name, so the third cell is
        // cut to kXlsxCellChars.
        const QString longText = QString(40000, u'长');
        const PreparedReport report =
            run(page("<band type=\"summary\" height=\"24\">"
                     "<text x=\"0\" y=\"0\" w=\"60\" h=\"8\" align=\"right\">US$[FormatFloat('#,##0.00', "
                     "1234.5)]</text>"
                     "<text x=\"0\" y=\"8\" w=\"60\" h=\"8\" align=\"right\">RMB [FormatFloat('#,##0.00', "
                     "-1234567.5)]</text>"
                     "<text x=\"0\" y=\"16\" w=\"60\" h=\"8\" overflow=\"shrink\">" +
                     longText.toUtf8() + "</text></band>"));
        // The US$ and RMB prefixes must not stop the two amounts being marked as numbers.
        QVERIFY(report.pages[0].items[0].number);
        QVERIFY(report.pages[0].items[1].number);
        const QString file = QDir(m_dir.path()).filePath("currency.xlsx");
        QString error, warning;
        QVERIFY2(ExportReportXlsx(report, file, &error, nullptr, &warning), qPrintable(error));
        const QMap<QString, QString> cells = sheetCells(file);
        // Rows 1 and 2 hold bare values. The prefixes live only in the number formats checked
        // below.
        QCOMPARE(cells.value("A1"), "1234.5");
        QCOMPARE(cells.value("A2"), "-1234567.5");
        QCOMPARE(cells.value("A3"), '"' + longText.left(kXlsxCellChars) + '"');
        const QByteArray styles = ReadZipEntry(file, "xl/styles.xml");
        QVERIFY(styles.contains("formatCode=\"&quot;US$&quot;#,##0.00;&quot;US$&quot;-#,##0.00\""));
        QVERIFY2(styles.contains("formatCode=\"&quot;RMB &quot;#,##0.00;&quot;RMB &quot;-#,##0.00\""),
                 styles.constData());
        QVERIFY2(warning.contains("32767") && warning.contains("第 3 行"), qPrintable(warning));
    }

    // The RTF lays each band out as a table row on the template's paper: every row of a data band has
    // the same cells at the same edges, an empty field and a gap keep their cells.
    void rtfLaysBandsOutAsTableRows() {
        // A landscape A4 template: a framed code at 0-20 mm, a framed model at 20-50 mm, nothing
        // from 50 to 60 mm and a framed amount at 60-90 mm, under a 90 mm title.
        const PreparedReport report = run(
            "<report><page paper=\"A4\" orientation=\"landscape\" left=\"10\" top=\"10\" right=\"10\" "
            "bottom=\"10\" size=\"10\"/>"
            "<band type=\"reporttitle\" height=\"10\"><text x=\"0\" y=\"0\" w=\"90\" h=\"10\" "
            "align=\"center\" bold=\"1\">报价单 {1}</text></band>"
            "<band type=\"masterdata\" source=\"BillDetail\" height=\"8\">"
            "<text x=\"0\" y=\"0\" w=\"20\" h=\"8\" frame=\"1\">[BillDetail.GoodsCode]</text>"
            "<text x=\"20\" y=\"0\" w=\"30\" h=\"8\" frame=\"1\">[BillDetail.GoodsModel]</text>"
            "<text x=\"60\" y=\"0\" w=\"30\" h=\"8\" frame=\"1\" align=\"right\">[FormatFloat('#,##0.00', "
            "BillDetail.TMoney)]</text></band></report>");
        const QString file = QDir(m_dir.path()).filePath("rows.rtf");
        QString error;
        QVERIFY2(ExportReportRtf(report, file, &error), qPrintable(error));
        const QString rtf = QString::fromLatin1(TestDb::readBytes(file));
        // Sizes are in twips, 1440 per inch: 297 mm is 16838, 210 mm is 11906 and 10 mm is 567.
        // The width is the long side, as landscape needs.
        QVERIFY(rtf.contains("\\paperw16838\\paperh11906\\margl567\\margr567"));
        QVERIFY(rtf.contains("\\landscape"));
        QList<QStringList> rows; // the cell edges of each row, then its cells' texts
        // A row runs from \trowd to \row and a line feed. Inside it, each \cellx gives a cell's
        // right edge, and each \pard\intbl ... \cell gives a cell's text, skipping the alignment,
        // size and bold words before it and \b0 after it.
        const QRegularExpression row("\\\\trowd(.*?)\\\\row\n",
                                     QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpression edge("\\\\cellx(\\d+)");
        const QRegularExpression cell(
            "\\\\pard\\\\intbl(?:\\\\q[lrc]\\\\fs\\d+(?:\\\\b)? )?(.*?)(?:\\\\b0)?\\\\cell\n");
        QList<QStringList> edges, texts;
        for (auto it = row.globalMatch(rtf); it.hasNext();) {
            const QString r = it.next().captured(1);
            QStringList e, t;
            for (auto m = edge.globalMatch(r); m.hasNext();)
                e << m.next().captured(1);
            for (auto m = cell.globalMatch(r); m.hasNext();)
                t << m.next().captured(1);
            edges << e;
            texts << t;
        }
        QCOMPARE(edges.size(), 4); // the title and three lines
        // The title's single cell ends at 90 mm, which is 5102 twips from the left margin. The
        // braces of {1} come out escaped.
        QCOMPARE(edges[0], QStringList{"5102"});
        QVERIFY(texts[0][0].contains("\\{1\\}"));
        for (int r = 1; r < 4; ++r) {
            // Data rows have edges at 20, 50, 60 and 90 mm, which are 1134, 2835, 3402 and 5102
            // twips.
            QCOMPARE(edges[r], (QStringList{"1134", "2835", "3402", "5102"}));
            QCOMPARE(texts[r].size(), 4);
            QCOMPARE(texts[r][1], QString()); // no model
            QCOMPARE(texts[r][2], QString()); // the gap
        }
        // Row 1 begins with G01, and row 2 ends with G02's amount.
        QCOMPARE(texts[1][0], QString("G01"));
        QCOMPARE(texts[2][3], QString("3,000.00"));
        // Three framed cells in each of three data rows give 9 top borders. The title and the gap
        // have no frame.
        QCOMPARE(rtf.count("\\clbrdrt"), 9);
    }

    // Preparing stops at the first row once the progress is cancelled.
    void cancelledPreparationStops() {
        QFile f(TestDb::appDir() + "/Reports/Rpt_01.fr3");
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Parsed once and prepared twice from fresh snapshots, both runs sharing one progress
        // object.
        const ReportTemplate layout = ParseReportTemplate(f.readAll(), "Rpt_01");
        TaskProgress progress;
        const PreparedReport whole =
            PrepareReport(layout, TakeReportSnapshot(layout, m_data), {}, {}, &progress);
        // After a full run, done equals total, and a total above zero shows that rows were
        // counted.
        QCOMPARE(progress.done.load(), progress.total.load());
        QVERIFY(progress.total > 0);
        // With cancelled set before the second run, preparing must throw TaskCancelled rather than
        // return a report.
        progress.cancelled = true;
        QVERIFY_THROWS_EXCEPTION(
            TaskCancelled, PrepareReport(layout, TakeReportSnapshot(layout, m_data), {}, {}, &progress));
    }

    void expressionsAndFunctions_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("result");
        // Each row puts one expression in a 100 mm title text and compares the placed text.
        dataRow("field of the current record", "[Bill.BillCode]", "BJ-2026-12-12-0001");
        dataRow("source and field in any case", "[bill.billcode]", "BJ-2026-12-12-0001");
        // Function names are matched regardless of case.
        dataRow("money in words, any case", "[floattocnmoney(12345.67)]", "壹万贰仟叁佰肆拾伍元陆角柒分");
        // Sums print without trailing zeros: 125 + 3000 + 0.67 = 3125.67. The max is G02's price
        // of 1000.
        dataRow("sum over the lines", "[SUM(BillDetail.TMoney)]", "3125.67");
        dataRow("count of rows", "[COUNT(BillDetail)]", "3");
        dataRow("max", "[max(BillDetail.Price)]", "1000");
        dataRow("sum of a product", "[FormatFloat('0.00', SUM(BillDetail.TNumber * BillDetail.Price))]",
                "3125.67");
        // FormatFloat rounds to the pattern, so 1234567.891 becomes 1,234,567.89.
        dataRow("thousands", "[FormatFloat('#,##0.00', 1234567.891)]", "1,234,567.89");
        dataRow("negative thousands", "[FormatFloat('#,##0', -1234567)]", "-1,234,567");
        dataRow("date format", "[FormatDateTime('yyyy年mm月dd日', Bill.addDate)]", "2026年12月12日");
        // An empty field prints nothing between the literal angle brackets.
        dataRow("empty field", "<[Bill.CoutTel]>", "<>");
        // Brackets inside a quoted string do not end the expression.
        dataRow("brackets in a string", "[Bill.Coin + '[元]']", "人民币[元]");
        dataRow("literal text only", "合计", "合计");
        // Page is 1 on the first page, so the condition holds and RMB is chosen.
        dataRow("comparison and choice", "[Bill.Coin == '人民币' && Page >= 1 ? 'RMB' : Bill.Coin]", "RMB");
        dataRow("string methods", "[Bill.BillCode.substr(0, 2).toLowerCase()]", "bj");
        // Math.round(2.5) is 3 and (1.25).toFixed(1) is the string "1.3". 3 + "1.3" concatenates
        // to "31.3", and adding 10 / 4 = 2.5 gives "31.32.5".
        dataRow("Math and number methods", "[Math.round(2.5) + (1.25).toFixed(1) + 10 / 4]", "31.32.5");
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
        // Each row needs only a part of the ReportError message to match.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        dataRow("malformed XML", QByteArray("<report><band type=\"summary\""), "第");
        dataRow("not a template", QByteArray("<html/>"), "report");
        dataRow("unknown band", page("<band type=\"nonsense\" height=\"5\"/>"), "nonsense");
        dataRow("unknown field",
                page("<band type=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" "
                     "w=\"9\" h=\"5\">[Bill.NoSuch]</text></band>"),
                "NoSuch");
        dataRow("bad expression",
                page("<band type=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" "
                     "w=\"9\" h=\"5\">[1 +* 2]</text></band>"),
                "表达式有误");
        dataRow("unknown name at run time",
                page("<band type=\"summary\" height=\"5\"><text x=\"0\" "
                     "y=\"0\" w=\"9\" h=\"5\">[Nobody.X]</text></band>"),
                "表达式有误");
        dataRow("data band without source", page("<band type=\"masterdata\" height=\"5\"/>"), "source");
        dataRow("unclosed bracket",
                page("<band type=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" "
                     "w=\"9\" h=\"5\">[Bill.BillCode</text></band>"),
                "]");
    }
    void errorsAreReported() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        // An exception of any other type is not caught here and fails the test.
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
        dataRow("endless loop", loop, loop);
        // Tries to close a function wrapper around the expression and run a loop outside it. The
        // message must still quote the expression's start.
        dataRow("loop escaping the wrapper", "1); }, (function(){while(true){}})(), function(){ return (1",
                "1); }, (function(){");
        dataRow("string doubled in a loop", "(function(){var s='x'; while(true) s+=s; return s;})()",
                "var s='x'");
        dataRow("string doubled by assignments", "(s = 'xy', s = s + s, s = s + s, s)", "s = s + s");
        // These rows ask for a thousand million or more elements or bytes. They must stop with a
        // message rather than use up memory.
        dataRow("huge join", "new Array(1e9).join('x')", "new Array(1e9)");
        dataRow("huge repeat", "'x'.repeat(2e9)", "'x'.repeat(2e9)");
        dataRow("huge buffer", "Bill.BillCode.length + new Uint8Array(4e9).length", "new Uint8Array(4e9)");
        // Reaching the Function constructor through a string, by name or by computed member, must
        // still be stopped.
        dataRow("constructor through a string", "'a'.constructor.constructor('while(true){}')()",
                "'a'.constructor");
        dataRow("computed member", "'a'['constructor']['constructor']('while(true){}')()",
                "'a'['constructor']");
        dataRow("loop inside a sum", "SUM(BillDetail.TMoney + " + loop + ")", loop);
        // The quote marks inside the regular expressions surround the repeat, and the repeat must
        // still be caught.
        dataRow("code hidden by a regular expression", "1 + /'/ + 'x'.repeat(2e9) + /'/", "'x'.repeat(2e9)");
    }
    void runawayTemplatesStop() {
        QFETCH(QString, expression);
        QFETCH(QString, named);
        const QByteArray xml =
            page("<band type=\"summary\" height=\"10\"><text x=\"0\" y=\"0\" w=\"100\" h=\"10\">[" +
                 expression.toHtmlEscaped().toUtf8() + "]</text></band>");
        // The whole failure, including the stop, must take less than 5 seconds.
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
        // A normal report run afterwards shows that the engine and m_data still work.
        QCOMPARE(run(page("<band type=\"summary\" height=\"10\"><text x=\"0\" y=\"0\" w=\"100\" "
                          "h=\"10\">[Bill.BillCode]</text></band>"))
                     .pages[0]
                     .items[0]
                     .text,
                 QString("BJ-2026-12-12-0001"));
    }

    // A report whose sum runs over every line for every line, far past its time limit.
    void timeLimitStopsASlowReport() {
        // 3000 lines of 1 x 1 make the first quotation 3003 lines. Every row sums over all of
        // them, about 9 million evaluations, far past 300 ms.
        StoreBillLines(*m_conn, "BJ-2026-12-12-0001",
                       QList<QVariantMap>(3000, {{"GoodsName", "慢"}, {"Price", 1}, {"TNumber", 1}}));
        m_detail->refresh();
        const QByteArray xml = page("<band type=\"masterdata\" source=\"BillDetail\" height=\"0\">"
                                    "<text x=\"0\" y=\"0\" w=\"100\" h=\"5\">[SUM(BillDetail.TMoney * 2)]"
                                    "</text></band>");
        ReportLimits limits;
        // 300 ms appears in the message as 0.3 seconds.
        limits.timeLimitMs = 300;
        QElapsedTimer clock;
        clock.start();
        QString message;
        try {
            PrepareReport(ParseReportTemplate(xml, "slow.fr3"), m_data, {}, limits);
        } catch (const ReportError& e) {
            message = e.message();
        }
        // The time is read and the lines deleted before any check, because a failed QVERIFY
        // returns and would leave the 3000 lines for later tests.
        const qint64 elapsed = clock.elapsed();
        m_conn->exec("DELETE FROM T_BillDetail WHERE GoodsName = '慢'");
        m_detail->refresh();
        QVERIFY2(message.startsWith("报表模板 slow.fr3："), qPrintable(message));
        QVERIFY2(message.contains("运行超过 0.3 秒"), qPrintable(message));
        QVERIFY2(message.contains("BillDetail.TMoney * 2"), qPrintable(message));
        // The stop must come within ten times the limit.
        QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
    }

    void limitsStopTheReport_data() {
        QTest::addColumn<int>("maxPages");
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<QString>("message");
        dataRow("pages", 2, 100, "报表超过 2 页");
        dataRow("rows", 100, 2, "报表的数据超过 2 行");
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
            // The watchdog interrupts the endless loop after 100 ms, so evaluate returns an error.
            // Leaving the scope must hand the engine back in working order, as the next evaluate
            // shows.
            ScriptWatchdog watchdog(engine, std::chrono::milliseconds(100));
            QVERIFY(engine.evaluate("while (true) {}").isError());
            QVERIFY(watchdog.expired());
        }
        QCOMPARE(engine.evaluate("1 + 1").toInt(), 2);
        // A 60 s watchdog over quick code must not expire.
        ScriptWatchdog idle(engine, std::chrono::seconds(60));
        QCOMPARE(engine.evaluate("2 + 2").toInt(), 4);
        QVERIFY(!idle.expired());
    }

    // A full disk during an export: an error naming the file, and the file written before stays.
    void failedExportKeepsTheOldFile_data() {
        // An index into oldFileCase's writers: 0 is PDF, 1 is XLSX and 2 is RTF.
        QTest::addColumn<int>("writer");
        QTest::addColumn<QString>("extension");
        dataRow("pdf", 0, "pdf");
        dataRow("xlsx", 1, "xlsx");
        dataRow("rtf", 2, "rtf");
    }

private:
    // The writer of a _data row, the quotation prepared for it and an old file "报价单.<ext>" in a
    // folder of its own, for the cases where an export must leave that file as it was.
    struct OldFileCase {
        using Writer = bool (*)(const PreparedReport&, const QString&, QString*, TaskProgress*);
        // Shared signature: report, target file, error text and an optional progress object.
        Writer write;
        PreparedReport report;
        QDir dir;
        QString file;
    };
    // Reads the current data row's writer and extension and prepares Rpt_01. It then writes "old"
    // into 报价单.<ext> in a folder named <folder>-<ext>, so each case and format gets a folder of
    // its own.
    OldFileCase oldFileCase(const QString& folder) {
        QFETCH(int, writer);
        QFETCH(QString, extension);
        QFile f(TestDb::appDir() + "/Reports/Rpt_01.fr3");
        f.open(QIODevice::ReadOnly);
        OldFileCase c{
            std::array<OldFileCase::Writer, 3>{ExportReportPdf,
                                               [](const PreparedReport& r, const QString& f, QString* e,
                                                  TaskProgress* p) { return ExportReportXlsx(r, f, e, p); },
                                               ExportReportRtf}[writer],
            run(f.readAll()),
            QDir(QDir(m_dir.path()).filePath(folder + "-" + extension)),
            {}};
        // mkpath(".") creates the folder itself, along with any missing parents.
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
            // The limit holds only inside this scope. The export runs out of space after 256 bytes
            // and must fail.
            FileSizeLimit full(256);
            written = c.write(c.report, c.file, &error, nullptr);
        }
        QVERIFY(!written);
        QVERIFY2(error.startsWith("无法写入文件 " + c.file), qPrintable(error));
        QCOMPARE(TestDb::readBytes(c.file), QByteArray("old"));
        // Only the old file may remain in the folder, with no temporary or hidden part file beside
        // it.
        QCOMPARE(c.dir.entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(c.file).fileName()});
        // Without the limit the same writer succeeds, and the three-byte file becomes larger than
        // 256 bytes. This shows that the limit was what made the first attempt fail.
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
        // Set before the call, so the writer must throw TaskCancelled instead of finishing.
        progress.cancelled = true;
        QString error;
        QVERIFY_THROWS_EXCEPTION(TaskCancelled, c.write(c.report, c.file, &error, &progress));
        QCOMPARE(TestDb::readBytes(c.file), QByteArray("old"));
        QCOMPARE(c.dir.entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(c.file).fileName()});
    }

    void moneyFunctionIsRegistered() {
        const QList<ReportFunctionInfo>& functions = RegisteredReportFunctions();
        // Looks up the money function by its registered name before checking its declaration,
        // category and description.
        const auto it = std::find_if(functions.begin(), functions.end(),
                                     [](const ReportFunctionInfo& f) { return f.name == "FloatToCnMoney"; });
        QVERIFY(it != functions.end());
        QCOMPARE(it->declaration, QString("function FloatToCnMoney(AFloat: Double): string"));
        QCOMPARE(it->category, QString("Dovrel函数"));
        QCOMPARE(it->description, QString("人民币大写金额转换函数"));
    }

    void missingTemplateGivesAnEmptyPage() {
        // The temporary folder has no Reports folder, so the load finds nothing.
        const ReportTemplate t = LoadReportTemplate(QDir(m_dir.path()).filePath("Reports/NoSuch.fr3"));
        QVERIFY(t.isEmpty());
        // An empty template still prepares to one page with no items, and its PDF holds no text.
        const PreparedReport report = PrepareReport(t, m_data);
        QCOMPARE(report.pages.size(), 1);
        QVERIFY(report.pages[0].items.isEmpty());
        QVERIFY(pdfText(report).trimmed().isEmpty());
    }

    void pagesBreakWithHeadersAndFooters() {
        // 40 lines of 10 mm do not fit one page of 277 mm: headers repeat, footers count pages.
        QList<QVariantMap> more;
        // 37 more lines of 1 x 1 bring the first quotation to 40 lines and its total to 3125.67 +
        // 37 = 3162.67.
        for (int i = 0; i < 37; ++i)
            more << QVariantMap{{"GoodsName", QStringLiteral("补充%1").arg(i)}, {"Price", 1}, {"TNumber", 1}};
        StoreBillLines(*m_conn, "BJ-2026-12-12-0001", more);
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
        // Deleted right after preparing and before the checks, so a failed check does not leave
        // the lines for later tests.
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
        // 46 items: the title and header on page 1, 40 rows, one summary, a footer on each page
        // and the header repeated on page 2.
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
        // A Bill band with a BillDetail detail band. Each bill prints followed by its own lines,
        // which Line numbers from 1.
        const PreparedReport report = run(
            page("<band type=\"masterdata\" source=\"Bill\" height=\"8\"><text x=\"0\" y=\"0\" w=\"100\" "
                 "h=\"8\">BILL [Bill.BillCode]</text></band>"
                 "<band type=\"detaildata\" source=\"BillDetail\" master=\"Bill\" height=\"8\">"
                 "<text x=\"0\" y=\"0\" w=\"100\" h=\"8\">  [Line]. [BillDetail.GoodsName]</text></band>"));
        QStringList texts;
        for (const PlacedItem& i : report.pages[0].items)
            texts << i.text;
        QCOMPARE(texts, (QStringList{"BILL BJ-2026-12-12-0001", "  1. 无缝钢管", "  2. 电源适配器",
                                     "  3. 插头", "BILL BJ-2026-12-12-0002", "  1. 螺丝"}));
        // Walking the bills must not move the table's record. Later tests rely on it staying on
        // the first quotation.
        QCOMPARE(m_bill->recNo(), 0); // the window's current record is left alone

        // Sorted by safety mark so that equal marks sit together: CE (G02) comes before UL (G01,
        // G03). The sort is cleared right after preparing.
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
        // Group sums are 3000 for CE and 125 + 0.67 = 125.67 for UL. The summary adds both, giving
        // 3125.67.
        QCOMPARE(texts, (QStringList{"GROUP CE", "G02", "SUB 3000", "GROUP UL", "G01", "G03", "SUB 125.67",
                                     "ALL 3125.67"}));
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
