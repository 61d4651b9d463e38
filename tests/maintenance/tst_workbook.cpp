#include "DataRow.h"
#include "TestDb.h"
#include "TestWorkbook.h"
#include "core/Workbook.h"

#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>
#include <xlsxwriter.h>

// Reading workbooks without a spreadsheet program: .xlsx made here with libxlsxwriter, .xls from the
// fixture LibreOffice made from a CSV file (tests/maintenance/fixtures/goods.xls).
// Caps the address space while it lives, so a reader that holds too much fails with bad_alloc
// instead of taking the machine.
struct MemoryCap {
    explicit MemoryCap(rlim_t bytes) {
        if (getrlimit(RLIMIT_AS, &old) != 0)
            return;
        rlimit capped = old;
        capped.rlim_cur = bytes;
        set = setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~MemoryCap() {
        if (set)
            setrlimit(RLIMIT_AS, &old);
    }
    MemoryCap(const MemoryCap&) = delete;
    MemoryCap& operator=(const MemoryCap&) = delete;
    rlimit old{};
    bool set = false;
};

// Reads the first sheet with the address space capped; answers the refusal, or what went otherwise.
static QString readUnderCap(const QString& file, rlim_t bytes) {
    const MemoryCap cap(bytes);
    if (!cap.set)
        return QStringLiteral("the memory cap could not be set");
    try {
        ReadSheet(file, "Sheet1");
        return QStringLiteral("read the whole sheet");
    } catch (const WorkbookError& e) {
        return e.message();
    }
}

class TestWorkbook : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString xlsx(const QList<TestSheet>& sheets, int active = 0) {
        const QString path = m_dir.filePath(QStringLiteral("book%1.xlsx").arg(++m_count));
        WriteTestXlsx(path, sheets, active);
        return path;
    }
    int m_count = 0;

private slots:
    void xlsxCellsAsText() {
        const QString file =
            xlsx({{"Info", {{QString("只是说明")}}},
                  {"Sheet1",
                   {{QString("编码"), QString("名称"), QString("进价"), QVariant(), QString("日期")},
                    {QString("G1"), QString("螺丝"), 12, QVariant(), QDate(2026, 12, 1)},
                    {QString("G2"), QVariant(), 0.1 + 0.2, QVariant(), QVariant()},
                    {},
                    {QString("G3"), QString("垫圈 M6"), -1234567.25, QString("旁注")}}}},
                 1);
        const WorkbookInfo info = ReadWorkbookInfo(file);
        QCOMPARE(info.sheetNames, QStringList({"Info", "Sheet1"}));
        QCOMPARE(info.activeSheet, 1);

        const SheetData sheet = ReadSheet(file, "Sheet1");
        QCOMPARE(sheet.name, QString("Sheet1"));
        QCOMPARE(sheet.columnCount, 5);
        QCOMPARE(sheet.headings(), QStringList({"编码", "名称", "进价", "", "日期"}));
        QCOMPARE(sheet.rows.size(), 5);
        QCOMPARE(sheet.dataRowCount(), 3); // the blank row 4 is no record
        QCOMPARE(sheet.cell(2, 3), QString("12"));
        QCOMPARE(sheet.cell(2, 5), QString("2026-12-01"));
        QCOMPARE(sheet.cell(3, 2), QString());
        QCOMPARE(sheet.cell(3, 3), QString("0.3"));
        QCOMPARE(sheet.cell(5, 2), QString("垫圈 M6"));
        QCOMPARE(sheet.cell(5, 3), QString("-1234567.25"));
        QCOMPARE(sheet.cell(5, 4), QString("旁注"));
        QCOMPARE(sheet.cell(9, 9), QString());

        int reported = 0;
        ReadSheet(file, "Sheet1", [&](int rows) { reported = rows; });
        QCOMPARE(reported, 5);
    }

    // A number shows as a date only where its cell's format is one.
    void numberFormats_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        dataRow("scientific", "0.00E+00", "46357.5");
        dataRow("general", "General", "46357.5");
        dataRow("colour and quoted text", "[Red]0.00\" days\"", "46357.5");
        dataRow("chinese date", "yyyy\"年\"m\"月\"d\"日\"", "2026-12-01 12:00:00");
        dataRow("locale and weekday", "[$-F800]dddd, mmmm dd, yyyy", "2026-12-01 12:00:00");
        dataRow("time only", "hh:mm", "12:00:00");
        dataRow("elapsed hours", "[h]:mm", "12:00:00");
    }
    void numberFormats() {
        QFETCH(QString, format);
        QFETCH(QString, text);
        const QString path = m_dir.filePath("formats.xlsx");
        lxw_workbook* book = workbook_new(path.toUtf8().constData());
        lxw_format* f = workbook_add_format(book);
        format_set_num_format(f, format.toUtf8().constData());
        lxw_worksheet* ws = workbook_add_worksheet(book, "Sheet1");
        worksheet_write_number(ws, 0, 0, 46357.5, f);
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);
        QCOMPARE(ReadSheet(path, "Sheet1").cell(1, 1), text);
    }

    void xlsFixture() {
        const QString file = TestDb::fixturePath("maintenance/fixtures/goods.xls");
        const WorkbookInfo info = ReadWorkbookInfo(file);
        QCOMPARE(info.sheetNames, QStringList({"goods"}));
        const SheetData sheet = ReadSheet(file, "goods");
        QCOMPARE(sheet.headings(), QStringList({"货物编码", "货物名称", "进价", "到货日期"}));
        QCOMPARE(sheet.dataRowCount(), 3);
        QCOMPARE(sheet.rows[1], QStringList({"G001", "螺丝", "12", "2026-12-01"}));
        QCOMPARE(sheet.cell(3, 2), QString("螺母 M6"));
        QCOMPARE(sheet.cell(3, 3), QString("0.5"));
        QCOMPARE(sheet.cell(3, 4), QString());
        QVERIFY(SheetData::isBlank(sheet.rows[3]));
        QCOMPARE(sheet.rows[4], QStringList({"G003", "垫圈", "1234567", "2027-01-31"}));
    }

    void unreadableWorkbooks_data() {
        QTest::addColumn<QByteArray>("content");
        dataRow("text", QByteArray("编码,名称\nG1,螺丝\n"));
        dataRow("empty", QByteArray());
        dataRow("zip without a workbook", QByteArray("PK\x03\x04garbage", 13));
        dataRow("damaged xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
                                          "broken",
                                          14));
    }
    void unreadableWorkbooks() {
        QFETCH(QByteArray, content);
        const QString file = m_dir.filePath("bad.xls");
        TestDb::writeBytes(file, content);
        QVERIFY_THROWS_EXCEPTION(WorkbookError, ReadWorkbookInfo(file));
        QVERIFY_THROWS_EXCEPTION(WorkbookError, ReadSheet(file, "Sheet1"));
        QVERIFY_THROWS_EXCEPTION(WorkbookError, ReadWorkbookInfo(m_dir.filePath("missing.xlsx")));
    }

    void missingSheet() {
        const QString file = xlsx({{"Daten", {{QString("a")}}}});
        try {
            ReadSheet(file, "Sheet1");
            QFAIL("read a sheet the workbook does not have");
        } catch (const WorkbookError& e) {
            QVERIFY(e.message().contains("Sheet1"));
        }
        QVERIFY_THROWS_EXCEPTION(WorkbookError,
                                 ReadSheet(TestDb::fixturePath("maintenance/fixtures/goods.xls"), "Sheet1"));
    }

    // Cells libxlsxwriter does not write: rich text runs (phonetic runs left out), inline texts,
    // booleans, formulas with their cached values, error values.
    void handWrittenCells() {
        const QString file = m_dir.filePath("hand.xlsx");
        WriteTestXlsxXml(
            file,
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>编</t></r><r><rPr><b/></rPr>"
            "<t>码</t></r></is></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>"
            "<row r=\"3\"><c r=\"A3\" t=\"b\"><v>1</v></c><c r=\"B3\"><f>1+2</f><v>3</v></c>"
            "<c r=\"C3\" t=\"str\"><f>A1</f><v>编码</v></c><c r=\"D3\" t=\"e\"><v>#N/A</v></c></row>",
            {{"xl/sharedStrings.xml",
              "<sst><si><r><t>名</t></r><r><t>称</t></r><rPh><t>めい</t></rPh></si></sst>"}});
        const SheetData sheet = ReadSheet(file, "Sheet1");
        QCOMPARE(sheet.headings(), QStringList({"编码", "名称", "", ""}));
        QCOMPARE(sheet.rows[2], QStringList({"TRUE", "3", "编码", "#N/A"}));
        QCOMPARE(sheet.dataRowCount(), 1);
    }

    // A relation that points outside the archive is damage, not a crash.
    void partOutsideTheArchive() {
        const QString file = m_dir.filePath("outside.xlsx");
        WriteTestXlsxXml(file, "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>", {}, {},
                         "../../../../x.xml");
        QCOMPARE(ReadWorkbookInfo(file).sheetNames, QStringList({"Sheet1"}));
        QVERIFY_THROWS_EXCEPTION(WorkbookError, ReadSheet(file, "Sheet1"));
    }

    // A small file that names a cell in the last column of many rows is refused, not read until the
    // memory runs out (here capped, so the test fails with bad_alloc instead of taking the machine).
    void aSheetTooLargeForMemoryIsRefused() {
        QByteArray rows;
        for (int r = 1; r <= 200000; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) +
                    "\"><v>1</v></c></row>";
        const QString file = m_dir.filePath("wide.xlsx");
        WriteTestXlsxXml(file, rows);
        const QString refusal = readUnderCap(file, 4ull << 30);
        QVERIFY2(refusal.contains("太大"), qPrintable(refusal));
    }

    // A small file whose sheet inflates to gigabytes is read as it inflates and refused once it
    // holds too many cells; the part is never held in memory (capped here, so the test fails with
    // bad_alloc instead of taking the machine).
    void aSheetThatInflatesToGigabytesIsReadAsAStream() {
        const QString file = m_dir.filePath("bomb.xlsx");
        WriteTestXlsxXml(file, QByteArray("<row><c r=\"XFD1\"><v>1</v></c></row>").repeated(29959), {}, {},
                         "worksheets/sheet1.xml", 2560);
        QVERIFY(QFileInfo(file).size() < 20 << 20);
        const QString refusal = readUnderCap(file, 2ull << 30);
        QVERIFY2(refusal.contains("太大"), qPrintable(refusal));
    }

    void cellTexts_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("date");
        dataRow("integer", 46357.0, "46357", "2026-12-01");
        dataRow("noon", 46357.5, "46357.5", "2026-12-01 12:00:00");
        dataRow("just before midnight", 46357.9999999999, "46357.9999999999", "2026-12-02");
        dataRow("negative fraction", -0.125, "-0.125", "1899-12-29 21:00:00");
        // Spreadsheets count 1900 as a leap year: serials before its made-up 29 February are a day
        // later than a plain count from 1899-12-30.
        dataRow("first day of 1900", 1.0, "1", "1900-01-01");
        dataRow("last day of February 1900", 59.0, "59", "1900-02-28");
        dataRow("first day of March 1900", 61.0, "61", "1900-03-01");
        dataRow("large", 1e16, "1e+16", "");
    }
    void cellTexts() {
        QFETCH(double, value);
        QFETCH(QString, number);
        QFETCH(QString, date);
        QCOMPARE(NumberCellText(value), number);
        if (!date.isEmpty())
            QCOMPARE(DateCellText(value), date);
    }
};

QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
