/*
 * Builds the program's toolbar actions. Each gets an object name, a caption and a standard style
 * icon, and the letter after & in the caption becomes an Alt shortcut for the whole window.
 * AddRecordButtons adds the record buttons in a fixed order, with a separator before save and
 * cancel. AddRecordToolBar puts them on a new toolbar and returns them through its reference
 * parameters.
 */
#include "ToolActions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

QAction* AddToolAction(QToolBar* bar, const char* objectName, const QString& caption, const QIcon& icon) {
    QAction* a = bar->addAction(icon, caption);
    a->setObjectName(QString::fromLatin1(objectName));
    // mnemonic gives Alt plus the letter after &, so "保存&S" yields Alt+S; a caption without &
    // gives no shortcut.
    const QKeySequence key = QKeySequence::mnemonic(caption);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // The window context makes the shortcut work anywhere in the screen's window, not only
        // while the toolbar has focus.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    return a;
}

RecordButtons AddRecordButtons(QToolBar* bar) {
    QStyle* st = bar->style();
    RecordButtons b;
    b.btnNew = AddToolAction(bar, "btnNew", QStringLiteral("新增&A"), st->standardIcon(QStyle::SP_FileIcon));
    b.btnEdit = AddToolAction(bar, "btnEdit", QStringLiteral("编辑&E"),
                              st->standardIcon(QStyle::SP_FileDialogDetailedView));
    b.btnDel = AddToolAction(bar, "btnDel", QStringLiteral("删除&D"), st->standardIcon(QStyle::SP_TrashIcon));
    bar->addSeparator();
    b.btnSave = AddToolAction(bar, "btnSave", QStringLiteral("保存&S"),
                              st->standardIcon(QStyle::SP_DialogSaveButton));
    b.btnCancel = AddToolAction(bar, "btnCancel", QStringLiteral("取消&C"),
                                st->standardIcon(QStyle::SP_DialogCancelButton));
    return b;
}

QAction* AddQuitButton(QToolBar* bar) {
    return AddToolAction(bar, "btnQuit", QStringLiteral("退出&Q"),
                         bar->style()->standardIcon(QStyle::SP_DialogCloseButton));
}

QToolBar* AddRecordToolBar(QWidget* screen, QAction*& btnNew, QAction*& btnEdit, QAction*& btnDel,
                           QAction*& btnSave, QAction*& btnCancel) {
    // The toolbar is created as a child of screen; it is not added to any layout here.
    auto* bar = new QToolBar(screen);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const RecordButtons record = AddRecordButtons(bar);
    btnNew = record.btnNew;
    btnEdit = record.btnEdit;
    btnDel = record.btnDel;
    btnSave = record.btnSave;
    btnCancel = record.btnCancel;
    return bar;
}

QAction* AddCaptionedEntry(QMenu* menu, const QString& caption) {
    QAction* a = menu->addAction(caption);
    // A caption of "-" makes the entry a separator instead of an item.
    a->setSeparator(caption == QLatin1String("-"));
    return a;
}

void SetDropDownMenu(QToolBar* bar, QAction* action, QMenu* menu) {
    action->setMenu(menu);
    // The button exists only once the action is on the toolbar, so this must be called after the
    // action has been added.
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
        button->setPopupMode(QToolButton::InstantPopup);
        // A click drops the menu down; the Alt key triggers the action, which drops it down too.
        QObject::connect(action, &QAction::triggered, button, &QToolButton::showMenu);
    }
}
