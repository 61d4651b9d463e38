/*
 * Sets one-line texts from a per-character cache of glyph index, raw font, advance, ascent and
 * descent, each entry filled by laying out that single character once with QTextLayout. layOut
 * chains cached glyphs left to right into glyph runs, starting a new run whenever the raw font
 * changes. draw places those runs by the box's alignment, and measure reports their size. A
 * character outside the standalone ranges, or one that does not come out as a single glyph, sends
 * the whole text to QPainter::drawText or QFontMetricsF instead.
 */
#include "LineText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace {

// Characters whose glyph does not depend on its neighbours: Latin, digits and punctuation, and the
// Chinese characters, punctuation and full-width forms of a quotation.
bool standsAlone(char16_t c) {
    return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c <= 0x24f) || (c >= 0x2010 && c <= 0x206f) ||
           (c >= 0x2100 && c <= 0x27bf) || (c >= 0x3000 && c <= 0x303f) || (c >= 0x3400 && c <= 0x4dbf) ||
           (c >= 0x4e00 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xff01 && c <= 0xffee);
}

} // namespace

LineText::LineText(const QFont& font, QPaintDevice* device) : m_font(font), m_device(device) {}

// A character that cannot be set this way is cached too, with font -1, so it is laid out only
// once. The returned reference stays valid only until another new character is inserted, so
// callers read it before the next lookup.
const LineText::Glyph& LineText::glyph(char16_t c) {
    auto it = m_glyphs.constFind(c);
    if (it != m_glyphs.constEnd())
        return *it;
    Glyph g;
    if (standsAlone(c)) {
        QTextLayout layout(QString(QChar(c)), m_font, m_device);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // Only one line holding one run of one glyph is taken; a character that shapes into
        // several glyphs or none keeps font -1.
        if (line.isValid() && runs.size() == 1 && runs[0].glyphIndexes().size() == 1) {
            const QRawFont raw = runs[0].rawFont();
            int i = int(m_fonts.indexOf(raw));
            if (i < 0) {
                m_fonts << raw;
                i = int(m_fonts.size()) - 1;
            }
            g = {i, runs[0].glyphIndexes()[0], line.horizontalAdvance(), line.ascent(), line.descent()};
        }
    }
    return *m_glyphs.insert(c, g);
}

bool LineText::layOut(const QString& text, QList<QGlyphRun>& runs, qreal* width, qreal* ascent,
                      qreal* descent) {
    qreal x = 0;
    *ascent = *descent = 0;
    int runFont = -1;
    auto flush = [&] {
        if (m_indexes.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(m_fonts[runFont]);
        run.setGlyphIndexes(m_indexes);
        run.setPositions(m_positions);
        runs << run;
        m_indexes.clear();
        m_positions.clear();
    };
    for (QChar ch : text) {
        const Glyph& g = glyph(ch.unicode());
        // One character that cannot be set ends the attempt and may leave earlier glyphs in the
        // scratch lists, which is why draw and measure clear them first.
        if (g.font < 0)
            return false;
        if (g.font != runFont) {
            flush();
            runFont = g.font;
        }
        m_indexes << g.index;
        // Positions lie on the baseline (y 0), each glyph at the sum of the advances before it.
        m_positions << QPointF(x, 0);
        x += g.advance;
        *ascent = std::max(*ascent, g.ascent);
        *descent = std::max(*descent, g.descent);
    }
    flush();
    *width = x;
    return true;
}

void LineText::draw(QPainter& painter, const QRectF& box, int flags, const QString& text) {
    if (text.isEmpty())
        return;
    QList<QGlyphRun> runs;
    qreal width = 0, ascent = 0, descent = 0;
    m_indexes.clear();
    m_positions.clear();
    const bool simple = !(flags & Qt::TextWordWrap) && layOut(text, runs, &width, &ascent, &descent);
    const qreal height = ascent + descent;
    // A text wider or taller than its box is drawn whole, placed by the same alignment (the
    // painter's clipping would cut off leading digits of a right-aligned amount).
    if (!simple) {
        painter.drawText(box, flags | Qt::TextDontClip, text);
        return;
    }
    qreal x = box.left();
    // Example: in a box 50 wide, a text 30 wide starts 20 in with AlignRight and 10 in with
    // AlignHCenter; a text wider than its box starts left of it.
    if (flags & Qt::AlignRight)
        x += box.width() - width;
    else if (flags & Qt::AlignHCenter)
        x += (box.width() - width) / 2;
    qreal y = box.top();
    if (flags & Qt::AlignBottom)
        y += box.height() - height;
    else if (flags & Qt::AlignVCenter)
        y += (box.height() - height) / 2;
    // Glyph runs are drawn from their baseline, so the origin is the top of the text block plus
    // its ascent.
    const QPointF origin(x, y + ascent);
    for (const QGlyphRun& run : std::as_const(runs))
        painter.drawGlyphRun(origin, run);
}

void LineText::measure(const QString& text, qreal* width, qreal* height) {
    QList<QGlyphRun> runs;
    qreal ascent = 0, descent = 0;
    m_indexes.clear();
    m_positions.clear();
    if (layOut(text, runs, width, &ascent, &descent)) {
        *height = ascent + descent;
        return;
    }
    const QFontMetricsF metrics(m_font, m_device);
    *width = metrics.horizontalAdvance(text);
    *height = metrics.height();
}
