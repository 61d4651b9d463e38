#pragma once

#include <QIcon>
#include <QString>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

// Adds a toolbar action under an object name; the "&X" of its caption also works as Alt+X, as a
// button caption's accelerator does.
QAction* AddToolAction(QToolBar* bar, const char* objectName, const QString& caption, const QIcon& icon = {});

// The record buttons of an editing screen's toolbar: "新增&A", "编辑&E", "删除&D", a separator,
// "保存&S" and "取消&C" (btnNew, btnEdit, btnDel, btnSave, btnCancel).
struct RecordButtons {
    QAction* btnNew;
    QAction* btnEdit;
    QAction* btnDel;
    QAction* btnSave;
    QAction* btnCancel;
};
RecordButtons AddRecordButtons(QToolBar* bar);
// An editing screen's toolbar (captions beside the icons) with the record buttons, which are handed to
// the screen's own members.
QToolBar* AddRecordToolBar(QWidget* screen, QAction*& btnNew, QAction*& btnEdit, QAction*& btnDel,
                           QAction*& btnSave, QAction*& btnCancel);
// Gives a toolbar action a drop-down menu that a click and the caption's Alt key both open.
void SetDropDownMenu(QToolBar* bar, QAction* action, QMenu* menu);
// "退出&Q" (btnQuit).
QAction* AddQuitButton(QToolBar* bar);

// A print entry whose caption comes from the settings; the caption "-" draws a separator instead.
QAction* AddCaptionedEntry(QMenu* menu, const QString& caption);
