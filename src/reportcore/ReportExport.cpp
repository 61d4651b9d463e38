#include "ReportExport.h"

#include "TextFit.h"

#include "core/ExportWriters.h"
#include "core/NumberText.h"
#include "core/TaskProgress.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <xlsxwriter.h>

namespace {

// Positions within half a millimetre count as one.
int key(double mm) {
    return int(std::lround(mm * 2));
}

bool isText(const PlacedItem& i) {
    return i.item->kind == ReportItem::Kind::Text;
}

// The column edges of a report: the left and right edges of the texts in its table bands (page
// headers, data bands, groups), so that every text of a table row has a column of its own. A report
// without such bands takes the left edges of all its texts.
QList<int> columnEdges(const PreparedReport& report) {
    QSet<int> edges, lefts;
    for (const PreparedPage& p : report.pages)
        for (const PlacedBand& b : p.bands) {
            const ReportBand::Kind k = b.band->kind;
            const bool table = k == ReportBand::Kind::PageHeader || k == ReportBand::Kind::MasterData ||
                               k == ReportBand::Kind::DetailData || k == ReportBand::Kind::GroupHeader ||
                               k == ReportBand::Kind::GroupFooter;
            for (int i = b.first; i < b.first + b.count; ++i) {
                const PlacedItem& item = p.items[i];
                if (!isText(item))
                    continue;
                lefts << key(item.mm.left());
                if (table)
                    edges << key(item.mm.left()) << key(item.mm.right());
            }
        }
    QList<int> out = (edges.isEmpty() ? lefts : edges).values();
    std::sort(out.begin(), out.end());
    return out;
}

// The column a text belongs in: a right-aligned text (an amount, a total) in the column its right edge
// closes, any other in the column its left edge opens; a centred text within one column in that column.
int columnOf(const PlacedItem& i, const QList<int>& edges) {
    auto last = [&](auto pred) {
        int c = 0;
        for (int e = 0; e < edges.size(); ++e)
            if (pred(edges[e]))
                c = e;
        return c;
    };
    const int left = key(i.mm.left()), right = key(i.mm.right());
    const int first = last([&](int e) { return e <= left; });
    const int lastColumn = std::max(first, last([&](int e) { return e < right; }));
    return (i.item->align & Qt::AlignRight) ? lastColumn : first;
}

// A number item's text as the value it shows and the cell format that shows it the same way
// ("¥1,234.50" is 1234.5 in "¥"#,##0.00, "RMB -7.00" is -7 in "RMB "#,##0.00;"RMB "-#,##0.00). False
// when the text is not a plain number after no more than its currency.
bool shownNumber(const QString& text, double* value, QString* format) {
    static const QRegularExpression number(
        QStringLiteral("^(\\D*?)([-+]?(?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.(\\d+))?)$"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const QString prefix = m.captured(1);
    if (!IsCurrencyMark(prefix))
        return false;
    bool ok = false;
    *value = QString(m.captured(2)).remove(u',').toDouble(&ok);
    if (!ok || !std::isfinite(*value))
        return false;
    const QString digits = m.captured(2);
    QString f = digits.contains(u',') ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (m.capturedLength(3) > 0)
        f += u'.' + QString(m.capturedLength(3), u'0');
    // A negative amount keeps its sign after the prefix ("RMB -7.00"), as the page shows it.
    *format = prefix.isEmpty() ? f : QStringLiteral("\"%1\"%2;\"%1\"-%2").arg(prefix, f);
    return true;
}

// A cell of the workbook: the texts that fall in it, and whether it holds a single number text.
struct Cell {
    QString text;
    bool number = false;
    int texts = 0;
};

// The texts of a page by line (top edge), each line by column.
QMap<int, QMap<int, Cell>> linesOf(const PreparedPage& page, const QList<int>& edges) {
    QMap<int, QMap<int, Cell>> lines;
    for (const PlacedItem& i : page.items) {
        if (!isText(i) || i.text.trimmed().isEmpty())
            continue;
        Cell& cell = lines[key(i.mm.top())][columnOf(i, edges)];
        cell.text = cell.text.isEmpty() ? i.text : cell.text + u' ' + i.text;
        cell.number = ++cell.texts == 1 && i.number;
    }
    return lines;
}

} // namespace

bool ExportReportXlsx(const PreparedReport& report, const QString& file, QString* error,
                      TaskProgress* progress, QString* warning) {
    if (progress)
        progress->total = int(report.pages.size());
    const QList<int> edges = columnEdges(report);
    return WriteFileByName(
        file,
        [&](const QString& path, QString* e) {
            lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
            if (!book) {
                *e = QStringLiteral("无法创建工作簿");
                return false;
            }
            lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
            // Column widths follow the gaps between the edges (about 2 mm per character).
            for (int i = 0; i < edges.size(); ++i) {
                const double mm = i + 1 < edges.size() ? (edges[i + 1] - edges[i]) / 2.0 : 30.0;
                worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), std::max(2.0, mm / 2.0), nullptr);
            }
            QHash<QString, lxw_format*> formats;
            auto formatFor = [&](const QString& f) {
                lxw_format*& format = formats[f];
                if (!format) {
                    format = workbook_add_format(book);
                    format_set_num_format(format, f.toUtf8().constData());
                }
                return format;
            };
            lxw_error failed = LXW_NO_ERROR;
            QVector<int> cutRows;
            lxw_row_t row = 0;
            for (const PreparedPage& p : report.pages) {
                if (progress && progress->cancelled) {
                    workbook_close(book);
                    throw TaskCancelled(); // the temporary file goes with it
                }
                for (const auto& line : linesOf(p, edges)) {
                    for (auto it = line.constBegin(); it != line.constEnd(); ++it) {
                        const lxw_col_t column = lxw_col_t(it.key());
                        double value = 0;
                        QString format;
                        // Numbers go in as numbers, so that the workbook can add them up.
                        lxw_error written = LXW_NO_ERROR;
                        if (it->number && shownNumber(it->text, &value, &format)) {
                            written = worksheet_write_number(sheet, row, column, value, formatFor(format));
                        } else {
                            bool cut = false;
                            written = worksheet_write_string(
                                sheet, row, column, XlsxCellText(it->text, &cut).toUtf8().constData(),
                                nullptr);
                            if (cut && (cutRows.isEmpty() || cutRows.last() != int(row) + 1))
                                cutRows << int(row) + 1;
                        }
                        if (failed == LXW_NO_ERROR)
                            failed = written;
                    }
                    ++row;
                }
                ++row; // a blank row between pages
                if (progress)
                    ++progress->done;
            }
            const lxw_error result = workbook_close(book);
            if (failed != LXW_NO_ERROR || result != LXW_NO_ERROR) {
                *e = QString::fromUtf8(lxw_strerror(failed != LXW_NO_ERROR ? failed : result));
                return false;
            }
            if (warning && !cutRows.isEmpty())
                *warning = XlsxCutRowsWarning(cutRows);
            return true;
        },
        error);
}

namespace {

int twips(double mm) {
    return int(std::lround(mm * 1440 / 25.4));
}

// One table row of the RTF: the texts of a band that share a top edge, each in a cell as wide as its
// box, with an empty cell wherever the band leaves a gap, so that every row keeps its columns.
QString rtfRow(const PreparedPage& page, const QList<int>& items, double contentLeftMm) {
    QList<int> order = items;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return page.items[a].mm.left() < page.items[b].mm.left(); });
    const int pad = twips(kTextPaddingMm);
    QString cells, texts;
    double x = contentLeftMm, height = 0;
    for (int i : order) {
        const PlacedItem& p = page.items[i];
        height = std::max(height, p.mm.height());
        const QString text = RtfEscape(p.text);
        if (p.mm.left() < x - 0.5 && !texts.isEmpty()) {
            // Overlaps the cell before it: its text joins that cell.
            texts.insert(texts.size() - int(QStringLiteral("\\cell\n").size()), u' ' + text);
            continue;
        }
        if (p.mm.left() > x + 0.5) {
            cells += QStringLiteral("\\cellx%1").arg(twips(p.mm.left() - contentLeftMm));
            texts += QStringLiteral("\\pard\\intbl\\cell\n");
        }
        if (p.item->frame)
            cells += QStringLiteral("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                                    "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10");
        cells += QStringLiteral("\\cellx%1").arg(twips(p.mm.right() - contentLeftMm));
        const Qt::Alignment a = p.item->align;
        const QString align = (a & Qt::AlignRight)     ? QStringLiteral("\\qr")
                              : (a & Qt::AlignHCenter) ? QStringLiteral("\\qc")
                                                       : QStringLiteral("\\ql");
        const bool bold = p.font.bold();
        texts += QStringLiteral("\\pard\\intbl%1\\fs%2%3 %4%5\\cell\n")
                     .arg(align)
                     .arg(std::max(2, int(std::lround(p.font.pointSizeF() * 2))))
                     .arg(bold ? QStringLiteral("\\b") : QString(), text,
                          bold ? QStringLiteral("\\b0") : QString());
        x = std::max(x, p.mm.right());
    }
    return QStringLiteral("\\trowd\\trgaph%1\\trleft%2\\trrh%3%4\n%5\\row\n")
        .arg(pad)
        .arg(-pad)
        .arg(twips(height))
        .arg(cells, texts);
}

} // namespace

bool ExportReportRtf(const PreparedReport& report, const QString& file, QString* error,
                     TaskProgress* progress) {
    if (progress)
        progress->total = int(report.pages.size());
    const QMarginsF margins = report.layout ? report.layout->marginsMm : QMarginsF(10, 10, 10, 10);
    // The page as the template sets it, so the rows fit it as they fit the printed page.
    QString out =
        QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"
                       "\\paperw%1\\paperh%2\\margl%3\\margr%4\\margt%5\\margb%6%7\n"
                       "\\uc1\\f0\\fs20\n")
            .arg(twips(report.pageMm.width()))
            .arg(twips(report.pageMm.height()))
            .arg(twips(margins.left()))
            .arg(twips(margins.right()))
            .arg(twips(margins.top()))
            .arg(twips(margins.bottom()))
            .arg(report.pageMm.width() > report.pageMm.height() ? QStringLiteral("\\landscape") : QString());
    for (int p = 0; p < report.pages.size(); ++p) {
        ThrowIfCancelled(progress);
        if (progress)
            progress->done = p;
        if (p > 0)
            out += QStringLiteral("\\page\n");
        const PreparedPage& page = report.pages[p];
        for (const PlacedBand& band : page.bands) {
            // A band is one table row, or one per top edge where its texts stand in several lines.
            QMap<int, QList<int>> rows;
            for (int i = band.first; i < band.first + band.count; ++i)
                if (isText(page.items[i]))
                    rows[key(page.items[i].mm.top())] << i;
            for (const QList<int>& row : std::as_const(rows))
                out += rtfRow(page, row, margins.left());
        }
        out += QStringLiteral("\\pard\\par\n");
    }
    out += QStringLiteral("}\n");
    return WriteFileWhole(file, out.toLatin1(), error);
}
