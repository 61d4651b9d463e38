#pragma once

#include "LineText.h"
#include "ReportTemplate.h"

#include <QFont>
#include <QImage>
#include <QStringList>
#include <memory>
#include <unordered_map>

// The space kept between a text and the left and right edges of its box, in millimetres.
inline constexpr double kTextPaddingMm = 0.6;

// How a text is set in its box: the font (smaller where the text had to shrink) and the lines it
// is broken into, each as tall as lineMm. Painting draws exactly these lines.
struct FittedText {
    QFont font;
    QStringList lines;
    double lineMm = 0;
    double heightMm = 0; // all lines together; above the box's height only for a growing text
};

// Decides how texts fit their boxes, measuring them at a fine resolution so that the decision holds
// on paper and on the screen alike.
class TextFitter {
public:
    TextFitter();

    // `number` chooses the automatic rule: numbers shrink, other texts wrap.
    FittedText fit(const ReportItem& item, const QFont& font, const QString& text, bool number);

    // The width of a one-line text in millimetres, as fit() measures it.
    static double widthMm(const QFont& font, const QString& text);

private:
    LineText& measurer(const ReportItem& item, const QFont& font);
    FittedText oneLine(const QFont& font, const QStringList& paragraphs, double widthMm, double heightMm);
    FittedText wrapped(const QFont& font, const QStringList& paragraphs, double widthMm);

    QImage m_device;
    std::unordered_map<const ReportItem*, std::unique_ptr<LineText>> m_measurers;
};
