#pragma once

#include <QIcon>
#include <QString>

class QAction;
class QToolBar;

// Adds a toolbar action under an object name; the "&X" of its caption also works as Alt+X, as a
// button caption's accelerator does.
QAction* AddToolAction(QToolBar* bar, const char* objectName, const QString& caption, const QIcon& icon = {});
