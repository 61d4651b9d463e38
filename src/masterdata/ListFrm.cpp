/*
 * Lists either contacts or goods in one browser dialog. A ListSet chosen by mark supplies the
 * table, category tree, search fields, captions and rights. sourceOf maps the mark "Cout" to
 * dsT_Cout and any other mark to dsT_Goods. prepare() loads the grid layout, tree and search
 * fields for a set. The tree, the search box and the All button filter the shared table, and
 * m_filteredBy records which node the current filter came from. New, edit and double-click hand a
 * mode caption to the editor registered in ListLinks for the mark. The select button passes the
 * current row to the choice target registered under ChoiceMark and then closes. EnsureFrmList
 * builds a dialog only when none is registered.
 */
#include "ListFrm.h"

#include "ListLinks.h"

#include "ListSets.h"
#include "SortTree.h"
#include "reports/ShowReport.h"
#include "widgets/AuthorityCheck.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/GridExport.h"
#include "widgets/GridLayout.h"
#include "widgets/GridSearch.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Set by the constructor and cleared by the destructor only while it still points at that
// instance.
TfrmList* g_list = nullptr;

// A function-local static, so targets can be registered before any browser dialog exists.
QHash<QString, std::function<void(const ListRow&)>>& choiceTargets() {
    static QHash<QString, std::function<void(const ListRow&)>> registry;
    return registry;
}

// Any mark other than "Cout" falls through to the goods source.
DataSource* sourceOf(const ListSet& set) {
    return set.mark == QLatin1String("Cout") ? frmDM()->dsT_Cout : frmDM()->dsT_Goods;
}

TableObject* tableOf(const ListSet& set) {
    return sourceOf(set)->dataSet();
}
} // namespace

TfrmList* frmList() {
    return g_list;
}

TfrmList* EnsureFrmList(QWidget* parent) {
    return g_list ? g_list : new TfrmList(parent);
}

TfrmList::TfrmList(QWidget* parent) : QDialog(parent) {
    g_list = this;
    setObjectName(QStringLiteral("frmList"));
    // A category is reported only for the list being shown; a screen asking with another mark gets
    // no value, which the goods screen treats as no selection.
    ListLinks::setBrowser(
        [this](const QString& mark) { return mark == m_shownMark ? SelectedCategory() : std::nullopt; },
        [this](const QString& s) { RefreshCount(s); });
    resize(1200, 720);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnNew =
        AddToolAction(bar, "btnNew", QStringLiteral("新增 &N"), style()->standardIcon(QStyle::SP_FileIcon));
    btnEdit = AddToolAction(bar, "btnEdit", QStringLiteral("编辑 &E"),
                            style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnDel =
        AddToolAction(bar, "btnDel", QStringLiteral("删除 &D"), style()->standardIcon(QStyle::SP_TrashIcon));
    sepSelect = bar->addSeparator();
    btnSelect = AddToolAction(bar, "btnSelect", QStringLiteral("选择&S"),
                              style()->standardIcon(QStyle::SP_DialogApplyButton));
    bar->addSeparator();
    btnRefresh = AddToolAction(bar, "btnRefresh", QStringLiteral("刷新&R"),
                               style()->standardIcon(QStyle::SP_BrowserReload));
    btnExport = AddToolAction(bar, "btnExport", QStringLiteral("导出 &X"),
                              style()->standardIcon(QStyle::SP_DialogSaveButton));
    btnPrint = AddToolAction(bar, "btnPrint", QStringLiteral("打印 &P"),
                             style()->standardIcon(QStyle::SP_FileDialogContentsView));
    bar->addSeparator();
    btnQuit = AddToolAction(bar, "btnQuit", QStringLiteral("退出 &Q"),
                            style()->standardIcon(QStyle::SP_DialogCloseButton));
    // The select action stays hidden until ShowSelectButton is called for an opening; hideEvent
    // hides it again.
    sepSelect->setVisible(false);
    btnSelect->setVisible(false);

    tvSort = new QTreeWidget(this);
    tvSort->setObjectName(QStringLiteral("tvSort"));
    tvSort->setHeaderHidden(true);
    tvSort->setMinimumWidth(150);

    grdList = new DataGrid(nullptr, this);
    grdList->setObjectName(QStringLiteral("grdList"));
    grdList->setReadOnly(true);
    grdList->setShowRowNumbers(true);
    grdList->setFindEnabled(true);

    // The search panel "【查询】".
    cbbField = new QComboBox(this);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    cbbField->setEditable(true);
    cbbField->setMinimumWidth(120);
    auto* fieldLabel = new QLabel(QStringLiteral("待查字段："), this);
    fieldLabel->setBuddy(cbbField);
    edtKeyword = new QLineEdit(this);
    edtKeyword->setObjectName(QStringLiteral("edtKeyword"));
    auto* keywordLabel = new QLabel(QStringLiteral("关键字："), this);
    keywordLabel->setBuddy(edtKeyword);
    btnFind = new QPushButton(QStringLiteral("查询 (&F)"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnAll = new QPushButton(QStringLiteral("全部 (&A)"), this);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    for (QPushButton* b : {btnFind, btnAll})
        b->setAutoDefault(false); // Enter in the keyword box searches once, through its own signal
    auto* search = new QGroupBox(QStringLiteral("【查询】"), this);
    auto* searchRow = new QHBoxLayout(search);
    searchRow->addWidget(fieldLabel);
    searchRow->addWidget(cbbField);
    searchRow->addSpacing(12);
    searchRow->addWidget(keywordLabel);
    searchRow->addWidget(edtKeyword, 1);
    searchRow->addWidget(btnFind);
    searchRow->addWidget(btnAll);

    auto* split = new QSplitter(this);
    split->addWidget(tvSort);
    split->addWidget(grdList);
    split->setStretchFactor(1, 1);
    split->setSizes({190, 1010});

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(lblCount, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(search);
    layout->addWidget(split, 1);
    layout->addWidget(status);
    setTabOrder(cbbField, edtKeyword);
    setTabOrder(edtKeyword, btnFind);
    setTabOrder(btnFind, btnAll);
    setTabOrder(btnAll, tvSort);
    setTabOrder(tvSort, grdList);

    connect(btnNew, &QAction::triggered, this, Guarded(this, &TfrmList::btnNewClick));
    connect(btnEdit, &QAction::triggered, this, Guarded(this, &TfrmList::btnEditClick));
    connect(btnDel, &QAction::triggered, this, Guarded(this, &TfrmList::btnDelClick));
    connect(btnSelect, &QAction::triggered, this, Guarded(this, &TfrmList::btnSelectClick));
    connect(btnRefresh, &QAction::triggered, this, Guarded(this, &TfrmList::btnRefreshClick));
    connect(btnExport, &QAction::triggered, this, Guarded(this, &TfrmList::btnExportClick));
    connect(btnPrint, &QAction::triggered, this, Guarded(this, &TfrmList::btnPrintClick));
    connect(btnQuit, &QAction::triggered, this, &QDialog::accept);
    connect(btnFind, &QPushButton::clicked, this, Guarded(this, &TfrmList::btnFindClick));
    connect(edtKeyword, &QLineEdit::returnPressed, this, Guarded(this, &TfrmList::btnFindClick));
    connect(btnAll, &QPushButton::clicked, this, Guarded(this, &TfrmList::btnAllClick));
    connect(grdList, &QAbstractItemView::doubleClicked, this, Guarded(this, &TfrmList::grdListDblClick));
    // A node chosen by click or by key filters; a click on the node already chosen (the root after
    // loading) filters as well, once.
    connect(tvSort, &QTreeWidget::currentItemChanged, this, Guarded(this, &TfrmList::nodeChosen));
    // m_filteredBy is null after loading, after a search and after All, so a click on the current
    // node then applies the tree filter again; a click on the node already filtering by is
    // ignored.
    connect(tvSort, &QTreeWidget::itemClicked, this, Guarded(this, [this](QTreeWidgetItem* item, int) {
                if (item != m_filteredBy)
                    nodeChosen();
            }));

    // Made ready for the goods, as the goods screen reads the tree and the count before any opening.
    listMark = QStringLiteral("Goods");
    // Passing true lays out the grid here, which lets the first FormShow for goods skip that step.
    prepare(ListSetFor(listMark), true);
}

TfrmList::~TfrmList() {
    ListLinks::setBrowser({}, {});
    if (g_list == this)
        g_list = nullptr;
}

void TfrmList::ShowSelectButton() {
    sepSelect->setVisible(true);
    btnSelect->setVisible(true);
}

void TfrmList::RegisterChoiceTarget(const QString& choiceMark, std::function<void(const ListRow&)> target) {
    // Registering a target under a mark already in use replaces the old one; an empty function
    // removes the entry.
    if (target)
        choiceTargets().insert(choiceMark, std::move(target));
    else
        choiceTargets().remove(choiceMark);
}

const ListSet& TfrmList::set() const {
    // Uses m_shownMark, the set actually loaded, because listMark may already name the set for the
    // next opening until FormShow runs.
    return ListSetFor(m_shownMark);
}

std::optional<QString> TfrmList::SelectedCategory() const {
    // Returns no value when the tree is empty or has no current node, an empty string for the
    // root, and otherwise the node's code.
    if (tvSort->topLevelItemCount() == 0 || !tvSort->currentItem())
        return std::nullopt;
    if (RootSelected(tvSort))
        return QString();
    return GetNodeCode(tvSort);
}

void TfrmList::RefreshCount(const QString& suffix) {
    ShowRecordCount(QStringLiteral("当前共有"), suffix, lblCount, grdList);
}

void TfrmList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events, such as a restore from minimised, do not reload the list.
    if (!event->spontaneous())
        RunGuarded(this, [this] { FormShow(); });
}

void TfrmList::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Only a hide caused by the program resets the select button; minimising leaves it as it is.
    if (event->spontaneous())
        return;
    sepSelect->setVisible(false);
    btnSelect->setVisible(false);
}

void TfrmList::FormShow() {
    const ListSet& s = ListSetFor(listMark);
    // The first showing of the goods finds their grid just laid out and read by the constructor:
    // reading the table twice would double the wait for the first opening.
    prepare(s, !(m_fresh && s.mark == m_shownMark));
    m_fresh = false;
    grdList->setFocus();
}

void TfrmList::prepare(const ListSet& s, bool layOutGrid) {
    TfrmDM* dm = frmDM();
    m_shownMark = s.mark;
    if (layOutGrid)
        LoadGridLayout(*dm->conQ, grdList, s.table, sourceOf(s), true);
    else
        dm->use(tableOf(s));
    {
        // Loading selects the root; that must not drop a filter kept from the last opening.
        const QSignalBlocker quiet(tvSort);
        LoadSortTree(*dm->conQ, tvSort, s.sortType, dm->ilSort, s.rootCaption());
    }
    // The reloaded tree holds new items, so the remembered node is cleared; otherwise a click on
    // the new root could be compared with a stale pointer.
    m_filteredBy = nullptr;
    LoadSearchFields(cbbField, *dm->conQ, s.table, s.searchField);
    RefreshCount(s.countSuffix());
    setWindowTitle(s.windowCaption());
}

void TfrmList::nodeChosen() {
    m_filteredBy = tvSort->currentItem();
    FilterByTreeNode(tvSort, grdList, QStringLiteral("Type"), 1);
    RefreshCount(set().countSuffix());
}

void TfrmList::btnFindClick() {
    // A keyword search replaces the tree filter, so the next click on the current node filters by
    // the tree again.
    m_filteredBy = nullptr;
    SearchGrid(cbbField, grdList, *frmDM()->conQ, edtKeyword, set().table);
    RefreshCount(set().countSuffix());
}

void TfrmList::btnAllClick() {
    m_filteredBy = nullptr;
    // Removing the filter shows every row of the shared table; it also clears any tree filter.
    tableOf(set())->setFiltered(false);
    RefreshCount(set().countSuffix());
}

void TfrmList::btnRefreshClick() {
    TableObject* t = tableOf(set());
    // Closing and reopening the table reads the rows from the database again.
    t->close();
    t->open();
    RefreshCount(set().countSuffix());
}

void TfrmList::openEditor(const QString& caption) {
    // When no editor was opened, the count is left as it was.
    if (!ListLinks::openEditor(m_shownMark, caption))
        return;
    RefreshCount(set().countSuffix());
}

void TfrmList::btnNewClick() {
    const ListSet& s = set();
    if (!ListLinks::hasEditor(s.mark) || NoAuthority(frmDM()->UserAuthority, s.add, this))
        return;
    // The filter on the shared table is removed before the editor opens, so the editor works over
    // all rows.
    m_filteredBy = nullptr;
    tableOf(s)->setFiltered(false);
    openEditor(s.addCaption());
}

void TfrmList::btnEditClick() {
    const ListSet& s = set();
    if (!ListLinks::hasEditor(s.mark) || NoAuthority(frmDM()->UserAuthority, s.edit, this))
        return;
    m_filteredBy = nullptr;
    tableOf(s)->setFiltered(false);
    openEditor(s.editCaption());
}

void TfrmList::grdListDblClick() {
    // Browsing needs no right, so a double click always opens the editor in browse mode.
    openEditor(set().browseCaption());
}

void TfrmList::btnDelClick() {
    const ListSet& s = set();
    if (NoAuthority(frmDM()->UserAuthority, s.remove, this))
        return;
    const QMessageBox::StandardButton answer = seams().messageBox(
        this, QStringLiteral("警告"), QStringLiteral("此操作不可恢复！您确定要删除所选的往来记录吗？"),
        Seams::Icon::Information, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    // Any answer other than OK, including closing the box, cancels the delete.
    if (answer != QMessageBox::Ok)
        return;
    TableObject* t = tableOf(s);
    // This default message covers an empty or closed table and a row deleted elsewhere; only the
    // Changed kind replaces it with the error's summary.
    QString refusal = QStringLiteral("请选择一个存在的列表对象后再尝试删除操作！");
    bool deleted = false;
    if (t->isActive() && !t->isEmpty()) {
        try {
            // One statement on the row's ID and version: a row another station has changed or
            // deleted meanwhile is not touched.
            t->remove();
            deleted = true;
        } catch (const RecordChangedError& e) {
            // A changed row still exists and now shows what the other station saved: the user looks
            // at it again rather than being asked to choose a row that exists.
            if (e.kind() == RecordChangedError::Changed)
                refusal = e.summary();
        }
    }
    // The count is refreshed whether or not the row was deleted, since a refused delete may still
    // have reloaded rows.
    RefreshCount(QStringLiteral("个数据记录"));
    if (!deleted)
        ShowInformation(this, refusal);
}

void TfrmList::btnExportClick() {
    const ListSet& s = set();
    if (NoAuthority(frmDM()->UserAuthority, s.exportRight, this))
        return;
    ExportGrid(grdList, s.exportName(), true);
}

void TfrmList::btnPrintClick() {
    const ListSet& s = set();
    if (NoAuthority(frmDM()->UserAuthority, s.print, this))
        return;
    ShowReport(s.reportTemplate());
}

void TfrmList::btnSelectClick() {
    const ListRow row = ListRow::stored(*tableOf(set()));
    if (row.isEmpty())
        return; // nothing to copy: the opener's fields stay as they are
    // Without a target registered under ChoiceMark, the row goes nowhere, but the dialog still
    // closes.
    const auto it = choiceTargets().constFind(ChoiceMark);
    if (it != choiceTargets().constEnd())
        it.value()(row);
    accept();
}
