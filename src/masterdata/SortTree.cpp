/*
 * Builds and edits a category tree: one tree per Type, read from the Sort table in code order and
 * hung by each code's level. Every node but the root keeps its row's ID and row version in item
 * data. Rename and delete send these back so the store can refuse rows that changed after loading.
 * The current item drives the other helpers: they read the code and name from the "code-name"
 * text, or propose the next free child code under it. All refusals and outcomes are reported
 * through error or information boxes.
 */
#include "SortTree.h"

#include "core/DbConnection.h"
#include "core/Schema.h"
#include "domain/masterdata/SortStore.h"
#include "widgets/Seams.h"

#include <QSqlQuery>
#include <QTreeWidget>

namespace {

// Fixed code text answered for the root, which has no row and so no code of its own.
const QString kRootCode = QStringLiteral("根节点无编号");

int levelOf(const QString& code) {
    // Half the length, halves rounded to the even neighbour: 2 -> 1, 3 -> 2, 4 and 5 -> 2, 6 -> 3.
    const int half = int(code.size()) / 2;
    // For odd lengths the halves go to the even neighbour: 7 gives half 3, which is odd, so the
    // level is 4. Lengths 0 and 1 give level 0.
    return code.size() % 2 == 0 ? half : (half % 2 == 0 ? half : half + 1);
}

const QString kChangedElsewhere =
    QStringLiteral("该类别已被他人修改或删除，本次操作未执行。请核对重新载入的类别后再试。");

// Answers true after showing the error box when the name is empty or only whitespace, so callers
// just return false.
bool refuseBlankName(const QString& name) {
    if (!name.trimmed().isEmpty())
        return false;
    ShowError(nullptr, QStringLiteral("请填写节点的名称后再保存！"));
    return true;
}

} // namespace

bool RootSelected(QTreeWidget* tree) {
    // Only the first top-level item counts as the root; other top-level items placed beside it by
    // LoadSortTree do not.
    return tree->currentItem() && tree->currentItem() == tree->topLevelItem(0);
}

void LoadSortTree(DbConnection& conn, QTreeWidget* tree, const QString& type, const QVector<QIcon>& images,
                  const QString& rootCaption) {
    // The second image, when given, adds its pixmaps as the Selected mode of the same icon, so
    // selected nodes switch pictures without a second icon.
    QIcon icon = images.value(0);
    if (images.size() > 1)
        for (const QSize& size : images[1].availableSizes())
            icon.addPixmap(images[1].pixmap(size), QIcon::Selected);
    // One update bracket for the whole tree. No events are handled while loading: a command run in
    // the middle would rebuild the tree under this loop (10,000 rows take milliseconds anyway).
    tree->setUpdatesEnabled(false);
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, QStringList{rootCaption});
    root->setIcon(0, icon);
    // One slot per level 0..1024, matching the cap on level below; slot 0 starts as the root, so
    // level-1 rows hang under it.
    QVector<QTreeWidgetItem*> lastAt(1025, nullptr);
    lastAt[0] = root;
    const Dialect& d = conn.dialect();
    // Ordering by code puts each row after the rows that sort before it, so lastAt[level - 1]
    // holds the nearest earlier row one level up.
    QSqlQuery q = conn.exec(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = ? ORDER BY %1")
                                .arg(d.quote(QStringLiteral("Code")), d.quote(QStringLiteral("Name")),
                                     d.quote(QStringLiteral("ID")), d.quote(kRowVersion),
                                     d.quote(QStringLiteral("Sort")), d.quote(QStringLiteral("Type"))),
                            {type});
    while (q.next()) {
        const QString code = q.value(0).toString();
        // The cap keeps an oversized code from indexing past the 1025 slots.
        const int level = std::min(levelOf(code), 1024);
        // Slots are never cleared between rows, so a stale or null slot decides where an orphan
        // goes. A level-0 row (code length 0 or 1) stands at the top and takes over slot 0, so
        // later level-1 rows hang under it.
        QTreeWidgetItem* parent = level >= 1 ? lastAt[level - 1] : nullptr;
        const QStringList text{code + u'-' + q.value(1).toString()};
        auto* node = parent ? new QTreeWidgetItem(parent, text) : new QTreeWidgetItem(tree, text);
        node->setIcon(0, icon);
        // ID and row version are what RenameSortNode and DeleteSortNode send back to detect
        // changes by another station.
        node->setData(0, kSortIdRole, q.value(2).toLongLong());
        node->setData(0, kSortVersionRole, q.value(3).toLongLong());
        // Becomes the parent candidate for following rows one level deeper.
        lastAt[level] = node;
    }
    root->setExpanded(true);
    tree->setCurrentItem(root);
    tree->setUpdatesEnabled(true);
}

QString GetNodeCode(QTreeWidget* tree) {
    if (RootSelected(tree))
        return kRootCode;
    // With nothing selected the text is empty and the section answers an empty code.
    const QString text = tree->currentItem() ? tree->currentItem()->text(0) : QString();
    return text.section(u'-', 0, 0);
}

QString GetNodeName(QTreeWidget* tree) {
    const QString text = tree->currentItem() ? tree->currentItem()->text(0) : QString();
    const qsizetype dash = text.indexOf(u'-');
    // Only the first dash separates, so a name that itself contains dashes is kept whole; no dash
    // gives an empty name.
    return dash < 0 ? QString() : text.mid(dash + 1);
}

QString GetDetailNodeName(QTreeWidget* tree) {
    return RootSelected(tree) ? QStringLiteral("请选择明细分类") : GetNodeName(tree);
}

QString NewChildParent(QTreeWidget* tree, const QString& rootCaption) {
    // The root is recognised by its caption text here. With nothing selected, GetNodeCode answers
    // an empty code, so the child also goes to the top.
    const bool top = tree->currentItem() && tree->currentItem()->text(0) == rootCaption;
    return top ? QString() : GetNodeCode(tree);
}

QString ProposeSortCode(QWidget* parent, DbConnection& conn, const QString& type, const QString& parentCode) {
    const QString code = NextChildSortCode(conn, type, parentCode);
    // An empty code is the store's answer for a full level; the caller gets the empty text after
    // the box.
    if (code.isEmpty())
        ShowError(parent, QStringLiteral("本节点的下级最高节点已经存在！请检查您的分类表。"));
    return code;
}

QString GetNewChildCode(QTreeWidget* tree, DbConnection& conn, const QString& rootCaption,
                        const QString& type) {
    return ProposeSortCode(tree, conn, type, NewChildParent(tree, rootCaption));
}

bool CreateSortNode(DbConnection& conn, const QString& type, const QString& parentCode,
                    const QString& proposedCode, const QString& name) {
    if (refuseBlankName(name))
        return false;
    // The store may pick another code than the proposed one when the proposal was taken in the
    // meantime.
    const SortInsert stored = InsertSortRow(conn, type, parentCode, proposedCode, name);
    switch (stored.result) {
    case SortWrite::Done:
        // The notice appears only when a code was proposed and differs. For example, proposed
        // "0103" but stored "0104" shows both codes; a blank proposal stays silent.
        if (!proposedCode.trimmed().isEmpty() && stored.code != proposedCode.trimmed())
            ShowInformation(nullptr, QStringLiteral("编号%1已被他人占用，新类别已保存为%2。")
                                         .arg(proposedCode.trimmed(), stored.code));
        return true;
    case SortWrite::LevelFull:
        ShowError(nullptr, QStringLiteral("本节点的下级最高节点已经存在！请检查您的分类表。"));
        return false;
    case SortWrite::ParentGone:
        ShowError(nullptr,
                  QStringLiteral("上级类别已被他人删除，新类别未保存。请核对重新载入的类别后再试。"));
        return false;
    // Any other result means the rows changed under this station; nothing was stored.
    default:
        ShowError(nullptr, kChangedElsewhere);
        return false;
    }
}

bool RenameSortNode(DbConnection& conn, QTreeWidgetItem* node, const QString& name) {
    // The root carries no ID in its item data, so an invalid ID identifies the root as well as a
    // null node.
    if (!node || !node->data(0, kSortIdRole).isValid()) {
        ShowError(nullptr, QStringLiteral("根节点不允许编辑！请重新选择其它节点。"));
        return false;
    }
    if (refuseBlankName(name))
        return false;
    // The row version loaded with the tree lets the store refuse a row renamed or deleted
    // elsewhere since then.
    if (RenameSortRow(conn, node->data(0, kSortIdRole).toLongLong(),
                      node->data(0, kSortVersionRole).toLongLong(), name) == SortWrite::Done)
        return true;
    ShowError(nullptr, kChangedElsewhere);
    return false;
}

bool DeleteSortNode(DbConnection& conn, QTreeWidget* tree, const QString& type) {
    QTreeWidgetItem* node = tree->currentItem();
    // Also refuses items without an ID, such as a node that was never read from the table.
    if (!node || RootSelected(tree) || !node->data(0, kSortIdRole).isValid()) {
        ShowError(tree, QStringLiteral("根节点不允许删除"));
        return false;
    }
    const QString hasChildren = QStringLiteral("该类别下还有下级类别，请先删除下级类别。");
    const QString code = GetNodeCode(tree);
    // Asked of the database, not of the tree: another station may have added a sub-category.
    if (HasSubCategories(conn, type, code)) {
        ShowInformation(tree, hasChildren);
        // True because the database knows children the tree lacks, so the caller should reload.
        return true;
    }
    // Only an explicit Ok deletes; closing the box counts as Cancel.
    if (seams().messageBox(tree, QStringLiteral("警告"),
                           QStringLiteral("此操作不可恢复！您确定要删除所选的节点吗？"),
                           Seams::Icon::Question, QMessageBox::Ok | QMessageBox::Cancel,
                           QMessageBox::Cancel) != QMessageBox::Ok)
        return false;
    // Passing the code lets the store check again for children; one may have been added between
    // the check above and this delete.
    switch (DeleteSortRow(conn, type, node->data(0, kSortIdRole).toLongLong(),
                          node->data(0, kSortVersionRole).toLongLong(), code)) {
    case SortWrite::Done:
        ShowInformation(tree, QStringLiteral("删除节点成功！重启程序才能刷新被其他单元引用的树结构显示。"));
        break;
    case SortWrite::HasChildren:
        ShowInformation(tree, hasChildren);
        break;
    default:
        ShowError(tree, kChangedElsewhere);
    }
    // Every outcome after confirmation answers true: the tree is out of date whether the row was
    // deleted or changed elsewhere.
    return true;
}
