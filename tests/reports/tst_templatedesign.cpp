/*
 * Tests the report-template model without any window. Shipped .fr3 files must parse and write back
 * element for element, with stable bytes. Each TemplateDocument edit command must change Rpt_01,
 * undo back to the start and redo to the changed state. CheckReportExpression must accept the
 * shipped expressions and report where a bad one goes wrong. Saving must keep typed text, and a
 * failed save must leave the old file. The helpers read from the program's Reports folder, turn
 * XML into comparable lines and compare models through TemplateDifference.
 */
#include "DataRow.h"
#include "FileSizeLimit.h"
#include "TestDb.h"
#include "reportcore/ExpressionCheck.h"
#include "reportcore/ReportEngine.h"
#include "reportcore/TemplateEdit.h"
#include "reportcore/TemplateWriter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <limits>

// The designer's model without a window: templates written and read back, editing commands with
// their undo, the expression check and saving.
class TestTemplateDesign : public QObject {
    Q_OBJECT

    static QString reports() { return TestDb::appDir() + "/Reports"; }
    // Returns empty data when the file cannot be opened, so a missing file fails a later check
    // rather than failing here.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Parses a fresh copy on every call, so tests can compare an edited document with an untouched
    // Rpt_01.
    static ReportTemplate rpt01() { return ParseReportTemplate(read(reports() + "/Rpt_01.fr3")); }

    // The elements of a file in order, each as "name|attr=value|...|text", with numbers and colours
    // in one spelling so that 12 and 12.0 or #dce6f1 and #DCE6F1 match; the comments too.
    static QStringList elements(const QByteArray& data) {
        // One line per start element and per comment. End elements, whitespace and character data
        // outside text elements produce nothing, so indentation and line breaks in the file never
        // affect the comparison.
        QStringList out;
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            xml.readNext();
            // Comments are kept, so a writer that drops them fails the comparison.
            if (xml.isComment())
                out << "comment|" + xml.text().toString();
            if (!xml.isStartElement())
                continue;
            QStringList attributes;
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                QString value = a.value().toString();
                bool number = false;
                const double d = value.toDouble(&number);
                if (number)
                    value = QString::number(d, 'g', 10);
                else if (value.startsWith('#'))
                    value = value.toUpper();
                attributes << a.name().toString() + "=" + value;
            }
            // Sorting makes the order of attributes within an element irrelevant; only the set of
            // name=value pairs counts.
            attributes.sort();
            QString line = xml.name().toString() + "|" + attributes.join('|');
            // readElementText consumes the text element up to its end tag, so its content joins
            // this line and the loop resumes after it.
            if (xml.name() == QLatin1String("text"))
                line += "|" + xml.readElementText();
            out << line;
        }
        return out;
    }

    static void sameTemplate(const ReportTemplate& actual, const ReportTemplate& expected) {
        // TemplateDifference returns an empty string for equal models, otherwise a description
        // used as the failure message. A failed QVERIFY2 returns only from this helper, so the
        // calling test goes on with its later checks.
        const QString difference = TemplateDifference(actual, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

private slots:
    void shippedTemplate_data() {
        QTest::addColumn<QString>("file");
        // Lists the shipped templates by name. The count check keeps a wrong or empty folder from
        // passing with no rows at all.
        const QStringList files = QDir(reports()).entryList({"*.fr3"}, QDir::Files, QDir::Name);
        QVERIFY(files.size() >= 40);
        // Each row is named after the file and carries its full path.
        for (const QString& f : files)
            dataRow(qPrintable(f), reports() + "/" + f);
    }
    // Opened and saved without edits, a template comes out equal, down to each attribute the file
    // states and its comments; writing it again gives the same bytes.
    void shippedTemplate() {
        QFETCH(QString, file);
        const QByteArray original = read(file);
        // Three checks follow. Reparsing the written form must give the same model. The written
        // XML must match the original once normalised by elements(). Writing the reparsed model
        // must give identical bytes, so the writer settles after one round.
        const ReportTemplate parsed = ParseReportTemplate(original, file);
        const QByteArray written = WriteReportTemplate(parsed);
        const ReportTemplate again = ParseReportTemplate(written, file);
        sameTemplate(again, parsed);
        QCOMPARE(elements(written), elements(original));
        QCOMPARE(WriteReportTemplate(again), written);
    }

    // Every expression of the shipped templates passes the designer's check: it knows the same
    // sources, fields and functions the reports use.
    void shippedExpressionsPass_data() { shippedTemplate_data(); }
    void shippedExpressionsPass() {
        QFETCH(QString, file);
        const ReportTemplate t = ParseReportTemplate(read(file), file);
        // Every item's text in every band is checked. The failure message pairs the text with the
        // checker's message.
        for (const ReportBand& b : t.bands)
            for (const ReportItem& i : b.items) {
                const ExpressionProblem p = CheckReportExpression(i.text);
                QVERIFY2(p.ok, qPrintable(i.text + " : " + p.message));
            }
    }

    void unknownAttributesCarriedThrough() {
        // The XML carries attributes the checks never read (margin-note, keep, hint, radius) and a
        // non-ASCII author. The comparison at the end requires all of them to come back in the
        // written file.
        const QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?>
<report name="x" author="李">
  <page paper="A5" orientation="landscape" size="9" margin-note="n"/>
  <band type="summary" height="8" keep="1">
    <text x="1" y="2" w="30" h="5" wrap="1" hint="a&amp;b">[Page]</text>
    <rect x="0" y="0" w="10" h="5" fill="#102030" radius="2"/>
    <picture x="0" y="0" w="10" h="5" field="Company.Logo" group="3"/>
  </band>
</report>)";
        const ReportTemplate t = ParseReportTemplate(xml);
        // A5 in landscape swaps the standard 148 × 210 mm portrait size, giving 210 wide and 148
        // high.
        QCOMPARE(t.pageMm, QSizeF(210, 148));
        // The third item of the band, the picture, must read its group attribute as the number 3.
        QCOMPARE(t.bands[0].items[2].group, 3);
        const QByteArray written = WriteReportTemplate(t);
        QCOMPARE(elements(written), elements(xml));
    }

    // Each row changes Rpt_01 through the model; undoing everything gives the template it started
    // from, redoing everything the changed one, and the changed one survives writing and reading.
    void editCommand_data() {
        QTest::addColumn<QString>("command");
        // One row per command; editCommand branches on the name.
        for (const char* c : {"move", "resize", "property", "bandAdd", "bandRemove", "bandMove",
                              "bandProperties", "itemAdd", "itemRemove", "front", "back", "align",
                              "distribute", "group", "paste", "page", "replace", "transfer", "dropField"})
            dataRow(c, QString(c));
    }
    void editCommand() {
        QFETCH(QString, command);
        const ReportTemplate start = rpt01();
        TemplateDocument doc(start);
        // Counts changed signals, which are compared with the undo stack size after doing and
        // after undoing.
        QSignalSpy changes(&doc, &TemplateDocument::changed);
        // ItemRef is {band, item}; these are the first four items of band 0 of Rpt_01.
        const ItemRef title{0, 0}, subtitle{0, 1}, address{0, 2}, line{0, 3};
        // A copy taken before any edit, because later commands move or renumber this item.
        const ReportItem titleItem = doc.item(title);
        if (command == "move") {
            // moveItems adds the offset to each rect. The checks imply title starts at (0, 0), so
            // it ends at (2.5, -1), and line's bottom-right goes from (186, 20) to (188.5, 19).
            doc.moveItems({title, line}, QPointF(2.5, -1));
            QCOMPARE(doc.item(title).mm.topLeft(), QPointF(2.5, -1));
            QCOMPARE(doc.item(line).mm.bottomRight(), QPointF(188.5, 19));
            doc.moveItems({subtitle}, QPointF(0, 3));
        } else if (command == "resize") {
            // Refs and rects pair by position. The second rect has zero height.
            doc.setItemGeometry({title, line},
                                {QRectF(5, 5, 50, 12), QRectF(QPointF(0, 30), QPointF(100, 30))});
            QCOMPARE(doc.item(title).mm, QRectF(5, 5, 50, 12));
        } else if (command == "property") {
            // Properties are set by name with a value of the matching type. An unknown name throws
            // ReportError, as checked below.
            doc.setItemProperty({title, subtitle}, "align", "right");
            doc.setItemProperty({title}, "fill", QColor("#ff0000"));
            doc.setItemProperty({subtitle}, "italic", true);
            doc.setItemProperty({address}, "overflow", "shrink");
            doc.setItemProperty({line}, "width", 0.8);
            QCOMPARE(doc.item(title).align & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            QVERIFY(doc.item(subtitle).font.italic());
            QVERIFY_THROWS_EXCEPTION(ReportError, doc.setItemProperty({title}, "nonsense", 1));
        } else if (command == "bandAdd") {
            ReportBand b;
            b.kind = ReportBand::Kind::GroupHeader;
            b.condition = "Bill.Coin";
            b.heightMm = 9;
            // addBand inserts at the given index and returns it. The band that was at 2 moves to
            // 3, which the next check shows is the master data band.
            QCOMPARE(doc.addBand(b, 2), 2);
            QCOMPARE(doc.layout().bands[3].kind, ReportBand::Kind::MasterData);
        } else if (command == "bandRemove") {
            doc.removeBand(1);
            QCOMPARE(doc.layout().bands.size(), start.bands.size() - 1);
        } else if (command == "bandMove") {
            // The band at index 4, the page footer, becomes the first band.
            doc.moveBand(4, 0);
            QCOMPARE(doc.layout().bands[0].kind, ReportBand::Kind::PageFooter);
        } else if (command == "bandProperties") {
            doc.setBandHeight(0, 70);
            // The arguments are index, kind, source, master, condition and height, the same order
            // used in badReferenceChangesNothing.
            doc.setBandProperties(2, ReportBand::Kind::MasterData, "Goods", {}, {}, 9);
            QCOMPARE(doc.layout().bands[2].source, QString("Goods"));
            // A data band needs its source: refused, nothing pushed.
            const int steps = doc.undoStack()->count();
            QVERIFY_THROWS_EXCEPTION(ReportError,
                                     doc.setBandProperties(2, ReportBand::Kind::MasterData, {}, {}, {}, 9));
            QCOMPARE(doc.undoStack()->count(), steps);
        } else if (command == "itemAdd") {
            ReportItem text;
            text.text = "[Bill.BillCode]";
            text.mm = QRectF(1, 1, 30, 5);
            text.font = doc.layout().font;
            // addItems returns one new ref per item, in order. The same item may be added twice.
            const QList<ItemRef> added = doc.addItems(3, {text, text});
            QCOMPARE(added.size(), 2);
            QCOMPARE(doc.item(added.last()).text, QString("[Bill.BillCode]"));
        } else if (command == "itemRemove") {
            // Refs may come in any order and from several bands. After items 0 and 2 of band 0 are
            // removed, the old item 1 is at index 0, so the title ref now sees its text.
            doc.removeItems({address, title, {2, 1}});
            QCOMPARE(doc.item(title).text, start.bands[0].items[1].text);
            QCOMPARE(doc.band(2).items.size(), start.bands[2].items.size() - 1);
        } else if (command == "front") {
            // The chosen items go to the end of the band in their original relative order, title
            // before address, whatever order they were passed in. With n items, title lands at n -
            // 2 and address at n - 1.
            const QList<ItemRef> now = doc.bringToFront({title, address});
            const int n = int(start.bands[0].items.size());
            QCOMPARE(now, (QList<ItemRef>{{0, n - 2}, {0, n - 1}}));
            QCOMPARE(doc.item({0, n - 2}).text, titleItem.text);
            QCOMPARE(doc.item({0, n - 1}).text, start.bands[0].items[2].text);
        } else if (command == "back") {
            // The chosen items go to the start in original order: address (index 2) to 0 and item
            // 5 to 1. Title is pushed from 0 to 2.
            const QList<ItemRef> now = doc.sendToBack({address, {0, 5}});
            QCOMPARE(now, (QList<ItemRef>{{0, 0}, {0, 1}}));
            QCOMPARE(doc.item({0, 0}).text, start.bands[0].items[2].text);
            QCOMPARE(doc.item({0, 2}).text, titleItem.text);
        } else if (command == "align") {
            doc.moveItems({subtitle}, QPointF(7, 0));
            doc.setItemGeometry({address}, {QRectF(20, 14, 40, 5)});
            // After right alignment both right edges match, and address keeps its width of 40. The
            // alignment moves items rather than resizing them.
            doc.alignItems({subtitle, address}, AlignEdge::Right);
            QCOMPARE(doc.item(address).mm.right(), doc.item(subtitle).mm.right());
            QCOMPARE(doc.item(address).mm.width(), 40.0);
            doc.alignItems({title, subtitle}, AlignEdge::Bottom);
            QCOMPARE(doc.item(subtitle).mm.bottom(), doc.item(title).mm.bottom());
        } else if (command == "distribute") {
            doc.setItemGeometry({title, subtitle, address},
                                {QRectF(0, 0, 10, 5), QRectF(13, 0, 20, 5), QRectF(90, 0, 10, 5)});
            // The outermost items stay at 0..10 and 90..100. The span of 100 minus the 40 of
            // widths leaves 60 for two gaps, so each gap is 30 and the middle item starts at 10 +
            // 30 = 40. The refs are passed out of order on purpose.
            doc.distributeItems({address, title, subtitle}, Distribution::Horizontal);
            QCOMPARE(doc.item(subtitle).mm.left(), 40.0); // gaps of 30 between 0..10, 40..60, 90..100
            QCOMPARE(doc.item(address).mm.left(), 90.0);
        } else if (command == "group") {
            // groupItems returns a positive group id. groupOf returns every ref sharing an item's
            // group, or just the item itself when it has no group.
            const int g = doc.groupItems({title, address});
            QVERIFY(g > 0);
            QCOMPARE(doc.groupOf(address), (QList<ItemRef>{title, address}));
            QCOMPARE(doc.groupOf(subtitle), QList<ItemRef>{subtitle});
            // A second group must get a different id.
            const int g2 = doc.groupItems({subtitle, line});
            QVERIFY(g2 != g);
            // Ungrouping one member frees its partner as well; the title/address group keeps both
            // members.
            doc.ungroupItems({line});
            QCOMPARE(doc.groupOf(subtitle), QList<ItemRef>{subtitle});
            QCOMPARE(doc.groupOf(title).size(), 2);
        } else if (command == "paste") {
            const int g = doc.groupItems({title, subtitle});
            // pasteItems(band, items, offset) inserts copies into band 3, each shifted by the
            // offset.
            const QList<ItemRef> pasted =
                doc.pasteItems(3, {doc.item(title), doc.item(subtitle)}, QPointF(1, 2));
            // The title copy sits at the original title's top-left plus (1, 2).
            QCOMPARE(doc.item(pasted[0]).mm.topLeft(), titleItem.mm.topLeft() + QPointF(1, 2));
            // The copies form a group of their own.
            QVERIFY(doc.item(pasted[0]).group != g);
            QCOMPARE(doc.groupOf(pasted[0]), pasted);
        } else if (command == "page") {
            QFont font("Noto Serif CJK SC", 11);
            // Takes page size, margins and font. Item 6 takes the 11-point size, while title keeps
            // its 16 points; both take the family.
            doc.setPage(QSizeF(297, 210), QMarginsF(5, 6, 7, 8), font);
            // Items without a size of their own follow the page's; the others keep theirs.
            QCOMPARE(doc.item({0, 6}).font.pointSizeF(), 11.0);
            QCOMPARE(doc.item({0, 6}).font.family(), QString("Noto Serif CJK SC"));
            QCOMPARE(doc.item(title).font.pointSizeF(), 16.0);
            QCOMPARE(doc.item(title).font.family(), QString("Noto Serif CJK SC"));
        } else if (command == "replace") {
            // findText("company.") finds 4 matches even though the text reads "Company.", so by
            // default the search ignores case.
            QCOMPARE(doc.findText("company.").size(), 4);
            // The case-sensitive replace returns the number of replacements. All 4 of them are in
            // the address item.
            QCOMPARE(doc.replaceText("Company.", "Cout.", Qt::CaseSensitive), 4);
            QCOMPARE(doc.item(address).text.count("Cout."), 4);
            // A search that finds nothing returns 0.
            QCOMPARE(doc.replaceText("no such text", "x"), 0);
        } else if (command == "transfer") {
            // The moved items are appended to band 3 in document order: title, the earlier item in
            // band 0, gets n even though address was passed first. Their tops shift by -10, and
            // band 0 loses both items.
            const QList<ItemRef> now = doc.transferItems({address, title}, 3, QPointF(0, -10));
            const int n = int(start.bands[3].items.size());
            QCOMPARE(now, (QList<ItemRef>{{3, n}, {3, n + 1}}));
            QCOMPARE(doc.item({3, n}).text, titleItem.text);
            QCOMPARE(doc.item({3, n}).mm.top(), titleItem.mm.top() - 10);
            QCOMPARE(doc.band(0).items.size(), start.bands[0].items.size() - 2);
        } else if (command == "dropField") {
            // dropField(band, source, field, point) makes a "[Source.Field]" text at the point, 30
            // mm wide and 6 mm high.
            const ItemRef dropped = doc.dropField(2, "BillDetail", "GoodsName", QPointF(150, 0.5));
            QCOMPARE(doc.item(dropped).text, QString("[BillDetail.GoodsName]"));
            QCOMPARE(doc.item(dropped).mm, QRectF(150, 0.5, 30, 6));
        } else {
            QFAIL("unknown command");
        }
        // Checks common to every row: the template changed, each undo step signalled at least
        // once, and the result survives writing and reading.
        const ReportTemplate changed = doc.layout();
        QVERIFY2(!SameTemplate(changed, start), "the command changed nothing");
        QVERIFY(changes.size() >= doc.undoStack()->count());
        sameTemplate(ParseReportTemplate(WriteReportTemplate(changed)), changed);

        // Undoing every step must rebuild the starting template exactly.
        while (doc.undoStack()->canUndo())
            doc.undoStack()->undo();
        sameTemplate(doc.layout(), start);
        // Undoing leaves the stack's count as it was, so at least twice that many signals means
        // each step signalled once when done and once when undone.
        QVERIFY(changes.size() >= 2 * doc.undoStack()->count());
        while (doc.undoStack()->canRedo())
            doc.undoStack()->redo();
        sameTemplate(doc.layout(), changed);
    }

    // A field dropped onto the data band prints the field of every row.
    void droppedFieldPrints() {
        // NewReportTemplate has no bands, so the appended data band is index 0.
        ReportTemplate layout = NewReportTemplate();
        ReportBand data;
        data.kind = ReportBand::Kind::MasterData;
        data.source = "BillDetail";
        data.heightMm = 7;
        layout.bands << data;
        TemplateDocument doc(layout);
        const ItemRef dropped = doc.dropField(0, "BillDetail", "GoodsName", QPointF(10, 0));
        QVERIFY(CheckReportExpression(doc.item(dropped).text).ok);

        // The source is named in names and keyed in lower case in sources.
        ReportSnapshot rows;
        rows.names << "BillDetail";
        ReportRows detail;
        detail.addField("GoodsName", {QString("无缝钢管"), QString("角钢")});
        detail.setRows(2, 0);
        rows.sources.insert("billdetail", detail);
        const PreparedReport report = PrepareReport(doc.layout(), rows);
        QStringList printed;
        // value(0) gives an empty page when none was prepared, so a missing page shows as a
        // mismatch rather than a crash.
        for (const PlacedItem& placed : report.pages.value(0).items)
            printed << placed.text;
        // One placed text per row, in row order.
        QCOMPARE(printed, (QStringList{"无缝钢管", "角钢"}));
    }

    // Band heights and margins a user can set (none, taller than the paper, footers or margins that
    // fill the page) either print or are refused with a reason: the preview never hangs.
    void extremeLayoutsPrintOrAreRefused_data() {
        // Columns: data band height, footer height, and one margin used on all four sides. On the
        // default 210 × 297 page, 277 is 297 minus two 10 mm margins, and two margins of 148.5
        // together take the whole 297.
        QTest::addColumn<double>("dataHeight");
        QTest::addColumn<double>("footerHeight");
        QTest::addColumn<double>("margin");
        dataRow("no height", 0.0, 10.0, 10.0);
        dataRow("taller than the paper", 10000.0, 10.0, 10.0);
        dataRow("footer fills the page", 7.0, 277.0, 10.0);
        dataRow("footer taller than the page", 7.0, 10000.0, 10.0);
        dataRow("margins meet", 7.0, 10.0, 148.5);
        dataRow("margins cross", 7.0, 10.0, 400.0);
    }
    void extremeLayoutsPrintOrAreRefused() {
        QFETCH(double, dataHeight);
        QFETCH(double, footerHeight);
        QFETCH(double, margin);
        // A new template's page is 210 × 297 mm with 10 mm margins (see saveAndReopen). Only the
        // margins change here.
        TemplateDocument doc(NewReportTemplate());
        doc.setPage(doc.layout().pageMm, QMarginsF(margin, margin, margin, margin), doc.layout().font);
        ReportBand footer;
        footer.kind = ReportBand::Kind::PageFooter;
        footer.heightMm = 10;
        // Without an index addBand appends, so the footer is band 0 and the data band is band 1,
        // the indexes used below.
        doc.addBand(footer);
        ReportBand data;
        data.kind = ReportBand::Kind::MasterData;
        data.source = "BillDetail";
        data.heightMm = 7;
        doc.addBand(data);
        doc.dropField(1, "BillDetail", "GoodsName", QPointF(10, 0));
        // The extreme heights are set last and through setBandHeight, so the model's own checks
        // see them.
        doc.setBandHeight(0, footerHeight);
        doc.setBandHeight(1, dataHeight);
        ReportSnapshot rows;
        rows.names << "BillDetail";
        ReportRows detail;
        QVariantList names;
        // 50 rows, enough to need several pages at 7 mm each.
        for (int i = 0; i < 50; ++i)
            names << QString("货物%1").arg(i);
        detail.addField("GoodsName", names);
        detail.setRows(50, 0);
        rows.sources.insert("billdetail", detail);
        // Either outcome passes: a report of 1 to 60 pages, or a ReportError with a message. The
        // 60-page limit catches runaway paging.
        try {
            const PreparedReport report = PrepareReport(doc.layout(), rows);
            QVERIFY(!report.pages.isEmpty());
            QVERIFY2(report.pages.size() <= 60, qPrintable(QString::number(report.pages.size())));
        } catch (const ReportError& e) {
            QVERIFY(!e.message().isEmpty());
        }
    }

    void badReferenceChangesNothing() {
        TemplateDocument doc(rpt01());
        // Item 999 does not exist, so the whole move is refused, including the valid ref {0, 0}.
        // The layout check at the end proves nothing moved.
        QVERIFY_THROWS_EXCEPTION(ReportError, doc.moveItems({{0, 0}, {0, 999}}, QPointF(1, 1)));
        QVERIFY_THROWS_EXCEPTION(ReportError, doc.removeBand(9));
        // Numbers that cannot be drawn or written are refused like a bad reference.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QVERIFY_THROWS_EXCEPTION(ReportError, doc.setItemProperty({{0, 0}}, "x", nan));
        QVERIFY_THROWS_EXCEPTION(ReportError, doc.setItemProperty({{0, 0}}, "w", inf));
        // A string that is not a number is refused for a coordinate, as NaN is.
        QVERIFY_THROWS_EXCEPTION(ReportError, doc.setItemProperty({{0, 0}}, "x", "abc"));
        QVERIFY_THROWS_EXCEPTION(ReportError, doc.setBandHeight(0, nan));
        // The band's current values are passed back unchanged except for an infinite height.
        const ReportBand& b = doc.band(0);
        QVERIFY_THROWS_EXCEPTION(ReportError,
                                 doc.setBandProperties(0, b.kind, b.source, b.master, b.condition, inf));
        // None of the refused calls may push an undo step or touch the layout.
        QCOMPARE(doc.undoStack()->count(), 0);
        sameTemplate(doc.layout(), rpt01());
    }

    void expression_data() {
        // Position is -1 when the text passes. Otherwise it is the index, in UTF-16 units, where
        // the problem starts. In "单号 [Bill.BillCode] [Bill.NoSuchField]" the second "[" is at 19,
        // so the unknown field name starts at 25. In "[Bill.BillCode = 1]" the "=" is at 15.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("position");
        dataRow("field", "[Bill.BillCode]", true, -1);
        dataRow("literal only", "报价单", true, -1);
        dataRow("aggregate and format",
                "合计：[Bill.CoinSign][FormatFloat('#,##0.00', SUM(BillDetail.TMoney))]", true, -1);
        // Function, source, field and page names match regardless of case.
        dataRow("any case", "[floattocnmoney(sum(billdetail.tmoney))] [page]/[TOTALPAGES]", true, -1);
        dataRow("conditional", "[Bill.Coin == '美元' ? 'USD' : Bill.Coin]", true, -1);
        dataRow("missing bracket", "编号：[Bill.BillCode", false, 3);
        dataRow("unknown field", "单号 [Bill.BillCode] [Bill.NoSuchField]", false, 25);
        // A call to a name that is neither a known function nor a source.
        dataRow("unknown name", "x[alert(1)]", false, 2);
        dataRow("assignment", "[Bill.BillCode = 1]", false, 15);
        // For "ab[Bill.BillCode + ]" the position is 3, the start of the bracket's content.
        dataRow("syntax", "ab[Bill.BillCode + ]", false, 3);
        dataRow("empty", "[]", false, 1);
        // The "{" at 13 is the one reported.
        dataRow("braces", "[Page]{[Line {]", false, 13);
        dataRow("unknown source", "[Nowhere.Name]", false, 1);
    }
    void expression() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, position);
        const ExpressionProblem p = CheckReportExpression(text);
        QCOMPARE(p.ok, ok);
        QCOMPARE(p.position, position);
        // A message is given exactly when the check fails.
        QCOMPARE(p.message.isEmpty(), ok);
    }

    void sourceLists() {
        QStringList names;
        // Sources come in a fixed order; index 0 is Bill and index 1 is BillDetail.
        for (const ReportSourceFields& s : ReportSources())
            names << s.name;
        QCOMPARE(names, (QStringList{"Bill", "BillDetail", "Goods", "Cout", "Company", "Model", "Send"}));
        QVERIFY(ReportSources()[1].fields.contains("TMoney"));
        // Bill's field list must not include RowVersion.
        QVERIFY(!ReportSources()[0].fields.contains("RowVersion"));
    }

    void saveAndReopen() {
        QTemporaryDir dir;
        const QString path = dir.filePath("new.fr3");
        // A new template's default page and margins are checked after reopening.
        TemplateDocument doc(NewReportTemplate());
        ReportBand b;
        b.kind = ReportBand::Kind::Summary;
        b.heightMm = 10;
        doc.addBand(b);
        ReportItem text;
        // The text holds <, & and >, which must be escaped in the file and restored on reading.
        text.text = "共 [COUNT(BillDetail)] 行 <&>";
        text.mm = QRectF(0, 0, 50, 6);
        text.font = doc.layout().font;
        // Band 0 is the summary band just added, since a new template has no bands.
        doc.addItems(0, {text});
        SaveReportTemplate(doc.layout(), path);
        const ReportTemplate back = LoadReportTemplate(path);
        sameTemplate(back, doc.layout());
        QCOMPARE(back.pageMm, QSizeF(210, 297));
        QCOMPARE(back.marginsMm, QMarginsF(10, 10, 10, 10));
    }

    // Whatever a user types into a text comes back from the file as typed; characters a template
    // file cannot hold (control characters) are left out rather than making the file unreadable.
    void typedTextsSurviveSaveAndReopen_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // Quotes, brackets, a tag, a ready-made entity and a CDATA end marker must all come back
        // literally.
        const QString markup = "\"'] [ <a> & &amp; ]]> [[x]]";
        dataRow("markup", markup, markup);
        // An emoji built from its UTF-8 bytes.
        const QString emoji = QString::fromUtf8("报价 \xF0\x9F\x98\x80 ok");
        dataRow("emoji", emoji, emoji);
        dataRow("spaces and lines", "  a\n\tb\r\nc  ", "  a\n\tb\r\nc  ");
        // A single text of 100000 characters.
        const QString huge = QString(100000, u'字');
        dataRow("100k", huge, huge);
        // These control characters cannot appear in an XML 1.0 file, so they are dropped and the
        // letters around them kept.
        dataRow("control characters",
                QString("a\x01"
                        "b\x0B"
                        "c\x1F"),
                "abc");
        // A high surrogate with no partner is dropped.
        dataRow("lone surrogate", QString("a") + QChar(0xD83D) + "b", "ab");
    }
    void typedTextsSurviveSaveAndReopen() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("typed.fr3");
        TemplateDocument doc(rpt01());
        // The first item in document order. Its band and item indexes are used to read the text
        // back.
        const ItemRef first = doc.allItems().first();
        doc.setItemProperty({first}, "text", typed);
        SaveReportTemplate(doc.layout(), path);
        const ReportTemplate back = LoadReportTemplate(path);
        QCOMPARE(back.bands[first.band].items[first.item].text, expected);
    }

    // A save that cannot be written throws with the reason and leaves what was there.
    void failedSaveKeepsOldFile_data() {
        QTest::addColumn<QString>("how");
        dataRow("folder is a file", "folder is a file");
        dataRow("file is a folder", "file is a folder");
        dataRow("disk full", "disk full");
    }
    void failedSaveKeepsOldFile() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        // Rpt_01's bytes are the old content that must survive. The parsed Rpt_08 is the template
        // being saved.
        const QByteArray old = read(reports() + "/Rpt_01.fr3");
        const ReportTemplate big = ParseReportTemplate(read(reports() + "/Rpt_08.fr3"));
        QString path, keep;
        // A plain file named "plain" stands where the target's folder should be, so the target
        // cannot be created.
        if (how == "folder is a file") {
            keep = dir.filePath("plain");
            path = keep + "/Rpt_01.fr3";
        } else if (how == "file is a folder") {
            path = dir.filePath("Rpt_01.fr3");
            QVERIFY(QDir(dir.path()).mkdir("Rpt_01.fr3"));
            keep = path + "/inside";
        } else {
            // Target and kept file are the same file. The write fails under the size limit set
            // below.
            path = keep = dir.filePath("Rpt_01.fr3");
        }
        // The old content is written to the kept path before the save is tried.
        QFile f(keep);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
        QString message;
        try {
            // The limit object is destroyed when the try block ends, before the checks read the
            // file back.
            std::unique_ptr<FileSizeLimit> limit;
            if (how == "disk full")
                limit = std::make_unique<FileSizeLimit>(1000);
            SaveReportTemplate(big, path);
        } catch (const ReportError& e) {
            message = e.message();
        }
        // The message must name the path and add more than the fixed prefix, so a reason follows
        // it.
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY2(message.size() > QString("无法写入文件 %1：").arg(path).size(), qPrintable(message));
        QCOMPARE(read(keep), old);
        // Only one entry may remain in the folder, so the failed save left no other file beside
        // it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    }
};

QTEST_MAIN(TestTemplateDesign)
#include "tst_templatedesign.moc"
