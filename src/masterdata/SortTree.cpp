#include "SortTree.h"

#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/TransactionGuard.h"
#include "widgets/Seams.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTreeWidget>

namespace {

const QString kRootCode = QStringLiteral("根节点无编号");

int levelOf(const QString& code) {
    // Half the length, halves rounded to the even neighbour: 2 -> 1, 3 -> 2, 4 and 5 -> 2, 6 -> 3.
    const int half = int(code.size()) / 2;
    return code.size() % 2 == 0 ? half : (half % 2 == 0 ? half : half + 1);
}

QString sortTable(DbConnection& conn) {
    return conn.dialect().quote(QStringLiteral("Sort"));
}

} // namespace

bool RootSelected(QTreeWidget* tree) {
    return tree->currentItem() && tree->currentItem() == tree->topLevelItem(0);
}

void LoadSortTree(DbConnection& conn, QTreeWidget* tree, const QString& type, const QVector<QIcon>& images,
                  const QString& rootCaption) {
    QIcon icon = images.value(0);
    if (images.size() > 1)
        for (const QSize& size : images[1].availableSizes())
            icon.addPixmap(images[1].pixmap(size), QIcon::Selected);
    // One update bracket for the whole tree.
    tree->setUpdatesEnabled(false);
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, QStringList{rootCaption});
    root->setIcon(0, icon);
    QVector<QTreeWidgetItem*> lastAt(1025, nullptr);
    lastAt[0] = root;
    const Dialect& d = conn.dialect();
    QSqlQuery q = conn.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY %1")
                                .arg(d.quote(QStringLiteral("Code")), d.quote(QStringLiteral("Name")),
                                     sortTable(conn), d.quote(QStringLiteral("Type"))),
                            {type});
    int rows = 0;
    while (q.next()) {
        if (++rows % 256 == 0)
            QApplication::processEvents(); // a long table does not freeze the window
        const QString code = q.value(0).toString();
        const int level = std::min(levelOf(code), 1024);
        QTreeWidgetItem* parent = level >= 1 ? lastAt[level - 1] : nullptr;
        const QStringList text{code + u'-' + q.value(1).toString()};
        auto* node = parent ? new QTreeWidgetItem(parent, text) : new QTreeWidgetItem(tree, text);
        node->setIcon(0, icon);
        lastAt[level] = node;
    }
    root->setExpanded(true);
    tree->setCurrentItem(root);
    tree->setUpdatesEnabled(true);
}

QString GetNodeCode(QTreeWidget* tree) {
    if (RootSelected(tree))
        return kRootCode;
    const QString text = tree->currentItem() ? tree->currentItem()->text(0) : QString();
    return text.section(u'-', 0, 0);
}

QString GetNodeName(QTreeWidget* tree) {
    const QString text = tree->currentItem() ? tree->currentItem()->text(0) : QString();
    const qsizetype dash = text.indexOf(u'-');
    return dash < 0 ? QString() : text.mid(dash + 1);
}

QString GetDetailNodeName(QTreeWidget* tree) {
    return RootSelected(tree) ? QStringLiteral("请选择明细分类") : GetNodeName(tree);
}

QString GetNewChildCode(QTreeWidget* tree, DbConnection& conn, const QString& rootCaption,
                        const QString& type) {
    const bool top = tree->currentItem() && tree->currentItem()->text(0) == rootCaption;
    const QString parent = top ? QString() : GetNodeCode(tree);
    const Dialect& d = conn.dialect();
    QSqlQuery q =
        conn.exec(QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3 = ? AND %1 LIKE ? ESCAPE '\\'")
                      .arg(d.quote(QStringLiteral("Code")), sortTable(conn), d.quote(QStringLiteral("Type"))),
                  {type, Dialect::likeLiteral(parent) + QStringLiteral("__")});
    const QString highest = q.next() ? q.value(0).toString() : QString();
    if (highest.isEmpty())
        return parent + QStringLiteral("01");
    if (highest.endsWith(QLatin1String("99"))) {
        ShowError(tree, QStringLiteral("本节点的下级最高节点已经存在！请检查您的分类表。"));
        return {};
    }
    for (QChar c : highest)
        if (c < u'0' || c > u'9')
            throw InvalidSerialError(highest);
    QString next = QString::number(highest.toLongLong() + 1);
    if (next.size() % 2 == 1)
        next.prepend(u'0');
    return next;
}

bool SaveSortNode(DbConnection& conn, const QString& code, const QString& name, const QString& type) {
    if (name.trimmed().isEmpty()) {
        ShowError(nullptr, QStringLiteral("请填写节点的名称后再保存！"));
        return false;
    }
    if (code.trimmed().isEmpty()) {
        ShowError(nullptr, QStringLiteral("节点编号为空，请先新增或选择节点后再保存！"));
        return false;
    }
    const Dialect& d = conn.dialect();
    const QString codeCol = d.quote(QStringLiteral("Code")), typeCol = d.quote(QStringLiteral("Type")),
                  nameCol = d.quote(QStringLiteral("Name"));
    // The look-up and the write are one unit of work.
    TransactionGuard work(conn);
    QSqlQuery q = conn.exec(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %1 = ?").arg(codeCol, sortTable(conn), typeCol),
        {type.trimmed(), code.trimmed()});
    const bool exists = q.next();
    q.finish();
    if (exists)
        conn.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %4 = ?")
                      .arg(sortTable(conn), nameCol, codeCol, typeCol),
                  {name, code.trimmed(), type});
    else
        conn.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                      .arg(sortTable(conn), nameCol, codeCol, typeCol),
                  {name, code, type});
    work.commit();
    return true;
}

bool DeleteSortNode(DbConnection& conn, QTreeWidget* tree, const QString& type) {
    if (RootSelected(tree)) {
        ShowError(tree, QStringLiteral("根节点不允许删除"));
        return false;
    }
    if (seams().messageBox(tree, QStringLiteral("警告"),
                           QStringLiteral("此操作不可恢复！您确定要删除所选的节点吗？"),
                           Seams::Icon::Question, QMessageBox::Ok | QMessageBox::Cancel,
                           QMessageBox::Cancel) != QMessageBox::Ok)
        return false;
    const Dialect& d = conn.dialect();
    conn.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?")
                  .arg(sortTable(conn), d.quote(QStringLiteral("Code")), d.quote(QStringLiteral("Type"))),
              {GetNodeCode(tree), type});
    ShowInformation(tree, QStringLiteral("删除节点成功！重启程序才能刷新被其他单元引用的树结构显示。"));
    return true;
}
