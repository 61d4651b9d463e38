#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

class DataGrid;
class FakeSeams;
class QAction;
class QComboBox;
class QDialog;
class QListWidget;
class TableObject;

// What screen tests do to widgets, once for all of them.
namespace GuiTest {

// The child of that object name and class; ends the test run when there is none (a renamed control
// must not pass unnoticed).
QObject* requireChild(const QObject* parent, const QMetaObject& type, const char* name);
template <class T> T* in(const QObject* parent, const char* name) {
    return static_cast<T*>(requireChild(parent, T::staticMetaObject, name));
}
// The named action or button, as a user presses it.
QAction* action(const QObject* parent, const char* name);
void click(const QObject* parent, const char* name);
// The text of the named line edit.
QString text(const QObject* parent, const char* name);
// Types into the named line edit as a user would: the binders take what the user edits.
void type(const QObject* parent, const char* name, const QString& value);
// Of the named actions, those enabled, in the order asked.
QStringList enabled(const QObject* parent, std::initializer_list<const char*> actions);

// The entries of a drop-down or list, top to bottom.
QStringList items(const QComboBox* box);
QStringList items(const QListWidget* list);
// Enters the drop-down as a click or Tab does (its focus-in handler runs) and answers its entries.
QStringList enter(QComboBox* box);

// Answers the modal dialogs by object name; a dialog with no handler is cancelled (0). Stays in force
// until onModal is set again.
void answerModals(FakeSeams* seams, const QHash<QString, std::function<int(QDialog*)>>& handlers);

// The grid's column showing the field (without regard to case); ends the run when there is none.
int column(const DataGrid* grid, const QString& field);
// Types into a cell of the current row through the grid's own cell editor and leaves it with Tab, as
// a user does; Chinese comes in whole, as an input method commits it.
void typeCell(DataGrid* grid, const QString& field, const QString& text);
// Ticks the Copy box of every line, as a user clicks each one.
void tickAll(DataGrid* grid, TableObject* lines);

// The text of a PDF file, laid out as on the page (pdftotext).
QString pdfText(const QString& file);

// Saves a picture of the widget as <name>.png in $QUOTATION_SCREENSHOT_DIR, when it is set: for
// looking at a screen in the state a test drives it to.
void screenshot(QWidget* widget, const QString& name);

} // namespace GuiTest
