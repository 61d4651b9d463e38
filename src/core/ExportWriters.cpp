#include "ExportWriters.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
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

namespace {

// A spreadsheet runs a cell starting with one of these as a formula (a link to a command, say): a
// leading quote keeps it text.
QString csvText(const QString& s) {
    static const QString formulaStart = QStringLiteral("=+-@\t\r");
    return !s.isEmpty() && formulaStart.contains(s.front()) ? u'\'' + s : s;
}

QString csvField(const QString& s) {
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r') &&
        s.trimmed() == s)
        return s;
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace

QString RtfEscape(const QString& s) {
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

namespace {

bool writeXlsx(const ExportTable& table, const QString& file, QString* error) {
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
    for (int c = 0; c < table.captions.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), table.captions[c].toUtf8().constData(), bold);
    for (int r = 0; r < table.rowCount; ++r) {
        const QVector<ExportCell> row = table.row(r);
        for (int c = 0; c < row.size(); ++c) {
            const ExportCell& cell = row[c];
            if (cell.numeric)
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), cell.number,
                                       cell.twoDecimals ? twoDecimals : nullptr);
            else if (!cell.text.isEmpty())
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), cell.text.toUtf8().constData(),
                                       nullptr);
        }
    }
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        *error = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    return true;
}

} // namespace

QByteArray ExportCsv(const ExportTable& table) {
    QString out;
    auto line = [&](const QStringList& fields) {
        QStringList quoted;
        for (const QString& f : fields)
            quoted << csvField(f);
        out += quoted.join(u',') + QStringLiteral("\r\n");
    };
    QStringList captions;
    for (const QString& c : table.captions)
        captions << csvText(c);
    line(captions);
    for (int r = 0; r < table.rowCount; ++r) {
        QStringList fields;
        for (const ExportCell& c : table.row(r))
            fields << (c.numeric ? c.text : csvText(c.text));
        line(fields);
    }
    // The byte-order mark makes spreadsheet programs read the Chinese text as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QByteArray ExportHtml(const ExportTable& table, const QString& title) {
    QString out =
        QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                       "<style>table{border-collapse:collapse}td,th{border:1px solid #999;"
                       "padding:2px 6px}td.n{text-align:right}</style>\n</head>\n<body>\n<table>\n<tr>")
            .arg(title.toHtmlEscaped());
    for (const QString& c : table.captions)
        out += QStringLiteral("<th>%1</th>").arg(c.toHtmlEscaped());
    out += QStringLiteral("</tr>\n");
    for (int r = 0; r < table.rowCount; ++r) {
        out += QStringLiteral("<tr>");
        for (const ExportCell& c : table.row(r))
            out += (c.numeric ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>")) +
                   c.text.toHtmlEscaped() + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return out.toUtf8();
}

QByteArray ExportRtf(const ExportTable& table) {
    QString out =
        QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"
                       "\\uc1\\f0\\fs20\n");
    const int columns = int(table.captions.size());
    auto row = [&](const QStringList& cells, const QVector<bool>& right, bool bold) {
        out += QStringLiteral("\\trowd\\trgaph80");
        for (int c = 0; c < columns; ++c)
            out += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1")
                       .arg((c + 1) * 1800);
        out += u'\n';
        for (int c = 0; c < columns; ++c) {
            out += QStringLiteral("\\pard\\intbl") + (right.value(c) ? QStringLiteral("\\qr") : QString()) +
                   (bold ? QStringLiteral("\\b ") : QStringLiteral(" ")) + RtfEscape(cells.value(c)) +
                   (bold ? QStringLiteral("\\b0") : QString()) + QStringLiteral("\\cell\n");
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
    auto clean = [](QString s) {
        s.replace(u'\t', u' ');
        s.replace(u'\r', u' ');
        s.replace(u'\n', u' ');
        return s;
    };
    QString out;
    QStringList head;
    for (const QString& c : table.captions)
        head << clean(c);
    out += head.join(u'\t') + u'\n';
    for (int r = 0; r < table.rowCount; ++r) {
        QStringList fields;
        for (const ExportCell& c : table.row(r))
            fields << clean(c.text);
        out += fields.join(u'\t') + u'\n';
    }
    return out.toUtf8();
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

bool WriteExport(const ExportTable& table, ExportFormat format, const QString& file, QString* error) {
    if (format == ExportFormat::Excel)
        return WriteFileByName(
            file, [&](const QString& path, QString* e) { return writeXlsx(table, path, e); }, error);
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
