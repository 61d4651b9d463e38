/*
 * Enables the browse and edit action lists opposite to each other by the data set's state, and
 * supplies record commands that do nothing on an empty list or outside an insert or edit.
 */
#include "EditStateActions.h"

#include "core/TableObject.h"

#include <QAction>

EditStateActions::EditStateActions(TableObject* dataSet, const QList<QAction*>& browseActions,
                                   const QList<QAction*>& editActions, QObject* parent)
    : QObject(parent), m_dataSet(dataSet), m_browse(browseActions), m_edit(editActions) {
    connect(dataSet, &TableObject::stateChanged, this, &EditStateActions::update);
    // Runs once here so the actions already match the state before any stateChanged arrives.
    update();
}

bool EditStateActions::editing() const {
    return m_dataSet->state() == DataState::Insert || m_dataSet->state() == DataState::Edit;
}

void EditStateActions::update() {
    const bool edit = editing();
    for (QAction* a : m_browse)
        a->setEnabled(!edit);
    for (QAction* a : m_edit)
        a->setEnabled(edit);
}

namespace RecordCommands {

bool edit(TableObject& table) {
    // Editing is refused on an empty list, and the false answer tells the caller nothing changed.
    if (table.isEmpty())
        return false;
    table.edit();
    return true;
}

void remove(TableObject& table) {
    if (!table.isEmpty())
        table.remove();
}

void discard(TableObject& table) {
    if (table.state() == DataState::Insert || table.state() == DataState::Edit)
        table.cancel();
}

} // namespace RecordCommands
