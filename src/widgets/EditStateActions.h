#pragma once

#include <QList>
#include <QObject>

class QAction;
class TableObject;

// The browse/edit switch of an editing screen's buttons: the browse actions are enabled while the
// data set browses (or is closed), the edit actions while it inserts or edits.
class EditStateActions : public QObject {
    Q_OBJECT
public:
    EditStateActions(TableObject* dataSet, const QList<QAction*>& browseActions,
                     const QList<QAction*>& editActions, QObject* parent = nullptr);

    bool editing() const;
    void update();

private:
    TableObject* m_dataSet;
    QList<QAction*> m_browse;
    QList<QAction*> m_edit;
};

// The plain record commands of the editing screens.
namespace RecordCommands {
// Puts the current row into editing; false (and nothing done) when the list is empty.
bool edit(TableObject& table);
// Deletes the current row at once, without asking; nothing on an empty list.
void remove(TableObject& table);
// Drops a pending insert or edit, if any.
void discard(TableObject& table);
} // namespace RecordCommands
