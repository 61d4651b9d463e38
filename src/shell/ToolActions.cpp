/*
 * Creates named toolbar actions whose caption accelerator is also a shortcut.
 */
#include "ToolActions.h"

#include <QAction>
#include <QKeySequence>
#include <QToolBar>

QAction* AddToolAction(QToolBar* bar, const char* objectName, const QString& caption, const QIcon& icon) {
    QAction* a = bar->addAction(icon, caption);
    a->setObjectName(QString::fromLatin1(objectName));
    const QKeySequence key = QKeySequence::mnemonic(caption);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // Window context makes the key work anywhere in the toolbar's window.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    return a;
}
