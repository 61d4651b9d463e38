/*
 * Reads spreadsheet workbooks into SheetData, every cell as text, choosing the reader from the
 * file's leading bytes rather than its name. Binary workbooks go through FreeXL via XlsFile.
 * Office Open XML workbooks are unzipped part by part: readBook follows the package relations to
 * the workbook part and to its sheets, shared strings and styles, then readXlsxSheet streams one
 * sheet while resolving shared-string indices and date styles. Both readers feed putCell, which
 * grows the rows and keeps a running cell count that stops oversized sheets. Every failure
 * surfaces as WorkbookError, and onRow lets a caller report progress or throw to cancel between
 * rows.
 */
#include "Workbook.h"

#include "ZipArchive.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTime>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>

namespace {

// The largest sheet a spreadsheet program makes; a cell address beyond it is damage.
constexpr int kMaxRows = 1048576;
// columnOf gives up as soon as its count passes this, so "XFD" (24·676 + 6·26 + 4 = 16,384) is the
// last column accepted.
constexpr int kMaxColumns = 16384;

// One message for every failure to open or parse a file, so callers see the same text whether the
// file is missing, of another kind or damaged.
QString cannotRead(const QString& file) {
    return QStringLiteral("无法读取Excel文件“%1”：它不存在、不是Excel工作簿或已损坏。").arg(file);
}

enum class Format { Xls, Xlsx, Unknown };

// Reads at most eight bytes; a file that cannot be opened, or is shorter than either signature, is
// Unknown, which both public readers turn into the cannotRead error.
Format formatOf(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return Format::Unknown;
    const QByteArray head = f.read(8);
    if (head.startsWith("PK\x03\x04"))
        return Format::Xlsx;
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return Format::Xls;
    return Format::Unknown;
}

// The cells a sheet may hold in memory, the empty ones before a row's last cell included: a few
// bytes of XML can name a cell 16,384 columns across on each of a million rows, which would take
// hundreds of gigabytes. Far more than any list of goods or contacts needs.
constexpr qint64 kMaxCells = 20'000'000;
// The inflated size of a part read as a stream: a sheet is read as it inflates, the shared texts are
// held in memory. A small file inflating beyond these is a zip bomb, not a workbook.
constexpr qint64 kMaxSheetBytes = qint64(4) << 30;
constexpr qint64 kMaxSharedStringBytes = qint64(512) << 20;

// Adds one cell to the rows, growing them as needed; empty texts add nothing. `held` counts the
// cells held so far.
void putCell(SheetData& sheet, qint64& held, int row, int column, const QString& text) {
    // Rows and columns count from 1 and anything below is dropped, as is an empty text, so blank
    // cells never lengthen a row or the sheet.
    if (text.isEmpty() || row < 1 || column < 1)
        return;
    // Rows are padded with empty lists up to the target, so a first cell at row 3 adds rows 1 to
    // 3.
    while (sheet.rows.size() < row)
        sheet.rows.append(QStringList());
    QStringList& cells = sheet.rows[row - 1];
    if (column > cells.size()) {
        // held grows by the padding as well as by the cell: column 5 of an empty row adds 5, and a
        // later column 3 in that row adds nothing because its slot already exists.
        held += column - cells.size();
        if (held > kMaxCells)
            throw WorkbookError(QStringLiteral("工作表“%1”太大（超过 %2 个单元格），无法读取。")
                                    .arg(sheet.name)
                                    .arg(kMaxCells));
        cells.reserve(column);
    }
    while (cells.size() < column)
        cells.append(QString());
    cells[column - 1] = text;
    // columnCount tracks the widest row seen, which headings() later pads to.
    sheet.columnCount = std::max(sheet.columnCount, column);
}

// ---- .xls through FreeXL ----

class XlsFile {
public:
    // Owns one FreeXL handle for the object's life; a failed open throws, so a constructed XlsFile
    // always has a handle.
    explicit XlsFile(const QString& file) : m_file(file) {
        if (freexl_open(QFile::encodeName(file).constData(), &m_handle) != FREEXL_OK) {
            m_handle = nullptr;
            throw WorkbookError(cannotRead(file));
        }
    }
    ~XlsFile() {
        if (m_handle)
            freexl_close(m_handle);
    }
    // Copies are deleted because two objects would close the same handle.
    XlsFile(const XlsFile&) = delete;
    XlsFile& operator=(const XlsFile&) = delete;

    // The names come in workbook order, and their positions are the indices read() selects.
    QStringList sheetNames() const {
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            throw WorkbookError(cannotRead(m_file));
        QStringList names;
        for (unsigned int i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK)
                throw WorkbookError(cannotRead(m_file));
            names << QString::fromUtf8(name);
        }
        return names;
    }

    // Walks every cell of the dimensions FreeXL reports, row by row, turning FreeXL's positions
    // from 0 into putCell's positions from 1. onRow gets the number of the row just finished, so a
    // throwing callback stops the read between rows.
    SheetData read(int index, const QString& name, const std::function<void(int)>& onRow) const {
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK ||
            freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
            throw WorkbookError(cannotRead(m_file));
        SheetData sheet;
        sheet.name = name;
        qint64 held = 0;
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(m_handle, r, c, &v) != FREEXL_OK)
                    throw WorkbookError(cannotRead(m_file));
                putCell(sheet, held, int(r) + 1, int(c) + 1, text(v));
            }
            if (onRow)
                onRow(int(r) + 1);
        }
        return sheet;
    }

private:
    // Integers print as they are, doubles go through NumberCellText, and texts and FreeXL's own
    // date and time strings pass unchanged; any other cell type yields empty text, which putCell
    // ignores.
    static QString text(const FreeXL_CellValue& v) {
        switch (v.type) {
        case FREEXL_CELL_INT:
            return QString::number(v.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return NumberCellText(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_TIME:
            return QString::fromUtf8(v.value.text_value);
        case FREEXL_CELL_DATETIME: {
            // "yyyy-MM-dd HH:MM:SS": a midnight time is a plain date.
            const QString t = QString::fromUtf8(v.value.text_value);
            // Keeps only the first ten characters, the date part, when the time is midnight.
            return t.endsWith(QStringLiteral(" 00:00:00")) ? t.left(10) : t;
        }
        default:
            return {};
        }
    }

    QString m_file;
    const void* m_handle = nullptr;
};

// ---- .xlsx through minizip and QXmlStreamReader ----

// The path of a relation's target within the archive; empty for one that climbs out of it (damage),
// which names no entry.
QString joinPath(const QString& base, const QString& target) {
    // A leading slash makes the target absolute within the package. Otherwise it is resolved
    // against base: base "xl" and target "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml",
    // with ".." dropping one part and "." adding none.
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList parts = base.split(u'/', Qt::SkipEmptyParts);
    for (const QString& p : target.split(u'/', Qt::SkipEmptyParts)) {
        if (p == QStringLiteral("..")) {
            if (parts.isEmpty())
                return {};
            parts.removeLast();
        } else if (p != QStringLiteral(".")) {
            parts << p;
        }
    }
    return parts.join(u'/');
}

struct Relation {
    QString type;
    QString target;
};

// The relations of a part, by their id; the targets made into paths within the archive.
QHash<QString, Relation> relations(const QString& file, const QString& part) {
    // Relations sit beside the part in _rels/<name>.rels: part "xl/workbook.xml" reads
    // "xl/_rels/workbook.xml.rels", and the empty part (the package root) reads "_rels/.rels". A
    // missing rels entry gives a null array, so the reader ends at once and the result is empty.
    const int slash = int(part.lastIndexOf(u'/'));
    const QString dir = slash < 0 ? QString() : part.left(slash);
    const QString relsPart = (dir.isEmpty() ? QString() : dir + u'/') + QStringLiteral("_rels/") +
                             part.mid(slash + 1) + QStringLiteral(".rels");
    QHash<QString, Relation> out;
    QXmlStreamReader xml(ReadZipEntry(file, relsPart));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QStringLiteral("Relationship")) {
            const auto a = xml.attributes();
            out.insert(a.value(QStringLiteral("Id")).toString(),
                       {a.value(QStringLiteral("Type")).toString(),
                        joinPath(dir, a.value(QStringLiteral("Target")).toString())});
        }
    }
    return out;
}

// Matches only the end of the type, so the front of the type URI may vary; with several matches,
// which one is returned follows QHash iteration order.
QString relationOfType(const QHash<QString, Relation>& rels, const QString& typeEnd) {
    for (const Relation& r : rels)
        if (r.type.endsWith(typeEnd))
            return r.target;
    return {};
}

// Number formats 14 to 22 are the built-in dates and times; 27 to 36 and 50 to 58 the dates of the
// Chinese, Japanese and Korean editions; 45 to 47 times.
bool builtinDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// Whether a format code shows a date or a time: the date and time letters outside quoted texts,
// escapes and bracketed colours or conditions ([h] of elapsed hours counts).
bool dateFormatCode(const QString& code) {
    // quoted flips at each double quote, so everything between a pair is passed over.
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Backslash escapes and the _ and * padding codes take the next character, which ++i
            // skips before the loop's own step.
            ++i;
        } else if (c == u'[') {
            // A bracket counts only when it holds exactly h, hh, m, mm, s or ss in any case;
            // colours and conditions are jumped over to the closing bracket.
            const qsizetype end = code.indexOf(u']', i);
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            if (inside == QStringLiteral("h") || inside == QStringLiteral("hh") ||
                inside == QStringLiteral("m") || inside == QStringLiteral("mm") ||
                inside == QStringLiteral("s") || inside == QStringLiteral("ss"))
                return true;
            if (end < 0)
                break;
            i = end;
        } else if (QStringLiteral("dDyYhHsS").contains(c)) {
            return true;
        }
    }
    return false;
}

// What readBook learns from the workbook part: names and parts are parallel lists, active is the
// saved tab clamped into range, date1904 picks the serial base, and sharedStrings and styles are
// archive paths, empty when the workbook names none.
struct XlsxBook {
    QStringList names;
    QStringList parts; // the sheet parts, in the order of the names
    int active = 0;
    bool date1904 = false;
    QString sharedStrings;
    QString styles;
};

// Finds the workbook part through the root relations, falling back to xl/workbook.xml when none is
// named, then reads that part's own relations to map each sheet's relation id to a part path. A
// sheet whose id has no relation gets an empty part, which fails only when that sheet is opened.
// An unreadable part, bad XML or no sheet at all throws.
XlsxBook readBook(const QString& file) {
    const QString workbook = relationOfType(relations(file, QString()), QStringLiteral("/officeDocument"));
    const QByteArray bytes =
        ReadZipEntry(file, workbook.isEmpty() ? QStringLiteral("xl/workbook.xml") : workbook);
    if (bytes.isNull())
        throw WorkbookError(cannotRead(file));
    const QString part = workbook.isEmpty() ? QStringLiteral("xl/workbook.xml") : workbook;
    const QHash<QString, Relation> rels = relations(file, part);
    XlsxBook book;
    book.sharedStrings = relationOfType(rels, QStringLiteral("/sharedStrings"));
    book.styles = relationOfType(rels, QStringLiteral("/styles"));
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QStringLiteral("workbookPr")) {
            const auto v = a.value(QStringLiteral("date1904"));
            book.date1904 = v == QStringLiteral("1") || v == QStringLiteral("true");
        } else if (xml.name() == QStringLiteral("workbookView")) {
            book.active = a.value(QStringLiteral("activeTab")).toInt();
        } else if (xml.name() == QStringLiteral("sheet")) {
            QString id;
            // The relation id is a namespaced attribute; matching on the local name finds it
            // whatever prefix the file uses.
            for (const QXmlStreamAttribute& attr : a)
                if (attr.name() == QStringLiteral("id"))
                    id = attr.value().toString();
            book.names << a.value(QStringLiteral("name")).toString();
            book.parts << rels.value(id).target;
        }
    }
    if (xml.hasError() || book.names.isEmpty())
        throw WorkbookError(cannotRead(file));
    // An activeTab outside the sheet list falls back to the first sheet, as does a non-number,
    // which toInt reads as 0.
    if (book.active < 0 || book.active >= book.names.size())
        book.active = 0;
    return book;
}

// The texts of <t> inside the element the reader stands on, leaving out phonetic runs.
QString itemText(QXmlStreamReader& xml) {
    // end holds the starting element's name, so the loop stops at its matching end tag and leaves
    // the reader there for the caller. phonetic counts open rPh elements, and any <t> inside them
    // is skipped; readElementText consumes each kept <t> through its end tag.
    QString text;
    const QString end = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QStringLiteral("rPh"))
                ++phonetic;
            else if (xml.name() == QStringLiteral("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QStringLiteral("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// Streams the shared-string part under a 512 MiB inflate cap, and each <si> becomes one string in
// order, because cells refer to them by position. The list is also capped at kMaxCells entries.
// When no part is named the list is empty, so any shared-string cell later fails its index check.
QStringList readSharedStrings(const QString& file, const QString& part) {
    QStringList strings;
    if (part.isEmpty())
        return strings;
    ZipEntryDevice entry(file, part, kMaxSharedStringBytes);
    QXmlStreamReader xml(&entry);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("si")) {
            strings << itemText(xml);
            if (strings.size() > kMaxCells)
                throw WorkbookError(cannotRead(file));
        }
    }
    // entry.failed() covers a bad check sum or the size cap, which the XML reader alone may not
    // report.
    if (xml.hasError() || entry.failed())
        throw WorkbookError(cannotRead(file));
    return strings;
}

// For every cell style: 1 for a date format, 2 for a time of day only, 0 otherwise.
QList<int> readDateStyles(const QString& file, const QString& part) {
    // Custom formats are collected by id first; each <xf> inside <cellXfs> then adds one entry, so
    // the list index is the style number a cell's s attribute gives. This relies on the custom
    // formats coming before <cellXfs>, as each lookup sees only the formats read so far; xf
    // elements outside cellXfs are ignored through the flag.
    QList<int> styles;
    if (part.isEmpty())
        return styles;
    QHash<int, QString> custom;
    QXmlStreamReader xml(ReadZipEntry(file, part));
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto a = xml.attributes();
            if (xml.name() == QStringLiteral("numFmt")) {
                custom.insert(a.value(QStringLiteral("numFmtId")).toInt(),
                              a.value(QStringLiteral("formatCode")).toString());
            } else if (xml.name() == QStringLiteral("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == QStringLiteral("xf")) {
                const int id = a.value(QStringLiteral("numFmtId")).toInt();
                int kind = 0;
                // A custom code with a built-in id overrides the built-in meaning.
                if (custom.contains(id)) {
                    QString code = custom.value(id);
                    if (dateFormatCode(code)) {
                        // With quoted texts and brackets removed, a remaining d or y means a date
                        // (1), otherwise a time (2): "[h]:mm" passes dateFormatCode through its
                        // bracket and strips to ":mm", a time, while "yyyy-mm-dd" stays a date.
                        code.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]")));
                        kind = code.contains(QRegularExpression(QStringLiteral("[dDyY]"))) ? 1 : 2;
                    }
                } else if (builtinDateFormat(id)) {
                    // Built-ins 18 to 21 and 45 to 47 show only a time; the other built-in date
                    // formats count as dates.
                    kind = (id >= 18 && id <= 21) || (id >= 45 && id <= 47) ? 2 : 1;
                }
                styles << kind;
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QStringLiteral("cellXfs")) {
            inCellXfs = false;
        }
    }
    return styles;
}

// "BC12" -> column 55; 0 when the reference has no letters.
int columnOf(QStringView ref) {
    // Stops at the first character that is not a capital letter, where the row digits start;
    // passing kMaxColumns returns -1 at once, so a long run of letters cannot overflow: "XFE"
    // would be 24·676 + 6·26 + 5 = 16,385.
    int column = 0;
    for (QChar c : ref) {
        if (c >= u'A' && c <= u'Z')
            column = column * 26 + (c.unicode() - u'A' + 1);
        else
            break;
        if (column > kMaxColumns)
            return -1;
    }
    return column;
}

// Shared strings and date styles are loaded again on every call, then the sheet part is streamed
// under a 4 GiB cap. Rows and cells may omit their r attribute and then follow the previous one,
// with column restarting at 0 on every row. onRow receives the current row number at each closing
// </row>.
SheetData readXlsxSheet(const QString& file, const XlsxBook& book, int index,
                        const std::function<void(int)>& onRow) {
    const QStringList shared = readSharedStrings(file, book.sharedStrings);
    const QList<int> dateStyles = readDateStyles(file, book.styles);
    // A sheet with an empty part (no relation) cannot be opened and throws here.
    ZipEntryDevice entry(file, book.parts.value(index), kMaxSheetBytes);
    if (!entry.isOpen())
        throw WorkbookError(cannotRead(file));
    SheetData sheet;
    sheet.name = book.names.value(index);
    QXmlStreamReader xml(&entry);
    int row = 0;
    int column = 0;
    qint64 held = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QStringLiteral("row")) {
            if (onRow)
                onRow(row);
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QStringLiteral("row")) {
            const auto r = a.value(QStringLiteral("r"));
            // toInt reads a non-number as 0, which the range check below rejects.
            row = r.isEmpty() ? row + 1 : r.toInt();
            column = 0;
            if (row < 1 || row > kMaxRows)
                throw WorkbookError(cannotRead(file));
        } else if (xml.name() == QStringLiteral("c")) {
            const auto ref = a.value(QStringLiteral("r"));
            column = ref.isEmpty() ? column + 1 : columnOf(ref);
            // columnOf's 0 for no letters and -1 for too many both fail here.
            if (column < 1 || column > kMaxColumns)
                throw WorkbookError(cannotRead(file));
            const QString type = a.value(QStringLiteral("t")).toString();
            const int style = a.value(QStringLiteral("s")).toInt();
            QString value;
            bool inlineText = false;
            // The value is the <v> child, or the <is> inline text.
            while (!xml.atEnd()) {
                const auto t = xml.readNext();
                // This inner loop consumes the whole <c> element, so the outer loop never sees its
                // children.
                if (t == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("v")) {
                    value = xml.readElementText();
                } else if (t == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("is")) {
                    value = itemText(xml);
                    inlineText = true;
                } else if (t == QXmlStreamReader::EndElement && xml.name() == QStringLiteral("c")) {
                    break;
                }
            }
            QString text;
            if (type == QStringLiteral("s")) {
                bool ok = false;
                const int i = value.toInt(&ok);
                // A shared-string index that is not a number or lies outside the list is treated
                // as damage.
                if (!ok || i < 0 || i >= shared.size())
                    throw WorkbookError(cannotRead(file));
                text = shared[i];
            } else if (type == QStringLiteral("inlineStr") || type == QStringLiteral("str") ||
                       type == QStringLiteral("e") || inlineText) {
                text = value;
            } else if (type == QStringLiteral("b")) {
                // Only "1" is true; anything else, empty included, reads FALSE.
                text = value == QStringLiteral("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == QStringLiteral("d")) {
                // An ISO date-time at midnight keeps only its date, matching the .xls reader's
                // output.
                text = value.endsWith(QStringLiteral("T00:00:00")) ? value.left(10) : value;
            } else if (!value.isEmpty()) {
                bool ok = false;
                const double number = value.toDouble(&ok);
                // A missing s attribute gives style 0, and value() returns 0 for a style past the
                // list, so such numbers print plainly.
                const int dateKind = dateStyles.value(style);
                // A value that does not parse as a number is kept as written.
                if (!ok)
                    text = value;
                else if (dateKind == 1)
                    text = DateCellText(number, book.date1904);
                else if (dateKind == 2)
                    text = QTime(0, 0)
                               .addMSecs(qint64(std::llround((number - std::floor(number)) * 86400000.0)))
                               .toString(QStringLiteral("HH:mm:ss"));
                else
                    text = NumberCellText(number);
            }
            putCell(sheet, held, row, column, text);
        }
    }
    if (xml.hasError() || entry.failed())
        throw WorkbookError(cannotRead(file));
    return sheet;
}

} // namespace

// Starts at index 1 so the heading row never counts, and skips rows of only blank cells: heading,
// blank row, data row gives 1.
int SheetData::dataRowCount() const {
    int count = 0;
    for (qsizetype r = 1; r < rows.size(); ++r)
        count += isBlank(rows[r]) ? 0 : 1;
    return count;
}

// A cell holding only whitespace counts as blank, and a row with no cells is blank.
bool SheetData::isBlank(const QStringList& row) {
    for (const QString& cell : row)
        if (!cell.trimmed().isEmpty())
            return false;
    return true;
}

// Row 1 as stored ends at its last text, so it is padded with empty texts up to columnCount; with
// no rows at all the result is columnCount empty headings.
QStringList SheetData::headings() const {
    QStringList out = rows.isEmpty() ? QStringList() : rows.first();
    while (out.size() < columnCount)
        out << QString();
    return out;
}

// QList::value returns an empty list or text outside the range, so row or column 0, negatives and
// positions past the used part are all empty.
QString SheetData::cell(int row, int column) const {
    return rows.value(row - 1).value(column - 1);
}

// For .xls no saved active tab is read, so activeSheet is 0; the temporary XlsFile closes its
// handle once the names are taken.
WorkbookInfo ReadWorkbookInfo(const QString& file) {
    switch (formatOf(file)) {
    case Format::Xls:
        return {XlsFile(file).sheetNames(), 0};
    case Format::Xlsx: {
        const XlsxBook book = readBook(file);
        return {book.names, book.active};
    }
    case Format::Unknown:
        break;
    }
    throw WorkbookError(cannotRead(file));
}

// The format is detected again and the sheet is found by exact name, the first one winning when
// names repeat; the lambda builds its error only when the name is missing.
SheetData ReadSheet(const QString& file, const QString& sheet, const std::function<void(int)>& onRow) {
    const auto noSheet = [&] {
        return WorkbookError(QStringLiteral("Excel文件“%1”中没有工作表“%2”。").arg(file, sheet));
    };
    switch (formatOf(file)) {
    case Format::Xls: {
        XlsFile xls(file);
        const int index = int(xls.sheetNames().indexOf(sheet));
        if (index < 0)
            throw noSheet();
        return xls.read(index, sheet, onRow);
    }
    case Format::Xlsx: {
        const XlsxBook book = readBook(file);
        const int index = int(book.names.indexOf(sheet));
        if (index < 0)
            throw noSheet();
        return readXlsxSheet(file, book, index, onRow);
    }
    case Format::Unknown:
        break;
    }
    throw WorkbookError(cannotRead(file));
}

QString NumberCellText(double value) {
    if (!std::isfinite(value))
        return {};
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

// The integer part counts days from the base and the fraction gives the time of day. In the 1900
// system serial 1 is moved to day 2 from the base, while serial 61 stays day 61.
QString DateCellText(double serial, bool date1904) {
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    qint64 day = qint64(std::floor(serial));
    // The 1900 system counts a 29 February 1900 that never was: the days before it are one further on.
    if (!date1904 && day >= 1 && day < 60)
        ++day;
    // Rounding to the millisecond can reach a whole day: a fraction of 0.9999999999 gives
    // 86,400,000 ms, so the result is the following date with no time.
    qint64 ms = std::llround((serial - std::floor(serial)) * 86400000.0);
    if (ms >= 86400000) { // rounded up to the next midnight
        ++day;
        ms = 0;
    }
    const QDate date = base.addDays(day);
    // A time of exactly midnight is shown as the date alone.
    if (ms == 0)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return date.toString(QStringLiteral("yyyy-MM-dd ")) +
           QTime(0, 0).addMSecs(int(ms)).toString(QStringLiteral("HH:mm:ss"));
}
