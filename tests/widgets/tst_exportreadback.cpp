#include "TestCsv.h"
#include "TestDb.h"
#include "core/DbConnection.h"
#include "core/ExportWriters.h"
#include "core/TableObject.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinder.h"
#include "widgets/GridExport.h"
#include "widgets/TableModel.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Texts a spreadsheet must not take for numbers, dates or formulas, and texts that a separator, a
// quote or a line break would split.
const QStringList kHostileTexts = {
    "0100001",
    "01",
    "123456789012345678",
    "1,234",
    "1E5",
    "1.50",
    "2024-01-02",
    "电源 \"大\" 号, 220V; 50Hz",
    "tab\there",
    "line1\nline2",
    "  outer spaces  ",
    "😀 表情 𠀀",
    "=1+1",
    "+SUM(A1)",
    "-2+3",
    "@cmd",
    "=HYPERLINK(\"http://example.com\";\"点击\")",
    "+cmd|' /C calc'!A0",
    "+86 138 0000 0000",
    "-20℃~+60℃",
    "_x0041__x0042_",
    "",
    "-5",
};

// The value type LibreOffice gave each cell of a flat OpenDocument sheet, row by row: "float" for a
// number, "date" for a date, "string" for a text, empty for an empty cell.
QList<QStringList> valueTypes(const QByteArray& fods) {
    QList<QStringList> rows;
    QXmlStreamReader x(fods);
    while (!x.atEnd() && x.readNext() != QXmlStreamReader::Invalid) {
        if (!x.isStartElement())
            continue;
        if (x.name() == u"table-row") {
            rows << QStringList();
        } else if (!rows.isEmpty() && (x.name() == u"table-cell" || x.name() == u"covered-table-cell")) {
            const int repeated = std::max(1, x.attributes().value("table:number-columns-repeated").toInt());
            const QString type = x.attributes().value("office:value-type").toString();
            for (int i = 0; i < repeated && rows.last().size() < 64; ++i)
                rows.last() << type;
        }
    }
    return rows;
}

} // namespace

// Every grid export format opened in LibreOffice reads back as the grid shows it: texts as the same
// texts (formula-like ones inert), numbers as numbers, dates as dates, and every column of the RTF on
// the page.
class TestExportReadBack : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // Converts the files in one LibreOffice run each for the input filter given.
    void convert(const QString& infilter, const QStringList& files, const QString& to) {
        const QString soffice = QStandardPaths::findExecutable("soffice");
        QVERIFY2(!soffice.isEmpty(), "LibreOffice (soffice) is not installed: run scripts/install-deps.sh");
        QStringList args{"-env:UserInstallation=file://" + path("profile"), "--headless", "--norestore"};
        if (!infilter.isEmpty())
            args << "--infilter=" + infilter;
        args << "--convert-to" << to << "--outdir" << path("out");
        for (const QString& f : files)
            args << path(f);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(soffice, args);
        QVERIFY(p.waitForFinished(240000));
        QVERIFY2(p.exitCode() == 0, p.readAll().constData());
    }

    QList<QList<TestCsv::Cell>> readBack(const QString& name) {
        return TestCsv::cells(QString::fromUtf8(TestDb::readBytes(path("out/" + name))));
    }

private slots:
    void everyFormatReadsBack() {
        const QString db = path("lines.db");
        TestDb::buildSqlite(db, false);
        DbConnection conn;
        QVERIFY(conn.open(ConnectionSettings::embedded(db)));
        const QString longText = QString(40000, u'长');
        const QList<double> prices{-2.675, 12.3, 0, -1234567.891, 999999999.99, 0.01};
        const QList<double> counts{1e15, -7, 3.25, 0.5, 123456789012, 1};
        for (int i = 0; i < kHostileTexts.size(); ++i) {
            const QVariant day =
                i % 4 == 3 ? QVariant()
                           : QVariant(QDateTime(QDate(2024, 1, 2 + i), i % 2 ? QTime(13, 45, 6) : QTime()));
            const QString remark = i == 2 ? longText : kHostileTexts[(i + 5) % kHostileTexts.size()];
            conn.exec(
                "INSERT INTO T_BillDetail (BillCode, GoodsCode, GoodsName, Remark, Price, TNumber, AddDate) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                {"BJ1", kHostileTexts[i], kHostileTexts[(i + 11) % kHostileTexts.size()], remark,
                 i == 5 ? QVariant() : QVariant(prices[i % prices.size()]), counts[i % counts.size()], day});
        }
        TableObject lines(&conn, "T_BillDetail");
        DataSource source(&lines);
        DataGrid grid(&source);
        GridColumn price = GridColumn::titled("Price", "单价");
        price.twoDecimals = true;
        grid.setColumns({GridColumn::titled("GoodsCode", "货物编码"),
                         GridColumn::titled("GoodsName", "名称, \"全称\""),
                         GridColumn::titled("Remark", "备注"), price, GridColumn::titled("TNumber", "数量"),
                         GridColumn::titled("AddDate", "日期")});
        lines.open();
        const ExportTable table = GridSnapshot(&grid);
        QCOMPARE(table.rowCount, kHostileTexts.size());

        const QList<std::pair<QString, ExportFormat>> files{{"x.xlsx", ExportFormat::Excel},
                                                            {"h.htm", ExportFormat::Html},
                                                            {"c.csv", ExportFormat::Csv},
                                                            {"t.txt", ExportFormat::Text}};
        for (const auto& [file, format] : files) {
            QString error;
            QString warning;
            QVERIFY2(WriteExport(table, format, path(file), &error, &warning), qPrintable(error));
            QCOMPARE(warning.isEmpty(), format != ExportFormat::Excel);
        }
        // LibreOffice writes what it read with every text cell quoted, so a text shows as one.
        const QString out = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,true,false,false";
        convert({}, {"x.xlsx"}, out);
        convert("HTML (StarCalc)", {"h.htm"}, out);
        // A spreadsheet user's import of the text files: comma, tab and semicolon all separate, quoted
        // fields are texts, special numbers (dates, thousands) are detected.
        convert("Text - txt - csv (StarCalc):44/9/59,34,76,1,,0,true,true", {"c.csv", "t.txt"}, out);
        QVERIFY(QFile::exists(path("out/c.csv")) && QFile::exists(path("out/t.csv")));
        // The same files as LibreOffice's own sheets, which say each cell's type.
        convert({}, {"x.xlsx"}, "fods");
        convert("HTML (StarCalc)", {"h.htm"}, "fods");
        convert("Text - txt - csv (StarCalc):44/9/59,34,76,1,,0,true,true", {"c.csv", "t.txt"}, "fods");

        int failures = 0;
        for (const auto& [file, format] : files) {
            const QString name = file.section(u'.', 0, 0);
            const QList<QList<TestCsv::Cell>> rows = readBack(name + ".csv");
            const QList<QStringList> types = valueTypes(TestDb::readBytes(path("out/" + name + ".fods")));
            QCOMPARE(rows.size(), table.rowCount + 1);
            QStringList wrong;
            auto check = [&](bool ok, const QString& where) {
                if (!ok)
                    wrong << where;
            };
            for (int c = 0; c < table.captions.size(); ++c)
                QCOMPARE(rows[0].value(c).text, table.captions[c]);
            const bool textFile = format == ExportFormat::Csv || format == ExportFormat::Text;
            for (int r = 0; r < table.rowCount; ++r) {
                const QVector<ExportCell> cells = table.row(r);
                QCOMPARE(rows[r + 1].size(), cells.size());
                for (int c = 0; c < cells.size(); ++c) {
                    const ExportCell& want = cells[c];
                    const TestCsv::Cell got = rows[r + 1][c];
                    const QString where =
                        QStringLiteral("%1 row %2 column %3: read \"%4\" (%6 characters) for \"%5\" (%7)")
                            .arg(file)
                            .arg(r + 1)
                            .arg(c + 1)
                            .arg(got.text.left(40), want.text.left(40))
                            .arg(got.text.size())
                            .arg(want.text.size());
                    const QString type = types.value(r + 1).value(c);
                    if (want.numeric) {
                        check(!got.quoted && type == "float", where + " as " + type);
                        // The grid's decimals travel with the number where the format can say so.
                        if (want.twoDecimals && !textFile)
                            check(got.text == want.text, where);
                        else
                            check(got.text.toDouble() == want.text.toDouble(), where);
                    } else if (want.date.isValid()) {
                        check(!got.quoted && got.text == want.text && type == "date", where + " as " + type);
                    } else if (want.text.isEmpty()) {
                        check(got.text.isEmpty(), where);
                    } else {
                        QString text = want.text;
                        // The text files guard formula-like texts with a leading apostrophe, which a
                        // spreadsheet keeps as part of the text.
                        if (textFile && FormulaLike(text))
                            text.prepend(u'\'');
                        if (format == ExportFormat::Excel)
                            text.truncate(kXlsxCellChars);
                        // LibreOffice's HTML reader turns a tab into a space and drops a character
                        // beyond the first plane of Chinese (as a character and as an entity alike).
                        // Its cells also break a paragraph after every 16,368 characters.
                        QString read = got.text;
                        if (format == ExportFormat::Html) {
                            text.replace(u'\t', u' ');
                            text.remove(QString::fromUcs4(U"\U00020000"));
                            if (text.size() > 16368 && !text.contains(u'\n'))
                                read.remove(u'\n');
                        }
                        check(got.quoted && read == text && type == "string", where + " as " + type);
                    }
                }
            }
            if (!wrong.isEmpty())
                qWarning("%s", qPrintable(wrong.join(u'\n')));
            failures += wrong.size();
        }
        QCOMPARE(failures, 0);

        // Writer reads the RTF table with every cell, in order: its text export puts each cell on a
        // line of its own (spaces are compared apart, since it may change their kind).
        QString error;
        QVERIFY2(WriteExport(table, ExportFormat::Rtf, path("r.rtf"), &error), qPrintable(error));
        convert({}, {"r.rtf"}, "txt:Text (encoded):UTF8");
        const QRegularExpression space("[\\s\\x{2006}\\x{feff}]");
        QString want = table.captions.join(QString());
        for (int r = 0; r < table.rowCount; ++r)
            for (const ExportCell& c : table.row(r))
                want += c.text;
        const QString got = QString::fromUtf8(TestDb::readBytes(path("out/r.txt"))).remove(space);
        want.remove(space);
        QCOMPARE(got.size(), want.size());
        QVERIFY(got == want);
    }

    // A list wider than a portrait page prints across a landscape one with every column, texts wrapped.
    void rtfPrintsEveryColumn() {
        QStringList captions;
        QVector<ExportCell> first;
        for (int c = 0; c < 11; ++c) {
            captions << QStringLiteral("第%1列标题").arg(c + 1);
            first << ExportCell{QStringLiteral("值%1 ").arg(c + 1) + QString(c == 4 ? 60 : 8, u'文')};
        }
        const ExportTable table = ExportTable::fromRows(captions, {first});
        QString error;
        QVERIFY2(WriteExport(table, ExportFormat::Rtf, path("wide.rtf"), &error), qPrintable(error));
        convert({}, {"wide.rtf"}, "pdf:writer_pdf_Export");
        QProcess info;
        info.start("pdfinfo", {path("out/wide.pdf")});
        QVERIFY(info.waitForFinished(60000));
        const QString size = QString::fromUtf8(info.readAll()).section("Page size:", 1).section(u'\n', 0, 0);
        const QStringList wh = size.simplified().split(u' ');
        QVERIFY2(wh.size() >= 3 && wh[0].toDouble() > wh[2].toDouble(), qPrintable(size)); // landscape
        QProcess text;
        text.start("pdftotext", {"-f", "1", "-l", "1", path("out/wide.pdf"), "-"});
        QVERIFY(text.waitForFinished(60000));
        const QString page = QString::fromUtf8(text.readAll()).remove(QRegularExpression("\\s"));
        for (int c = 0; c < 11; ++c) {
            QVERIFY2(page.contains(captions[c]), qPrintable(captions[c]));
            QVERIFY2(page.contains(QStringLiteral("值%1").arg(c + 1)), qPrintable(captions[c]));
        }
    }
};

QTEST_MAIN(TestExportReadBack)
#include "tst_exportreadback.moc"
