#include "ExportWriters.h"

#include "NumberText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <xlsxwriter.h>

ExportTable ExportTable::fromRows(const QStringList& captions, const QVector<QVector<ExportCell>>& rows) {
    return {captions, int(rows.size()), [rows](int r) { return rows[r]; }};
}

QStringList ExportFilters() {
    // The workbook is the current .xlsx format: no library here writes the old binary .xls.
    return {QStringLiteral("Microsoft Excel Workbook (*.xlsx)"),
            QStringLiteral("Comma separated values (*.csv)"), QStringLiteral("HTML file (*.htm)"),
            QStringLiteral("Rich Text Format (*.rtf)"), QStringLiteral("Text files (*.txt)")};
}

QString ExportExtension(ExportFormat format) {
    static const char* const ext[] = {"xlsx", "csv", "htm", "rtf", "txt"};
    return QString::fromLatin1(ext[int(format)]);
}

QString ExportFileName(const QString& chosen, ExportFormat format) {
    const QString ext = ExportExtension(format);
    if (chosen.right(ext.size()).compare(ext, Qt::CaseInsensitive) == 0)
        return chosen;
    return chosen + u'.' + ext;
}

// A spreadsheet takes a cell starting with =, +, -, @ (or a tab or carriage return before one) for
// a formula. A text starting with = or @ is always guarded. One starting with + or - is a formula only
// for the spreadsheet's arithmetic unless its rest can call something: a function needs "(", a link
// to another program or sheet "|" or "!", a reference range ":", a nested formula "=" or "@", a text
// argument a quote, an argument list ";". Without any of these the text cannot run or fetch anything,
// so ordinary texts such as "+86 138 0000 0000" or "-20℃~+60℃" go as they are.
bool FormulaLike(const QString& s) {
    if (s.isEmpty())
        return false;
    const QChar first = s.front();
    if (first == u'=' || first == u'@' || first == u'\t' || first == u'\r')
        return true;
    if (first != u'+' && first != u'-')
        return false;
    // A letter after the sign starts a cell reference or a name (+A1, -A1*2), which a spreadsheet
    // would replace by another cell's value.
    if (s.size() > 1 && s.at(1).isLetter() && s.at(1).unicode() < 128)
        return true;
    static const QString callers = QStringLiteral("(|!:=@\";");
    for (qsizetype i = 1; i < s.size(); ++i)
        if (callers.contains(s.at(i)))
            return true;
    return false;
}

namespace {

// A leading quote keeps a formula-like text a text.
QString csvText(const QString& s) {
    return FormulaLike(s) ? u'\'' + s : s;
}

QString quoted(const QString& s) {
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// One field of a CSV or text file: texts quoted, numbers and dates bare so they stay numbers and dates.
QString delimitedField(const ExportCell& c) {
    if (c.numeric || c.date.isValid() || c.text.isEmpty())
        return c.text;
    return quoted(csvText(c.text));
}

QByteArray delimited(const ExportTable& table, QChar separator, const QString& lineEnd) {
    QString out;
    QStringList fields;
    for (const QString& c : table.captions)
        fields << quoted(csvText(c));
    out += fields.join(separator) + lineEnd;
    for (int r = 0; r < table.rowCount; ++r) {
        fields.clear();
        for (const ExportCell& c : table.row(r))
            fields << delimitedField(c);
        out += fields.join(separator) + lineEnd;
    }
    return out.toUtf8();
}

} // namespace

QString RtfEscape(const QString& text) {
    // A word processor drops control characters: they show as their symbols, as in the other formats.
    const QString s = VisibleControls(text);
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
            out += QChar(c);
        } else if (c == u'\n') {
            out += QStringLiteral("\\line ");
        } else if (c == u'\r') {
            continue;
        } else if (c < 0x80) {
            out += QChar(c);
        } else {
            // RTF takes a signed 16-bit number per UTF-16 unit, then a fallback character.
            out += QStringLiteral("\\u%1?").arg(int(static_cast<int16_t>(c)));
        }
    }
    return out;
}

QString VisibleControls(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F)
            c = QChar(u == 0x7F ? char16_t(0x2421) : char16_t(0x2400 + u));
        else if (u == 0xFFFE || u == 0xFFFF) // no characters, and not allowed in a workbook's XML
            c = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

QString XlsxCellText(const QString& text, bool* cut) {
    // A workbook reads _xHHHH_ as the character HHHH; an escaped underscore keeps such a text as it is.
    // The underscore that opens one is itself written _x005F_ (the closing one may open the next).
    static const QRegularExpression escape(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    qsizetype n = std::min<qsizetype>(text.size(), kXlsxCellChars);
    for (;;) {
        // Never inside a character of two UTF-16 units.
        if (n < text.size() && n > 0 && text.at(n - 1).isHighSurrogate())
            --n;
        QString kept = VisibleControls(text.left(n));
        if (kept.contains(QLatin1String("_x")))
            kept.replace(escape, QStringLiteral("_x005F_"));
        // The escapes count towards the limit the writer checks.
        if (kept.size() <= kXlsxCellChars) {
            *cut = n < text.size();
            return kept;
        }
        n -= kept.size() - kXlsxCellChars;
    }
}

QString XlsxCutRowsWarning(const QVector<int>& rows) {
    QStringList shown;
    for (qsizetype i = 0; i < rows.size() && i < 20; ++i)
        shown << QString::number(rows[i]);
    QString list = shown.join(u'、');
    list +=
        rows.size() > shown.size() ? QStringLiteral(" 等共 %1 行").arg(rows.size()) : QStringLiteral(" 行");
    return QStringLiteral("工作表中以下行的文字超过 Excel 单元格的上限（%1 个字符），已截断到该长度：第 %2")
        .arg(kXlsxCellChars)
        .arg(list);
}

namespace {

bool hasTime(const QDateTime& d) {
    return d.time() != QTime(0, 0);
}

lxw_datetime xlsxDate(const QDateTime& d) {
    // Whole seconds, as the grid shows them: a format rounding 6.6 s up would show another second.
    const QTime t = d.time();
    return {d.date().year(), d.date().month(), d.date().day(), t.hour(), t.minute(), double(t.second())};
}

bool writeXlsx(const ExportTable& table, const QString& file, QString* error, QString* warning) {
    const QByteArray path = QFile::encodeName(file);
    // A large list is written row by row through a temporary file, with its texts inline, instead of
    // holding every cell and a table of shared texts in memory until the end.
    const QByteArray tmpdir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = table.rowCount >= kXlsxStreamingRows ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    if (!book) {
        *error = QStringLiteral("无法创建工作簿");
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    // The streaming mode takes cells in row order only: captions first, then the rows in turn.
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* twoDecimals = workbook_add_format(book);
    format_set_num_format(twoDecimals, "0.00");
    lxw_format* day = workbook_add_format(book);
    format_set_num_format(day, "yyyy-mm-dd");
    lxw_format* moment = workbook_add_format(book);
    format_set_num_format(moment, "yyyy-mm-dd hh:mm:ss");
    lxw_error failed = LXW_NO_ERROR;
    auto check = [&](lxw_error e) {
        if (failed == LXW_NO_ERROR)
            failed = e;
    };
    QVector<int> cutRows;
    bool cut = false;
    for (int c = 0; c < table.captions.size(); ++c) {
        check(worksheet_write_string(sheet, 0, lxw_col_t(c),
                                     XlsxCellText(table.captions[c], &cut).toUtf8().constData(), bold));
        if (cut && cutRows.isEmpty())
            cutRows << 1;
    }
    for (int r = 0; r < table.rowCount && failed == LXW_NO_ERROR; ++r) {
        const QVector<ExportCell> row = table.row(r);
        bool rowCut = false;
        const auto at = lxw_row_t(r + 1);
        for (int c = 0; c < row.size(); ++c) {
            const ExportCell& cell = row[c];
            if (cell.numeric) {
                // Stored rounded the grid's way, so the workbook's format cannot round it otherwise.
                check(cell.twoDecimals
                          ? worksheet_write_number(sheet, at, lxw_col_t(c), RoundedAsShown(cell.number, 2),
                                                   twoDecimals)
                          : worksheet_write_number(sheet, at, lxw_col_t(c), cell.number, nullptr));
            } else if (cell.date.isValid()) {
                lxw_datetime d = xlsxDate(cell.date);
                check(
                    worksheet_write_datetime(sheet, at, lxw_col_t(c), &d, hasTime(cell.date) ? moment : day));
            } else if (!cell.text.isEmpty()) {
                check(worksheet_write_string(sheet, at, lxw_col_t(c),
                                             XlsxCellText(cell.text, &cut).toUtf8().constData(), nullptr));
                rowCut = rowCut || cut;
            }
        }
        if (rowCut)
            cutRows << r + 2; // the sheet's row: the captions are its first
    }
    const lxw_error result = workbook_close(book);
    if (failed != LXW_NO_ERROR || result != LXW_NO_ERROR) {
        *error = QString::fromUtf8(lxw_strerror(failed != LXW_NO_ERROR ? failed : result));
        return false;
    }
    if (warning && !cutRows.isEmpty())
        *warning = XlsxCutRowsWarning(cutRows);
    return true;
}

} // namespace

QByteArray ExportCsv(const ExportTable& table) {
    // The byte-order mark makes spreadsheet programs read the Chinese text as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + delimited(table, u',', QStringLiteral("\r\n"));
}

namespace {

// A text as HTML that keeps its line breaks and its outer and repeated spaces, which HTML would fold.
QString htmlText(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'\n') {
            out += QStringLiteral("<br>");
        } else if (c == u'\r') {
            continue;
        } else if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() >= 0xFFFE || c.unicode() == 0x7F) {
            out += VisibleControls(QString(c));
        } else if (c == u' ') {
            const bool edge = i == 0 || i + 1 == s.size() || s.at(i - 1).isSpace() || s.at(i + 1).isSpace();
            out += edge ? QStringLiteral("&nbsp;") : QStringLiteral(" ");
        } else if (c == u'<') {
            out += QStringLiteral("&lt;");
        } else if (c == u'>') {
            out += QStringLiteral("&gt;");
        } else if (c == u'&') {
            out += QStringLiteral("&amp;");
        } else if (c == u'"') {
            out += QStringLiteral("&quot;");
        } else {
            out += c;
        }
    }
    return out;
}

// Days since 1899-12-30 with the time as a fraction: the value a spreadsheet keeps for a date.
double spreadsheetDay(const QDateTime& d) {
    const qint64 days = QDate(1899, 12, 30).daysTo(d.date());
    return double(days) + (d.time().msecsSinceStartOfDay() / 1000) / 86400.0;
}

// Each cell carries its type twice: Excel reads mso-number-format, LibreOffice sdnum/sdval.
QString htmlCell(const ExportCell& c) {
    if (c.numeric) {
        const double value = c.twoDecimals ? RoundedAsShown(c.number, 2) : c.number;
        const QString format = c.twoDecimals ? QStringLiteral(" style=\"mso-number-format:'0\\.00'\" "
                                                              "sdnum=\"1033;0;0.00\"")
                                             : QString();
        return QStringLiteral("<td class=\"n\" sdval=\"%1\"%2>%3</td>")
            .arg(QString::number(value, 'g', 17), format, c.text.toHtmlEscaped());
    }
    if (c.date.isValid()) {
        const bool time = hasTime(c.date);
        return QStringLiteral("<td style=\"mso-number-format:'%1'\" sdval=\"%2\" sdnum=\"1033;0;%3\">%4</td>")
            .arg(time ? QStringLiteral("yyyy\\-mm\\-dd hh:mm:ss") : QStringLiteral("yyyy\\-mm\\-dd"),
                 QString::number(spreadsheetDay(c.date), 'g', 17),
                 time ? QStringLiteral("YYYY-MM-DD HH:MM:SS") : QStringLiteral("YYYY-MM-DD"),
                 c.text.toHtmlEscaped());
    }
    if (c.text.isEmpty())
        return QStringLiteral("<td></td>");
    return QStringLiteral("<td class=\"t\" style=\"mso-number-format:'\\@'\" sdnum=\"1033;0;@\">") +
           htmlText(c.text) + QStringLiteral("</td>");
}

} // namespace

QByteArray ExportHtml(const ExportTable& table, const QString& title) {
    QString out =
        QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                       "<style>table{border-collapse:collapse}td,th{border:1px solid #999;"
                       "padding:2px 6px}td.n{text-align:right}td.t{white-space:pre-wrap}</style>\n</head>\n"
                       "<body>\n<table>\n<tr>")
            .arg(title.toHtmlEscaped());
    for (const QString& c : table.captions)
        out += QStringLiteral("<th>%1</th>").arg(htmlText(c));
    out += QStringLiteral("</tr>\n");
    for (int r = 0; r < table.rowCount; ++r) {
        out += QStringLiteral("<tr>");
        for (const ExportCell& c : table.row(r))
            out += htmlCell(c);
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return out.toUtf8();
}

namespace {

// A4 in twips, with 2 cm margins.
constexpr int kPaperShort = 11906;
constexpr int kPaperLong = 16838;
constexpr int kMargin = 1134;
// Estimated widths at 10 points: a Latin character about 110 twips, a Chinese one twice that; a column
// holds at most about 30 Chinese characters a line before its text wraps.
constexpr int kCellPadding = 2 * 80;
constexpr int kMinColumn = 600;
constexpr int kMaxColumn = 6000;
// The widths are judged from this many rows, so a huge list is not measured twice.
constexpr int kMeasuredRows = 2000;

int textWidth(const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(u'\n')) {
        int w = 0;
        for (const QChar c : line)
            w += c.unicode() < 0x2E80 || c.isLowSurrogate() ? 110 : 220;
        widest = std::max(widest, w);
    }
    return widest + kCellPadding;
}

} // namespace

RtfPage RtfPageLayout(const QVector<int>& wanted) {
    RtfPage page;
    long total = 0;
    for (int w : wanted)
        total += std::clamp(w, kMinColumn, kMaxColumn);
    const int portrait = kPaperShort - 2 * kMargin;
    page.landscape = total > portrait;
    page.paperWidth = page.landscape ? kPaperLong : kPaperShort;
    page.paperHeight = page.landscape ? kPaperShort : kPaperLong;
    page.margin = kMargin;
    const int printable = page.paperWidth - 2 * kMargin;
    // Too wide even across the page: every column shrinks alike and its text wraps.
    const double scale = total > printable ? double(printable) / double(total) : 1.0;
    int edge = 0;
    for (int w : wanted) {
        edge += std::max(1, int(std::clamp(w, kMinColumn, kMaxColumn) * scale));
        page.columnEdges << std::min(edge, printable);
    }
    return page;
}

QByteArray ExportRtf(const ExportTable& table) {
    const int columns = int(table.captions.size());
    QVector<int> wanted(columns);
    for (int c = 0; c < columns; ++c)
        wanted[c] = textWidth(table.captions[c]);
    for (int r = 0; r < table.rowCount && r < kMeasuredRows; ++r) {
        const QVector<ExportCell> cells = table.row(r);
        for (int c = 0; c < columns && c < cells.size(); ++c)
            wanted[c] = std::max(wanted[c], textWidth(cells[c].text));
    }
    const RtfPage page = RtfPageLayout(wanted);
    QString out =
        QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"
                       "\\paperw%1\\paperh%2\\margl%3\\margr%3\\margt%3\\margb%3%4\n"
                       "\\sectd\\pgwsxn%1\\pghsxn%2\\marglsxn%3\\margrsxn%3\\margtsxn%3\\margbsxn%3%5\n"
                       "\\uc1\\f0\\fs20\n")
            .arg(page.paperWidth)
            .arg(page.paperHeight)
            .arg(page.margin)
            .arg(page.landscape ? QStringLiteral("\\landscape") : QString(),
                 page.landscape ? QStringLiteral("\\lndscpsxn") : QString());
    auto row = [&](const QStringList& cells, const QVector<bool>& right, bool head) {
        // The caption row repeats at the top of every page.
        out += QStringLiteral("\\trowd\\trgaph80\\trleft0") + (head ? QStringLiteral("\\trhdr") : QString());
        for (int c = 0; c < columns; ++c)
            out += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1")
                       .arg(page.columnEdges[c]);
        out += u'\n';
        for (int c = 0; c < columns; ++c) {
            out += QStringLiteral("\\pard\\intbl") + (right.value(c) ? QStringLiteral("\\qr") : QString()) +
                   (head ? QStringLiteral("\\b ") : QStringLiteral(" ")) + RtfEscape(cells.value(c)) +
                   (head ? QStringLiteral("\\b0") : QString()) + QStringLiteral("\\cell\n");
        }
        out += QStringLiteral("\\row\n");
    };
    row(table.captions, {}, true);
    for (int r = 0; r < table.rowCount; ++r) {
        QStringList cells;
        QVector<bool> right;
        for (const ExportCell& c : table.row(r)) {
            cells << c.text;
            right << c.numeric;
        }
        row(cells, right, false);
    }
    out += QStringLiteral("}\n");
    return out.toLatin1(); // everything beyond ASCII is escaped above
}

QByteArray ExportText(const ExportTable& table) {
    return delimited(table, u'\t', QStringLiteral("\n"));
}

namespace {

QString writeFailure(const QString& file, const QString& why) {
    return QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(file), why);
}

// A full disk may show only when the content is forced out of the cache.
bool syncToDisk(int handle, const QString& file, QString* error) {
    if (::fsync(handle) == 0)
        return true;
    *error = writeFailure(file, qt_error_string(errno));
    return false;
}

} // namespace

bool WriteFileWhole(const QString& file, const QByteArray& bytes, QString* error) {
    // Unbuffered, so a short write (the disk filling up half way) shows in the count: the save file
    // misses it when it flushes a buffer, and its commit would put a cut file in place of the old one.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = writeFailure(file, out.errorString());
        return false;
    }
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = out.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            *error = writeFailure(file, out.errorString());
            return false; // the save file removes its partial content
        }
        done += n;
    }
    if (!syncToDisk(out.handle(), file, error))
        return false;
    if (!out.commit()) {
        *error = writeFailure(file, out.errorString());
        return false;
    }
    return true;
}

bool WriteFileByName(const QString& file, const std::function<bool(const QString&, QString*)>& write,
                     QString* error) {
    const QFileInfo target(file);
    QTemporaryFile part(target.absolutePath() + QStringLiteral("/.export-XXXXXX.") + target.suffix());
    if (!part.open()) {
        *error = writeFailure(file, part.errorString());
        return false;
    }
    part.close();
    QString why;
    if (!write(part.fileName(), &why)) {
        *error = writeFailure(file, why);
        return false;
    }
    if (!part.open()) {
        *error = writeFailure(file, part.errorString());
        return false;
    }
    if (!syncToDisk(part.handle(), file, error))
        return false;
    part.close();
    // rename() replaces the target in one step; QFile::rename refuses an existing target.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(file).constData()) !=
        0) {
        *error = writeFailure(file, qt_error_string(errno));
        return false;
    }
    part.setAutoRemove(false);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

bool WriteExport(const ExportTable& table, ExportFormat format, const QString& file, QString* error,
                 QString* warning) {
    if (format == ExportFormat::Excel)
        return WriteFileByName(
            file, [&](const QString& path, QString* e) { return writeXlsx(table, path, e, warning); }, error);
    QByteArray bytes;
    switch (format) {
    case ExportFormat::Csv:
        bytes = ExportCsv(table);
        break;
    case ExportFormat::Html:
        bytes = ExportHtml(table, QFileInfo(file).completeBaseName());
        break;
    case ExportFormat::Rtf:
        bytes = ExportRtf(table);
        break;
    default:
        bytes = ExportText(table);
        break;
    }
    return WriteFileWhole(file, bytes, error);
}
