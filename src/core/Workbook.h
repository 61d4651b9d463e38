#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

// A workbook that cannot be read: no such file, not a workbook, damaged, or no such sheet.
class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The used part of one sheet, every cell as text: numbers without a spurious ".0", dates as
// yyyy-MM-dd (with the time when there is one), empty cells as empty texts.
struct SheetData {
    QString name;
    // Row r of the sheet (from 1) is rows[r - 1], as far as its last cell with text. Rows run to the
    // last row with any text, columnCount to the last column with any text.
    QList<QStringList> rows;
    int columnCount = 0;

    // Row 1: the column headings, columnCount of them.
    QStringList headings() const;
    // The text of a cell, rows and columns from 1; empty outside the used range.
    QString cell(int row, int column) const;
    // The rows below the headings that hold any text (blank rows are no records).
    int dataRowCount() const;
    static bool isBlank(const QStringList& row);
};

// The sheets of a workbook, .xls (BIFF) or .xlsx (Office Open XML), told apart by their content.
struct WorkbookInfo {
    QStringList sheetNames;
    int activeSheet = 0; // the sheet shown when the workbook was saved, where the file says so
};
WorkbookInfo ReadWorkbookInfo(const QString& file);

// Reads one sheet by name. `onRow` is called with the count of rows read so far as reading goes on;
// whatever it throws (a cancel) ends the reading.
SheetData ReadSheet(const QString& file, const QString& sheet, const std::function<void(int)>& onRow = {});

// The text a numeric cell shows: integers without a fraction, others with at most 15 significant
// digits, so that binary noise (0.1 + 0.2) does not show.
QString NumberCellText(double value);
// A spreadsheet date serial (days since 1899-12-30, or since 1904-01-01 in 1904 workbooks) as text.
QString DateCellText(double serial, bool date1904 = false);
