#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QRectF>
#include <QVector>

class QPaintDevice;
class QPainter;

// Draws one-line texts of one font from glyphs looked up once per character, instead of laying
// out and shaping every text again: a long report repeats the same few hundred characters on
// thousands of lines. Texts it cannot set this way (other scripts, line breaks) are drawn by the
// painter. No text is clipped: the caller decided the box.
class LineText {
public:
    LineText(const QFont& font, QPaintDevice* device);

    void draw(QPainter& painter, const QRectF& box, int flags, const QString& text);
    // The width and height of a one-line text in the device's pixels, from the same glyphs draw()
    // uses; texts it cannot set this way are measured by the font's metrics.
    void measure(const QString& text, qreal* width, qreal* height);

private:
    struct Glyph {
        int font = -1; // index into m_fonts; -1: the character is not set this way
        quint32 index = 0;
        qreal advance = 0;
        qreal ascent = 0;
        qreal descent = 0;
    };
    const Glyph& glyph(char16_t c);
    bool layOut(const QString& text, QList<QGlyphRun>& runs, qreal* width, qreal* ascent, qreal* descent);

    QFont m_font;
    QPaintDevice* m_device;
    QHash<char16_t, Glyph> m_glyphs;
    QVector<QRawFont> m_fonts;
    // Scratch, reused from text to text.
    QVector<quint32> m_indexes;
    QVector<QPointF> m_positions;
};
