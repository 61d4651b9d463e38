#pragma once

#include "core/TaskProgress.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class DbConnection;
struct SheetData;

// The import of goods (T_Goods) or contacts (T_Cout) from a sheet: the mapping kept in FieldShow, the
// import map made from it, and the storing of every sheet row as one new record, all or nothing.

// One program field that can be imported: a FieldShow row shown in the table's grid.
struct MappingRow {
    int id = 0;
    QString name;   // the caption of the program field
    QString field;  // the column of the target table
    QString remark; // the sheet heading chosen for it; empty: not imported
};

// The mapping rows of a table in grid order.
QList<MappingRow> LoadMappingRows(DbConnection& conn, const QString& table);
// Keeps the heading chosen for one mapping row.
void SaveMappingHeading(DbConnection& conn, int id, const QString& heading);

// One entry of the import map: a field and the sheet column (from 1) it is read from.
struct ImportMapEntry {
    QString field;
    QString name; // the program field's caption, for the messages
    int column = 0;
    QString text() const { return field + u'=' + QString::number(column); }
};
// An entry for every sheet column whose heading equals a mapping row's chosen heading, in the order
// of the mapping rows and then of the columns; a row without a heading adds nothing.
QList<ImportMapEntry> BuildImportMap(const QList<MappingRow>& rows, const QStringList& headings);

// Why a sheet row cannot be stored.
struct RowFailure {
    int row = 0;    // the sheet row, from 1 (the headings are row 1)
    QString column; // the program field's caption
    QString reason;
};

// A failure of the whole import (an empty map, a field the table lacks): nothing was stored.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

struct ImportRequest {
    QString table; // T_Goods or T_Cout
    QList<ImportMapEntry> map;
    bool generateCodes = false; // an empty code gets the next code of the table's series
};

struct ImportOutcome {
    int stored = 0;             // the rows stored; 0 whenever a row failed
    QList<RowFailure> failures; // every row that failed and why; empty on success
    bool succeeded() const { return failures.isEmpty(); }
};

// Stores every non-blank row below the headings as one new record of the table, its mapped fields
// converted to the columns' types, in one unit of work: every row is stored, or (when any row fails)
// none is, and the outcome lists the rows that failed. Cell texts reach the database only as bound
// values. Throws ImportError for a map that cannot import anything, TaskCancelled when the progress
// is cancelled (nothing stored), DatabaseError when the database fails otherwise (nothing stored).
// `onStored` is told the number of rows stored so far after each row; the progress is only asked
// whether it was cancelled.
ImportOutcome RunImport(DbConnection& conn, const ImportRequest& request, const SheetData& sheet,
                        TaskProgress* progress = nullptr, const std::function<void(int)>& onStored = {});

// The message shown when an import fails, whatever the reason.
QString ImportFailedMessage();
