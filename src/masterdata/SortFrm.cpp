/*
 * Edits a category tree stored in the database and, in select mode, hands the chosen node's code
 * to the callback registered for the tree's type. The opener sets SortType and FirstNode, and
 * every programmatic showing reloads the tree and starts in Browsing. The new, sibling and edit
 * commands switch to Creating or Renaming, which disables the browse commands and unlocks the name
 * box. Saving writes through the sort-tree helpers, reloads and returns to Browsing; m_mode and
 * m_newParent carry the pending command from proposal to save.
 */
#include "SortFrm.h"

#include "SortTree.h"
#include "core/SelectTargets.h"
#include "domain/masterdata/SortStore.h"
#include "widgets/DMFrm.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
TfrmSort* g_sort = nullptr;

// Shared by every instance and kept outside the dialog, so registrations outlive any one dialog.
SelectTargets& selectTargets() {
    static SelectTargets targets;
    return targets;
}
} // namespace

TfrmSort* frmSort() {
    return g_sort;
}

TfrmSort::TfrmSort(QWidget* parent) : QDialog(parent) {
    g_sort = this;
    setObjectName(QStringLiteral("frmSort"));
    resize(620, 560);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* st = style();
    btnNew = AddToolAction(bar, "btnNew", QStringLiteral("新增&A"), st->standardIcon(QStyle::SP_FileIcon));
    btnMenu = AddToolAction(bar, "btnMenu", QStringLiteral("↓"));
    btnEdit = AddToolAction(bar, "btnEdit", QStringLiteral("编辑&E"),
                            st->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnDel = AddToolAction(bar, "btnDel", QStringLiteral("删除&D"), st->standardIcon(QStyle::SP_TrashIcon));
    bar->addSeparator();
    btnSave = AddToolAction(bar, "btnSave", QStringLiteral("保存&S"),
                            st->standardIcon(QStyle::SP_DialogSaveButton));
    btnCancel = AddToolAction(bar, "btnCancel", QStringLiteral("取消&C"),
                              st->standardIcon(QStyle::SP_DialogCancelButton));
    sepSelect = bar->addSeparator();
    btnSelect = AddToolAction(bar, "btnSelect", QStringLiteral("选择&O"),
                              st->standardIcon(QStyle::SP_DialogApplyButton));
    bar->addSeparator();
    btnQuit = AddQuitButton(bar);
    sepSelect->setVisible(false);
    btnSelect->setVisible(false);

    pmSort = new QMenu(this);
    pmSort->setObjectName(QStringLiteral("pmSort"));
    QAction* sibling = pmSort->addAction(QStringLiteral("新增同级节点"));
    sibling->setObjectName(QStringLiteral("miSibling"));
    QAction* child = pmSort->addAction(QStringLiteral("新增下级节点"));
    child->setObjectName(QStringLiteral("miChild"));

    tvSort = new QTreeWidget(this);
    tvSort->setObjectName(QStringLiteral("tvSort"));
    tvSort->setHeaderHidden(true);
    tvSort->setContextMenuPolicy(Qt::CustomContextMenu);
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setReadOnly(true); // codes come only from the tree
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    auto* form = new QFormLayout;
    auto* codeLabel = new QLabel(QStringLiteral("编号："), this);
    codeLabel->setBuddy(edtCode);
    auto* nameLabel = new QLabel(QStringLiteral("名称："), this);
    nameLabel->setBuddy(edtName);
    form->addRow(codeLabel, edtCode);
    form->addRow(nameLabel, edtName);
    auto* note = new QLabel(QStringLiteral("重启程序才能刷新被其他单元引用的树结构显示。"), this);
    note->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(tvSort, 1);
    layout->addLayout(form);
    layout->addWidget(note);

    connect(tvSort, &QTreeWidget::currentItemChanged, this, Guarded(this, &TfrmSort::nodeChosen));
    // A double-click selects the node only in select mode; otherwise it does nothing here.
    connect(tvSort, &QTreeWidget::itemDoubleClicked, this, Guarded(this, [this] {
                if (btnSelect->isVisible())
                    btnSelectClick();
            }));
    connect(tvSort, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmSort->popup(tvSort->viewport()->mapToGlobal(at)); });
    connect(btnNew, &QAction::triggered, this, Guarded(this, &TfrmSort::btnNewClick));
    // The menu's child entry does the same as the main new command: a node under the proposed
    // parent, with the name cleared.
    connect(child, &QAction::triggered, this, Guarded(this, &TfrmSort::btnNewClick));
    connect(sibling, &QAction::triggered, this, Guarded(this, &TfrmSort::btnSiblingClick));
    connect(btnMenu, &QAction::triggered, this,
            [this, bar] { pmSort->popup(bar->mapToGlobal(QPoint(0, bar->height()))); });
    connect(btnEdit, &QAction::triggered, this, Guarded(this, &TfrmSort::btnEditClick));
    connect(btnDel, &QAction::triggered, this, Guarded(this, &TfrmSort::btnDelClick));
    connect(btnSave, &QAction::triggered, this, Guarded(this, &TfrmSort::btnSaveClick));
    connect(btnCancel, &QAction::triggered, this, Guarded(this, &TfrmSort::btnCancelClick));
    connect(btnSelect, &QAction::triggered, this, Guarded(this, &TfrmSort::btnSelectClick));
    connect(btnQuit, &QAction::triggered, this, &QDialog::accept);
}

TfrmSort::~TfrmSort() {
    if (g_sort == this)
        g_sort = nullptr;
}

void TfrmSort::ShowSelectButton() {
    sepSelect->setVisible(true);
    btnSelect->setVisible(true);
}

void TfrmSort::RegisterSelectTarget(const QString& sortType, std::function<void(const QString&)> target) {
    selectTargets().add(sortType, std::move(target));
}

void TfrmSort::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows started from code reload the tree. A window-system show, such as restoring a
    // minimised window, keeps the tree and any pending entry.
    if (!event->spontaneous())
        FormShow();
}

void TfrmSort::reload() {
    LoadSortTree(*frmDM()->conQ, tvSort, SortType, frmDM()->ilSort, FirstNode);
}

void TfrmSort::FormShow() {
    reload();
    setMode(Mode::Browsing);
}

void TfrmSort::setMode(Mode mode) {
    m_mode = mode;
    const bool editing = mode != Mode::Browsing;
    // While editing, every command that would leave the pending entry is disabled, select
    // included, so a half-made node can't be selected.
    for (QAction* a : {btnNew, btnMenu, btnEdit, btnDel, btnSelect})
        a->setEnabled(!editing);
    for (QAction* a : {btnSave, btnCancel})
        a->setEnabled(editing);
    edtName->setReadOnly(!editing);
    if (editing) {
        edtName->setFocus();
    } else {
        // Leaving edit mode puts the boxes back to the current node, dropping any typed name.
        edtCode->setText(GetNodeCode(tvSort));
        edtName->setText(GetDetailNodeName(tvSort));
    }
}

void TfrmSort::nodeChosen() {
    // While a new node is being made the boxes keep its code and name: its place was fixed by the
    // command. Otherwise they follow the node, and renaming then renames the node chosen last.
    if (m_mode == Mode::Creating)
        return;
    edtCode->setText(GetNodeCode(tvSort));
    edtName->setText(GetDetailNodeName(tvSort));
}

void TfrmSort::proposeUnder(const QString& parentCode, bool clearName) {
    m_newParent = parentCode;
    // The code is proposed before the mode switches, and setMode(Creating) leaves it in the box.
    // The parent code is kept for the save.
    edtCode->setText(ProposeSortCode(this, *frmDM()->conQ, SortType, parentCode));
    setMode(Mode::Creating);
    if (clearName)
        edtName->clear();
}

void TfrmSort::btnNewClick() {
    proposeUnder(NewChildParent(tvSort, FirstNode), true);
}

void TfrmSort::btnSiblingClick() {
    if (RootSelected(tvSort)) {
        ShowInformation(this, QStringLiteral("根节点没有同级节点，请使用“新增下级节点”。"));
        return;
    }
    // A sibling goes under the current node's parent code; the root has none, hence the check
    // above.
    proposeUnder(ParentSortCode(GetNodeCode(tvSort)), false);
}

void TfrmSort::btnEditClick() {
    if (RootSelected(tvSort)) {
        ShowError(this, QStringLiteral("根节点不允许编辑！请重新选择其它节点。"));
        return;
    }
    setMode(Mode::Renaming);
}

void TfrmSort::btnDelClick() {
    // The tree is read again only when the helper reports a deletion.
    if (DeleteSortNode(*frmDM()->conQ, tvSort, SortType))
        reload();
}

void TfrmSort::btnSaveClick() {
    // In Browsing mode saving writes nothing and only reloads.
    if (m_mode == Mode::Creating)
        CreateSortNode(*frmDM()->conQ, SortType, m_newParent, edtCode->text(), edtName->text());
    else if (m_mode == Mode::Renaming)
        RenameSortNode(*frmDM()->conQ, tvSort->currentItem(), edtName->text());
    reload(); // also after a refusal: the unsaved entry is dropped
    setMode(Mode::Browsing);
}

void TfrmSort::btnCancelClick() {
    setMode(Mode::Browsing);
}

void TfrmSort::btnSelectClick() {
    if (RootSelected(tvSort)) {
        ShowInformation(this, QStringLiteral("根节点不能作为分类资料！"));
        return;
    }
    // With no registration for SortType, the dialog stays open and shows an error instead of
    // closing.
    if (!selectTargets().call(SortType, GetNodeCode(tvSort))) {
        ShowError(this, QStringLiteral("没有接收所选类别的窗口，未选择任何类别。"));
        return;
    }
    close();
}

void TfrmSort::done(int result) {
    // Accepting, rejecting and closing all end in done(), so select mode ends here. The next
    // opening is a plain browse unless ShowSelectButton is called again.
    sepSelect->setVisible(false);
    btnSelect->setVisible(false);
    QDialog::done(result);
}
