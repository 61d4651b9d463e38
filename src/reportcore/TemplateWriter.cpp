/*
 * Turns a ReportTemplate into the XML the reader parses, and compares two templates attribute by
 * attribute. WriteReportTemplate writes the report element, then the page element from writePage,
 * then one band element per band holding its items from writeItem. Each element gathers its
 * attributes in an Attributes object, which leaves out values equal to the reader's defaults
 * unless the file stated them, keeps the file's unknown attributes, and puts the stated names
 * first in the file's order. Every value passes through writable before it is written.
 * TemplateDifference walks the page, bands and items in order and names the first mismatch;
 * SameTemplate is its empty case.
 */
#include "TemplateWriter.h"

#include "core/ExportWriters.h"

#include <QXmlStreamWriter>
#include <cmath>

namespace {

QString num(double v) {
    // Ten significant digits hide the float noise of repeated moves (12.300000000000001).
    return QString::number(v, 'g', 10);
}

QString colorText(const QColor& c) {
    // Opaque colours are written as #RRGGBB and translucent ones as #AARRGGBB, upper case; red at
    // alpha 128 gives #80FF0000.
    return (c.alpha() < 255 ? c.name(QColor::HexArgb) : c.name()).toUpper();
}

// A value as the file can hold it: XML has no way to write control characters (other than tab and
// line breaks) or a lone half of a surrogate pair, and one such character makes the whole template
// unreadable, so they are left out.
QString writable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is copied only whole: both halves are appended and ++i skips the low
        // half, so a lone low half, or a high half at the end of the text, falls into the else
        // branch and is dropped there.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (!c.isSurrogate() && c != u'\uFFFE' && c != u'\uFFFF' &&
                   (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')) {
            out += c;
        }
    }
    return out;
}

// A carriage return goes as a character reference, which the reader does not fold into the line
// break that follows it.
void writeText(QXmlStreamWriter& xml, const QString& text) {
    // "a\r\nb" splits into "a" and "\nb", written as a, &#13;, then the line feed and b; an empty
    // text gives one empty piece and writes nothing.
    const QStringList lines = writable(text).split(u'\r');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            xml.writeEntityReference(QStringLiteral("#13"));
        xml.writeCharacters(lines[i]);
    }
}

bool same(double a, double b) {
    // Absolute tolerance of 1e-6, used for every length in millimetres and for point sizes alike.
    return std::abs(a - b) < 1e-6;
}

// The attributes of one element: those the file stated come first, in its order, then the rest.
class Attributes {
public:
    // Holds a reference, so the FileAttributes must outlive this object; each use here lives
    // within one function call.
    explicit Attributes(const FileAttributes& file) : m_file(file) {}
    bool stated(const QString& name) const { return m_file.stated.contains(name); }
    void set(const QString& name, const QString& value) { m_values.append({name, value}); }
    // Written where the file stated it or it differs from what the reader would assume.
    void setIf(bool differs, const QString& name, const QString& value) {
        if (differs || stated(name))
            set(name, value);
    }
    void write(QXmlStreamWriter& xml) const {
        // Values set by the writer come first, then the file's unknown attributes. A stated name
        // takes the first entry with that name and removes it; a stated name with no entry writes
        // nothing. If the file stated h then x and the writer set x, y, w, h, the output is h, x,
        // y, w.
        QList<std::pair<QString, QString>> all = m_values + m_file.unknown;
        for (const QString& name : m_file.stated)
            for (qsizetype i = 0; i < all.size(); ++i)
                if (all[i].first == name) {
                    xml.writeAttribute(name, writable(all[i].second));
                    all.remove(i);
                    break;
                }
        for (const auto& [name, value] : all)
            xml.writeAttribute(name, writable(value));
    }

private:
    const FileAttributes& m_file;
    QList<std::pair<QString, QString>> m_values;
};

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Each font property is written where it differs from `base` or was stated: items compare with the
// page font, the page with a new template's font, so an item in the page's font writes none of
// these.
void fontAttributes(Attributes& a, const QFont& f, const QFont& base) {
    a.setIf(f.family() != base.family(), QStringLiteral("font"), f.family());
    a.setIf(!same(f.pointSizeF(), base.pointSizeF()), QStringLiteral("size"), num(f.pointSizeF()));
    a.setIf(f.bold() != base.bold(), QStringLiteral("bold"), flag(f.bold()));
    a.setIf(f.italic() != base.italic(), QStringLiteral("italic"), flag(f.italic()));
    a.setIf(f.underline() != base.underline(), QStringLiteral("underline"), flag(f.underline()));
}

void box(Attributes& a, const QRectF& mm) {
    a.set(QStringLiteral("x"), num(mm.x()));
    a.set(QStringLiteral("y"), num(mm.y()));
    a.set(QStringLiteral("w"), num(mm.width()));
    a.set(QStringLiteral("h"), num(mm.height()));
}

void writeItem(QXmlStreamWriter& xml, const ReportItem& item, const QFont& pageFont) {
    Attributes a(item.attributes);
    QString element;
    switch (item.kind) {
    case ReportItem::Kind::Line:
        element = QStringLiteral("line");
        // A line's endpoints are the corners of its rect: left and top as the first point, right
        // and bottom as the second.
        a.set(QStringLiteral("x1"), num(item.mm.left()));
        a.set(QStringLiteral("y1"), num(item.mm.top()));
        a.set(QStringLiteral("x2"), num(item.mm.right()));
        a.set(QStringLiteral("y2"), num(item.mm.bottom()));
        break;
    case ReportItem::Kind::Rect:
        element = QStringLiteral("rect");
        box(a, item.mm);
        break;
    case ReportItem::Kind::Picture:
        element = QStringLiteral("picture");
        box(a, item.mm);
        a.setIf(!item.file.isEmpty(), QStringLiteral("file"), item.file);
        a.setIf(!item.field.isEmpty(), QStringLiteral("field"), item.field);
        break;
    case ReportItem::Kind::Text: {
        element = QStringLiteral("text");
        box(a, item.mm);
        // The alignment is split into its two halves. Left and vertical centre are the defaults;
        // any horizontal value other than centre or right is written as "left", and whenever it is
        // not exactly AlignLeft.
        const Qt::Alignment h = item.align & Qt::AlignHorizontal_Mask;
        const Qt::Alignment v = item.align & Qt::AlignVertical_Mask;
        a.setIf(h != Qt::AlignLeft, QStringLiteral("align"),
                h == Qt::AlignHCenter ? QStringLiteral("center")
                : h == Qt::AlignRight ? QStringLiteral("right")
                                      : QStringLiteral("left"));
        a.setIf(v != Qt::AlignVCenter, QStringLiteral("valign"),
                v == Qt::AlignTop      ? QStringLiteral("top")
                : v == Qt::AlignBottom ? QStringLiteral("bottom")
                                       : QStringLiteral("center"));
        // The older wrap="1" stays as the file wrote it while it still says the same.
        const bool oldWrap = a.stated(QStringLiteral("wrap")) && !a.stated(QStringLiteral("overflow"));
        if (oldWrap &&
            (item.overflow == ReportItem::Overflow::Wrap || item.overflow == ReportItem::Overflow::Auto))
            a.set(QStringLiteral("wrap"), flag(item.overflow == ReportItem::Overflow::Wrap));
        else if (item.overflow != ReportItem::Overflow::Auto)
            a.set(QStringLiteral("overflow"),
                  item.overflow == ReportItem::Overflow::Wrap     ? QStringLiteral("wrap")
                  : item.overflow == ReportItem::Overflow::Shrink ? QStringLiteral("shrink")
                                                                  : QStringLiteral("grow"));
        // Frame is written when on, or when the file stated it.
        a.setIf(item.frame, QStringLiteral("frame"), flag(item.frame));
        break;
    }
    }
    fontAttributes(a, item.font, pageFont);
    // Black is the colour the reader assumes; fill has no default, so it is written only while
    // valid, even if the file stated it.
    a.setIf(item.color != QColor(Qt::black), QStringLiteral("color"), colorText(item.color));
    if (item.fill.isValid())
        a.set(QStringLiteral("fill"), colorText(item.fill));
    // 0.2 mm is the line width left out; it is checked for every kind, texts included.
    a.setIf(!same(item.lineWidthMm, 0.2), QStringLiteral("width"), num(item.lineWidthMm));
    a.setIf(item.group != 0, QStringLiteral("group"), QString::number(item.group));
    // The element starts only once every attribute is gathered, since XML attributes must precede
    // the element's content.
    xml.writeStartElement(element);
    a.write(xml);
    if (item.kind == ReportItem::Kind::Text)
        writeText(xml, item.text);
    xml.writeEndElement();
}

QString bandType(ReportBand::Kind kind) {
    switch (kind) {
    case ReportBand::Kind::ReportTitle:
        return QStringLiteral("reporttitle");
    case ReportBand::Kind::PageHeader:
        return QStringLiteral("pageheader");
    case ReportBand::Kind::MasterData:
        return QStringLiteral("masterdata");
    case ReportBand::Kind::DetailData:
        return QStringLiteral("detaildata");
    case ReportBand::Kind::GroupHeader:
        return QStringLiteral("groupheader");
    case ReportBand::Kind::GroupFooter:
        return QStringLiteral("groupfooter");
    case ReportBand::Kind::Summary:
        return QStringLiteral("summary");
    case ReportBand::Kind::PageFooter:
        return QStringLiteral("pagefooter");
    }
    // Reached only for a value outside the enum; the type is then written empty.
    return {};
}

void writePage(QXmlStreamWriter& xml, const ReportTemplate& t) {
    Attributes a(t.pageAttributes);
    const QSizeF s = t.pageMm;
    // Landscape when the width exceeds the height by more than 1e-6. The paper is matched on the
    // upright size, so 297 × 210 is A4 turned, and A4, the default, is written only when stated.
    const bool landscape = s.width() > s.height() + 1e-6;
    const QSizeF upright = landscape ? s.transposed() : s;
    QString paper = QStringLiteral("custom");
    if (same(upright.width(), 210) && same(upright.height(), 297))
        paper = QStringLiteral("A4");
    else if (same(upright.width(), 148) && same(upright.height(), 210))
        paper = QStringLiteral("A5");
    a.setIf(paper != QLatin1String("A4"), QStringLiteral("paper"), paper);
    // A custom size without an orientation is written as it stands; otherwise upright and turned.
    const bool turn = paper != QLatin1String("custom") || a.stated(QStringLiteral("orientation"));
    // Written when landscape, or when the file stated an orientation, which can then be
    // "portrait".
    a.setIf(turn && landscape, QStringLiteral("orientation"),
            landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    if (paper == QLatin1String("custom")) {
        const QSizeF written = turn ? upright : s;
        a.set(QStringLiteral("pagewidth"), num(written.width()));
        a.set(QStringLiteral("pageheight"), num(written.height()));
    }
    const QMarginsF& m = t.marginsMm;
    // 10 mm is the margin the reader assumes on each side.
    a.setIf(!same(m.left(), 10), QStringLiteral("left"), num(m.left()));
    a.setIf(!same(m.top(), 10), QStringLiteral("top"), num(m.top()));
    a.setIf(!same(m.right(), 10), QStringLiteral("right"), num(m.right()));
    a.setIf(!same(m.bottom(), 10), QStringLiteral("bottom"), num(m.bottom()));
    fontAttributes(a, t.font, NewReportTemplate().font);
    xml.writeStartElement(QStringLiteral("page"));
    a.write(xml);
    xml.writeEndElement();
}

bool sameColor(const QColor& a, const QColor& b) {
    // Two invalid colours are the same; valid ones are compared with their alpha.
    return a.isValid() == b.isValid() && (!a.isValid() || a.rgba() == b.rgba());
}

bool sameFont(const QFont& a, const QFont& b) {
    return a.family() == b.family() && same(a.pointSizeF(), b.pointSizeF()) && a.bold() == b.bold() &&
           a.italic() == b.italic() && a.underline() == b.underline();
}

bool sameRect(const QRectF& a, const QRectF& b) {
    return same(a.left(), b.left()) && same(a.top(), b.top()) && same(a.right(), b.right()) &&
           same(a.bottom(), b.bottom());
}

// Checks in a fixed order and names the first mismatch; which attributes were stated and in what
// order is not compared, only the unknown ones.
QString itemDifference(const ReportItem& a, const ReportItem& b) {
    if (a.kind != b.kind)
        return QStringLiteral("kind");
    if (!sameRect(a.mm, b.mm))
        return QStringLiteral("position or size");
    if (a.text != b.text)
        return QStringLiteral("text (%1 / %2)").arg(a.text, b.text);
    if (!sameFont(a.font, b.font))
        return QStringLiteral("font (%1 / %2)").arg(a.font.toString(), b.font.toString());
    if (a.align != b.align)
        return QStringLiteral("alignment");
    if (a.overflow != b.overflow)
        return QStringLiteral("overflow");
    if (a.frame != b.frame)
        return QStringLiteral("frame");
    if (!sameColor(a.color, b.color) || !sameColor(a.fill, b.fill))
        return QStringLiteral("colour or fill");
    if (!same(a.lineWidthMm, b.lineWidthMm))
        return QStringLiteral("line width");
    if (a.file != b.file || a.field != b.field)
        return QStringLiteral("picture source");
    if (a.group != b.group)
        return QStringLiteral("group");
    if (a.attributes.unknown != b.attributes.unknown)
        return QStringLiteral("unknown attributes");
    return {};
}

} // namespace

QByteArray WriteReportTemplate(const ReportTemplate& t) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    // File comments go before the root element, each passed through writable.
    for (const QString& comment : t.comments)
        xml.writeComment(writable(comment));
    xml.writeStartElement(QStringLiteral("report"));
    Attributes report(t.reportAttributes);
    // The name is set, not setIf, so it is written even when empty.
    report.set(QStringLiteral("name"), t.name);
    report.write(xml);
    writePage(xml, t);
    // Bands and their items keep their list order, which is the printing order: later items print
    // over earlier ones.
    for (const ReportBand& band : t.bands) {
        Attributes a(band.attributes);
        a.set(QStringLiteral("type"), bandType(band.kind));
        a.set(QStringLiteral("height"), num(band.heightMm));
        a.setIf(!band.source.isEmpty(), QStringLiteral("source"), band.source);
        a.setIf(!band.master.isEmpty(), QStringLiteral("master"), band.master);
        a.setIf(!band.condition.isEmpty(), QStringLiteral("condition"), band.condition);
        xml.writeStartElement(QStringLiteral("band"));
        a.write(xml);
        for (const ReportItem& item : band.items)
            writeItem(xml, item, t.font);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

void SaveReportTemplate(const ReportTemplate& layout, const QString& path) {
    QString error;
    // WriteFileWhole's error text becomes the ReportError message.
    if (!WriteFileWhole(path, WriteReportTemplate(layout), &error))
        throw ReportError(error);
}

// These values are the defaults writePage leaves out, so a new template's page element has no
// attributes unless it carries stated or unknown ones.
ReportTemplate NewReportTemplate() {
    ReportTemplate t;
    t.font = QFont(QStringLiteral("Noto Sans CJK SC"), 10); // the reader's default
    t.pageMm = QSizeF(210, 297);
    t.marginsMm = QMarginsF(10, 10, 10, 10);
    return t;
}

QString TemplateDifference(const ReportTemplate& a, const ReportTemplate& b) {
    if (a.name != b.name)
        return QStringLiteral("name");
    // Sizes are compared as stored, so 210 × 297 and 297 × 210 differ.
    if (!same(a.pageMm.width(), b.pageMm.width()) || !same(a.pageMm.height(), b.pageMm.height()))
        return QStringLiteral("page size");
    if (!same(a.marginsMm.left(), b.marginsMm.left()) || !same(a.marginsMm.top(), b.marginsMm.top()) ||
        !same(a.marginsMm.right(), b.marginsMm.right()) || !same(a.marginsMm.bottom(), b.marginsMm.bottom()))
        return QStringLiteral("margins");
    if (!sameFont(a.font, b.font))
        return QStringLiteral("page font");
    if (a.comments != b.comments)
        return QStringLiteral("comments");
    if (a.reportAttributes.unknown != b.reportAttributes.unknown ||
        a.pageAttributes.unknown != b.pageAttributes.unknown)
        return QStringLiteral("unknown attributes of the report or page");
    if (a.bands.size() != b.bands.size())
        return QStringLiteral("band count %1 / %2").arg(a.bands.size()).arg(b.bands.size());
    for (qsizetype i = 0; i < a.bands.size(); ++i) {
        const ReportBand& x = a.bands[i];
        const ReportBand& y = b.bands[i];
        // Messages read like "band 2: item 5: text (a / b)".
        const QString where = QStringLiteral("band %1: ").arg(i);
        if (x.kind != y.kind || !same(x.heightMm, y.heightMm) || x.source != y.source ||
            x.master != y.master || x.condition != y.condition ||
            x.attributes.unknown != y.attributes.unknown)
            return where + QStringLiteral("band attributes");
        if (x.items.size() != y.items.size())
            return where + QStringLiteral("item count %1 / %2").arg(x.items.size()).arg(y.items.size());
        for (qsizetype j = 0; j < x.items.size(); ++j) {
            const QString d = itemDifference(x.items[j], y.items[j]);
            if (!d.isEmpty())
                return where + QStringLiteral("item %1: ").arg(j) + d;
        }
    }
    return {};
}

bool SameTemplate(const ReportTemplate& a, const ReportTemplate& b) {
    return TemplateDifference(a, b).isEmpty();
}
