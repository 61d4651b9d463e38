/*
 * Builds the navigator: an empty page per document type in a west-side tab widget, and one shared
 * block of toolbar, formula box and two read-only grids over the data module's header and line
 * sources. runTabSteps alone puts the block into a page: it filters the header table to a type,
 * adds the block to that type's page and records the type in m_type. The tab widget reaches it
 * through tabShown, the constructor calls it for the first tab, and other code reaches it through
 * the callback registered with BillLinks, which the destructor clears. Toolbar actions check
 * rights, then open the editor through BillLinks.
 */
#include "NavigationFrm.h"

#include "BillLinks.h"
#include "CompareFrm.h"
#include "core/DatabaseError.h"
#include "domain/documents/BillBrowse.h"
#include "domain/documents/LineTable.h"
#include "widgets/AuthorityCheck.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinder.h"
#include "widgets/GridExport.h"
#include "widgets/GridLayout.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <stdexcept>

TfrmNavigation::TfrmNavigation(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmNavigation"));
    setWindowTitle(QStringLiteral("询价报价"));
    resize(1100, 700);
    setMinimumSize(640, 420);
    TfrmDM* dm = frmDM();

    pcBill = new QTabWidget(this);
    pcBill->setObjectName(QStringLiteral("pcBill"));
    pcBill->setTabPosition(QTabWidget::West);
    // m_pages is filled in the order of BillTabs, so an index from BillTabIndex or from the tab
    // widget addresses the matching page.
    for (const BillTab& tab : BillTabs()) {
        auto* page = new QWidget(pcBill);
        page->setObjectName(QStringLiteral("ts") + tab.type);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pcBill->addTab(page, tab.caption);
        m_pages << page;
    }

    // pnlShared is parented to the form but put in no layout here; it gets one only when
    // runTabSteps adds it to a page.
    pnlShared = new QWidget(this);
    pnlShared->setObjectName(QStringLiteral("pnlShared"));
    auto* bar = new QToolBar(pnlShared);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnNew =
        AddToolAction(bar, "btnNew", QStringLiteral("新建 &N"), style()->standardIcon(QStyle::SP_FileIcon));
    btnBrowse = AddToolAction(bar, "btnBrowse", QStringLiteral("浏览&V"),
                              style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnCompare = AddToolAction(bar, "btnCompare", QStringLiteral("供应报价比较&B"),
                               style()->standardIcon(QStyle::SP_FileDialogListView));
    btnRefresh = AddToolAction(bar, "btnRefresh", QStringLiteral("刷新&R"),
                               style()->standardIcon(QStyle::SP_BrowserReload));
    btnExport = AddToolAction(bar, "btnExport", QStringLiteral("导出&E"),
                              style()->standardIcon(QStyle::SP_DialogSaveButton));
    // The formula box beside the toolbar rather than in it, so a narrow window never folds it away.
    edtFormula = new QLineEdit(pnlShared);
    edtFormula->setObjectName(QStringLiteral("edtFormula"));
    edtFormula->setReadOnly(true);
    edtFormula->setMinimumWidth(160);
    auto* formulaLabel = new QLabel(QStringLiteral("当前业务行计算公式："), pnlShared);
    formulaLabel->setObjectName(QStringLiteral("lblFormula"));
    formulaLabel->setBuddy(edtFormula);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 6, 0);
    top->addWidget(bar);
    top->addSpacing(12);
    top->addWidget(formulaLabel);
    top->addWidget(edtFormula, 1);

    dbgrdhBill = new DataGrid(nullptr, pnlShared);
    dbgrdhBill->setObjectName(QStringLiteral("dbgrdhBill"));
    dbgrdhBill->setReadOnly(true);
    dbgrdhBillDetail = new DataGrid(nullptr, pnlShared);
    dbgrdhBillDetail->setObjectName(QStringLiteral("dbgrdhBillDetail"));
    dbgrdhBillDetail->setReadOnly(true);

    auto* split = new QSplitter(Qt::Vertical, pnlShared);
    split->setObjectName(QStringLiteral("splBill"));
    split->addWidget(dbgrdhBill);
    split->addWidget(dbgrdhBillDetail);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(false);

    auto* block = new QVBoxLayout(pnlShared);
    block->setContentsMargins(0, 0, 0, 0);
    block->addLayout(top);
    block->addWidget(split, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcBill);

    // Tab order follows the layout: the tabs, the formula box beside the toolbar, then the two grids.
    setTabOrder(pcBill, edtFormula);
    setTabOrder(edtFormula, dbgrdhBill);
    setTabOrder(dbgrdhBill, dbgrdhBillDetail);

    // The headers of the first tab's type are the first ones read.
    m_type = BillTabs().first().type;
    FilterBillsByType(*dm->tblT_Bill, m_type);
    LoadGridLayout(*dm->conQ, dbgrdhBill, QStringLiteral("T_Bill"), dm->dsT_Bill, true);
    // The editor's column set for the lines, without its filter row.
    dbgrdhBillDetail->setColumns(ReadGridLayout(*dm->conQ, QStringLiteral("T_BillDetail")));
    dbgrdhBillDetail->setDataSource(dm->dsT_BillDetail);
    SetFooterSums(dbgrdhBillDetail, LineTable::FooterSums, Qt::white);
    SetFooterCaption(dbgrdhBillDetail, 3, QStringLiteral("栏目合计"));
    dm->use(dm->tblT_BillDetail);

    // The formula box shows Text31 of the line current in dsT_BillDetail.
    m_lineFields = new FieldBinder(dm->dsT_BillDetail, this);
    m_lineFields->bind(edtFormula, QStringLiteral("Text31"));
    m_lineFields->setLocked(edtFormula, true);

    // Places the block on the first page; m_type already holds that type, so currentType is set
    // even before this runs.
    runTabSteps(m_type);

    // Each slot runs through Guarded, so an exception from it, such as runTabSteps refusing a
    // type, goes no further than the slot.
    connect(pcBill, &QTabWidget::currentChanged, this, Guarded(this, &TfrmNavigation::tabShown));
    connect(btnNew, &QAction::triggered, this, Guarded(this, &TfrmNavigation::btnNewClick));
    connect(btnBrowse, &QAction::triggered, this, Guarded(this, &TfrmNavigation::btnBrowseClick));
    connect(btnCompare, &QAction::triggered, this, Guarded(this, &TfrmNavigation::btnCompareClick));
    connect(btnRefresh, &QAction::triggered, this, Guarded(this, &TfrmNavigation::btnRefreshClick));
    connect(btnExport, &QAction::triggered, this, Guarded(this, &TfrmNavigation::btnExportClick));
    connect(dbgrdhBill, &QAbstractItemView::doubleClicked, this,
            Guarded(this, &TfrmNavigation::btnBrowseClick));

    // Lets code outside the navigator move the block to another type; the destructor clears it, so
    // the callback never outlives this form.
    BillLinks::setTabSteps([this](const QString& type) { runTabSteps(type); });
}

TfrmNavigation::~TfrmNavigation() {
    BillLinks::setTabSteps({});
}

void TfrmNavigation::runTabSteps(const QString& type) {
    // An unknown type throws before anything changes, leaving the block, the filter and m_type as
    // they were.
    const int index = BillTabIndex(type);
    if (index < 0)
        throw std::invalid_argument(QStringLiteral("未知的单据类型：%1").arg(type).toStdString());
    // The filter first: a header still being edited refuses it, and the block then stays put.
    FilterBillsByType(*frmDM()->tblT_Bill, type);
    // Adding the block to the page's layout takes it off the page it was on, and show keeps it
    // visible after the move. m_type is set last, so a throw from the filter leaves currentType
    // unchanged.
    m_pages[index]->layout()->addWidget(pnlShared);
    pnlShared->show();
    m_type = type;
}

void TfrmNavigation::tabShown(int index) {
    // currentChanged sends -1 when the tab widget has no current page; that and any index past
    // BillTabs are ignored.
    if (index >= 0 && index < BillTabs().size())
        runTabSteps(BillTabs()[index].type);
}

void TfrmNavigation::openEditor(const QString& caption) {
    // When BillLinks refuses the type and caption, the user is told the function is not available
    // and the tab stays as it is.
    if (!BillLinks::openEditor(m_type, caption)) {
        ShowInformation(this, QStringLiteral("该功能尚未开放。"));
        return;
    }
    // The editor's copy entries may have moved the block onto another type's tab without showing
    // it; that tab is shown now, so the grids the user works with are never left on a hidden page.
    const int index = BillTabIndex(m_type);
    if (index >= 0 && index != pcBill->currentIndex())
        pcBill->setCurrentIndex(index);
}

void TfrmNavigation::btnNewClick() {
    // New documents and comparisons both need the AddBill right; when NoAuthority reports it
    // missing, the click just ends.
    if (NoAuthority(frmDM()->UserAuthority, Rights::AddBill, this))
        return;
    openEditor(QStringLiteral("新增"));
}

void TfrmNavigation::btnBrowseClick() {
    // Opening the navigator already needed the right to browse documents.
    openEditor(QStringLiteral("浏览"));
}

void TfrmNavigation::btnCompareClick() {
    if (NoAuthority(frmDM()->UserAuthority, Rights::AddBill, this))
        return;
    // Only inquiries on the KX tab can be compared; on any other tab the user is pointed there
    // instead.
    if (m_type != QLatin1String("KX")) {
        ShowInformation(this, QStringLiteral("请在“客户询价”页选择一张询价单，再比较供应报价。"));
        return;
    }
    // The quotation made is current on the BJ tab: the editor opens on it.
    if (!CompareCurrentInquiry(this).isEmpty())
        openEditor(QStringLiteral("浏览"));
}

void TfrmNavigation::btnRefreshClick() {
    TfrmDM* dm = frmDM();
    bool reread = false;
    // RereadBills returns false, without throwing, when unsaved changes block the reread. A
    // DatabaseError ends the refresh with the user told the grids stay empty until a later one.
    try {
        reread = RereadBills(*dm->tblT_Bill, *dm->tblT_BillDetail);
    } catch (const DatabaseError& e) {
        ShowError(this,
                  QStringLiteral("单据刷新失败，表格暂时为空，可以稍后再刷新：\n\n%1").arg(e.message()));
        return;
    }
    if (!reread)
        ShowWarning(this, QStringLiteral("单据尚有未保存的修改，请先在单据窗口中保存或取消后再刷新。"));
}

void TfrmNavigation::btnExportClick() {
    if (NoAuthority(frmDM()->UserAuthority, Rights::ExportBills, this))
        return;
    // Exports the line grid, not the header grid.
    ExportGrid(dbgrdhBillDetail, QStringLiteral("单据明细表"));
}
