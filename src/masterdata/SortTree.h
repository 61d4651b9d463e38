#pragma once

#include <QIcon>
#include <QString>
#include <QVector>

class DbConnection;
class QTreeWidget;

// A category tree (table Sort, one tree per Type): the root carries only its caption; every other
// node shows "code-name", and a node's level is its code's length halved (rounded half to even).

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
// The code for a new child of the selected node: one more than its highest child ("01" for the first),
// with an even number of digits. When the highest child already ends in "99", shows the error box and
// answers an empty text.
QString GetNewChildCode(QTreeWidget* tree, DbConnection& conn, const QString& rootCaption,
                        const QString& type);
// Inserts or renames the row of the code; refuses a blank name (or an empty code) with its error box.
// Answers whether anything was written.
bool SaveSortNode(DbConnection& conn, const QString& code, const QString& name, const QString& type);
// Deletes the selected node's row (not its descendants) after asking; refuses the root.
bool DeleteSortNode(DbConnection& conn, QTreeWidget* tree, const QString& type);

// Whether the selected node is the root (the first top-level node).
bool RootSelected(QTreeWidget* tree);
