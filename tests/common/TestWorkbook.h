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
