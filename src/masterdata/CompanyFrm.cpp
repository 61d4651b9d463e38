/*
 * Keeps the company profile row in edit for as long as the screen is shown. On showing, the screen
 * moves to the first row, then either appends a row to an empty table or puts the stored row into
 * edit. OK posts the row and at once enters editing again, so the next change needs no extra step.
 */
#include "CompanyFrm.h"

#include "core/TableObject.h"
#include "widgets/DMFrm.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include "ui_CompanyFrm.h"

namespace {
const QString kCaption = QStringLiteral("企业信息");
}

TfrmCompany::TfrmCompany(QWidget* parent)
    : RecordScreen(frmDM()->dsCompany, {kCaption, kCaption, kCaption}, parent),
      ui(std::make_unique<Ui::CompanyForm>()) {
    ui->setupUi(this);
    bindForm();

    connect(ui->btnOK, &QPushButton::clicked, this, Guarded(this, &TfrmCompany::btnOKClick));
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmCompany::~TfrmCompany() = default;

void TfrmCompany::startEditing() {
    TableObject* t = table();
    if (t->isEmpty())
        t->append();
    else if (t->state() == DataState::Browse)
        t->edit();
}

void TfrmCompany::showing(Mode) {
    TableObject* t = frmDM()->use(table());
    t->first();
    startEditing();
    ui->edtName->setFocus();
}

void TfrmCompany::btnOKClick() {
    try {
        table()->post();
    } catch (const RecordChangedError&) {
        // Another station saved the profile first: its values are shown, editable again.
        startEditing();
        // Editing is resumed before the rethrow, so the reloaded values stay editable while the
        // refusal still reaches the Guarded slot wrapper.
        throw;
    }
    ShowInformation(this, QStringLiteral("您录入的企业信息已经保存！"));
    startEditing();
}
