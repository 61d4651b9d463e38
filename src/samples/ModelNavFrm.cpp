/*
 * Builds the samples navigator: two read-only grids over the data module's demand and shipment
 * tables, each on a tab at the left side, sharing one toolbar that moves onto whichever tab is
 * shown. The constructor loads each grid's column layout, wires the actions and double-clicks
 * through guarded slots, then places the toolbar for the first tab. NavType is the state the
 * handlers read: it picks the grid for refresh and export, the editor that View opens, and the
 * export title. New opens the demand editor on either tab.
 */
#include "ModelNavFrm.h"

#include "SampleLinks.h"
#include "core/TableObject.h"
#include "widgets/AuthorityCheck.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/GridExport.h"
#include "widgets/GridLayout.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include <QAction>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The values NavType takes; shownGrid and btnViewClick compare only against kSend, so any other
// value, empty included, counts as the demand tab.
const QString kModel = QStringLiteral("Model");
const QString kSend = QStringLiteral("Send");

// A tab page: the toolbar's place at the top, the grid under it.
QWidget* page(const char* objectName, DataGrid* grid) {
    // Each page gets a zero-margin vertical layout so tabShown can insert the shared toolbar at
    // index 0 above the grid; the grid's stretch of 1 gives it all remaining height.
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(objectName));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid, 1);
    return w;
}
} // namespace

TfrmModelNav::TfrmModelNav(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmModelNav"));
    setWindowTitle(QStringLiteral("样品寄送"));

    tbNav = new QToolBar(this);
    tbNav->setObjectName(QStringLiteral("tbNav"));
    tbNav->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnNew =
        AddToolAction(tbNav, "btnNew", QStringLiteral("新建 &N"), style()->standardIcon(QStyle::SP_FileIcon));
    btnView = AddToolAction(tbNav, "btnView", QStringLiteral("浏览&V"),
                            style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnRefresh = AddToolAction(tbNav, "btnRefresh", QStringLiteral("刷新&R"),
                               style()->standardIcon(QStyle::SP_BrowserReload));
    btnExport = AddToolAction(tbNav, "btnExport", QStringLiteral("导出&E"),
                              style()->standardIcon(QStyle::SP_DialogSaveButton));

    // Keys of a child window act only while the focus is inside it: other child windows of the main
    // window use the same letters.
    for (QAction* a : tbNav->actions())
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addActions(tbNav->actions());

    TfrmDM* dm = frmDM();
    grdModel = new DataGrid(nullptr, this);
    grdModel->setObjectName(QStringLiteral("grdModel"));
    grdSend = new DataGrid(nullptr, this);
    grdSend->setObjectName(QStringLiteral("grdSend"));
    // Both layout loads run in one guarded block, so if the first throws, the second is not
    // attempted.
    RunGuarded(this, [&] {
        LoadGridLayout(*dm->conQ, grdModel, QStringLiteral("T_Model"), dm->dsT_Model, true);
        LoadGridLayout(*dm->conQ, grdSend, QStringLiteral("T_Send"), dm->dsT_Send, true);
    });
    // A double-click on either grid does what View does; which editor opens follows NavType, which
    // matches the grid shown.
    for (DataGrid* g : {grdModel, grdSend}) {
        g->setReadOnly(true);
        g->setShowRowNumbers(true);
        connect(g, &QAbstractItemView::doubleClicked, this, Guarded(this, &TfrmModelNav::btnViewClick));
    }

    pcNav = new QTabWidget(this);
    pcNav->setObjectName(QStringLiteral("pcNav"));
    pcNav->setTabPosition(QTabWidget::West);
    pcNav->addTab(page("tsModel", grdModel), QStringLiteral("样品需求"));
    pcNav->addTab(page("tsSend", grdSend), QStringLiteral("货物寄送"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcNav);

    connect(btnNew, &QAction::triggered, this, Guarded(this, &TfrmModelNav::btnNewClick));
    connect(btnView, &QAction::triggered, this, Guarded(this, &TfrmModelNav::btnViewClick));
    connect(btnRefresh, &QAction::triggered, this, Guarded(this, &TfrmModelNav::btnRefreshClick));
    connect(btnExport, &QAction::triggered, this, Guarded(this, &TfrmModelNav::btnExportClick));
    // Each tab switch moves the toolbar and updates NavType.
    connect(pcNav, &QTabWidget::currentChanged, this, [this](int index) { tabShown(index); });
    // currentChanged does not fire for the tab already current at construction, so the first
    // placement is made here; without it the toolbar would sit unplaced and NavType empty until
    // the first switch.
    tabShown(pcNav->currentIndex());
}

// Index 1 is the shipment tab because it was added second; any other index, including -1, counts
// as the demand tab.
void TfrmModelNav::tabShown(int index) {
    NavType = index == 1 ? kSend : kModel;
    // The one toolbar goes to the top of the page shown.
    QWidget* shown = pcNav->widget(index);
    // widget() returns null for an out-of-range index such as -1, which QTabWidget reports when no
    // tab is left.
    if (!shown)
        return;
    // The cast holds because every tab page comes from page(), whose layout is a QVBoxLayout;
    // inserting the toolbar reparents it onto this page, taking it off the previous one, and
    // show() is needed because reparenting hides a widget.
    auto* layout = static_cast<QVBoxLayout*>(shown->layout());
    layout->insertWidget(0, tbNav);
    tbNav->show();
}

DataGrid* TfrmModelNav::shownGrid() const {
    return NavType == kSend ? grdSend : grdModel;
}

void TfrmModelNav::btnNewClick() {
    // Shipments are made in the shipment screen; this makes a demand on either tab.
    if (NoAuthority(frmDM()->UserAuthority, Rights::AddSample, this))
        return;
    // The result of openModelEditor is not checked: with no demand editor registered the click
    // does nothing.
    SampleLinks::openModelEditor(QStringLiteral("新建需求记录"));
}

// The editors work on the same shared tables the grids show, so the record they browse is the
// shown grid's current row.
void TfrmModelNav::btnViewClick() {
    if (NavType == kSend)
        SampleLinks::openSendEditor(QStringLiteral("浏览寄送记录"));
    else
        SampleLinks::openModelEditor(QStringLiteral("浏览需求记录"));
}

void TfrmModelNav::btnRefreshClick() {
    // The list shown is read again, staying on its current row where that is still there.
    TableObject* t = shownGrid()->dataSource()->dataSet();
    // A table that is not open yet is opened through the data module instead of being refreshed.
    if (t->isActive())
        t->refresh();
    else
        frmDM()->use(t);
}

// Export needs its own right, checked before anything is written; the title follows the tab shown.
void TfrmModelNav::btnExportClick() {
    if (NoAuthority(frmDM()->UserAuthority, Rights::ExportSamples, this))
        return;
    ExportGrid(shownGrid(),
               NavType == kSend ? QStringLiteral("货物寄送明细表") : QStringLiteral("样品需求明细表"));
}
