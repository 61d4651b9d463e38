/*
 * Drives and reads screen widgets as a user would, finding each control by object name and class
 * through requireChild, which ends the run on a missing control. The typing helpers emit the
 * signals a user's edits emit, and answerModals routes FakeSeams' modal calls to handlers keyed by
 * dialog name.
 */
#include "GuiTest.h"

#include "FakeSeams.h"
#include "core/TableObject.h"
#include "widgets/DataGrid.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTest>

namespace GuiTest {

QObject* requireChild(const QObject* parent, const QMetaObject& type, const char* name) {
    const QString wanted = QString::fromLatin1(name);
    // findChildren searches the whole subtree; the first child of that name whose class matches is
    // taken.
    for (QObject* child : parent->findChildren<QObject*>(wanted))
        if (type.cast(child))
            return child;
    qFatal("no %s named %s", type.className(), name);
}

QAction* action(const QObject* parent, const char* name) {
    return in<QAction>(parent, name);
}
void click(const QObject* parent, const char* name) {
    in<QAbstractButton>(parent, name)->click();
}
QString text(const QObject* parent, const char* name) {
    return in<QLineEdit>(parent, name)->text();
}

void type(const QObject* parent, const char* name, const QString& value) {
    QLineEdit* box = in<QLineEdit>(parent, name);
    box->setText(value);
    // setText alone does not emit textEdited, so it is emitted here for the handlers that listen
    // to user edits.
    emit box->textEdited(value);
}

QStringList enabled(const QObject* parent, std::initializer_list<const char*> actions) {
    QStringList out;
    for (const char* name : actions)
        if (action(parent, name)->isEnabled())
            out << QString::fromLatin1(name);
    return out;
}

QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

QStringList items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList enter(QComboBox* box) {
    // sendEvent delivers the focus-in synchronously, so the box's handler has run before its
    // entries are read.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(box, &focus);
    return items(box);
}

void answerModals(FakeSeams* seams, const QHash<QString, std::function<int(QDialog*)>>& handlers) {
    seams->onModal = [handlers](QDialog* d) {
        const auto handler = handlers.constFind(d->objectName());
        // A dialog name without a handler answers 0, which QDialog treats as Rejected.
        return handler == handlers.cend() ? 0 : (*handler)(d);
    };
}

int column(const DataGrid* grid, const QString& field) {
    for (int i = 0; i < grid->columns().size(); ++i)
        if (grid->columns()[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    qFatal("no column %s", qPrintable(field));
}

void typeCell(DataGrid* grid, const QString& field, const QString& text) {
    const QModelIndex cell = grid->model()->index(grid->currentIndex().row(), column(grid, field));
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    const QList<QLineEdit*> editors = grid->viewport()->findChildren<QLineEdit*>();
    // The last line edit under the viewport is taken as the editor that edit() just opened.
    QLineEdit* editor = editors.isEmpty() ? nullptr : editors.last();
    if (!editor)
        qFatal("no cell editor for %s", qPrintable(field));
    editor->selectAll();
    // The two encodings agree only when every character is ASCII, e.g. "12.5"; such text is typed
    // key by key, anything else is inserted in one go.
    if (text.toLatin1() == text.toUtf8())
        QTest::keyClicks(editor, text);
    else
        editor->insert(text);
    // Tab commits the editor's text to the model and moves on, as a user leaves a cell.
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents(); // the closed editor goes
}

void tickAll(DataGrid* grid, TableObject* lines) {
    const int copy = column(grid, QStringLiteral("Copy"));
    // Each cell is made current before its check state is set, as a click would leave it.
    for (int r = 0; r < lines->recordCount(); ++r) {
        const QModelIndex cell = grid->model()->index(r, copy);
        grid->setCurrentIndex(cell);
        grid->model()->setData(cell, Qt::Checked, Qt::CheckStateRole);
    }
}

QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // Waits at most 30 seconds; if pdftotext cannot run, the output and so the answer are empty.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void screenshot(QWidget* widget, const QString& name) {
    if (qEnvironmentVariableIsSet("QUOTATION_SCREENSHOT_DIR"))
        widget->grab().save(qEnvironmentVariable("QUOTATION_SCREENSHOT_DIR") + u'/' + name +
                            QStringLiteral(".png"));
}

} // namespace GuiTest
