/*
 * Applies a schema column's size as a line edit's length limit and installs a filter that routes
 * every paste, whether by shortcut or by context menu, through a check that refuses the whole
 * paste when the limit would cut it. The filter is a child of the edit, so it is destroyed along
 * with it.
 */
#include "TextLimit.h"

#include "Seams.h"
#include "core/Schema.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <memory>

namespace {

// Pastes the clipboard's text unless the box's limit would cut it.
void pasteWhole(QLineEdit* edit) {
    const QString text = QGuiApplication::clipboard()->text();
    // The selection is replaced by the paste: 8 characters with 3 selected plus a 6-character
    // paste gives 11.
    const qsizetype after = edit->text().size() - edit->selectedText().size() + text.size();
    if (after > edit->maxLength()) {
        ShowError(edit, QStringLiteral("粘贴的内容有%1个字，这一栏最多能存%2个字，没有粘贴。")
                            .arg(text.size())
                            .arg(edit->maxLength()));
        return;
    }
    edit->paste();
}

class PasteGuard : public QObject {
public:
    explicit PasteGuard(QLineEdit* edit) : QObject(edit), m_edit(edit) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Read-only edits keep their normal handling.
        if (watched != m_edit || m_edit->isReadOnly())
            return false;
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
            pasteWhole(m_edit);
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            // A fresh menu is built for each event and freed when exec returns.
            std::unique_ptr<QMenu> menu(m_edit->createStandardContextMenu());
            for (QAction* a : menu->actions()) {
                if (a->objectName() != QLatin1String("edit-paste"))
                    continue;
                // The stock paste handler is dropped, so only the checked paste runs.
                disconnect(a, &QAction::triggered, nullptr, nullptr);
                connect(a, &QAction::triggered, m_edit, [edit = m_edit] { pasteWhole(edit); });
            }
            menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        return false;
    }

private:
    QLineEdit* m_edit;
};

} // namespace

void LimitToColumn(QLineEdit* edit, const QString& table, const QString& field) {
    const TableDef* def = Schema::table(table);
    const ColumnDef* column = def ? def->column(field) : nullptr;
    // A missing table or column, or a size of 0, leaves the current limit as it is.
    if (column && column->size > 0)
        edit->setMaxLength(column->size);
    // Calling this again only updates the limit; the guard is installed once.
    if (!edit->findChild<PasteGuard*>(QString(), Qt::FindDirectChildrenOnly))
        edit->installEventFilter(new PasteGuard(edit));
}
