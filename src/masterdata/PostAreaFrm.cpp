/*
 * Browses and edits the shared postal-area table through the generic record screen, with one
 * instance per run reached through a global pointer. The grid is read-only: adding and editing go
 * through the bound boxes, and setMode switches the screen's state after each command. The
 * province box's list comes from the provinces query through fillOnEntry, and the search searches
 * the grid by a chosen field.
 */
#include "PostAreaFrm.h"

#include "LookupLists.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "domain/masterdata/ContactRules.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/EditStateActions.h"
#include "widgets/GridLayout.h"
#include "widgets/GridSearch.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include "ui_PostAreaFrm.h"

namespace {
TfrmPost_Area* g_postArea = nullptr;
const QString kTable = QStringLiteral("Post_Area");
} // namespace

TfrmPost_Area* frmPost_Area() {
    return g_postArea;
}

void TfrmPost_Area::OpenShared(QWidget* parent) {
    // Reuses the live screen if there is one. A new screen stores itself as the global in its
    // constructor, so later calls reuse it while it lives.
    TfrmPost_Area* screen = g_postArea ? g_postArea : new TfrmPost_Area(parent);
    screen->Open(browseCaption());
}

TfrmPost_Area::TfrmPost_Area(QWidget* parent)
    : RecordScreen(frmDM()->dsPost_Area,
                   {browseCaption(), QStringLiteral("新增邮政区域"), QStringLiteral("编辑邮政区域")}, parent),
      ui(std::make_unique<Ui::PostAreaForm>()) {
    g_postArea = this;
    ui->setupUi(this);
    bindForm();
    DbConnection& conn = *frmDM()->conQ;

    const RecordBar& bar = addRecordBar(nullptr, false);
    // Quitting waits for the pending area to be saved or cancelled.
    setStateActions({bar.btnNew, bar.btnEdit, bar.btnDel, bar.btnQuit}, {bar.btnSave, bar.btnCancel});

    grdPost_Area = new DataGrid(nullptr, this);
    grdPost_Area->setObjectName(QStringLiteral("grdPost_Area"));
    LoadGridLayout(conn, grdPost_Area, kTable, frmDM()->dsPost_Area, true);
    grdPost_Area->setReadOnly(true);
    grdPost_Area->setRowColors(true);
    grdPost_Area->setFitColumns(true);
    LoadSearchFields(ui->cbbField, conn, kTable, QStringLiteral("市籍"));

    ui->layout->addWidget(grdPost_Area, 1);
    setTabOrder(ui->btnAll, grdPost_Area);

    fillOnEntry(ui->cbbProvince,
                [this] { SetComboItems(ui->cbbProvince, PostAreaProvinces(*frmDM()->conQ)); });
    connect(ui->btnFind, &QPushButton::clicked, this, Guarded(this, &TfrmPost_Area::btnFindClick));
    connect(ui->edtKeyword, &QLineEdit::returnPressed, this, Guarded(this, &TfrmPost_Area::btnFindClick));
    connect(ui->btnAll, &QPushButton::clicked, this, Guarded(this, &TfrmPost_Area::btnAllClick));
}

TfrmPost_Area::~TfrmPost_Area() {
    if (g_postArea == this)
        g_postArea = nullptr;
}

void TfrmPost_Area::showing(Mode) {
    // Every opening starts by browsing, whatever the caption it was given.
    frmDM()->use(table());
    setMode(Mode::Browse);
    grdPost_Area->setFocus();
}

void TfrmPost_Area::newRecord() {
    table()->append();
    setMode(Mode::Add);
    ui->cbbProvince->setFocus();
}

void TfrmPost_Area::editCurrent() {
    // The mode switches only when the edit could start, so a refused edit leaves the screen
    // browsing.
    if (!RecordCommands::edit(*table()))
        return;
    setMode(Mode::Edit);
    ui->cbbProvince->setFocus();
}

void TfrmPost_Area::deleteCurrent() {
    // An empty table has nothing to delete, so no question is asked.
    if (table()->isEmpty())
        return;
    // Cancel is passed as the default button, so pressing Enter keeps the row.
    const QMessageBox::StandardButton answer = seams().messageBox(
        this, QStringLiteral("警告"), QStringLiteral("此操作不可逆，您确定要删除当前的邮政区域吗？"),
        Seams::Icon::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Ok)
        RecordCommands::remove(*table());
}

void TfrmPost_Area::saveCurrent() {
    try {
        table()->post();
    } catch (const RecordChangedError&) {
        setMode(Mode::Browse); // the row is browsed again, as another station left it
        throw;
    }
    setMode(Mode::Browse);
    ShowInformation(this, QStringLiteral("当前邮政区域保存成功！"));
}

void TfrmPost_Area::cancelCurrent() {
    table()->cancel();
    setMode(Mode::Browse);
}

void TfrmPost_Area::btnFindClick() {
    SearchGrid(ui->cbbField, grdPost_Area, *frmDM()->conQ, ui->edtKeyword, kTable);
}

void TfrmPost_Area::btnAllClick() {
    // Dropping the filter shows every area again.
    table()->setFiltered(false);
}
