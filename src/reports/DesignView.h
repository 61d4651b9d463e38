#pragma once

#include "reportcore/TemplateEdit.h"

#include <QGraphicsView>
#include <QList>
#include <QPointF>

class QGraphicsScene;
class QGraphicsRectItem;
class DesignRuler;

using DesignRef = ItemRef;

// The page of a template at true scale (scene units are millimetres), with rulers in millimetres, a
// grid with snapping and zoom. Bands are labelled strips stacked from the top margin; their items are
// drawn inside them. The view only draws the template it is given: every gesture is reported as a
// signal and the owner applies it to the edit model, which hands back the changed template.
class DesignView : public QGraphicsView {
    Q_OBJECT
public:
    explicit DesignView(QWidget* parent = nullptr);
    ~DesignView() override;

    // Redraws the whole page, keeping the selection where the same addresses still exist.
    void showTemplate(const ReportTemplate& layout);
    const ReportTemplate& shownTemplate() const { return m_layout; }

    QList<DesignRef> selectedItems() const;
    int selectedBand() const { return m_band; }
    void selectItems(const QList<DesignRef>& refs);
    void selectBand(int band);
    void selectAll();

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    double gridMm() const { return m_gridMm; }
    bool snapping() const { return m_snap; }
    void setSnapping(bool on) { m_snap = on; }
    bool gridShown() const { return m_showGrid; }
    void setGridShown(bool on);
    double snapped(double mm) const;
    // A point of a band (in its millimetres) on the nearest guide within reach, else on the grid.
    QPointF snappedInBand(int band, const QPointF& mm) const;

    // Guides: lines across the page at a distance from its left or top edge, for placing items by.
    // A click on a ruler adds one there, or takes away the one under it.
    QList<double> guides(Qt::Orientation o) const { return o == Qt::Vertical ? m_guidesX : m_guidesY; }
    void toggleGuide(Qt::Orientation o, double mm);

    // Scene position (mm) of a band's top left corner, and the band under a scene point (-1: none).
    QPointF bandOrigin(int band) const;
    int bandAt(const QPointF& scenePos) const;
    // The point in a band's own millimetres of a point of the view's viewport.
    QPointF bandPoint(int band, const QPoint& viewportPos) const;

    // Gestures ended by the mouse or the keyboard, each to become one undoable change.
    void moveSelection(const QPointF& deltaMm);
    void resizeSelection(const QSizeF& deltaMm);

signals:
    void selectionChanged();
    void itemsMoved(const QList<DesignRef>& refs, const QPointF& deltaMm);
    void itemsResized(const QList<DesignRef>& refs, const QSizeF& deltaMm);
    void itemResized(const DesignRef& ref, const QRectF& mm);
    // Items dragged into another band, shifted there by deltaMm from their places in their own band.
    void itemsTransferred(const QList<DesignRef>& refs, int band, const QPointF& deltaMm);
    void bandResized(int band, double heightMm);
    // Text dropped from the data tree onto a band at a point in the band's millimetres.
    void textDropped(int band, const QPointF& mm, const QString& text);
    void itemActivated(const DesignRef& ref);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Drag { None, Items, Resize, Band };
    void applyScale();
    void placeRulers();
    void onSceneSelection();
    DesignRef refOf(const QGraphicsItem* item) const;
    QGraphicsItem* graphicOf(const DesignRef& ref) const;
    int bandEdgeAt(const QPointF& scenePos) const;

    QGraphicsScene* m_scene;
    DesignRuler* m_top;
    DesignRuler* m_left;
    ReportTemplate m_layout;
    QList<QGraphicsRectItem*> m_bands;
    QList<QGraphicsRectItem*> m_labels;
    QList<QList<QGraphicsItem*>> m_items;
    QList<double> m_bandTops;
    double m_zoom = 1.0;
    double m_gridMm = 1.0;
    bool m_snap = true;
    bool m_showGrid = true;
    bool m_rebuilding = false;
    int m_band = -1;
    Drag m_drag = Drag::None;
    int m_dragBand = -1;
    QPointF m_pressScene;
    QList<QPointF> m_startPos;
    QList<double> m_guidesX; // vertical guides, at x
    QList<double> m_guidesY; // horizontal guides, at y
};

// Whether two items are drawn alike.
bool SameItemLook(const ReportItem& a, const ReportItem& b);
// Millimetres per device pixel of a paint device: text drawn after scaling by it has its true size.
double MmPerPixel(const QPaintDevice* device);
