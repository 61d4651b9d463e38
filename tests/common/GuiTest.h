#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class DataGrid;
class TableObject;

// What screen tests do to widgets, once for all of them.
namespace GuiTest {

// The child of that object name and class; ends the test run when there is none (a renamed control
// must not pass unnoticed).
QObject* requireChild(const QObject* parent, const QMetaObject& type, const char* name);
template <class T> T* in(const QObject* parent, const char* name) {
    return static_cast<T*>(requireChild(parent, T::staticMetaObject, name));
}

// The grid's column showing the field (without regard to case); ends the run when there is none.
int column(const DataGrid* grid, const QString& field);
// Types into a cell of the current row through the grid's own cell editor and leaves it with Tab, as
// a user does; Chinese comes in whole, as an input method commits it.
void typeCell(DataGrid* grid, const QString& field, const QString& text);
// Ticks the Copy box of every line, as a user clicks each one.
void tickAll(DataGrid* grid, TableObject* lines);

// The text of a PDF file, laid out as on the page (pdftotext).
QString pdfText(const QString& file);

} // namespace GuiTest
