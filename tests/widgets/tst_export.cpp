/*
 * Checks the export layer end to end as a Qt Test suite. Each test builds an ExportTable, passes
 * it to WriteExport (which writes files) or to ExportCsv, ExportText, ExportHtml or ExportRtf
 * (which return bytes), and then reads the result back through ReadZipEntry, TestCsv::texts, or
 * plain string and regex searches. Files go into the fixture's one temporary directory through
 * path(). Several write tests also require that no hidden .export-* file is left there afterwards.
 * The dialog tests install FakeSeams and queue a file name, a filter and message-box answers
 * before each call. They then inspect the dialog arguments and the messages it recorded.
 */
#include "DataRow.h"
#include "FakeSeams.h"
#include "FileSizeLimit.h"
#include "TestCsv.h"
#include "TestDb.h"
#include "core/ExportWriters.h"
#include "core/NumberText.h"
#include "core/TableObject.h"
#include "core/ZipArchive.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinder.h"
#include "widgets/GridExport.h"
#include "widgets/SaveTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Three data rows built to stress every writer: a comma and quotes in one text, braces, a line
// break and a backslash in another, a character beyond 16 bits, markup characters, and an empty
// cell. Only the price column holds numbers. Here 12.50 carries the two-decimals flag and 7 does
// not, which is what the workbook test relies on for the 0.00 format.
ExportTable sample() {
    return ExportTable::fromRows({"编号", "名称", "售价"},
                                 {{{"A01"}, {"电源, \"大\" 号"}, {"12.50", true, 12.5, true}},
                                  {{"B{2}"}, {"line1\nline2\\x"}, {"7", true, 7, false}},
                                  {{"𠀀"}, {"<b>&"}, {""}}});
}

} // namespace

// The export formats read back, the file-name rule, and the export of a grid through the save dialog.
class TestExport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every file a test writes sits in the single temporary directory, which QTemporaryDir removes
    // together with the fixture, so tests differ only by file name.
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

private slots:
    // Texts, including the caption row, must land in the shared-strings part with XML escapes, so
    // <b>& becomes &lt;b&gt;&amp;. Numbers land as bare values in the sheet, one row below the
    // caption row, so 12.5 is in C2 and 7 is in C3. The empty price of the third data row would be
    // C4 and must produce no cell at all.
    void workbook() {
        QString error;
        QVERIFY2(WriteExport(sample(), ExportFormat::Excel, path("list.xlsx"), &error), qPrintable(error));
        const QString strings = QString::fromUtf8(ReadZipEntry(path("list.xlsx"), "xl/sharedStrings.xml"));
        for (const char* s : {"编号", "名称", "售价", "A01", "B{2}", "𠀀", "&lt;b&gt;&amp;"})
            QVERIFY2(strings.contains(QString::fromUtf8(s)), s);
        const QString sheet = QString::fromUtf8(ReadZipEntry(path("list.xlsx"), "xl/worksheets/sheet1.xml"));
        QVERIFY(sheet.contains(QRegularExpression("r=\"C2\"[^>]*><v>12.5</v>")));
        QVERIFY(sheet.contains(QRegularExpression("r=\"C3\"[^>]*><v>7</v>")));
        QVERIFY(!sheet.contains("r=\"C4\"")); // an empty cell is left out
        const QString styles = QString::fromUtf8(ReadZipEntry(path("list.xlsx"), "xl/styles.xml"));
        QVERIFY(styles.contains("formatCode=\"0.00\""));
        // After a successful write, no hidden file matching .export-* may remain beside the
        // target. The streamed-workbook test ends with the same check.
        QVERIFY(QDir(m_dir.path()).entryList({".export-*"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    // The workbook stores what the grid shows (-2.675 shows -2.67, so -2.67 is stored under 0.00),
    // dates as dates with a date format, and a text beyond the cell limit cut to it with a warning
    // that names its rows.
    void workbookKeepsWhatTheGridShows() {
        // One character repeated ten times past kXlsxCellChars, so it must be cut. The expected
        // warning names that limit as 32767 characters.
        const QString huge(kXlsxCellChars + 10, u'长');
        // Sheet row 2 holds a price of -2.675 shown as -2.67, a date at midnight, a date-time with
        // 600 milliseconds, and the oversized text. Row 3 holds 1.005 shown as 1.00 and three
        // empty cells. Row 4 holds only an oversized text led by an emoji, which takes two UTF-16
        // units.
        const ExportTable table = ExportTable::fromRows(
            {"价", "日", "时", "注"},
            {{{"-2.67", true, -2.675, true},
              {"2024-01-02", QDateTime(QDate(2024, 1, 2), QTime())},
              {"2024-01-02 12:00:00", QDateTime(QDate(2024, 1, 2), QTime(12, 0, 0, 600))},
              {huge}},
             {{"1.00", true, 1.005, true}, {""}, {""}, {"短"}},
             {{""}, {""}, {""}, {"😀" + huge}}});
        QString error;
        QString warning;
        QVERIFY2(WriteExport(table, ExportFormat::Excel, path("types.xlsx"), &error, &warning),
                 qPrintable(error));
        // The rows as the sheet numbers them, under its caption row.
        QCOMPARE(warning, QString("工作表中以下行的文字超过 Excel 单元格的上限（32767 个字符），"
                                  "已截断到该长度：第 2、4 行"));
        // More than twenty such rows: the first twenty and the count, "行" said once.
        const QVector<QVector<ExportCell>> many(22, QVector<ExportCell>{{huge}});
        // Twenty-two oversized rows exceed the cap on listed rows. The warning must name sheet
        // rows 2 through 21 and then give the total of 22.
        QVERIFY(WriteExport(ExportTable::fromRows({"注"}, many), ExportFormat::Excel, path("many.xlsx"),
                            &error, &warning));
        QVERIFY2(warning.endsWith(
                     "第 2、3、4、5、6、7、8、9、10、11、12、13、14、15、16、17、18、19、20、21 等共 22 行"),
                 qPrintable(warning));
        // These three cases pin the rounding. -0.001 must come out as 0.00 with no minus sign,
        // -0.005 as -0.01, and -2.675 as -2.67, the text the grid shows for that value.
        QCOMPARE(FixedDecimals(-0.001, 2), QString("0.00"));
        QCOMPARE(FixedDecimals(-0.005, 2), QString("-0.01"));
        QCOMPARE(FixedDecimals(-2.675, 2), QString("-2.67"));
        const QString sheet = QString::fromUtf8(ReadZipEntry(path("types.xlsx"), "xl/worksheets/sheet1.xml"));
        // The stored values follow the shown texts: -2.675 is stored as -2.67 and 1.005 as 1.
        // Dates are stored as day serials: 2024-01-02 becomes 45293, and noon on that day 45293.5.
        // The 600 milliseconds therefore do not reach the stored value.
        QVERIFY(sheet.contains(QRegularExpression("r=\"A2\"[^>]*><v>-2.67</v>")));
        QVERIFY(sheet.contains(QRegularExpression("r=\"A3\"[^>]*><v>1</v>")));
        QVERIFY(sheet.contains(QRegularExpression("r=\"B2\"[^>]*><v>45293</v>")));
        QVERIFY(sheet.contains(QRegularExpression("r=\"C2\"[^>]*><v>45293.5</v>")));
        const QString styles = QString::fromUtf8(ReadZipEntry(path("types.xlsx"), "xl/styles.xml"));
        QVERIFY(styles.contains("formatCode=\"yyyy-mm-dd\""));
        QVERIFY(styles.contains("formatCode=\"yyyy-mm-dd hh:mm:ss\""));
        const QString strings = QString::fromUtf8(ReadZipEntry(path("types.xlsx"), "xl/sharedStrings.xml"));
        // The plain oversized text is cut to exactly kXlsxCellChars characters, and one character
        // more must not appear. The emoji-led text keeps the emoji plus kXlsxCellChars - 2
        // characters. The limit is therefore counted in UTF-16 units, and the surrogate pair is
        // kept whole.
        QVERIFY(strings.contains("<t>" + huge.left(kXlsxCellChars) + "</t>"));
        QVERIFY(!strings.contains(huge.left(kXlsxCellChars + 1)));
        QVERIFY(strings.contains("<t>😀" + huge.left(kXlsxCellChars - 2) + "</t>"));
        QVERIFY(strings.contains("<t>短</t>"));
    }

    // A list wider than a portrait page goes landscape with its columns shrunk to the printable width;
    // a narrow one stays portrait at its own widths.
    void rtfFitsThePage() {
        // RtfPageLayout turns column widths into cumulative right edges. Widths 1000 and 2000 give
        // edges 1000 and 3000, which fit a portrait page unscaled.
        const RtfPage narrow = RtfPageLayout({1000, 2000});
        QVERIFY(!narrow.landscape);
        QCOMPARE(narrow.columnEdges, (QVector<int>{1000, 3000}));
        QVERIFY(narrow.paperWidth < narrow.paperHeight);
        // Eleven columns of 3000 total 33000, too wide for the page, so the layout turns landscape
        // and scales the edges. The last edge must stay within the paper width less two margins,
        // and fall short of it by less than 11 units.
        const RtfPage wide = RtfPageLayout(QVector<int>(11, 3000));
        QVERIFY(wide.landscape);
        QVERIFY(wide.paperWidth > wide.paperHeight);
        QCOMPARE(wide.columnEdges.size(), 11);
        QVERIFY(wide.columnEdges.last() <= wide.paperWidth - 2 * wide.margin);
        QVERIFY(wide.columnEdges.last() > wide.paperWidth - 2 * wide.margin - 11);
        QVector<ExportCell> row;
        for (int c = 0; c < 11; ++c)
            row << ExportCell{QString(20, u'宽')};
        // The same check on written RTF. Eleven columns of twenty wide characters must produce a
        // landscape page of width 16838 and height 11906. Every \trowd line must carry eleven
        // \cellx edges, the last within the width less two margins of 1134.
        const QByteArray rtf = ExportRtf(ExportTable::fromRows(QStringList(11, "列"), {row}));
        QVERIFY(rtf.contains("\\landscape"));
        QVERIFY(rtf.contains("\\paperw16838\\paperh11906"));
        const QList<QByteArray> parts = rtf.split('\n');
        for (const QByteArray& line : parts)
            if (line.startsWith("\\trowd")) {
                QCOMPARE(line.count("\\cellx"), 11);
                // The number right after the last \cellx is that row's right edge; the offset of 6
                // skips the control word itself.
                const int last = line.mid(line.lastIndexOf("\\cellx") + 6).toInt();
                QVERIFY(last <= 16838 - 2 * 1134 && last > 16838 - 2 * 1134 - 11);
            }
    }

    // A long list is streamed: the texts are written into their cells, rows in order, numbers as
    // numbers, and the workbook reads as the short one does.
    void longWorkbookIsStreamed() {
        // This many rows is expected to switch the writer to streaming. The table is built from a
        // row count and a generator called with the zero-based row index, rather than from stored
        // rows.
        const int rows = kXlsxStreamingRows;
        const ExportTable table{{"编号", "售价"}, rows, [](int r) {
                                    return QVector<ExportCell>{{QStringLiteral("货物%1").arg(r)},
                                                               {QString::number(r), true, double(r), false}};
                                }};
        QString error;
        QVERIFY2(WriteExport(table, ExportFormat::Excel, path("long.xlsx"), &error), qPrintable(error));
        // The streamed workbook writes texts inline, each cell marked inlineStr, so the
        // shared-strings entry must read back empty.
        QVERIFY(ReadZipEntry(path("long.xlsx"), "xl/sharedStrings.xml").isEmpty());
        const QString sheet = QString::fromUtf8(ReadZipEntry(path("long.xlsx"), "xl/worksheets/sheet1.xml"));
        QVERIFY(sheet.contains(QRegularExpression("r=\"A1\"[^>]*t=\"inlineStr\"[^>]*><is><t>编号</t>")));
        QVERIFY(sheet.contains(QRegularExpression("r=\"A2\"[^>]*><is><t>货物0</t>")));
        // Generated row r sits on sheet row r + 2. The last row, rows - 1, therefore sits on sheet
        // row rows + 1, and both its text and its number are checked there.
        const QString last = QString::number(rows + 1);
        QVERIFY(sheet.contains(
            QRegularExpression(QStringLiteral("r=\"A%1\"[^>]*><is><t>货物%2</t>").arg(last).arg(rows - 1))));
        QVERIFY(sheet.contains(
            QRegularExpression(QStringLiteral("r=\"B%1\"[^>]*><v>%2</v>").arg(last).arg(rows - 1))));
        // The regexes alone would match rows written in any order, so row order in the XML is
        // checked directly.
        QVERIFY(sheet.indexOf("r=\"A2\"") < sheet.indexOf("r=\"A3\""));
        QVERIFY(QDir(m_dir.path()).entryList({".export-*"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    // CSV output starts with the three-byte UTF-8 byte order mark, which is cut off before
    // parsing. The read-back must give the caption row and three data rows with the comma, quotes,
    // line break and backslash intact, and the empty price as an empty field.
    void csvReadsBack() {
        const QByteArray bytes = ExportCsv(sample());
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QList<QStringList> rows = TestCsv::texts(QString::fromUtf8(bytes.mid(3)));
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], (QStringList{"编号", "名称", "售价"}));
        QCOMPARE(rows[1], (QStringList{"A01", "电源, \"大\" 号", "12.50"}));
        QCOMPARE(rows[2], (QStringList{"B{2}", "line1\nline2\\x", "7"}));
        QCOMPARE(rows[3], (QStringList{"𠀀", "<b>&", ""}));
    }

    // Texts a spreadsheet could run get a leading quote in the text files; texts that merely start
    // with a sign (a telephone number, a temperature range) go as they are.
    void csvKeepsFormulasAsText_data() {
        // Each row names a text and whether FormulaLike must flag it. A leading =, @, tab or
        // carriage return is flagged in every row here. A leading + or - is flagged only before
        // something formula-shaped: a cell reference, function, range, name, operator, quote or
        // semicolon. It is not flagged for a phone number, a temperature range, a bare or doubled
        // sign, a Chinese word, or a space after the sign. Only the first character counts, so a
        // space before = or an inner = stays unflagged.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("guarded");
        dataRow("equals", "=1+2", true);
        dataRow("hyperlink", "=HYPERLINK(\"http://example.com\";\"点击\")", true);
        dataRow("at function", "@SUM(A1)", true);
        dataRow("at alone", "@cmd", true);
        dataRow("tab", "\tTab", true);
        dataRow("carriage return", "\rCR", true);
        dataRow("plus command", "+cmd|' /C calc'!A0", true);
        dataRow("minus sum command", "-2+3+cmd|' /C calc'!A0", true);
        dataRow("plus function", "+SUM(A1:A2)", true);
        dataRow("plus range", "+A1:A2", true);
        dataRow("minus sheet reference", "-Sheet2!A1", true);
        dataRow("minus nested formula", "-1=1", true);
        dataRow("plus text argument", "+\"x\"", true);
        dataRow("minus list", "-1;2", true);
        dataRow("telephone", "+86 138 0000 0000", false);
        dataRow("temperature", "-20℃~+60℃", false);
        dataRow("minus", "-", false);
        dataRow("plus", "+", false);
        dataRow("two minus", "--", false);
        dataRow("plus cell", "+A1", true);
        dataRow("minus cell product", "-A1*2", true);
        dataRow("plus cells joined", "+A1&A2", true);
        dataRow("minus name", "-abc", true);
        dataRow("minus Chinese word", "-钢管", false);
        dataRow("minus space", "- 见附件", false);
        dataRow("equals inside", "a=b", false);
        dataRow("leading space", " =1+2", false);
    }
    // The text serves as a caption and as a data cell, so the guard must apply to captions too. A
    // guarded text gains a leading apostrophe in both text formats. The number cell -5.00 stays
    // bare even though it starts with a minus.
    void csvKeepsFormulasAsText() {
        QFETCH(QString, text);
        QFETCH(bool, guarded);
        QCOMPARE(FormulaLike(text), guarded);
        const QString shown = guarded ? "'" + text : text;
        const ExportTable table =
            ExportTable::fromRows({text, "名称"}, {{{text}, {"-5.00", true, -5, true}, {""}}});
        // A comma separator means CSV with its three BOM bytes cut off. A tab means the plain-text
        // export, which starts with no BOM.
        for (const QChar separator : {u',', u'\t'}) {
            const QString file = separator == u',' ? QString::fromUtf8(ExportCsv(table).mid(3))
                                                   : QString::fromUtf8(ExportText(table));
            const QList<QStringList> rows = TestCsv::texts(file, separator);
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows[0], (QStringList{shown, "名称"}));
            QCOMPARE(rows[1], (QStringList{shown, "-5.00", ""}));
        }
    }

    // Codes, texts that look like numbers or dates, and every separator and line break stay inside
    // their quoted cell; numbers go bare with the grid's decimals.
    void textFilesQuoteTexts_data() {
        // The format goes through the data table as an int and is turned back with
        // ExportFormat(format).
        QTest::addColumn<int>("format");
        dataRow("csv", int(ExportFormat::Csv));
        dataRow("txt", int(ExportFormat::Text));
    }
    void textFilesQuoteTexts() {
        QFETCH(int, format);
        // Each of these is a text cell that a spreadsheet would otherwise turn into a number or
        // date, or split apart. The cases are leading zeros, a long digit run, a thousands comma,
        // exponent form, a fixed decimal, an ISO date, separators, a line break, quotes, and outer
        // spaces.
        const QStringList texts{"0100001",    "01",    "123456789012345678",
                                "1,234",      "1E5",   "1.50",
                                "2024-01-02", "a;b",   "c\td",
                                "e\nf",       "\"q\"", " sp "};
        QVector<ExportCell> row;
        for (const QString& t : texts)
            row << ExportCell{t};
        row << ExportCell{"12.30", true, 12.3, true} << ExportCell{""}
            << ExportCell{"2024-01-02", QDateTime(QDate(2024, 1, 2), QTime())};
        const ExportTable table = ExportTable::fromRows(QStringList(row.size(), "列"), {row});
        const bool csv = ExportFormat(format) == ExportFormat::Csv;
        QByteArray bytes = csv ? ExportCsv(table) : ExportText(table);
        if (csv)
            bytes = bytes.mid(3);
        const QString text = QString::fromUtf8(bytes);
        // Each text must appear wrapped in double quotes with every inner double quote doubled, in
        // both formats.
        for (const QString& t : texts) {
            QString q = t;
            QVERIFY2(text.contains('"' + q.replace("\"", "\"\"") + '"'), qPrintable(t));
        }
        // The number 12.30, the empty cell and the date follow unquoted. Two separators in a row
        // mark the empty cell, and the date goes out as its shown text.
        QVERIFY(text.contains(QString(csv ? "," : "\t") + "12.30" + (csv ? ",," : "\t\t") + "2024-01-02"));
        const QList<QStringList> rows = TestCsv::texts(text, csv ? u',' : u'\t');
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1], (texts + QStringList{"12.30", "", "2024-01-02"}));
    }

    void htmlIsEscaped() {
        // The title passed to ExportHtml is escaped like a cell text. Captions become th cells,
        // quotes become &quot;, and number cells carry class n.
        const QString html = QString::fromUtf8(ExportHtml(sample(), "a<b"));
        QVERIFY(html.contains("<meta charset=\"utf-8\">"));
        QVERIFY(html.contains("<title>a&lt;b</title>"));
        QVERIFY(html.contains("<th>编号</th><th>名称</th><th>售价</th>"));
        QVERIFY(html.contains(">&lt;b&gt;&amp;</td>"));
        QVERIFY(html.contains(">电源, &quot;大&quot; 号</td>"));
        QVERIFY(html.contains(QRegularExpression("<td class=\"n\"[^>]*>12.50</td>")));
    }

    // Text cells carry the spreadsheet text format; line breaks and outer or repeated spaces are kept.
    void htmlKeepsTexts() {
        // A run of spaces, and a single trailing space, each become &nbsp;, and the line break
        // becomes <br>. This keeps spacing that an HTML reader would otherwise collapse.
        const ExportTable table = ExportTable::fromRows(
            {"a", "b", "c", "d"},
            {{{"0100001"}, {"  two\nlines  and "}, {"-2.68", true, -2.675, true}, {""}}});
        const QString html = QString::fromUtf8(ExportHtml(table, "t"));
        QVERIFY(html.contains(
            "<td class=\"t\" style=\"mso-number-format:'\\@'\" sdnum=\"1033;0;@\">0100001</td>"));
        QVERIFY(html.contains(">&nbsp;&nbsp;two<br>lines&nbsp;&nbsp;and&nbsp;</td>"));
        // The number stored is the one the grid shows.
        QVERIFY(html.contains(QRegularExpression("sdval=\"-2.6699+\\d*\"")));
        // An empty cell is a bare td with no class or style.
        QVERIFY(html.contains("<td></td>"));
    }

    // Control characters, which a workbook or a web page would drop, show as their symbols; texts that
    // look like a workbook's character codes (_x0041_) are escaped so they read back as written.
    void controlsAndCodesSurvive() {
        // The first cell mixes U+0001, ESC and DEL with letters. The second holds two complete
        // _xHHHH_ codes and one incomplete one.
        const ExportTable table = ExportTable::fromRows(
            {"a", "b"},
            {{{QString("x") + QChar(1) + "y" + QChar(0x1B) + QChar(0x7F)}, {"_x0041__x0042_ a_x004"}}});
        // Each control becomes its Control Pictures symbol: U+2400 plus its code, and U+2421 for
        // DEL.
        const QString shown = QString("x") + QChar(0x2401) + "y" + QChar(0x241B) + QChar(0x2421);
        QString error;
        QVERIFY2(WriteExport(table, ExportFormat::Excel, path("codes.xlsx"), &error), qPrintable(error));
        const QString strings = QString::fromUtf8(ReadZipEntry(path("codes.xlsx"), "xl/sharedStrings.xml"));
        QVERIFY2(strings.contains("<t>" + shown + "</t>"), qPrintable(strings));
        // In the workbook, each complete code's leading underscore is escaped as _x005F_, so a
        // reader decodes it back to the literal text. The incomplete _x004 is left alone. The web
        // page needs no such escape and shows the codes unchanged.
        QVERIFY2(strings.contains("<t>_x005F_x0041__x005F_x0042_ a_x004</t>"), qPrintable(strings));
        const QString html = QString::fromUtf8(ExportHtml(table, "t"));
        QVERIFY(html.contains(">" + shown + "</td>"));
        QVERIFY(html.contains(">_x0041__x0042_ a_x004</td>"));
        // Near the cell limit the escapes count as well: the text is cut shorter, not refused.
        const ExportTable near = ExportTable::fromRows({"a"}, {{{QString("_x0041_").repeated(4681)}}});
        QString warning;
        QVERIFY2(WriteExport(near, ExportFormat::Excel, path("near.xlsx"), &error, &warning),
                 qPrintable(error));
        QVERIFY2(warning.endsWith("第 2 行"), qPrintable(warning));
    }

    // U+FFFE and U+FFFF may not stand in XML: one of them left the whole sheet unreadable (LibreOffice
    // showed no rows at all) while the export reported success. They show as the replacement sign.
    void nonCharactersKeepTheWorkbookReadable() {
        // Two rows, one with U+FFFE and one with U+FFFF, each between two letters.
        const ExportTable table = ExportTable::fromRows(
            {"a"}, {{{QString("A") + QChar(0xFFFE) + "B"}}, {{QString("C") + QChar(0xFFFF) + "D"}}});
        QString error;
        QVERIFY2(WriteExport(table, ExportFormat::Excel, path("nonchars.xlsx"), &error), qPrintable(error));
        const QByteArray strings = ReadZipEntry(path("nonchars.xlsx"), "xl/sharedStrings.xml");
        // The shared strings are parsed to the end with QXmlStreamReader; any error means XML
        // readers would reject the part.
        QXmlStreamReader xml(strings);
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        const QString text = QString::fromUtf8(strings);
        // Both non-characters must become U+FFFD while the letters around them stay.
        QVERIFY2(text.contains(QString("<t>A") + QChar(0xFFFD) + "B</t>") &&
                     text.contains(QString("<t>C") + QChar(0xFFFD) + "D</t>"),
                 qPrintable(text));
        // A web page's reader drops them silently.
        QVERIFY(QString::fromUtf8(ExportHtml(table, "t")).contains(QString(">C") + QChar(0xFFFD) + "D</td>"));
    }

    void rtfEscapes() {
        const QByteArray rtf = ExportRtf(sample());
        QVERIFY(rtf.startsWith("{\\rtf1"));
        QVERIFY(rtf.endsWith("}\n"));
        for (char c : rtf)
            QVERIFY(static_cast<unsigned char>(c) < 0x80); // pure ASCII
        QVERIFY(rtf.contains("\\u32534?\\u21495?"));       // 编号
        QVERIFY(rtf.contains("B\\{2\\}"));
        QVERIFY(rtf.contains("line1\\line line2\\\\x"));
        // U+20000 splits into surrogates 0xD840 and 0xDC00, which are written as the signed values
        // -10176 and -9216, each with its ? fallback.
        QVERIFY(rtf.contains("\\u-10176?\\u-9216?")); // a character beyond 16 bits as its surrogate pair
        // Four \row marks: the caption row plus the three data rows.
        QCOMPARE(rtf.count("\\row"), 4);
        // Unescaped opening and closing braces must balance, so the escaped braces from B{2} leave
        // the groups intact.
        QCOMPARE(rtf.count("{") - rtf.count("\\{"), rtf.count("}") - rtf.count("\\}"));
        // Control characters, which a word processor drops, show as their symbols as in the other
        // formats (U+0001 as U+2401, DEL as U+2421); a tab stays a tab.
        const QByteArray controls = ExportRtf(
            ExportTable::fromRows({"a"}, {{{QString("x") + QChar(1) + "y" + QChar(0x7F) + "\tz"}}}));
        // U+2401 is 9217 and U+2421 is 9249 in decimal; the tab passes through as a raw tab byte.
        QVERIFY2(controls.contains("x\\u9217?y\\u9249?\tz"), controls.constData());
    }

    void textIsTabSeparated() {
        // The tab-separated export carries no byte order mark and begins directly with the quoted
        // captions.
        const QString text = QString::fromUtf8(ExportText(sample()));
        QVERIFY(text.startsWith("\"编号\"\t\"名称\"\t\"售价\"\n"));
        const QList<QStringList> rows = TestCsv::texts(text, u'\t');
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[2], (QStringList{"B{2}", "line1\nline2\\x", "7"}));
    }

    void fileNameRule_data() {
        // The rows show the rule. A name that already ends in the extension letters is kept, with
        // case ignored, even with no dot before them, as reportxlsx shows. Otherwise a dot and the
        // extension are appended, even after another extension, as in report.dat and a.rtf.bak.
        // Html uses htm.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("written");
        dataRow("report.TXT kept", "report.TXT", int(ExportFormat::Text), "report.TXT");
        dataRow("report.dat gets .txt", "report.dat", int(ExportFormat::Text), "report.dat.txt");
        dataRow("reportxlsx kept", "reportxlsx", int(ExportFormat::Excel), "reportxlsx");
        dataRow("reportxls gets .xlsx", "reportxls", int(ExportFormat::Excel), "reportxls.xlsx");
        dataRow("report.CSV kept", "report.CSV", int(ExportFormat::Csv), "report.CSV");
        dataRow("no extension", "清单", int(ExportFormat::Html), "清单.htm");
        dataRow("rtf", "a.rtf.bak", int(ExportFormat::Rtf), "a.rtf.bak.rtf");
    }
    void fileNameRule() {
        QFETCH(QString, chosen);
        QFETCH(int, format);
        QFETCH(QString, written);
        QCOMPARE(ExportFileName(chosen, ExportFormat(format)), written);
    }

    void unwritableFileLeavesNothing() {
        QString error;
        // A target in a directory that does not exist makes WriteExport fail with a non-empty
        // error, on the text path and the workbook path alike.
        QVERIFY(!WriteExport(sample(), ExportFormat::Csv, path("no/such/dir/x.csv"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!WriteExport(sample(), ExportFormat::Excel, path("no/such/dir/x.xlsx"), &error));
        // An existing file stays as it was when the new content cannot be put in its place.
        QVERIFY(QDir(m_dir.path()).mkdir("locked"));
        TestDb::writeBytes(path("locked/old.txt"), "old");
        // Owner read and execute only, so nothing in the directory can be created or replaced.
        // Write permission is restored before the check so the temporary directory can still be
        // removed.
        QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::ExeOwner);
        const bool refused = !WriteExport(sample(), ExportFormat::Text, path("locked/old.txt"), &error);
        QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (refused) // root may write anyway
            QCOMPARE(TestDb::readBytes(path("locked/old.txt")), QByteArray("old"));
    }

    // A full disk during an export: an error naming the file, and the file written before stays.
    void fullDiskKeepsTheOldFile_data() {
        // One row per format, tagged by its extension.
        QTest::addColumn<int>("format");
        for (ExportFormat f : {ExportFormat::Excel, ExportFormat::Csv, ExportFormat::Html, ExportFormat::Rtf,
                               ExportFormat::Text})
            dataRow(qPrintable(ExportExtension(f)), int(f));
    }
    void fullDiskKeepsTheOldFile() {
        QFETCH(int, format);
        QVector<QVector<ExportCell>> rows;
        // A hundred rows, enough in every format to pass the 1024 bytes checked at the end.
        for (int i = 0; i < 100; ++i)
            rows << QVector<ExportCell>{
                {QStringLiteral("货物%1").arg(i)}, {"说明文字"}, {"1.50", true, 1.5, true}};
        const ExportTable table = ExportTable::fromRows({"名称", "说明", "售价"}, rows);
        const QDir dir(path("full-" + ExportExtension(ExportFormat(format))));
        QVERIFY(dir.mkpath("."));
        const QString file = dir.filePath("清单." + ExportExtension(ExportFormat(format)));
        TestDb::writeBytes(file, "old");
        QString error;
        bool written;
        {
            // The first write runs only while this FileSizeLimit of 1024 is alive. The limit ends
            // with the block, before the retry below.
            FileSizeLimit full(1024);
            written = WriteExport(table, ExportFormat(format), file, &error);
        }
        QVERIFY(!written);
        // The error must begin with the message prefix and the full path. The old bytes must
        // survive, and the directory must hold only the target, so no partial or extra file
        // remains.
        QVERIFY2(error.startsWith("无法写入文件 " + file), qPrintable(error));
        QCOMPARE(TestDb::readBytes(file), QByteArray("old"));
        QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
        // With the limit gone, the same export succeeds and replaces the old bytes with more than
        // 1024.
        QVERIFY2(WriteExport(table, ExportFormat(format), file, &error), qPrintable(error));
        QVERIFY(TestDb::readBytes(file).size() > 1024);
    }

    // The save dialog confirms replacing the name typed; a file that exists only under the name with
    // the extension added is replaced only when the user says so.
    void appendedExtensionAsksBeforeReplacing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("answer");
        // An answer of 0 queues no message-box reply.
        QTest::addColumn<QString>("written"); // empty: nothing is written
        QTest::addColumn<bool>("asked");
        // A typed extension, in any case, is never questioned. An added extension is questioned
        // only when a.pdf exists, and the answer then decides; No yields an empty result. An empty
        // name stands for a cancelled dialog.
        dataRow("extension typed, file exists", "a.pdf", true, 0, "a.pdf", false);
        dataRow("extension typed in capitals", "a.PDF", false, 0, "a.PDF", false);
        dataRow("added, no such file", "a", false, 0, "a.pdf", false);
        dataRow("added over a file, yes", "a", true, int(QMessageBox::Yes), "a.pdf", true);
        dataRow("added over a file, no", "a", true, int(QMessageBox::No), "", true);
        dataRow("cancelled", "", false, 0, "", false);
    }
    void appendedExtensionAsksBeforeReplacing() {
        QFETCH(QString, typed);
        QFETCH(bool, exists);
        QFETCH(int, answer);
        QFETCH(QString, written);
        QFETCH(bool, asked);
        // install returns the object that records each message shown and supplies the queued
        // answers.
        FakeSeams* seams = FakeSeams::install();
        if (answer)
            seams->answers << QMessageBox::StandardButton(answer);
        QTemporaryDir dir;
        if (exists)
            TestDb::writeBytes(dir.filePath("a.pdf"), "old");
        // An empty typed name becomes an empty path, as the dialog returns when cancelled.
        const QString chosen = typed.isEmpty() ? QString() : dir.filePath(typed);
        QCOMPARE(SaveTargetWithExtension(nullptr, chosen, ".pdf"),
                 written.isEmpty() ? QString() : dir.filePath(written));
        // At most one question, whose text names the native-separator path of the file with the
        // extension added.
        QCOMPARE(seams->messages.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(seams->messages[0].text,
                     "文件 " + QDir::toNativeSeparators(dir.filePath("a.pdf")) + " 已存在，是否替换？");
    }

    void exportGridThroughTheDialog() {
        FakeSeams* seams = FakeSeams::install();
        // Three goods rows in T_Goods are shown through a grid whose ID column is hidden and whose
        // price shows two decimals. C3's price is NULL.
        const QString db = path("grid.db");
        TestDb::buildSqlite(db, false);
        DbConnection conn;
        QVERIFY(conn.open(ConnectionSettings::embedded(db)));
        conn.exec("INSERT INTO T_Goods (Code, Name, OutPrice) VALUES ('A1', '甲', 1.5), ('B2', '乙', 2), "
                  "('C3', '丙', NULL)");
        TableObject goods(&conn, "T_Goods");
        DataSource source(&goods);
        DataGrid grid(&source);
        GridColumn price = GridColumn::titled("OutPrice", "售价");
        price.twoDecimals = true;
        GridColumn hidden = GridColumn::titled("ID", "编号");
        hidden.visible = false;
        grid.setColumns(
            {GridColumn::titled("Code", "代码"), hidden, GridColumn::titled("Name", "名称"), price});

        // Not yet loaded.
        ExportGrid(&grid, "货物列表");
        // Before the table is opened, the export shows exactly one error message.
        QCOMPARE(seams->messages.size(), 1);
        QCOMPARE(seams->messages[0].caption, QString("错误"));
        QCOMPARE(seams->messages[0].text, QString("请先查询资料！"));

        // The filter excludes B2, so only A1 and C3 reach the export.
        goods.open();
        goods.setFilter({{"Code", FilterCondition::Op::NotEqual, "B2"}});
        goods.setFiltered(true);
        // The dialog proposes the title inside the current directory, as the expected default path
        // shows.
        QDir::setCurrent(m_dir.path());
        // Cancelled: nothing written.
        seams->nextFileName.clear();
        ExportGrid(&grid, "货物列表");
        // With no file name queued, the dialog returns empty. lastDialog holds its caption,
        // default path and filter list, in that order, with the filters in format order.
        QCOMPARE(seams->lastDialog[0], QString("请选择保存数据的位置及文件格式..."));
        QCOMPARE(seams->lastDialog[1], QDir(m_dir.path()).filePath("货物列表"));
        QCOMPARE(seams->lastDialog[2],
                 QString("Microsoft Excel Workbook (*.xlsx);;Comma separated values (*.csv);;"
                         "HTML file (*.htm);;Rich Text Format (*.rtf);;Text files (*.txt)"));
        QVERIFY(!QFile::exists(path("货物列表.xlsx")));

        // goods.dat under the text filter gets .txt added. The file holds only the visible
        // columns, quoted texts, the price 1.50 bare, and C3's NULL price as an empty field.
        seams->nextFileName = path("goods.dat");
        seams->nextFilter = "Text files (*.txt)";
        ExportGrid(&grid, "货物列表");
        QCOMPARE(QString::fromUtf8(TestDb::readBytes(path("goods.dat.txt"))),
                 QString("\"代码\"\t\"名称\"\t\"售价\"\n\"A1\"\t\"甲\"\t1.50\n\"C3\"\t\"丙\"\t\n"));
        // The export leaves the grid with no selected rows.
        QVERIFY(grid.selectionModel()->selectedRows().isEmpty());

        // A column moved by the user exports in its new place.
        grid.horizontalHeader()->moveSection(3, 0);
        // Moving the price from visual position 3 to 0 reorders the header. The CSV captions
        // follow that visual order, not the column list.
        seams->nextFileName = path("goods");
        seams->nextFilter = "Comma separated values (*.csv)";
        ExportGrid(&grid, "货物列表");
        QCOMPARE(TestCsv::texts(QString::fromUtf8(TestDb::readBytes(path("goods.csv")).mid(3))).value(0),
                 (QStringList{"售价", "代码", "名称"}));

        // A target in a missing directory gives a second error message and creates no directory.
        seams->nextFileName = path("missing/goods.csv");
        ExportGrid(&grid, "货物列表");
        QCOMPARE(seams->messages.size(), 2);
        QCOMPARE(seams->messages[1].caption, QString("错误"));
        QVERIFY(!QFile::exists(path("missing")));

        // A name beyond the workbook's cell limit is cut, and the user is told which row of the sheet
        // (the grid's second, under the caption row).
        conn.exec("UPDATE T_Goods SET Name = ? WHERE Code = 'C3'", {QString(40000, u'长')});
        // After the refresh, C3's 40000-character name exceeds the cell limit. C3 is the grid's
        // second row, so it is sheet row 3. The file is still written, and the message carries the
        // warning caption.
        goods.refresh();
        seams->nextFileName = path("cut");
        seams->nextFilter = "Microsoft Excel Workbook (*.xlsx)";
        ExportGrid(&grid, "货物列表");
        QCOMPARE(seams->messages.size(), 3);
        QCOMPARE(seams->messages[2].caption, QString("警告"));
        QVERIFY2(seams->messages[2].text.endsWith("第 3 行"), qPrintable(seams->messages[2].text));
        QVERIFY(QFile::exists(path("cut.xlsx")));
    }
};

// QTEST_MAIN supplies main, which creates the application object and runs every private slot, with
// each _data slot feeding the test of the same name.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
