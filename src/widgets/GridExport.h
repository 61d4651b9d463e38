#pragma once

#include "core/ExportWriters.h"

#include <QString>

class QWidget;

class DataGrid;

// The grid as it shows: its shown columns in their visual order with their captions, and every row
// under the filters in force, cells formatted as the grid formats them. Rows are read from the grid
// as they are written, so the grid must stay as it is until the export is done.
ExportTable GridSnapshot(DataGrid* grid);

// Asks for a file and a format (the save dialog of every export) and writes the table to it; a file
// that cannot be written gives the reason and leaves nothing behind.
void ExportTableTo(QWidget* parent, const ExportTable& table, const QString& defaultFileName);
// Asks for a file and a format and writes the grid to it. A grid whose dataset is not open gives
// "请先查询资料！"; a file that cannot be written gives the reason and leaves nothing behind.
void ExportGrid(DataGrid* grid, const QString& defaultFileName, bool allRows = true);
