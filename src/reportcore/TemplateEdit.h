#pragma once

#include "ReportTemplate.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QUndoStack>
#include <QVariant>

// Where an item lives: its band and its place in the band (later items print over earlier ones).
struct ItemRef {
    int band = -1;
    int item = -1;
    bool operator==(const ItemRef& o) const { return band == o.band && item == o.item; }
    bool operator<(const ItemRef& o) const { return band != o.band ? band < o.band : item < o.item; }
};

enum class AlignEdge { Left, HCenter, Right, Top, VCenter, Bottom };
enum class Distribution { Horizontal, Vertical };

// The template being designed, with its undo stack. Every change goes through one of the methods
// below, each pushing one undoable command; after every change, undo and redo, `changed` is
// emitted. The widgets only read `layout()` and call these methods, so every change can be undone
// and tested without a window. Invalid references throw ReportError and change nothing.
//
// Groups: the file format has no group element, so an item's group is its `group` attribute
// (ReportItem::group, 0 for none); printing ignores it, the designer selects and moves a group's
// items together.
class TemplateDocument : public QObject {
    Q_OBJECT
public:
    explicit TemplateDocument(QObject* parent = nullptr);
    explicit TemplateDocument(const ReportTemplate& layout, QObject* parent = nullptr);

    const ReportTemplate& layout() const { return m_layout; }
    const ReportBand& band(int index) const;
    const ReportItem& item(const ItemRef& ref) const;
    QList<ItemRef> allItems() const;
    QUndoStack* undoStack() { return &m_undo; }

    // Replaces the whole template and clears the undo history (new report, open).
    void reset(const ReportTemplate& layout);
    // Saved: the current state is the clean one (QUndoStack::isClean).
    void markSaved() { m_undo.setClean(); }

    // Items
    void moveItems(const QList<ItemRef>& refs, QPointF deltaMm);
    void setItemGeometry(const QList<ItemRef>& refs, const QList<QRectF>& mm); // move and/or resize
    // Sets one property by its file attribute's name on every item: x, y, w, h (for a line: x1, y1,
    // x2, y2), text, align (left/center/right), valign (top/center/bottom), overflow
    // (auto/wrap/shrink/grow), frame (bool), fill, color (QColor or text; empty: none), font (family),
    // size, bold, italic, underline, width, file, field, group (int).
    void setItemProperty(const QList<ItemRef>& refs, const QString& name, const QVariant& value);
    void replaceItems(const QList<ItemRef>& refs, const QList<ReportItem>& items); // whole items
    // Adds items at the end of a band (on top); returns where they went.
    QList<ItemRef> addItems(int band, const QList<ReportItem>& items, const QString& commandText = {});
    QList<ItemRef> pasteItems(int band, const QList<ReportItem>& items, QPointF offsetMm);
    // A text item showing the field, e.g. [BillDetail.GoodsName], at the point of the band where it
    // was dropped, in the page's font.
    ItemRef dropField(int band, const QString& source, const QString& field, QPointF atMm);
    // Moves items into another band (dragged across a band's edge), shifted by `deltaMm`; returns
    // their new places at the end of that band.
    QList<ItemRef> transferItems(const QList<ItemRef>& refs, int band, QPointF deltaMm);
    void removeItems(const QList<ItemRef>& refs);
    QList<ItemRef> bringToFront(const QList<ItemRef>& refs); // returns the items' new places
    QList<ItemRef> sendToBack(const QList<ItemRef>& refs);
    void alignItems(const QList<ItemRef>& refs, AlignEdge edge);        // to the first item's edge
    void distributeItems(const QList<ItemRef>& refs, Distribution how); // equal gaps between them
    int groupItems(const QList<ItemRef>& refs);                         // returns the new group
    void ungroupItems(const QList<ItemRef>& refs);
    QList<ItemRef> groupOf(const ItemRef& ref) const; // the item and the others of its group

    // Bands
    int addBand(const ReportBand& band, int at = -1); // -1: at the end; returns its index
    void removeBand(int band);
    void moveBand(int from, int to);
    void setBandHeight(int band, double heightMm);
    void setBandProperties(int band, ReportBand::Kind kind, const QString& source, const QString& master,
                           const QString& condition, double heightMm);

    // Page: size, margins, default font (items without a font of their own follow it).
    void setPage(QSizeF pageMm, QMarginsF marginsMm, const QFont& font);
    void setReportName(const QString& name);

    // Texts: the items whose text contains `find`, and replacing it in all of them as one command.
    QList<ItemRef> findText(const QString& find, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    int replaceText(const QString& find, const QString& replacement,
                    Qt::CaseSensitivity cs = Qt::CaseInsensitive); // returns the items changed

signals:
    void changed();

private:
    friend class TemplateCommand;
    void push(const QString& text, const ReportTemplate& after);
    void apply(const ReportTemplate& state);
    ReportItem& itemRef(ReportTemplate& t, const ItemRef& ref) const;

    ReportTemplate m_layout;
    QUndoStack m_undo;
};
