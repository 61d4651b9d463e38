#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// What an export writes: the captions of the shown columns and each row's cells as the grid shows
// them (numbers also as numbers, for the workbook).
struct ExportCell {
    QString text;
    bool numeric = false;
    double number = 0;
    bool twoDecimals = false;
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

// Writes the whole file or nothing: the content goes to a temporary file beside it that replaces the
// target only when complete. On failure returns false with the reason.
bool WriteExport(const ExportTable& table, ExportFormat format, const QString& file, QString* error);

// Text for an RTF document: control characters escaped, everything beyond ASCII as \uN? escapes.
QString RtfEscape(const QString& text);
// Writes bytes through a temporary file beside the target that replaces it only when complete and
// on the disk; on failure the target stays as it was and the error names the file.
bool WriteFileWhole(const QString& file, const QByteArray& bytes, QString* error);
// The same for a file a library writes by name; `write` gives the reason when it fails.
bool WriteFileByName(const QString& file,
                     const std::function<bool(const QString& path, QString* error)>& write, QString* error);

// The single formats, for tests and other writers. The CSV text cells that a spreadsheet would run as
// a formula (starting with =, +, -, @, tab or carriage return) get a leading single quote.
QByteArray ExportCsv(const ExportTable& table);
QByteArray ExportHtml(const ExportTable& table, const QString& title);
QByteArray ExportRtf(const ExportTable& table);
QByteArray ExportText(const ExportTable& table);
