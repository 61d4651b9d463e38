/*
 * Shows a document's revision chain in a list inside a titled group box, and turns an activated
 * entry into a chosen signal carrying that entry's document code. showChain clears the list, reads
 * the chain through RevisionChain, and fills the list only when the chain holds two or more
 * documents. Each item keeps its code under Qt::UserRole, which is what the signal sends.
 */
#include "RevisionPanel.h"

#include "domain/documents/BillRevision.h"

#include <QListWidget>
#include <QVBoxLayout>

RevisionPanel::RevisionPanel(QWidget* parent) : QGroupBox(QStringLiteral("【修订历史】"), parent) {
    setObjectName(QStringLiteral("gbRevisions"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstRevisions"));
    m_list->setAccessibleName(QStringLiteral("修订历史"));
    m_list->setToolTip(QStringLiteral("双击或按回车键查看该版本"));
    m_list->setMaximumHeight(70); // as high as the remark beside it
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { emit chosen(item->data(Qt::UserRole).toString()); });
}

void RevisionPanel::showChain(DbConnection& conn, const QString& code) {
    m_list->clear();
    if (code.isEmpty())
        return;
    const QVector<RevisionEntry> chain = RevisionChain(conn, code);
    // A document alone is no history.
    if (chain.size() < 2)
        return;
    for (const RevisionEntry& e : chain) {
        auto* item = new QListWidgetItem(
            QStringLiteral("%1  %2  %3")
                .arg(e.code, e.addDate.toString(QStringLiteral("yyyy-MM-dd HH:mm")), e.estate),
            m_list);
        // The lambda connected to itemActivated emits this stored code, not the item's text, so
        // the shown text can change format without changing what chosen carries.
        item->setData(Qt::UserRole, e.code);
        if (e.shown) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            // The shown document's entry becomes the current item as well as bold, so it is the
            // one selected when the list is filled.
            m_list->setCurrentItem(item);
        }
    }
}
