/*
 * Builds a ReportTemplate from XML: a root report element holding a page element and band
 * elements, each band holding text, line, rect and picture items. Parsing goes top-down: the page
 * element sets paper size, margins and the base font, and each band's items are read with whatever
 * base font is current when that band is reached. Every element records which attributes it states
 * and keeps any it does not recognise. A ReportError raised anywhere is re-thrown with the file
 * name and the reader's line. LoadReportTemplate reads a file and hands its bytes to
 * ParseReportTemplate.
 */
#include "ReportTemplate.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

namespace {

// An absent or empty attribute gives `fallback`, but one present and not a number throws, so
// size="abc" fails the template rather than defaulting.
double number(const QXmlStreamAttributes& a, const char* name, double fallback = 0) {
    const QStringView v = a.value(QLatin1String(name));
    if (v.isEmpty())
        return fallback;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw ReportError(QStringLiteral("属性 %1 不是数字：%2").arg(QLatin1String(name), v.toString()));
    return d;
}

// Only stated attributes change the base font. The flags compare against "1" exactly, so
// bold="true" or bold="yes" turns bold off.
QFont fontOf(const QXmlStreamAttributes& a, const QFont& base) {
    QFont f = base;
    if (a.hasAttribute(QLatin1String("font")))
        f.setFamily(a.value(QLatin1String("font")).toString());
    if (a.hasAttribute(QLatin1String("size")))
        f.setPointSizeF(number(a, "size"));
    if (a.hasAttribute(QLatin1String("bold")))
        f.setBold(a.value(QLatin1String("bold")) == QLatin1String("1"));
    if (a.hasAttribute(QLatin1String("italic")))
        f.setItalic(a.value(QLatin1String("italic")) == QLatin1String("1"));
    if (a.hasAttribute(QLatin1String("underline")))
        f.setUnderline(a.value(QLatin1String("underline")) == QLatin1String("1"));
    return f;
}

// Defaults to left and vertically centred. Unrecognised align or valign values keep those defaults
// without any error.
Qt::Alignment alignmentOf(const QXmlStreamAttributes& a) {
    Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
    const QStringView align = a.value(QLatin1String("align"));
    if (align == QLatin1String("center"))
        h = Qt::AlignHCenter;
    else if (align == QLatin1String("right"))
        h = Qt::AlignRight;
    const QStringView valign = a.value(QLatin1String("valign"));
    if (valign == QLatin1String("top"))
        v = Qt::AlignTop;
    else if (valign == QLatin1String("bottom"))
        v = Qt::AlignBottom;
    return h | v;
}

// An absent or empty attribute gives `fallback` (an invalid QColor for fill, which callers can
// test). A stated value that QColor cannot parse throws with that value.
QColor colorOf(const QXmlStreamAttributes& a, const char* name, const QColor& fallback) {
    const QString v = a.value(QLatin1String(name)).toString();
    if (v.isEmpty())
        return fallback;
    const QColor c = QColor::fromString(v);
    if (!c.isValid())
        throw ReportError(QStringLiteral("无效的颜色：%1").arg(v));
    return c;
}

// Without an overflow attribute, wrap="1" picks Wrap and anything else Auto. A stated overflow
// ignores wrap and must be wrap, shrink or grow; any other value, "auto" included, throws.
ReportItem::Overflow overflowOf(const QXmlStreamAttributes& a) {
    const QStringView v = a.value(QLatin1String("overflow"));
    if (v.isEmpty())
        return a.value(QLatin1String("wrap")) == QLatin1String("1") ? ReportItem::Overflow::Wrap
                                                                    : ReportItem::Overflow::Auto;
    if (v == QLatin1String("wrap"))
        return ReportItem::Overflow::Wrap;
    if (v == QLatin1String("shrink"))
        return ReportItem::Overflow::Shrink;
    if (v == QLatin1String("grow"))
        return ReportItem::Overflow::Grow;
    throw ReportError(QStringLiteral("overflow 应为 wrap、shrink 或 grow：%1").arg(v.toString()));
}

// Keys are lower-case because ParseReportTemplate lowers the type before looking it up, so
// type="MasterData" and type="masterdata" both match.
const QHash<QString, ReportBand::Kind>& bandKinds() {
    static const QHash<QString, ReportBand::Kind> kinds = {
        {QStringLiteral("reporttitle"), ReportBand::Kind::ReportTitle},
        {QStringLiteral("pageheader"), ReportBand::Kind::PageHeader},
        {QStringLiteral("masterdata"), ReportBand::Kind::MasterData},
        {QStringLiteral("detaildata"), ReportBand::Kind::DetailData},
        {QStringLiteral("groupheader"), ReportBand::Kind::GroupHeader},
        {QStringLiteral("groupfooter"), ReportBand::Kind::GroupFooter},
        {QStringLiteral("summary"), ReportBand::Kind::Summary},
        {QStringLiteral("pagefooter"), ReportBand::Kind::PageFooter},
    };
    return kinds;
}

// Which attributes the element states, and the values of those the program does not read.
FileAttributes fileAttributes(const QXmlStreamAttributes& a, const QStringList& known) {
    // stated lists every attribute in file order, known ones included. The known check compares
    // qualified names case-sensitively, so Size="9" counts as unknown.
    FileAttributes out;
    for (const QXmlStreamAttribute& at : a) {
        const QString name = at.qualifiedName().toString();
        out.stated << name;
        if (!known.contains(name))
            out.unknown.append({name, at.value().toString()});
    }
    return out;
}

// Each element's readable attributes: items share the font, colour, fill, width and group
// attributes, and the page takes font attributes but no colour. An element name not listed gets an
// empty list, so every attribute it states is kept as unknown.
const QStringList& knownAttributes(QStringView element) {
    static const QStringList font = {QStringLiteral("font"), QStringLiteral("size"), QStringLiteral("bold"),
                                     QStringLiteral("italic"), QStringLiteral("underline")};
    static const QStringList common = font + QStringList{QStringLiteral("color"), QStringLiteral("fill"),
                                                         QStringLiteral("width"), QStringLiteral("group")};
    static const QStringList box = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("w"),
                                    QStringLiteral("h")};
    static const QStringList text =
        common + box +
        QStringList{QStringLiteral("align"), QStringLiteral("valign"), QStringLiteral("overflow"),
                    QStringLiteral("wrap"), QStringLiteral("frame")};
    static const QStringList line = common + QStringList{QStringLiteral("x1"), QStringLiteral("y1"),
                                                         QStringLiteral("x2"), QStringLiteral("y2")};
    static const QStringList rect = common + box;
    static const QStringList picture =
        common + box + QStringList{QStringLiteral("file"), QStringLiteral("field")};
    static const QStringList page =
        font + QStringList{QStringLiteral("paper"),     QStringLiteral("orientation"),
                           QStringLiteral("pagewidth"), QStringLiteral("pageheight"),
                           QStringLiteral("left"),      QStringLiteral("top"),
                           QStringLiteral("right"),     QStringLiteral("bottom")};
    static const QStringList band = {QStringLiteral("type"), QStringLiteral("height"),
                                     QStringLiteral("source"), QStringLiteral("master"),
                                     QStringLiteral("condition")};
    static const QStringList report = {QStringLiteral("name")};
    static const QStringList none;
    if (element == QLatin1String("text"))
        return text;
    if (element == QLatin1String("line"))
        return line;
    if (element == QLatin1String("rect"))
        return rect;
    if (element == QLatin1String("picture"))
        return picture;
    if (element == QLatin1String("page"))
        return page;
    if (element == QLatin1String("band"))
        return band;
    if (element == QLatin1String("report"))
        return report;
    return none;
}

// The attributes shared by every kind are read before the kind is decided. An unknown element
// therefore may still throw first for a bad number or colour.
ReportItem readItem(QXmlStreamReader& xml, const QFont& base) {
    const QXmlStreamAttributes a = xml.attributes();
    ReportItem item;
    const QStringView name = xml.name();
    item.attributes = fileAttributes(a, knownAttributes(name));
    item.group = int(number(a, "group"));
    item.font = fontOf(a, base);
    item.color = colorOf(a, "color", Qt::black);
    item.fill = colorOf(a, "fill", QColor());
    item.lineWidthMm = number(a, "width", 0.2);
    if (name == QLatin1String("line")) {
        item.kind = ReportItem::Kind::Line;
        // A line's rectangle runs from (x1,y1) to (x2,y2) as given, so its width or height is
        // negative when the line runs left or up.
        item.mm =
            QRectF(QPointF(number(a, "x1"), number(a, "y1")), QPointF(number(a, "x2"), number(a, "y2")));
        // Each branch must leave the reader at the element's end tag. The band loop's
        // readNextStartElement then moves on to the next sibling item instead of descending.
        xml.skipCurrentElement();
        return item;
    }
    item.mm = QRectF(number(a, "x"), number(a, "y"), number(a, "w"), number(a, "h"));
    if (name == QLatin1String("text")) {
        item.kind = ReportItem::Kind::Text;
        item.align = alignmentOf(a);
        item.overflow = overflowOf(a);
        item.frame = a.value(QLatin1String("frame")) == QLatin1String("1");
        // readElementText consumes the end tag too. A child element inside a text is a reader
        // error, which ParseReportTemplate reports.
        item.text = xml.readElementText();
    } else if (name == QLatin1String("rect")) {
        item.kind = ReportItem::Kind::Rect;
        item.frame = true;
        xml.skipCurrentElement();
    } else if (name == QLatin1String("picture")) {
        item.kind = ReportItem::Kind::Picture;
        item.file = a.value(QLatin1String("file")).toString();
        item.field = a.value(QLatin1String("field")).toString();
        xml.skipCurrentElement();
    } else {
        throw ReportError(QStringLiteral("未知的报表对象：%1").arg(name.toString()));
    }
    return item;
}

} // namespace

// The fallback base font applies when no page element is stated, or to bands that come before one.
ReportTemplate ParseReportTemplate(const QByteArray& data, const QString& fileName) {
    QXmlStreamReader xml(data);
    ReportTemplate t;
    t.font = QFont(QStringLiteral("Noto Sans CJK SC"), 10);
    t.fileName = fileName;
    try {
        // Skips the prolog up to the root element, keeping the comments found there. Comments
        // inside the report are not collected.
        while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement)
            if (xml.tokenType() == QXmlStreamReader::Comment)
                t.comments << xml.text().toString();
        if (!xml.isStartElement() || xml.name() != QLatin1String("report"))
            throw ReportError(QStringLiteral("不是报表模板（根元素应为 report）"));
        t.name = xml.attributes().value(QLatin1String("name")).toString();
        t.reportAttributes = fileAttributes(xml.attributes(), knownAttributes(u"report"));
        // Only page and band are allowed as the root's children; any other element aborts the
        // parse.
        while (xml.readNextStartElement()) {
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("page")) {
                t.pageAttributes = fileAttributes(a, knownAttributes(u"page"));
                const QString size = a.value(QLatin1String("paper")).toString();
                // Paper: empty or A4 gives 210×297 mm and A5 148×210. Any other name uses
                // pagewidth and pageheight, falling back to 210 and 297, so paper="Letter" alone
                // still gives A4.
                if (size.isEmpty() || size.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
                    t.pageMm = QSizeF(210, 297);
                else if (size.compare(QLatin1String("A5"), Qt::CaseInsensitive) == 0)
                    t.pageMm = QSizeF(148, 210);
                else
                    t.pageMm = QSizeF(number(a, "pagewidth", 210), number(a, "pageheight", 297));
                // Swaps the sides after the size is chosen, e.g. A5 landscape becomes 210×148.
                if (a.value(QLatin1String("orientation")) == QLatin1String("landscape"))
                    t.pageMm.transpose();
                t.marginsMm = QMarginsF(number(a, "left", 10), number(a, "top", 10), number(a, "right", 10),
                                        number(a, "bottom", 10));
                // The page font becomes the base for bands read after this point, which is why the
                // page element should precede the bands.
                t.font = fontOf(a, t.font);
                xml.skipCurrentElement();
            } else if (xml.name() == QLatin1String("band")) {
                const QString type = a.value(QLatin1String("type")).toString().toLower();
                if (!bandKinds().contains(type))
                    throw ReportError(QStringLiteral("未知的区段类型：%1").arg(type));
                ReportBand band;
                band.kind = bandKinds().value(type);
                band.heightMm = number(a, "height");
                band.source = a.value(QLatin1String("source")).toString();
                band.master = a.value(QLatin1String("master")).toString();
                band.condition = a.value(QLatin1String("condition")).toString();
                band.attributes = fileAttributes(a, knownAttributes(u"band"));
                // Data bands need a source, since their rows come from it; other kinds may leave
                // it empty.
                if ((band.kind == ReportBand::Kind::MasterData ||
                     band.kind == ReportBand::Kind::DetailData) &&
                    band.source.isEmpty())
                    throw ReportError(QStringLiteral("数据区段缺少数据源（source）"));
                // Reads items until the band's end tag, each starting from the page font as it
                // stands now.
                while (xml.readNextStartElement())
                    band.items << readItem(xml, t.font);
                t.bands << band;
            } else {
                throw ReportError(QStringLiteral("未知的元素：%1").arg(xml.name().toString()));
            }
        }
        // readNextStartElement also returns false on malformed XML, so the loop ending does not by
        // itself mean success.
        if (xml.hasError())
            throw ReportError(xml.errorString());
    } catch (const ReportError& e) {
        // The reader's own error message, when there is one, replaces the thrown message. The line
        // is where the reader stopped, e.g. "报表模板 a.xml 第 12 行有误：…".
        throw ReportError(QStringLiteral("报表模板 %1 第 %2 行有误：%3")
                              .arg(fileName)
                              .arg(xml.lineNumber())
                              .arg(xml.hasError() ? xml.errorString() : e.message()));
    }
    return t;
}

// An unopenable file yields a default-constructed template without any error, while a file that
// opens but fails to parse still throws ReportError.
ReportTemplate LoadReportTemplate(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ReportTemplate empty;
        return empty;
    }
    return ParseReportTemplate(f.readAll(), path);
}
