/*
 * Edits the rows of one Type of the shared Other table through the generic record screen. In
 * select mode it hands the current name to a callback registered under a marker. The opener sets
 * OtherType and OtherMarker before opening. Each opening then drops pending edits and reopens the
 * table filtered to that type, and each new row gets the type stamped before the user fills it.
 * Closing hides the select action again.
 */
#include "OtherFrm.h"

#include "core/SelectTargets.h"
#include "core/TableObject.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/EditStateActions.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include "ui_OtherFrm.h"

#include <QStyle>
#include <QToolBar>

namespace {
TfrmOther* g_other = nullptr;

// Shared by all instances and kept outside the screen, so a registration made before the screen
// exists still counts.
SelectTargets& selectTargets() {
    static SelectTargets targets;
    return targets;
}
} // namespace

TfrmOther* frmOther() {
    return g_other;
}

TfrmOther::TfrmOther(QWidget* parent)
    : RecordScreen(frmDM()->dsOther, {}, parent), ui(std::make_unique<Ui::OtherForm>()) {
    g_other = this;
    ui->setupUi(this);
    bindForm();

    const RecordBar& bar = addRecordBar(nullptr, false);
    btnSelect =
        insertBarAction("btnSelect", QStringLiteral("选择&R"), QStyle::SP_DialogApplyButton, &sepSelect);
    sepSelect->setVisible(false);
    btnSelect->setVisible(false);
    setStateActions({bar.btnNew, bar.btnEdit, bar.btnDel, bar.btnQuit}, {bar.btnSave, bar.btnCancel});
    connect(btnSelect, &QAction::triggered, this, Guarded(this, &TfrmOther::btnSelectClick));

    grdOther = NameRemarkGrid(frmDM()->dsOther, this, "grdOther");
    ui->layout->addWidget(grdOther, 1);
    setTabOrder(ui->edtTMemo, grdOther);
}

TfrmOther::~TfrmOther() {
    if (g_other == this)
        g_other = nullptr;
}

void TfrmOther::ShowSelectButton() {
    sepSelect->setVisible(true);
    btnSelect->setVisible(true);
}

void TfrmOther::RegisterSelectTarget(const QString& marker, std::function<void(const QString&)> target) {
    selectTargets().add(marker, std::move(target));
}

void TfrmOther::showing(Mode) {
    TableObject* t = table();
    RecordCommands::discard(*t);
    t->close();
    // The table is closed before the filter changes, so open() reads the rows of the type given
    // for this opening rather than keeping the previous list.
    t->setFilter({{QStringLiteral("Type"), FilterCondition::Op::Equal, OtherType, Qt::CaseSensitive}});
    t->setFiltered(true);
    t->open();
    updateStateActions();
    grdOther->setFocus();
}

void TfrmOther::newRecord() {
    table()->append();
    // Stamped at once, so the new row stays inside the filter and belongs to the list being
    // edited.
    table()->setValue(QStringLiteral("Type"), OtherType);
    ui->edtName->setFocus();
}

void TfrmOther::editCurrent() {
    if (RecordCommands::edit(*table()))
        ui->edtName->setFocus();
}

void TfrmOther::deleteCurrent() {
    RecordCommands::remove(*table());
}

void TfrmOther::saveCurrent() {
    table()->post();
}

void TfrmOther::cancelCurrent() {
    table()->cancel();
}

void TfrmOther::btnSelectClick() {
    // The name as the boxes show it, typed but unsaved included; the closing drops the unsaved row.
    const QString name = ui->edtName->text();
    if (selectTargets().call(OtherMarker, name))
        close(); // any other marker does nothing
}

void TfrmOther::closed() {
    sepSelect->setVisible(false);
    btnSelect->setVisible(false);
}
