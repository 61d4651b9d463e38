#pragma once

#include <QIcon>
#include <QString>
#include <QVector>

class DbConnection;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// A category tree (table Sort, one tree per Type): the root carries only its caption; every other
// node shows "code-name" and carries its row's ID and row version, and a node's level is its code's
// length halved (rounded half to even).

// Where a node keeps its row's ID and row version (the root keeps neither).
inline constexpr int kSortIdRole = Qt::UserRole;
inline constexpr int kSortVersionRole = Qt::UserRole + 1;

// Rebuilds the tree from the type's rows in code order. A row whose parent row is missing hangs under
// the last node added at the parent's level; one whose parent level was never reached stands at the
// top beside the root.
void LoadSortTree(DbConnection& conn, QTreeWidget* tree, const QString& type, const QVector<QIcon>& images,
                  const QString& rootCaption);

// The selected node's code: "根节点无编号" for the root.
QString GetNodeCode(QTreeWidget* tree);
// The selected node's name (the text after the first "-").
QString GetNodeName(QTreeWidget* tree);
// As GetNodeName, but "请选择明细分类" for the root.
QString GetDetailNodeName(QTreeWidget* tree);

// The code under which a new child of the selected node goes: the node's code, "" under the root.
QString NewChildParent(QTreeWidget* tree, const QString& rootCaption);
// The next free code under `parentCode`; when the level is full ("99" taken), shows the error box and
// answers an empty text.
QString ProposeSortCode(QWidget* parent, DbConnection& conn, const QString& type, const QString& parentCode);
// The code for a new child of the selected node (ProposeSortCode under NewChildParent).
QString GetNewChildCode(QTreeWidget* tree, DbConnection& conn, const QString& rootCaption,
                        const QString& type);

// Stores a new category under `parentCode` with the proposed code, or the next free one when another
// station has taken it meanwhile (the user is told the code stored). Refuses a blank name and a full
// level with their error boxes. Answers whether the row was stored.
bool CreateSortNode(DbConnection& conn, const QString& type, const QString& parentCode,
                    const QString& proposedCode, const QString& name);
// Renames the node's row; refuses the root, a blank name, and a row that another station has changed
// or deleted since the tree was loaded. Answers whether the row was renamed.
bool RenameSortNode(DbConnection& conn, QTreeWidgetItem* node, const QString& name);
// Deletes the selected node's row after asking; refuses the root and a category with sub-categories in
// the database (also ones the tree does not show yet). Answers whether the tree is out of date: after
// the deletion, and when the database showed that another station has changed the tree.
bool DeleteSortNode(DbConnection& conn, QTreeWidget* tree, const QString& type);

// Whether the selected node is the root (the first top-level node).
bool RootSelected(QTreeWidget* tree);
