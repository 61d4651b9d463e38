/*
 * Shows a report template as a zoomable page of millimetre scene units, with a strip per band, an
 * ItemGraphic per item, rulers, guides and a grid. Mouse, key, wheel and drop input become signals
 * describing a wanted change; m_layout is replaced only in showTemplate. showTemplate updates the
 * graphics in place when bands and item counts match, and rebuilds the scene otherwise. m_bands,
 * m_labels, m_bandTops and m_items are parallel lists indexed by band, with m_items also by item.
 * m_rebuilding keeps onSceneSelection from emitting while the view changes the selection itself.
 */
#include "DesignView.h"

#include "DesignNames.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMimeData>
#include <QPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <cmath>

namespace {

constexpr double kLabelMm = 5;  // the caption strip above each band
// Divided by the zoom where used, so the grab keeps about the same size on screen.
constexpr double kEdgeMm = 1.2; // how near a band's lower edge or an item's corner a press grabs it
// Thickness in pixels of both rulers; the viewport margins, the ruler geometry and the tick
// positions all use it.
constexpr int kRulerPx = 22;
// Keys of the data slots holding a graphic's band and item index; band strips store item -1, which
// refOf reads back as a reference to the band alone.
constexpr int kBandRole = 0;
constexpr int kItemRole = 1;

// One report item as drawn in the designer: its texts with their [expressions] unexpanded.
class ItemGraphic : public QGraphicsRectItem {
public:
    // Movable, so the scene's own dragging moves it; the view reads the new position on release.
    explicit ItemGraphic(const ReportItem& item) {
        setFlags(ItemIsSelectable | ItemIsMovable);
        setItem(item);
    }
    // Placed at the item's top left in its band strip's coordinates. A line's width and height may
    // be negative, so its rect is normalised and widened by 0.6 mm each side to stay clickable
    // when it is flat; a box uses its size as given.
    void setItem(const ReportItem& item) {
        m_item = item;
        update();
        if (item.kind == ReportItem::Kind::Line) {
            setPos(item.mm.topLeft());
            setRect(QRectF(QPointF(0, 0), item.mm.size()).normalized().adjusted(-0.6, -0.6, 0.6, 0.6));
        } else {
            setPos(item.mm.topLeft());
            setRect(QRectF(QPointF(0, 0), item.mm.size()));
        }
    }
    // Draws in millimetres from pos, with a pen of at least 0.1 mm that is black when no colour is
    // set. A line runs from 0,0 to its signed width and height. A picture is a dashed placeholder
    // naming its file, or its field when no file is set. An unframed text box gets a light dotted
    // outline so it stays visible.
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        const QRectF box(QPointF(0, 0), m_item.mm.size());
        QPen pen(m_item.color.isValid() ? m_item.color : QColor(Qt::black));
        pen.setWidthF(std::max(0.1, m_item.lineWidthMm));
        switch (m_item.kind) {
        case ReportItem::Kind::Line:
            p->setPen(pen);
            p->drawLine(QPointF(0, 0), QPointF(m_item.mm.width(), m_item.mm.height()));
            break;
        case ReportItem::Kind::Rect:
            p->setPen(pen);
            p->setBrush(m_item.fill.isValid() ? QBrush(m_item.fill) : Qt::NoBrush);
            p->drawRect(box);
            break;
        case ReportItem::Kind::Picture: {
            p->setPen(QPen(Qt::darkGray, 0.2, Qt::DashLine));
            p->setBrush(QColor(240, 240, 250));
            p->drawRect(box);
            drawText(p, box,
                     m_item.file.isEmpty() ? QStringLiteral("[图片 %1]").arg(m_item.field)
                                           : QStringLiteral("[图片 %1]").arg(m_item.file),
                     Qt::AlignCenter);
            break;
        }
        case ReportItem::Kind::Text:
            if (m_item.fill.isValid())
                p->fillRect(box, m_item.fill);
            p->setPen(m_item.frame ? pen : QPen(QColor(190, 190, 200), 0, Qt::DotLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(box);
            drawText(p, box, m_item.text, m_item.align);
            break;
        }
        // The selection outline and its four 1.2 mm corner squares follow rect(); the lower right
        // one is the handle mousePressEvent grabs to resize.
        if (isSelected()) {
            p->setPen(QPen(QColor(30, 90, 220), 0));
            p->setBrush(Qt::NoBrush);
            p->drawRect(rect());
            const double h = 1.2;
            p->setBrush(QColor(30, 90, 220));
            const QRectF r = rect();
            for (const QPointF& c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
                p->drawRect(QRectF(c - QPointF(h / 2, h / 2), QSizeF(h, h)));
        }
    }

private:
    // At 96 dpi s is 25.4 / 96, about 0.265, so a 50 mm box becomes about 189 device pixels. The
    // text always word-wraps and is clipped to the box.
    void drawText(QPainter* p, const QRectF& box, const QString& text, Qt::Alignment align) {
        // Fonts are sized in points for the device: draw in device pixels so they keep their size.
        p->save();
        const double s = MmPerPixel(p->device());
        p->scale(s, s);
        p->setFont(m_item.font);
        p->setPen(m_item.color.isValid() ? m_item.color : QColor(Qt::black));
        const QRectF px(box.topLeft() / s, box.size() / s);
        p->setClipRect(px);
        p->drawText(px, int(align) | Qt::TextWordWrap, text);
        p->restore();
    }

    // The item as last given to setItem; paint reads only this copy.
    ReportItem m_item;
};

} // namespace

// True only when every listed field matches; showTemplate redraws an item only when this is false
// or its graphic has moved.
bool SameItemLook(const ReportItem& a, const ReportItem& b) {
    return a.kind == b.kind && a.mm == b.mm && a.text == b.text && a.font == b.font && a.align == b.align &&
           a.overflow == b.overflow && a.frame == b.frame && a.color == b.color && a.fill == b.fill &&
           a.lineWidthMm == b.lineWidthMm && a.file == b.file && a.field == b.field;
}

// Millimetres per logical pixel along x: 25.4 mm per inch over the logical DPI, taking 96 dpi for
// a null device and at least 1 dpi so the division cannot be by zero. At 96 dpi this is about
// 0.2646.
double MmPerPixel(const QPaintDevice* device) {
    return 25.4 / std::max(1, device ? device->logicalDpiX() : 96);
}

// A ruler in millimetres along one side of the view, from the page's top left corner.
class DesignRuler : public QWidget {
public:
    // A child of the view, so placeRulers can lay it over the viewport margins.
    DesignRuler(DesignView* view, Qt::Orientation o) : QWidget(view), m_view(view), m_o(o) {}

protected:
    // Works in pixels: pxPerMm comes from the DPI and the zoom, and the scene origin's viewport
    // position is shifted by kRulerPx because the viewport starts after the margin. Ticks fall
    // every millimetre when one is at least 4 px wide, else every 5 mm. Every 10 mm a long tick is
    // labelled in centimetres, from 0 upward only. At 96 dpi and zoom 1 a millimetre is about 3.78
    // px, so ticks fall every 5 mm.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(245, 245, 240));
        p.setPen(Qt::darkGray);
        QFont f = font();
        f.setPixelSize(9);
        p.setFont(f);
        const double pxPerMm = 1 / MmPerPixel(m_view) * m_view->zoom();
        const int step = pxPerMm >= 4 ? 1 : 5;
        const QPoint origin = m_view->mapFromScene(QPointF(0, 0));
        const int length = m_o == Qt::Horizontal ? width() : height();
        // The loop starts near the millimetre at the ruler's start, taken to a multiple of step,
        // and stops once a tick would fall past the ruler's length.
        const int start = int(std::floor(-origin.x() / pxPerMm));
        const int startV = int(std::floor(-origin.y() / pxPerMm));
        const int from = m_o == Qt::Horizontal ? start : startV;
        for (int mm = (from / step) * step;; mm += step) {
            const double at = (m_o == Qt::Horizontal ? origin.x() : origin.y()) + mm * pxPerMm + kRulerPx;
            if (at > length)
                break;
            // Ticks are kRulerPx - 4 = 18 px long on multiples of 10, 8 px on other multiples of 5
            // and 4 px elsewhere; the test holds for negative millimetres too.
            const int tick = mm % 10 == 0 ? kRulerPx - 4 : (mm % 5 == 0 ? 8 : 4);
            if (m_o == Qt::Horizontal)
                p.drawLine(QPointF(at, kRulerPx), QPointF(at, kRulerPx - tick));
            else
                p.drawLine(QPointF(kRulerPx, at), QPointF(kRulerPx - tick, at));
            if (mm % 10 == 0 && mm >= 0) {
                if (m_o == Qt::Horizontal)
                    p.drawText(QPointF(at + 2, 9), QString::number(mm / 10));
                else
                    p.drawText(QPointF(2, at + 10), QString::number(mm / 10));
            }
        }
    }

    // The press goes through global coordinates because the ruler and the viewport are different
    // widgets. The position is snapped before toggling, so a second click near the same spot
    // removes the guide.
    void mousePressEvent(QMouseEvent* event) override {
        const QPointF scene =
            m_view->mapToScene(m_view->viewport()->mapFromGlobal(mapToGlobal(event->position().toPoint())));
        // The top ruler places vertical guides, the left one horizontal guides.
        if (m_o == Qt::Horizontal)
            m_view->toggleGuide(Qt::Vertical, m_view->snapped(scene.x()));
        else
            m_view->toggleGuide(Qt::Horizontal, m_view->snapped(scene.y()));
    }

private:
    DesignView* m_view;
    Qt::Orientation m_o;
};

// The scene is owned by the view. setViewportMargins reserves kRulerPx at the top and left before
// the rulers are created, and applyScale then sets the millimetre transform. The background is
// cached, so whatever drawBackground reads needs resetCachedContent when it changes.
DesignView::DesignView(QWidget* parent) : QGraphicsView(parent), m_scene(new QGraphicsScene(this)) {
    setObjectName(QStringLiteral("gvPage"));
    setScene(m_scene);
    setAcceptDrops(true);
    setDragMode(QGraphicsView::RubberBandDrag);
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::TextAntialiasing);
    setBackgroundBrush(QColor(128, 128, 128));
    setCacheMode(QGraphicsView::CacheBackground);
    setFocusPolicy(Qt::StrongFocus);
    setViewportMargins(kRulerPx, kRulerPx, 0, 0);
    m_top = new DesignRuler(this, Qt::Horizontal);
    m_top->setObjectName(QStringLiteral("rulerTop"));
    m_left = new DesignRuler(this, Qt::Vertical);
    m_left->setObjectName(QStringLiteral("rulerLeft"));
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &DesignView::onSceneSelection);
    applyScale();
}

// The scene goes with the view's children: its items' removal must not reach a half-destroyed view.
DesignView::~DesignView() {
    disconnect(m_scene, nullptr, this, nullptr);
}

// One scene millimetre becomes 1 / MmPerPixel × zoom pixels; at 96 dpi and zoom 2 that is about
// 7.56 px.
void DesignView::applyScale() {
    const double pxPerMm = 1 / MmPerPixel(this) * m_zoom;
    setTransform(QTransform::fromScale(pxPerMm, pxPerMm));
    placeRulers();
}

void DesignView::setZoom(double zoom) {
    // The zoom is held between a quarter and eight times.
    m_zoom = std::clamp(zoom, 0.25, 8.0);
    applyScale();
}

// The grid is painted in the cached background, so the cache is dropped before the repaint.
void DesignView::setGridShown(bool on) {
    m_showGrid = on;
    resetCachedContent();
    viewport()->update();
}

// mm is relative to the band's origin while guides are page coordinates, so each axis adds the
// origin before comparing. Within 1.5 mm of a guide the value lands on the first such guide;
// otherwise it snaps as snapped does. With the band at y 30 and a guide at 50, y 19 is 1 mm off
// and returns 20.
QPointF DesignView::snappedInBand(int band, const QPointF& mm) const {
    const QPointF origin = bandOrigin(band);
    const double reach = 1.5;
    auto axis = [&](double v, double offset, const QList<double>& guides) {
        for (double g : guides)
            if (std::abs(v + offset - g) <= reach)
                return g - offset;
        return snapped(v);
    };
    return {axis(mm.x(), origin.x(), m_guidesX), axis(mm.y(), origin.y(), m_guidesY)};
}

// Vertical guides are kept as x values in m_guidesX, horizontal ones as y values in m_guidesY. A
// value within 1 mm of a guide removes the first such guide; otherwise a new one is added.
void DesignView::toggleGuide(Qt::Orientation o, double mm) {
    QList<double>& guides = o == Qt::Vertical ? m_guidesX : m_guidesY;
    for (int i = 0; i < guides.size(); ++i)
        if (std::abs(guides[i] - mm) < 1) {
            guides.removeAt(i);
            viewport()->update();
            return;
        }
    guides << mm;
    viewport()->update();
}

// Guides cross the whole exposed area above the items, with a cosmetic dashed pen.
void DesignView::drawForeground(QPainter* painter, const QRectF& rect) {
    painter->setPen(QPen(QColor(0, 150, 220), 0, Qt::DashLine));
    for (double x : m_guidesX)
        painter->drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom()));
    for (double y : m_guidesY)
        painter->drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
}

// With snapping on, rounds to the nearest grid multiple: with a 2.5 mm grid, 7.4 gives 7.5. With
// snapping off it rounds to hundredths.
double DesignView::snapped(double mm) const {
    return m_snap ? std::round(mm / m_gridMm) * m_gridMm : std::round(mm * 100) / 100;
}

// Returns early until the constructor has created the rulers. They span the view's full width and
// height and overlap at the top left corner.
void DesignView::placeRulers() {
    if (!m_top)
        return;
    m_top->setGeometry(0, 0, width(), kRulerPx);
    m_left->setGeometry(0, 0, kRulerPx, height());
    m_top->update();
    m_left->update();
}

void DesignView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    placeRulers();
}

// The rulers follow the scene origin, so every scroll repaints them.
void DesignView::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    placeRulers();
}

// Whether the template has the bands and items the scene shows, so they can be updated in place.
static bool sameShape(const ReportTemplate& a, const ReportTemplate& b) {
    // Kind, source and condition make up the band's caption, which the in-place path does not
    // rewrite; height and item content are updated there.
    if (a.bands.size() != b.bands.size())
        return false;
    for (int i = 0; i < a.bands.size(); ++i)
        if (a.bands[i].items.size() != b.bands[i].items.size() || a.bands[i].kind != b.bands[i].kind ||
            a.bands[i].source != b.bands[i].source || a.bands[i].condition != b.bands[i].condition)
            return false;
    return true;
}

void DesignView::showTemplate(const ReportTemplate& layout) {
    // A move or a property change keeps the scene's objects: only what changed is redrawn.
    if (!m_bands.isEmpty() && sameShape(layout, m_layout) && layout.pageMm == m_layout.pageMm &&
        layout.marginsMm == m_layout.marginsMm) {
        // The page size and margins must also match because the strip widths come from them.
        // m_rebuilding keeps onSceneSelection quiet until the new layout is stored; it then runs
        // once.
        m_rebuilding = true;
        // Band tops are recomputed from the top margin, each band taking a kLabelMm caption strip
        // and then its height. Labels were drawn at absolute positions, so they move by the
        // difference. With a 10 mm margin and a 20 mm first band, band 0's strip is at 15, band
        // 1's label at 35 and its strip at 40.
        double y = layout.marginsMm.top();
        for (int b = 0; b < layout.bands.size(); ++b) {
            const ReportBand& band = layout.bands[b];
            m_labels[b]->moveBy(0, y + kLabelMm - m_bandTops[b]);
            y += kLabelMm;
            m_bandTops[b] = y;
            m_bands[b]->setPos(layout.marginsMm.left(), y);
            QRectF r = m_bands[b]->rect();
            r.setHeight(band.heightMm);
            m_bands[b]->setRect(r);
            for (int i = 0; i < band.items.size(); ++i) {
                const ReportItem& item = band.items[i];
                // An item is reset when its look changed or a drag left its graphic away from the
                // stored position.
                if (!SameItemLook(item, m_layout.bands[b].items[i]) ||
                    m_items[b][i]->pos() != item.mm.topLeft())
                    static_cast<ItemGraphic*>(m_items[b][i])->setItem(item);
            }
            y += band.heightMm;
        }
        m_layout = layout;
        resetCachedContent();
        // The scene is at least the paper's height and grows to fit the bands and bottom margin,
        // with 10 mm of border on each side.
        const double pageHeight = std::max(layout.pageMm.height(), y + layout.marginsMm.bottom());
        m_scene->setSceneRect(QRectF(-10, -10, layout.pageMm.width() + 20, pageHeight + 20));
        m_rebuilding = false;
        onSceneSelection();
        return;
    }
    // Full rebuild. The selection is kept as band and item indices and reapplied after the scene
    // is recreated; graphicOf skips indices that no longer exist.
    const QList<DesignRef> keep = selectedItems();
    m_rebuilding = true;
    m_layout = layout;
    resetCachedContent();
    // clear() deletes every graphic, so the lists of pointers to them are emptied straight after.
    m_scene->clear();
    m_bands.clear();
    m_labels.clear();
    m_items.clear();
    m_bandTops.clear();
    // Strips span the printable width between the left and right margins.
    const double left = layout.marginsMm.left();
    const double width = layout.pageMm.width() - left - layout.marginsMm.right();
    double y = layout.marginsMm.top();
    for (int b = 0; b < layout.bands.size(); ++b) {
        const ReportBand& band = layout.bands[b];
        // Labels use absolute scene rects while strips use local rects placed by setPos; this is
        // why the in-place path moves labels by a difference and sets strip positions outright.
        auto* label =
            m_scene->addRect(QRectF(left, y, width, kLabelMm), QPen(Qt::NoPen), QColor(225, 232, 245));
        m_labels << label;
        auto* caption = m_scene->addSimpleText(BandCaption(band));
        caption->setParentItem(label);
        caption->setPos(left + 1, y + 0.5);
        // The caption's font is in points: scale it to the strip.
        caption->setScale(3.5 / std::max(1.0, caption->boundingRect().height()));
        y += kLabelMm;
        auto* strip = m_scene->addRect(QRectF(0, 0, width, band.heightMm), QPen(QColor(160, 170, 200), 0),
                                       b == m_band ? QColor(250, 250, 235) : QColor(Qt::white));
        strip->setPos(left, y);
        // Item -1 makes refOf report a strip as a band without an item.
        strip->setData(kBandRole, b);
        strip->setData(kItemRole, -1);
        m_bands << strip;
        m_bandTops << y;
        QList<QGraphicsItem*> items;
        for (int i = 0; i < band.items.size(); ++i) {
            // Items are children of their strip, so their positions are relative to the band; the
            // z value follows the index, so later items draw on top.
            auto* g = new ItemGraphic(band.items[i]);
            g->setParentItem(strip);
            g->setData(kBandRole, b);
            g->setData(kItemRole, i);
            g->setZValue(i);
            items << g;
        }
        m_items << items;
        y += band.heightMm;
    }
    const double pageHeight = std::max(layout.pageMm.height(), y + layout.marginsMm.bottom());
    m_scene->setSceneRect(QRectF(-10, -10, layout.pageMm.width() + 20, pageHeight + 20));
    m_rebuilding = false;
    selectItems(keep);
    // A remembered band beyond the new band count is cleared.
    if (m_band >= layout.bands.size())
        m_band = -1;
    placeRulers();
}

// References come in band order, then item order, so the first is in the lowest-numbered band
// holding a selection.
QList<DesignRef> DesignView::selectedItems() const {
    QList<DesignRef> refs;
    for (int b = 0; b < m_items.size(); ++b)
        for (int i = 0; i < m_items[b].size(); ++i)
            if (m_items[b][i]->isSelected())
                refs << DesignRef{b, i};
    return refs;
}

// m_rebuilding silences the scene's signals while clearing and selecting, so onSceneSelection
// emits once at the end.
void DesignView::selectItems(const QList<DesignRef>& refs) {
    m_rebuilding = true;
    m_scene->clearSelection();
    for (const DesignRef& r : refs)
        if (QGraphicsItem* g = graphicOf(r))
            g->setSelected(true);
    m_rebuilding = false;
    onSceneSelection();
}

// Clearing the item selection is silenced, and the strips are recoloured. selectionChanged is
// emitted even for -1, which a press outside every band passes.
void DesignView::selectBand(int band) {
    m_rebuilding = true;
    m_scene->clearSelection();
    m_rebuilding = false;
    m_band = band;
    for (int b = 0; b < m_bands.size(); ++b)
        m_bands[b]->setBrush(b == m_band ? QColor(250, 250, 235) : QColor(Qt::white));
    emit selectionChanged();
}

void DesignView::selectAll() {
    QList<DesignRef> all;
    for (int b = 0; b < m_items.size(); ++b)
        for (int i = 0; i < m_items[b].size(); ++i)
            all << DesignRef{b, i};
    selectItems(all);
}

// When items are selected, the current band follows the first of them; with none, it stays as it
// was.
void DesignView::onSceneSelection() {
    if (m_rebuilding)
        return;
    const QList<DesignRef> refs = selectedItems();
    if (!refs.isEmpty())
        m_band = refs.first().band;
    emit selectionChanged();
}

// Graphics without the data keys, such as labels and captions, give band -1 and item -1.
DesignRef DesignView::refOf(const QGraphicsItem* item) const {
    if (!item)
        return {};
    return {item->data(kBandRole).isValid() ? item->data(kBandRole).toInt() : -1,
            item->data(kItemRole).isValid() ? item->data(kItemRole).toInt() : -1};
}

// Out-of-range references give null.
QGraphicsItem* DesignView::graphicOf(const DesignRef& ref) const {
    if (ref.band < 0 || ref.band >= m_items.size() || ref.item < 0 || ref.item >= m_items[ref.band].size())
        return nullptr;
    return m_items[ref.band][ref.item];
}

// The top left of a band's strip in scene millimetres, or 0,0 for an unknown band.
QPointF DesignView::bandOrigin(int band) const {
    return band >= 0 && band < m_bandTops.size() ? QPointF(m_layout.marginsMm.left(), m_bandTops[band])
                                                 : QPointF();
}

// Only strips are tested, so a press on a caption label finds no band.
int DesignView::bandAt(const QPointF& scenePos) const {
    for (int b = 0; b < m_bands.size(); ++b)
        if (m_bands[b]->sceneBoundingRect().contains(scenePos))
            return b;
    return -1;
}

QPointF DesignView::bandPoint(int band, const QPoint& viewportPos) const {
    return mapToScene(viewportPos) - bandOrigin(band);
}

// kEdgeMm / zoom keeps the grab about 1.2 mm on screen: 1.2 scene mm at zoom 1, 0.3 at zoom 4. The
// first band whose lower edge is that near and whose width spans the x wins.
int DesignView::bandEdgeAt(const QPointF& scenePos) const {
    const double grab = kEdgeMm / m_zoom;
    for (int b = 0; b < m_bands.size(); ++b) {
        const QRectF r = m_bands[b]->sceneBoundingRect();
        if (scenePos.x() >= r.left() && scenePos.x() <= r.right() &&
            std::abs(scenePos.y() - r.bottom()) <= grab)
            return b;
    }
    return -1;
}

// Emits only with a selection and a non-zero step; the graphics are not moved here.
void DesignView::moveSelection(const QPointF& deltaMm) {
    const QList<DesignRef> refs = selectedItems();
    if (!refs.isEmpty() && !deltaMm.isNull())
        emit itemsMoved(refs, deltaMm);
}

// Emits only with a selection and a non-zero change in size; the graphics are not resized here.
void DesignView::resizeSelection(const QSizeF& deltaMm) {
    const QList<DesignRef> refs = selectedItems();
    if (!refs.isEmpty() && !deltaMm.isNull())
        emit itemsResized(refs, deltaMm);
}

void DesignView::keyPressEvent(QKeyEvent* event) {
    // Arrows move the selection by one grid step (Ctrl: by a tenth of a millimetre); with Shift they
    // change its size.
    const double step = event->modifiers() & Qt::ControlModifier ? 0.1 : m_gridMm;
    QPointF d;
    switch (event->key()) {
    case Qt::Key_Left:
        d = {-step, 0};
        break;
    case Qt::Key_Right:
        d = {step, 0};
        break;
    case Qt::Key_Up:
        d = {0, -step};
        break;
    case Qt::Key_Down:
        d = {0, step};
        break;
    default:
        QGraphicsView::keyPressEvent(event);
        return;
    }
    // With Shift the arrow's direction becomes a size change: Right widens, Left narrows, Down and
    // Up change the height.
    if (event->modifiers() & Qt::ShiftModifier)
        resizeSelection(QSizeF(d.x(), d.y()));
    else
        moveSelection(d);
    event->accept();
}

// Tests run in order: the single selected item's corner handle, then a band's lower edge, then the
// base handler, which selects and starts moving items. The positions of all selected items are
// noted after that handler so release can measure the drag.
void DesignView::mousePressEvent(QMouseEvent* event) {
    setFocus();
    m_drag = Drag::None;
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPointF at = mapToScene(event->position().toPoint());
    m_pressScene = at;
    // A selected item's lower right corner resizes it.
    const QList<DesignRef> sel = selectedItems();
    if (sel.size() == 1) {
        QGraphicsItem* g = graphicOf(sel.first());
        // The corner is the bottom right of the graphic's bounding rectangle, measured in scene
        // millimetres against the zoom-scaled reach.
        const QPointF corner = g->mapToScene(g->boundingRect().bottomRight());
        if (QLineF(corner, at).length() <= kEdgeMm / m_zoom) {
            m_drag = Drag::Resize;
            return;
        }
    }
    const int edge = bandEdgeAt(at);
    // The hit is looked up before the edge test but is used only when no edge claims the press.
    QGraphicsItem* hit = itemAt(event->position().toPoint());
    const DesignRef ref = refOf(hit);
    // The lower edge wins over an item that reaches it: the item can still be taken higher up.
    if (edge >= 0) {
        m_drag = Drag::Band;
        m_dragBand = edge;
        return;
    }
    QGraphicsView::mousePressEvent(event);
    if (ref.item >= 0) {
        m_drag = Drag::Items;
        m_startPos.clear();
        for (const DesignRef& r : selectedItems())
            m_startPos << graphicOf(r)->pos();
    } else {
        // A press on a strip's empty area selects that band; outside every band it selects none.
        selectBand(bandAt(at));
    }
}

// While a band edge is dragged the strip follows the pointer, never below zero height; the
// template changes only on release. A resize drag shows nothing until release.
void DesignView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = mapToScene(event->position().toPoint());
    if (m_drag == Drag::Band) {
        QRectF r = m_bands[m_dragBand]->rect();
        r.setHeight(std::max(0.0, at.y() - m_bandTops[m_dragBand]));
        m_bands[m_dragBand]->setRect(r);
        return;
    }
    if (m_drag == Drag::Resize)
        return;
    // With no drag and no button held, the cursor shows where a band edge can be grabbed.
    if (m_drag == Drag::None && event->buttons() == Qt::NoButton)
        viewport()->setCursor(bandEdgeAt(at) >= 0 ? Qt::SizeVerCursor : Qt::ArrowCursor);
    QGraphicsView::mouseMoveEvent(event);
}

// m_drag is cleared before dispatch, so any return below leaves no drag pending.
void DesignView::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = mapToScene(event->position().toPoint());
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Band) {
        // The new height is the pointer's distance below the band's top, snapped and at least
        // zero.
        emit bandResized(m_dragBand, std::max(0.0, snapped(at.y() - m_bandTops[m_dragBand])));
        return;
    }
    // The pointer's travel since the press is added to the stored item's width and height,
    // snapped. Boxes keep at least 0.5 mm a side, while lines may go negative. With a 1 mm grid, a
    // 20 × 10 box dragged 3.2 right and 12 up becomes 23 × 0.5.
    if (drag == Drag::Resize) {
        const QList<DesignRef> sel = selectedItems();
        if (sel.size() == 1) {
            const ReportItem& item = m_layout.bands[sel.first().band].items[sel.first().item];
            const QPointF d = at - m_pressScene;
            QRectF mm = item.mm;
            mm.setWidth(snapped(mm.width() + d.x()));
            mm.setHeight(snapped(mm.height() + d.y()));
            if (item.kind != ReportItem::Kind::Line)
                mm = QRectF(mm.topLeft(), mm.size().expandedTo(QSizeF(0.5, 0.5)));
            if (mm != item.mm)
                emit itemResized(sel.first(), mm);
        }
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
    // For an item drag the base class has already moved the graphics; the drag is measured on the
    // first selected item.
    if (drag == Drag::Items) {
        const QList<DesignRef> sel = selectedItems();
        // If the selection's size differs from the one noted at the press, nothing is emitted.
        if (sel.isEmpty() || m_startPos.size() != sel.size())
            return;
        const QPointF raw = graphicOf(sel.first())->pos() - m_startPos.first();
        // Dropped with its top left corner in another band, the selection of one band goes there.
        const int target = bandAt(graphicOf(sel.first())->scenePos());
        bool oneBand = true;
        for (const DesignRef& r : sel)
            oneBand = oneBand && r.band == sel.first().band;
        // The transfer happens only when every selected item comes from one band. The first item's
        // new place in the target band is snapped, and the offset is taken from its old place
        // within its own band.
        if (target >= 0 && target != sel.first().band && oneBand) {
            const QPointF there =
                snappedInBand(target, graphicOf(sel.first())->scenePos() - bandOrigin(target));
            emit itemsTransferred(sel, target, there - m_startPos.first());
            return;
        }
        // The first item lands on a guide or the grid; the others keep their places beside it.
        const QPointF landed = snappedInBand(sel.first().band, m_startPos.first() + raw);
        const QPointF delta = landed - m_startPos.first();
        // A drag under 0.05 mm, or one that snaps back to its start, returns every graphic to its
        // noted position and emits nothing. Otherwise the graphics stay where they were dropped;
        // showTemplate then places them, since their positions differ from the items'.
        if (raw.manhattanLength() < 0.05 || delta.isNull()) {
            for (int i = 0; i < sel.size(); ++i)
                graphicOf(sel[i])->setPos(m_startPos[i]);
            return;
        }
        emit itemsMoved(sel, delta);
    }
}

// A double-click on an item emits itemActivated; anywhere else gets the base behaviour.
void DesignView::mouseDoubleClickEvent(QMouseEvent* event) {
    const DesignRef ref = refOf(itemAt(event->position().toPoint()));
    if (ref.item >= 0)
        emit itemActivated(ref);
    else
        QGraphicsView::mouseDoubleClickEvent(event);
}

// Ctrl with the wheel zooms by 1.25 up or 0.8 down, within setZoom's range; a plain wheel scrolls,
// and the rulers follow.
void DesignView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
    placeRulers();
}

// Any text drag is accepted on entry; dragMoveEvent then accepts it only over a band strip.
void DesignView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void DesignView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasText() && bandAt(mapToScene(event->position().toPoint())) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

// The drop point becomes band-relative millimetres and is snapped to a guide or the grid before
// being emitted with the dragged text.
void DesignView::dropEvent(QDropEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int band = bandAt(mapToScene(pos));
    if (band < 0 || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const QPointF mm = bandPoint(band, pos);
    event->acceptProposedAction();
    emit textDropped(band, snappedInBand(band, mm), event->mimeData()->text());
}

// The white page runs from 0,0 at paper width down to 10 mm above the scene's bottom, so it grows
// with the bands. It has a 1 mm shadow, and the margins show as a dashed rectangle. m_layout feeds
// this cached drawing, so showTemplate drops the cache whenever it stores a layout.
void DesignView::drawBackground(QPainter* painter, const QRectF& rect) {
    QGraphicsView::drawBackground(painter, rect);
    const QRectF page(QPointF(0, 0), QSizeF(m_layout.pageMm.width(), sceneRect().bottom() - 10));
    painter->fillRect(page.translated(1, 1), QColor(90, 90, 90));
    painter->fillRect(page, Qt::white);
    if (m_showGrid) {
        // Lines every grid step while they are at least 5 pixels apart, else every 5 or 10 mm.
        const double pxPerMm = 1 / MmPerPixel(this) * m_zoom;
        // The step grows five-fold first, then doubles, until lines are at least 5 px apart. With
        // a 1 mm grid at 96 dpi and zoom 0.5, a millimetre is about 1.89 px, so the step becomes 5
        // mm at about 9.4 px.
        double step = m_gridMm;
        while (step * pxPerMm < 5)
            step *= step == m_gridMm ? 5 : 2;
        painter->setPen(QPen(QColor(232, 236, 244), 0));
        const QRectF area = page.intersected(rect);
        for (double x = std::ceil(area.left() / step) * step; x <= area.right(); x += step)
            painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        for (double y = std::ceil(area.top() / step) * step; y <= area.bottom(); y += step)
            painter->drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    painter->setPen(QPen(QColor(200, 120, 120), 0, Qt::DashLine));
    painter->drawRect(page.marginsRemoved(m_layout.marginsMm));
}
