/*
 * Sets a text into its box. fit first tries a one-line fast path through a LineText cached per
 * item, then picks the overflow rule: Shrink goes to oneLine, while the rest go to wrapped, which
 * for Wrap is retried at smaller sizes until the lines fit. All measuring is done against a 1 × 1
 * image at kDpi, so the millimetre results do not depend on the screen.
 */
#include "TextFit.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>

namespace {

// 1200 device pixels are 25.4 mm.
constexpr double kDpi = 1200;
constexpr double kMinPointSize = 2;

double toMm(qreal px) {
    return px * 25.4 / kDpi;
}
double toPx(double mm) {
    return mm * kDpi / 25.4;
}

QImage measuringDevice() {
    QImage device(1, 1, QImage::Format_RGB32);
    // 1200 / 0.0254 is about 47244.09 dots per metre, rounded to 47244.
    device.setDotsPerMeterX(int(kDpi / 0.0254 + 0.5));
    device.setDotsPerMeterY(int(kDpi / 0.0254 + 0.5));
    return device;
}

QFont sized(const QFont& font, double points) {
    QFont f = font;
    f.setPointSizeF(points);
    return f;
}

} // namespace

TextFitter::TextFitter() : m_device(measuringDevice()) {}

double TextFitter::widthMm(const QFont& font, const QString& text) {
    // A static function has no m_device, so it keeps a device of its own with the same resolution.
    static const QImage device = measuringDevice();
    return toMm(QFontMetricsF(font, &device).horizontalAdvance(text));
}

LineText& TextFitter::measurer(const ReportItem& item, const QFont& font) {
    // Keyed by the item's address; `font` is used only when the measurer is first made, and later
    // calls for that item reuse it.
    auto it = m_measurers.find(&item);
    if (it == m_measurers.end())
        it = m_measurers.emplace(&item, std::make_unique<LineText>(font, &m_device)).first;
    return *it->second;
}

FittedText TextFitter::fit(const ReportItem& item, const QFont& font, const QString& text, bool number) {
    // A 20 mm box leaves 18.8 mm for text; a box under 1.2 mm leaves 0.
    const double widthMm = std::max(0.0, item.mm.width() - 2 * kTextPaddingMm);
    const double heightMm = item.mm.height();
    QString plain = text;
    // Carriage returns are dropped and only line feeds break lines; an empty text yields no lines
    // and zero height.
    plain.remove(u'\r');
    if (plain.isEmpty())
        return {font, {}, 0, 0};
    const QStringList paragraphs = plain.split(u'\n');
    // Most texts are one line that fits: measured from cached glyphs.
    if (paragraphs.size() == 1) {
        qreal w = 0, h = 0;
        measurer(item, font).measure(plain, &w, &h);
        // A fitting line keeps the given font, with lineMm and heightMm both the one line's
        // height.
        if (toMm(w) <= widthMm && toMm(h) <= heightMm + 1e-6)
            return {font, {plain}, toMm(h), toMm(h)};
    }
    ReportItem::Overflow rule = item.overflow;
    if (rule == ReportItem::Overflow::Auto)
        rule = number ? ReportItem::Overflow::Shrink : ReportItem::Overflow::Wrap;
    if (rule == ReportItem::Overflow::Shrink)
        return oneLine(font, paragraphs, widthMm, heightMm);
    // Wrapped at the given font first; Grow returns this even when it is taller than the box.
    FittedText fitted = wrapped(font, paragraphs, widthMm);
    if (rule == ReportItem::Overflow::Grow)
        return fitted;
    // Wrapping in a box that stays as it is: smaller until every line fits.
    while (fitted.heightMm > heightMm + 1e-6 && fitted.font.pointSizeF() > kMinPointSize)
        fitted = wrapped(sized(font, std::max(kMinPointSize, fitted.font.pointSizeF() * 0.92)), paragraphs,
                         widthMm);
    // Each round in the loop above is 0.92 of the last, e.g. 10 pt, 9.2, 8.46…, never below
    // kMinPointSize.
    return fitted;
}

// Every paragraph on one line, the font made smaller until the widest line and all lines together fit.
FittedText TextFitter::oneLine(const QFont& font, const QStringList& paragraphs, double widthMm,
                               double heightMm) {
    double points = font.pointSizeF();
    for (;;) {
        const QFont f = sized(font, points);
        const QFontMetricsF metrics(f, &m_device);
        double widest = 0;
        for (const QString& p : paragraphs)
            widest = std::max(widest, toMm(metrics.horizontalAdvance(p)));
        const double line = toMm(metrics.height());
        const double ratio =
            std::min(widest > 0 ? widthMm / widest : 1.0, heightMm / (line * double(paragraphs.size())));
        if (ratio >= 1 || points <= kMinPointSize)
            return {f, paragraphs, line, line * double(paragraphs.size())};
        // Glyph widths do not scale quite linearly: a little under the ratio, then measured again.
        points = std::max(kMinPointSize, points * std::min(ratio * 0.99, 0.99));
    }
}

// The paragraphs broken into lines no wider than the box, at word boundaries where there are any.
FittedText TextFitter::wrapped(const QFont& font, const QStringList& paragraphs, double widthMm) {
    // lineMm starts at the font's line height and rises to the tallest laid-out line; an empty
    // paragraph still counts as one line.
    FittedText out{font, {}, toMm(QFontMetricsF(font, &m_device).height()), 0};
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& p : paragraphs) {
        if (p.isEmpty()) {
            out.lines << QString();
            continue;
        }
        QTextLayout layout(p, font, &m_device);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(toPx(widthMm));
            QString text = p.mid(line.textStart(), line.textLength());
            while (!text.isEmpty() && text.back().isSpace())
                text.chop(1); // the space a line breaks at
            out.lines << text;
            out.lineMm = std::max(out.lineMm, toMm(line.height()));
        }
        layout.endLayout();
    }
    // Total height is the tallest line's height times the number of lines.
    out.heightMm = out.lineMm * double(out.lines.size());
    return out;
}
