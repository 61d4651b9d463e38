#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// What an export writes: the captions of the shown columns and each row's cells as the grid shows
// them, with numbers also as numbers and dates also as dates, so each format can keep the type. A cell
// that is neither is a text and stays a text in every format.
struct ExportCell {
    QString text;
    bool numeric = false;
    double number = 0;
    bool twoDecimals = false;
    QDateTime date; // valid for a date cell

    ExportCell() = default;
    ExportCell(const QString& text) : text(text) {} // a text cell
    ExportCell(const QString& text, bool numeric, double number, bool twoDecimals)
        : text(text), numeric(numeric), number(number), twoDecimals(twoDecimals) {}
    ExportCell(const QString& text, const QDateTime& date) : text(text), date(date) {}
};

// Rows are produced one at a time as they are written, so a large list is never copied whole.
struct ExportTable {
    QStringList captions;
    int rowCount = 0;
    std::function<QVector<ExportCell>(int row)> row;

    static ExportTable fromRows(const QStringList& captions, const QVector<QVector<ExportCell>>& rows);
};

enum class ExportFormat { Excel, Csv, Html, Rtf, Text };

// The file-type entries of the save dialog, in the order of ExportFormat.
QStringList ExportFilters();
QString ExportExtension(ExportFormat format);
// The chosen name with "." and the extension appended unless it already ends with the extension (any
// case; only the last characters count, so "reportxlsx" stays as it is for the workbook).
QString ExportFileName(const QString& chosen, ExportFormat format);

// From this many rows on, the workbook is written in the writer's constant-memory mode: each row
// goes to disk as it is written and texts are stored in their cells rather than shared.
constexpr int kXlsxStreamingRows = 20000;

// The most characters a workbook cell holds; a longer text is cut to it.
constexpr int kXlsxCellChars = 32767;
// A text as a workbook cell keeps it: cut to what the cell holds (`cut` tells whether it was), control
// characters as their visible symbols (VisibleControls), and _xHHHH_ sequences escaped so a spreadsheet
// does not read them as character codes.
QString XlsxCellText(const QString& text, bool* cut);
// Control characters other than tab and line breaks, which a workbook or a web page would drop, as the
// symbols that show them (U+0001 as ␁); the non-characters U+FFFE and U+FFFF as the replacement sign.
QString VisibleControls(const QString& text);
// The warning for texts cut to the cell limit, naming the workbook's rows (as numbered in the sheet).
QString XlsxCutRowsWarning(const QVector<int>& sheetRows);

// Writes the whole file or nothing: the content goes to a temporary file beside it that replaces the
// target only when complete. On failure returns false with the reason. A file written with a loss the
// user must know of (texts cut to the cell limit) gives it in `warning`, naming the rows.
bool WriteExport(const ExportTable& table, ExportFormat format, const QString& file, QString* error,
                 QString* warning = nullptr);

// Text for an RTF document: control characters as their symbols (VisibleControls), RTF's own characters
// escaped, everything beyond ASCII as \uN? escapes.
QString RtfEscape(const QString& text);
// Writes bytes through a temporary file beside the target that replaces it only when complete and
// on the disk; on failure the target stays as it was and the error names the file.
bool WriteFileWhole(const QString& file, const QByteArray& bytes, QString* error);
// The same for a file a library writes by name; `write` gives the reason when it fails.
bool WriteFileByName(const QString& file,
                     const std::function<bool(const QString& path, QString* error)>& write, QString* error);

// The single formats, for tests and other writers. CSV and text files quote every text cell (quotes
// doubled) so separators and line breaks stay inside it and a spreadsheet importing quoted fields as
// text keeps codes such as 0100001 as they are; numbers and dates go unquoted as the grid shows them.
// The text cells that a spreadsheet could run as a formula (FormulaLike) get a leading single quote
// there. HTML marks text cells with the spreadsheet text format.
QByteArray ExportCsv(const ExportTable& table);
// Whether a spreadsheet opening a CSV or text file could run the text as a formula that calls or
// reaches something: every text starting with = or @ (or a tab or carriage return), and one starting
// with + or - followed by a Latin letter (a cell reference or name) or whose rest holds a character a
// call, link or range needs.
bool FormulaLike(const QString& text);
QByteArray ExportHtml(const ExportTable& table, const QString& title);
QByteArray ExportRtf(const ExportTable& table);

// The page of an RTF table: portrait A4 while the columns fit across it, else landscape; columns wider
// than the printable width together shrink alike (their texts wrap). Widths in twips.
struct RtfPage {
    bool landscape = false;
    int paperWidth = 0;
    int paperHeight = 0;
    int margin = 0;
    QVector<int> columnEdges; // the right edge of each column from the left margin
};
RtfPage RtfPageLayout(const QVector<int>& wantedWidths);
QByteArray ExportText(const ExportTable& table);
