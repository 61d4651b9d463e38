#include "OtherFrm.h"

#include "core/SelectTargets.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/EditStateActions.h"
#include "widgets/FieldBinder.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
TfrmOther* g_other = nullptr;

SelectTargets& selectTargets() {
    static SelectTargets targets;
    return targets;
}
} // namespace

TfrmOther* frmOther() {
    return g_other;
}

TfrmOther::TfrmOther(QWidget* parent) : QDialog(parent) {
    g_other = this;
    setObjectName(QStringLiteral("frmOther"));
    resize(680, 440);
    TableObject* t = frmDM()->tblOther;

    QToolBar* bar = AddRecordToolBar(this, btnNew, btnEdit, btnDel, btnSave, btnCancel);
    sepSelect = bar->addSeparator();
    btnSelect = AddToolAction(bar, "btnSelect", QStringLiteral("选择&R"),
                              style()->standardIcon(QStyle::SP_DialogApplyButton));
    bar->addSeparator();
    btnQuit = AddQuitButton(bar);
    sepSelect->setVisible(false);
    btnSelect->setVisible(false);

    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtTMemo = new QLineEdit(this);
    edtTMemo->setObjectName(QStringLiteral("edtTMemo"));
    edtType = new QLineEdit(this);
    edtType->setObjectName(QStringLiteral("edtType"));
    edtType->hide();
    auto* nameLabel = new QLabel(QStringLiteral("名称："), this);
    nameLabel->setBuddy(edtName);
    auto* memoLabel = new QLabel(QStringLiteral("备注："), this);
    memoLabel->setBuddy(edtTMemo);
    auto* row = new QHBoxLayout;
    row->addWidget(nameLabel);
    row->addWidget(edtName, 1);
    row->addWidget(memoLabel);
    row->addWidget(edtTMemo, 2);

    m_binder = new FieldBinder(frmDM()->dsOther, this);
    m_binder->bind(edtName, QStringLiteral("Name"));
    m_binder->bind(edtTMemo, QStringLiteral("TMemo"));
    m_binder->bind(edtType, QStringLiteral("Type"));

    grdOther = NameRemarkGrid(frmDM()->dsOther, this, "grdOther");

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(row);
    layout->addWidget(grdOther, 1);
    setTabOrder(edtName, edtTMemo);
    setTabOrder(edtTMemo, grdOther);

    m_states = new EditStateActions(t, {btnNew, btnEdit, btnDel, btnQuit}, {btnSave, btnCancel}, this);
    connect(btnNew, &QAction::triggered, this, Guarded(this, &TfrmOther::btnNewClick));
    connect(btnEdit, &QAction::triggered, this, Guarded(this, &TfrmOther::btnEditClick));
    connect(btnDel, &QAction::triggered, this, Guarded(this, &TfrmOther::btnDelClick));
    connect(btnSave, &QAction::triggered, this, Guarded(this, &TfrmOther::btnSaveClick));
    connect(btnCancel, &QAction::triggered, this, Guarded(this, &TfrmOther::btnCancelClick));
    connect(btnSelect, &QAction::triggered, this, Guarded(this, &TfrmOther::btnSelectClick));
    connect(btnQuit, &QAction::triggered, this, &QDialog::accept);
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

void TfrmOther::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmOther::FormShow() {
    TableObject* t = frmDM()->tblOther;
    RecordCommands::discard(*t);
    t->close();
    t->setFilter({{QStringLiteral("Type"), FilterCondition::Op::Equal, OtherType, Qt::CaseSensitive}});
    t->setFiltered(true);
    t->open();
    m_states->update();
    grdOther->setFocus();
}

void TfrmOther::btnNewClick() {
    TableObject* t = frmDM()->tblOther;
    t->append();
    t->setValue(QStringLiteral("Type"), OtherType);
    edtName->setFocus();
}

void TfrmOther::btnEditClick() {
    if (RecordCommands::edit(*frmDM()->tblOther))
        edtName->setFocus();
}

void TfrmOther::btnDelClick() {
    RecordCommands::remove(*frmDM()->tblOther);
}

void TfrmOther::btnSaveClick() {
    frmDM()->tblOther->post();
}

void TfrmOther::btnCancelClick() {
    frmDM()->tblOther->cancel();
}

void TfrmOther::btnSelectClick() {
    // The name as the boxes show it, typed but unsaved included; the closing drops the unsaved row.
    const QString name = edtName->text();
    if (selectTargets().call(OtherMarker, name))
        close(); // any other marker does nothing
}

void TfrmOther::done(int result) {
    RecordCommands::discard(*frmDM()->tblOther);
    sepSelect->setVisible(false);
    btnSelect->setVisible(false);
    QDialog::done(result);
}
