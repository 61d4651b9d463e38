#pragma once

#include <QGroupBox>

class DbConnection;
class QListWidget;

// The editor's "修订历史": the chain of revisions the shown document belongs to (code, date, state; the
// shown one bold), empty for a document never revised. Activating an entry (double-click or Enter)
// asks for that document.
class RevisionPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit RevisionPanel(QWidget* parent);
    QListWidget* list() const { return m_list; }
    // Reads the chain of the document; an empty code clears the list.
    void showChain(DbConnection& conn, const QString& code);

signals:
    void chosen(const QString& code);

private:
    QListWidget* m_list;
};
