#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <utility>

// Writes an .xlsx workbook for the reader and import tests with libxlsxwriter. Each sheet is a name
// and its rows from row 1; a cell is a text (QString), a number (int, double), a date (QDate, shown
// as yyyy-mm-dd) or nothing (an invalid QVariant). `active` is the sheet shown on opening.
using TestSheet = std::pair<QString, QList<QVariantList>>;
void WriteTestXlsx(const QString& path, const QList<TestSheet>& sheets, int active = 0);

// Writes a zip archive of the given entries (name, bytes) with minizip, for workbooks a spreadsheet
// program would never write: damaged, hostile or with cells libxlsxwriter does not make.
void WriteTestZip(const QString& path, const QList<std::pair<QString, QByteArray>>& entries);
// An .xlsx of one sheet "Sheet1" whose part xl/worksheets/sheet1.xml holds `sheetData` (the XML
// inside <sheetData>), with further entries (a shared-strings part, styles) as given. The workbook's
// relation to the sheet points at `sheetTarget`. The sheet data is written `sheetRepeat` times over.
void WriteTestXlsxXml(const QString& path, const QByteArray& sheetData,
                      const QList<std::pair<QString, QByteArray>>& extra = {},
                      const QByteArray& workbookPr = {},
                      const QByteArray& sheetTarget = "worksheets/sheet1.xml", qint64 sheetRepeat = 1);
