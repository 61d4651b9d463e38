#include "ReportExport.h"

#include "core/ExportWriters.h"
#include "core/TaskProgress.h"

#include <QFile>
#include <QMap>
#include <cmath>
#include <xlsxwriter.h>

namespace {

// Positions within half a millimetre count as one.
int key(double mm) {
    return int(std::lround(mm * 2));
}

// The texts of a page by line (top edge), each line by left edge.
QMap<int, QMap<int, QString>> linesOf(const PreparedPage& page) {
    QMap<int, QMap<int, QString>> lines;
    for (const PlacedItem& i : page.items) {
        if (i.item->kind != ReportItem::Kind::Text || i.text.trimmed().isEmpty())
            continue;
        QString& cell = lines[key(i.mm.top())][key(i.mm.left())];
        cell = cell.isEmpty() ? i.text : cell + u' ' + i.text;
    }
    return lines;
}

} // namespace

bool ExportReportXlsx(const PreparedReport& report, const QString& file, QString* error,
                      TaskProgress* progress) {
    if (progress)
        progress->total = int(report.pages.size());
    QMap<int, int> columnOf; // left edge -> column
    for (const PreparedPage& p : report.pages)
        for (const auto& line : linesOf(p))
            for (auto it = line.constBegin(); it != line.constEnd(); ++it)
                columnOf.insert(it.key(), 0);
    int c = 0;
    for (auto it = columnOf.begin(); it != columnOf.end(); ++it)
        it.value() = c++;
    return WriteFileByName(
        file,
        [&](const QString& path, QString* e) {
            lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
            if (!book) {
                *e = QStringLiteral("无法创建工作簿");
                return false;
            }
            lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
            // Column widths follow the gaps between left edges (about 2 mm per character).
            const QList<int> edges = columnOf.keys();
            for (int i = 0; i < edges.size(); ++i) {
                const double mm = i + 1 < edges.size() ? (edges[i + 1] - edges[i]) / 2.0 : 30.0;
                worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), std::max(2.0, mm / 2.0), nullptr);
            }
            lxw_row_t row = 0;
            for (const PreparedPage& p : report.pages) {
                if (progress && progress->cancelled) {
                    workbook_close(book);
                    throw TaskCancelled(); // the temporary file goes with it
                }
                for (const auto& line : linesOf(p)) {
                    for (auto it = line.constBegin(); it != line.constEnd(); ++it)
                        worksheet_write_string(sheet, row, lxw_col_t(columnOf.value(it.key())),
                                               it.value().toUtf8().constData(), nullptr);
                    ++row;
                }
                ++row; // a blank row between pages
                if (progress)
                    ++progress->done;
            }
            const lxw_error result = workbook_close(book);
            if (result != LXW_NO_ERROR) {
                *e = QString::fromUtf8(lxw_strerror(result));
                return false;
            }
            return true;
        },
        error);
}

bool ExportReportRtf(const PreparedReport& report, const QString& file, QString* error,
                     TaskProgress* progress) {
    if (progress)
        progress->total = int(report.pages.size());
    QString out =
        QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"
                       "\\uc1\\f0\\fs20\n");
    for (int p = 0; p < report.pages.size(); ++p) {
        ThrowIfCancelled(progress);
        if (progress)
            progress->done = p;
        if (p > 0)
            out += QStringLiteral("\\page\n");
        for (const auto& line : linesOf(report.pages[p])) {
            QStringList texts;
            for (const QString& t : line)
                texts << RtfEscape(t);
            out +=
                QStringLiteral("\\pard ") + texts.join(QStringLiteral("\\tab ")) + QStringLiteral("\\par\n");
        }
    }
    out += QStringLiteral("}\n");
    return WriteFileWhole(file, out.toLatin1(), error);
}
