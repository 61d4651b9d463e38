/*
 * Keeps an edited report template behind an undo history. Each editing method checks its
 * references against the current layout, builds a changed copy and pushes a TemplateCommand
 * holding the layout before and after; the command's redo and undo install one or the other
 * through apply, which emits changed. Conversion and range errors throw ReportError before the
 * push, so a failed edit leaves the layout and the history as they were. Items are referred to by
 * band and item index, so methods that remove or reorder items return the new references of the
 * items they placed.
 */
#include "TemplateEdit.h"

#include <QUndoCommand>
#include <algorithm>
#include <cmath>

// Every change keeps the template before and after. The copies share their data with the document
// (Qt's implicit sharing) except for the band lists touched, so a step costs little whatever the
// template's size, and undo gives back exactly what was there.
class TemplateCommand : public QUndoCommand {
public:
    TemplateCommand(TemplateDocument* document, const QString& text, ReportTemplate before,
                    ReportTemplate after)
        : QUndoCommand(text), m_document(document), m_before(std::move(before)), m_after(std::move(after)) {}
    void redo() override { m_document->apply(m_after); }
    void undo() override { m_document->apply(m_before); }

private:
    // Not owned; redo and undo call apply on it.
    TemplateDocument* m_document;
    ReportTemplate m_before, m_after;
};

namespace {

// A QVariant that holds a QColor is used as is; anything else goes through its text, where empty
// means an invalid colour (none) and a text QColor cannot read throws.
QColor colorValue(const QVariant& v) {
    if (v.canConvert<QColor>() && v.metaType().id() == QMetaType::QColor)
        return v.value<QColor>();
    const QString text = v.toString();
    if (text.isEmpty())
        return {};
    const QColor c = QColor::fromString(text);
    if (!c.isValid())
        throw ReportError(QStringLiteral("无效的颜色：%1").arg(text));
    return c;
}

// Records once that the item states this font attribute, so setPage no longer overrides it and
// saving writes it out.
void markStated(ReportItem& item, const QString& name) {
    if (!item.attributes.stated.contains(name))
        item.attributes.stated << name;
}

// A number the page can hold: nan and infinity would be written to the file and break drawing.
double drawableNumber(double d) {
    if (!std::isfinite(d))
        throw ReportError(QStringLiteral("无效的数值：%1").arg(d));
    return d;
}

// Sets one property, named as in the file; an unknown name throws, and a value that fails to
// convert throws before the field changes.
void setItemValue(ReportItem& item, const QString& name, const QVariant& value) {
    // Read only for the numeric properties: a text that is no number is refused, not taken as 0.
    const auto d = [&] {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok)
            throw ReportError(QStringLiteral("“%1”不是数字").arg(value.toString()));
        return drawableNumber(v);
    };
    QRectF& r = item.mm;
    // x and y move the box and keep its size, so for a line x1/y1 shift both ends, while x2/y2
    // move only the right or bottom edge. Example: box left 10, width 20; x = 15 gives left 15,
    // right 35; x2 = 40 instead gives left 10, width 30.
    if (name == QLatin1String("x") || name == QLatin1String("x1"))
        r.moveLeft(d());
    else if (name == QLatin1String("y") || name == QLatin1String("y1"))
        r.moveTop(d());
    else if (name == QLatin1String("w"))
        r.setWidth(d());
    else if (name == QLatin1String("h"))
        r.setHeight(d());
    else if (name == QLatin1String("x2"))
        r.setRight(d());
    else if (name == QLatin1String("y2"))
        r.setBottom(d());
    else if (name == QLatin1String("text"))
        item.text = value.toString();
    else if (name == QLatin1String("align")) {
        const QString v = value.toString();
        const Qt::Alignment h = v == QLatin1String("center")  ? Qt::AlignHCenter
                                : v == QLatin1String("right") ? Qt::AlignRight
                                                              : Qt::AlignLeft;
        // Only the horizontal bits are replaced and the vertical ones kept; an unknown word means
        // left.
        item.align = h | (item.align & Qt::AlignVertical_Mask);
    } else if (name == QLatin1String("valign")) {
        const QString v = value.toString();
        const Qt::Alignment a = v == QLatin1String("top")      ? Qt::AlignTop
                                : v == QLatin1String("bottom") ? Qt::AlignBottom
                                                               : Qt::AlignVCenter;
        // Replaces only the vertical bits; an unknown word means vertically centred.
        item.align = a | (item.align & Qt::AlignHorizontal_Mask);
    } else if (name == QLatin1String("overflow")) {
        const QString v = value.toString();
        // Any other word, empty included, gives Auto.
        item.overflow = v == QLatin1String("wrap")     ? ReportItem::Overflow::Wrap
                        : v == QLatin1String("shrink") ? ReportItem::Overflow::Shrink
                        : v == QLatin1String("grow")   ? ReportItem::Overflow::Grow
                                                       : ReportItem::Overflow::Auto;
    } else if (name == QLatin1String("frame"))
        item.frame = value.toBool();
    else if (name == QLatin1String("fill"))
        item.fill = colorValue(value);
    else if (name == QLatin1String("color")) {
        const QColor c = colorValue(value);
        // An empty value makes the text black again rather than leaving an invalid colour, unlike
        // fill, where invalid means none.
        item.color = c.isValid() ? c : QColor(Qt::black);
    } else if (name == QLatin1String("font")) {
        item.font.setFamily(value.toString());
        markStated(item, name);
    } else if (name == QLatin1String("size")) {
        // A size of zero or less is refused before the font changes.
        if (d() <= 0)
            throw ReportError(QStringLiteral("字号应大于 0"));
        item.font.setPointSizeF(d());
        markStated(item, name);
    } else if (name == QLatin1String("bold")) {
        item.font.setBold(value.toBool());
        markStated(item, name);
    } else if (name == QLatin1String("italic")) {
        item.font.setItalic(value.toBool());
        markStated(item, name);
    } else if (name == QLatin1String("underline")) {
        item.font.setUnderline(value.toBool());
        markStated(item, name);
    } else if (name == QLatin1String("width"))
        item.lineWidthMm = d();
    else if (name == QLatin1String("file"))
        item.file = value.toString();
    else if (name == QLatin1String("field"))
        item.field = value.toString();
    else if (name == QLatin1String("group"))
        item.group = value.toInt();
    else
        throw ReportError(QStringLiteral("未知的属性：%1").arg(name));
}

// Items sorted by band, and within a band from the last to the first, for removing.
QList<ItemRef> lastFirst(QList<ItemRef> refs) {
    // Sorting by ItemRef's ordering reversed puts later items first; std::unique then drops
    // repeated references, which sit next to each other after the sort, so a repeated reference is
    // not removed twice.
    std::sort(refs.begin(), refs.end(), [](const ItemRef& a, const ItemRef& b) { return b < a; });
    refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
    return refs;
}

int largestGroup(const ReportTemplate& t) {
    // Zero when no item is grouped, so the first new group gets 1.
    int out = 0;
    for (const ReportBand& b : t.bands)
        for (const ReportItem& i : b.items)
            out = std::max(out, i.group);
    return out;
}

} // namespace

TemplateDocument::TemplateDocument(QObject* parent) : TemplateDocument(ReportTemplate(), parent) {}

// Starts with an empty undo history; the given layout is not itself an undoable step.
TemplateDocument::TemplateDocument(const ReportTemplate& layout, QObject* parent)
    : QObject(parent), m_layout(layout) {}

const ReportBand& TemplateDocument::band(int index) const {
    // Messages count bands from 1, the index from 0.
    if (index < 0 || index >= m_layout.bands.size())
        throw ReportError(QStringLiteral("没有第 %1 个区段").arg(index + 1));
    return m_layout.bands[index];
}

const ReportItem& TemplateDocument::item(const ItemRef& ref) const {
    const ReportBand& b = band(ref.band);
    if (ref.item < 0 || ref.item >= b.items.size())
        throw ReportError(QStringLiteral("区段 %1 没有第 %2 个对象").arg(ref.band + 1).arg(ref.item + 1));
    return b.items[ref.item];
}

// Checks ref against the current layout, then returns the item in the copy t; callers rely on t
// still holding that band's items up to ref.item.
ReportItem& TemplateDocument::itemRef(ReportTemplate& t, const ItemRef& ref) const {
    item(ref); // checks the reference
    return t.bands[ref.band].items[ref.item];
}

QList<ItemRef> TemplateDocument::allItems() const {
    QList<ItemRef> out;
    for (int b = 0; b < m_layout.bands.size(); ++b)
        for (int i = 0; i < m_layout.bands[b].items.size(); ++i)
            out.append({b, i});
    return out;
}

void TemplateDocument::reset(const ReportTemplate& layout) {
    // Loading a new layout drops the history, so no step leads back to the previous template.
    m_undo.clear();
    m_layout = layout;
    emit changed();
}

void TemplateDocument::push(const QString& text, const ReportTemplate& after) {
    // The current layout becomes the command's before state; m_layout changes only when the
    // command's redo calls apply.
    m_undo.push(new TemplateCommand(this, text, m_layout, after));
}

void TemplateDocument::apply(const ReportTemplate& state) {
    // Besides reset, the only place m_layout is replaced; views follow through changed.
    m_layout = state;
    emit changed();
}

void TemplateDocument::moveItems(const QList<ItemRef>& refs, QPointF deltaMm) {
    ReportTemplate t = m_layout;
    // A bad reference throws before the push, so there is never a half-moved step.
    for (const ItemRef& r : refs)
        itemRef(t, r).mm.translate(deltaMm);
    push(QStringLiteral("移动"), t);
}

void TemplateDocument::setItemGeometry(const QList<ItemRef>& refs, const QList<QRectF>& mm) {
    if (refs.size() != mm.size())
        throw ReportError(QStringLiteral("对象与位置的数目不同"));
    ReportTemplate t = m_layout;
    for (qsizetype i = 0; i < refs.size(); ++i)
        itemRef(t, refs[i]).mm = mm[i];
    push(QStringLiteral("调整位置和大小"), t);
}

void TemplateDocument::setItemProperty(const QList<ItemRef>& refs, const QString& name,
                                       const QVariant& value) {
    ReportTemplate t = m_layout;
    // If any item rejects the value, nothing changes at all.
    for (const ItemRef& r : refs)
        setItemValue(itemRef(t, r), name, value);
    push(QStringLiteral("修改属性 %1").arg(name), t);
}

void TemplateDocument::replaceItems(const QList<ItemRef>& refs, const QList<ReportItem>& items) {
    if (refs.size() != items.size())
        throw ReportError(QStringLiteral("对象数目不同"));
    ReportTemplate t = m_layout;
    for (qsizetype i = 0; i < refs.size(); ++i)
        itemRef(t, refs[i]) = items[i];
    push(QStringLiteral("修改对象"), t);
}

QList<ItemRef> TemplateDocument::addItems(int bandIndex, const QList<ReportItem>& items,
                                          const QString& commandText) {
    // Only checks the band index; the result is unused.
    band(bandIndex);
    ReportTemplate t = m_layout;
    QList<ItemRef> out;
    for (const ReportItem& i : items) {
        // Each new item's index is the band's size before it is appended: a band of 4 items
        // receives 4, 5 and so on.
        out.append({bandIndex, int(t.bands[bandIndex].items.size())});
        t.bands[bandIndex].items << i;
    }
    push(commandText.isEmpty() ? QStringLiteral("插入对象") : commandText, t);
    return out;
}

QList<ItemRef> TemplateDocument::pasteItems(int bandIndex, const QList<ReportItem>& items, QPointF offsetMm) {
    // Pasted groups become new groups, so a copy does not join the group it was copied from.
    QHash<int, int> groups;
    // New ids start above every group in use. Example: largest group 3; pasted groups 2, 2, 5
    // become 4, 4, 5, and items with group 0 stay ungrouped.
    int next = largestGroup(m_layout);
    QList<ReportItem> placed = items;
    for (ReportItem& i : placed) {
        i.mm.translate(offsetMm);
        if (i.group != 0) {
            if (!groups.contains(i.group))
                groups.insert(i.group, ++next);
            i.group = groups.value(i.group);
        }
    }
    return addItems(bandIndex, placed, QStringLiteral("粘贴"));
}

ItemRef TemplateDocument::dropField(int bandIndex, const QString& source, const QString& field,
                                    QPointF atMm) {
    const ReportBand& b = band(bandIndex);
    ReportItem text;
    text.kind = ReportItem::Kind::Text;
    text.text = QStringLiteral("[%1.%2]").arg(source, field);
    text.font = m_layout.font;
    // As tall as the band allows from the drop point, at most a line of 6 mm.
    const double height = std::clamp(b.heightMm - atMm.y(), 1.0, 6.0);
    text.mm = QRectF(atMm, QSizeF(30, height));
    // addItems returns one reference for the one item added.
    return addItems(bandIndex, {text}, QStringLiteral("插入字段")).first();
}

QList<ItemRef> TemplateDocument::transferItems(const QList<ItemRef>& refs, int bandIndex, QPointF deltaMm) {
    band(bandIndex);
    ReportTemplate t = m_layout;
    // Copies are taken in ascending order so the moved items keep their relative order in the
    // target band.
    QList<ItemRef> sorted = lastFirst(refs);
    std::reverse(sorted.begin(), sorted.end());
    QList<ReportItem> moved;
    for (const ItemRef& r : sorted) {
        // Every reference is checked here, before anything is removed.
        moved << itemRef(t, r);
        moved.last().mm.translate(deltaMm);
    }
    // Removing from the last index down keeps the indices still to be removed valid.
    for (const ItemRef& r : lastFirst(refs))
        t.bands[r.band].items.removeAt(r.item);
    QList<ItemRef> out;
    for (const ReportItem& i : moved) {
        // Target indices are taken after removal, so moving within one band still gives right
        // references: items 1 and 3 of a five-item band moved to that band end up at 3 and 4.
        out.append({bandIndex, int(t.bands[bandIndex].items.size())});
        t.bands[bandIndex].items << i;
    }
    push(QStringLiteral("移到其它区段"), t);
    return out;
}

void TemplateDocument::removeItems(const QList<ItemRef>& refs) {
    ReportTemplate t = m_layout;
    for (const ItemRef& r : lastFirst(refs)) {
        // Only checks the reference; t has lost later items of this band only, so the index is
        // still valid in t.
        itemRef(t, r);
        t.bands[r.band].items.removeAt(r.item);
    }
    push(QStringLiteral("删除对象"), t);
}

QList<ItemRef> TemplateDocument::bringToFront(const QList<ItemRef>& refs) {
    return restack(refs, true);
}

QList<ItemRef> TemplateDocument::sendToBack(const QList<ItemRef>& refs) {
    return restack(refs, false);
}

// Takes the items out of their bands and puts them back, in their order, after (front) or before
// (back) the others of the same band.
QList<ItemRef> TemplateDocument::restack(const QList<ItemRef>& refs, bool front) {
    ReportTemplate t = m_layout;
    QList<ItemRef> sorted = lastFirst(refs);
    std::reverse(sorted.begin(), sorted.end());
    QHash<int, QList<ReportItem>> moved;
    for (const ItemRef& r : sorted)
        moved[r.band] << itemRef(t, r);
    for (const ItemRef& r : lastFirst(refs))
        t.bands[r.band].items.removeAt(r.item);
    QList<ItemRef> out;
    // Bands are handled one by one and independently, so the hash's order does not matter; out is
    // sorted afterwards.
    for (auto it = moved.constBegin(); it != moved.constEnd(); ++it) {
        QList<ReportItem>& items = t.bands[it.key()].items;
        const QList<ReportItem>& taken = it.value();
        // Example: band A B C D with B and D chosen: front gives A C B D and references 2, 3; back
        // gives B D A C and references 0, 1.
        const qsizetype first = front ? items.size() : 0;
        for (qsizetype i = 0; i < taken.size(); ++i) {
            items.insert(first + i, taken[i]);
            out.append({it.key(), int(first + i)});
        }
    }
    push(front ? QStringLiteral("移到最前") : QStringLiteral("移到最后"), t);
    std::sort(out.begin(), out.end());
    return out;
}

void TemplateDocument::alignItems(const QList<ItemRef>& refs, AlignEdge edge) {
    // With fewer than two items there is nothing to align to and no undo step.
    if (refs.size() < 2)
        return;
    ReportTemplate t = m_layout;
    // The first reference is the anchor and moves by zero; boxes are normalized because a line's
    // box can run right to left or bottom to top, and translating the whole box keeps a line's
    // direction.
    const QRectF anchor = item(refs.first()).mm.normalized();
    for (const ItemRef& r : refs) {
        QRectF& mm = itemRef(t, r).mm;
        const QRectF n = mm.normalized();
        QPointF d;
        switch (edge) {
        case AlignEdge::Left:
            d.setX(anchor.left() - n.left());
            break;
        case AlignEdge::HCenter:
            d.setX(anchor.center().x() - n.center().x());
            break;
        case AlignEdge::Right:
            d.setX(anchor.right() - n.right());
            break;
        case AlignEdge::Top:
            d.setY(anchor.top() - n.top());
            break;
        case AlignEdge::VCenter:
            d.setY(anchor.center().y() - n.center().y());
            break;
        case AlignEdge::Bottom:
            d.setY(anchor.bottom() - n.bottom());
            break;
        }
        mm.translate(d);
    }
    push(QStringLiteral("对齐"), t);
}

void TemplateDocument::distributeItems(const QList<ItemRef>& refs, Distribution how) {
    // Three is the fewest with an inner item to move.
    if (refs.size() < 3)
        return;
    const bool across = how == Distribution::Horizontal;
    // start and length read the current layout, not t, so the shifts made below do not change
    // later measurements.
    auto start = [&](const ItemRef& r) {
        const QRectF n = item(r).mm.normalized();
        return across ? n.left() : n.top();
    };
    auto length = [&](const ItemRef& r) {
        const QRectF n = item(r).mm.normalized();
        return across ? n.width() : n.height();
    };
    QList<ItemRef> order = refs;
    // Stable, so items starting at the same place keep the caller's order.
    std::stable_sort(order.begin(), order.end(),
                     [&](const ItemRef& a, const ItemRef& b) { return start(a) < start(b); });
    double total = 0;
    for (const ItemRef& r : order)
        total += length(r);
    const double first = start(order.first());
    const double span = start(order.last()) + length(order.last()) - first;
    // The outer items stay put and the free space is split evenly: lefts 0, 10, 50 with widths 10,
    // 5, 10 give span 60, total 25, gap 17.5, and the middle item moves to 27.5. When the items
    // are wider than the span, gap is negative and they overlap evenly.
    const double gap = (span - total) / double(order.size() - 1);
    ReportTemplate t = m_layout;
    double at = first;
    for (const ItemRef& r : order) {
        const double shift = at - start(r);
        itemRef(t, r).mm.translate(across ? QPointF(shift, 0) : QPointF(0, shift));
        at += length(r) + gap;
    }
    push(QStringLiteral("等距分布"), t);
}

int TemplateDocument::groupItems(const QList<ItemRef>& refs) {
    ReportTemplate t = m_layout;
    // A fresh id above every existing group: with groups 1 and 3 in use the new one is 4; items
    // already in another group leave it.
    const int group = largestGroup(t) + 1;
    for (const ItemRef& r : refs)
        itemRef(t, r).group = group;
    push(QStringLiteral("组合"), t);
    return group;
}

void TemplateDocument::ungroupItems(const QList<ItemRef>& refs) {
    // Each reference expands to its whole group, so ungrouping one member frees all of them;
    // duplicates are skipped.
    QList<ItemRef> all;
    for (const ItemRef& r : refs)
        for (const ItemRef& g : groupOf(r))
            if (!all.contains(g))
                all << g;
    ReportTemplate t = m_layout;
    for (const ItemRef& r : all)
        itemRef(t, r).group = 0;
    push(QStringLiteral("取消组合"), t);
}

QList<ItemRef> TemplateDocument::groupOf(const ItemRef& ref) const {
    const int group = item(ref).group;
    // An ungrouped item is a group of its own.
    if (group == 0)
        return {ref};
    QList<ItemRef> out;
    for (const ItemRef& r : allItems())
        if (item(r).group == group)
            out << r;
    return out;
}

int TemplateDocument::addBand(const ReportBand& newBand, int at) {
    // Any position outside 0..size appends; the returned index is where the band went.
    if (at < 0 || at > m_layout.bands.size())
        at = int(m_layout.bands.size());
    ReportTemplate t = m_layout;
    t.bands.insert(at, newBand);
    push(QStringLiteral("添加区段"), t);
    return at;
}

void TemplateDocument::removeBand(int index) {
    // The band's items go with it.
    band(index);
    ReportTemplate t = m_layout;
    t.bands.removeAt(index);
    push(QStringLiteral("删除区段"), t);
}

void TemplateDocument::moveBand(int from, int to) {
    // Both ends must be existing bands; QList::move then takes the band out and puts it at to.
    band(from);
    band(to);
    ReportTemplate t = m_layout;
    t.bands.move(from, to);
    push(QStringLiteral("移动区段"), t);
}

void TemplateDocument::setBandHeight(int index, double heightMm) {
    band(index);
    // drawableNumber refuses nan and infinity first; a zero height is allowed.
    if (drawableNumber(heightMm) < 0)
        throw ReportError(QStringLiteral("区段高度不能为负"));
    ReportTemplate t = m_layout;
    t.bands[index].heightMm = heightMm;
    push(QStringLiteral("区段高度"), t);
}

void TemplateDocument::setBandProperties(int index, ReportBand::Kind kind, const QString& source,
                                         const QString& master, const QString& condition, double heightMm) {
    band(index);
    // Data bands need a source; master and condition are stored as given for every kind.
    if ((kind == ReportBand::Kind::MasterData || kind == ReportBand::Kind::DetailData) && source.isEmpty())
        throw ReportError(QStringLiteral("数据区段缺少数据源（source）"));
    if (drawableNumber(heightMm) < 0)
        throw ReportError(QStringLiteral("区段高度不能为负"));
    ReportTemplate t = m_layout;
    ReportBand& b = t.bands[index];
    b.kind = kind;
    b.source = source;
    b.master = master;
    b.condition = condition;
    b.heightMm = heightMm;
    push(QStringLiteral("区段属性"), t);
}

void TemplateDocument::setPage(QSizeF pageMm, QMarginsF marginsMm, const QFont& font) {
    // Only the paper size is checked; margins and font are taken as given.
    if (pageMm.width() <= 0 || pageMm.height() <= 0)
        throw ReportError(QStringLiteral("纸张大小应大于 0"));
    ReportTemplate t = m_layout;
    const QFont old = t.font;
    // Items that take the default font from the page follow its change, attribute by attribute, as
    // they would when the saved file is read again.
    for (ReportBand& b : t.bands)
        for (ReportItem& i : b.items) {
            const QStringList& s = i.attributes.stated;
            // An attribute follows only when the item does not state it and still equals the old
            // page's value. Example: page size 9 to 10 pt; an unstated 9 pt item becomes 10, an
            // unstated 12 pt item keeps 12.
            if (!s.contains(QLatin1String("font")) && i.font.family() == old.family())
                i.font.setFamily(font.family());
            if (!s.contains(QLatin1String("size")) && i.font.pointSizeF() == old.pointSizeF())
                i.font.setPointSizeF(font.pointSizeF());
            if (!s.contains(QLatin1String("bold")) && i.font.bold() == old.bold())
                i.font.setBold(font.bold());
            if (!s.contains(QLatin1String("italic")) && i.font.italic() == old.italic())
                i.font.setItalic(font.italic());
            if (!s.contains(QLatin1String("underline")) && i.font.underline() == old.underline())
                i.font.setUnderline(font.underline());
        }
    t.pageMm = pageMm;
    t.marginsMm = marginsMm;
    t.font = font;
    push(QStringLiteral("页面设置"), t);
}

void TemplateDocument::setReportName(const QString& name) {
    ReportTemplate t = m_layout;
    t.name = name;
    push(QStringLiteral("报表名称"), t);
}

QList<ItemRef> TemplateDocument::findText(const QString& find, Qt::CaseSensitivity cs) const {
    QList<ItemRef> out;
    // An empty search finds nothing, although every text contains the empty string.
    if (find.isEmpty())
        return out;
    for (const ItemRef& r : allItems())
        if (item(r).kind == ReportItem::Kind::Text && item(r).text.contains(find, cs))
            out << r;
    return out;
}

int TemplateDocument::replaceText(const QString& find, const QString& replacement, Qt::CaseSensitivity cs) {
    const QList<ItemRef> hits = findText(find, cs);
    // No match, no undo step.
    if (hits.isEmpty())
        return 0;
    ReportTemplate t = m_layout;
    for (const ItemRef& r : hits)
        itemRef(t, r).text.replace(find, replacement, cs);
    push(QStringLiteral("替换"), t);
    return int(hits.size());
}
