#include "SendFrm.h"

#include "SampleLinks.h"
#include "core/Clock.h"
#include "core/Numbering.h"
#include "core/TableObject.h"
#include "domain/masterdata/ChoiceCopy.h"
#include "domain/samples/SendRules.h"
#include "masterdata/ListFrm.h"
#include "reports/MailReport.h"
#include "reports/ShowReport.h"
#include "widgets/DMFrm.h"
#include "widgets/EditStateActions.h"
#include "widgets/FieldBinder.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include "ui_SendFrm.h"

#include <QMenu>
#include <QPointer>

namespace {
TfrmSend* g_send = nullptr;

const QString kChoiceMark = QStringLiteral("货物寄送");
} // namespace

TfrmSend* frmSend() {
    return g_send;
}

TfrmSend::TfrmSend(QWidget* parent)
    : RecordScreen(frmDM()->dsT_Send, {browseCaption(), addCaption(), editCaption()}, parent),
      ui(std::make_unique<Ui::SendForm>()) {
    g_send = this;
    ui->setupUi(this);
    bindForm();
    addRecordBar(buildPrintMenu());
    onPick(ui->btnReceiver, [this] { btnReceiverClick(); });

    QPointer<TfrmSend> self(this);
    SampleLinks::setSendEditor([self](const QString& caption) {
        if (self)
            self->Open(caption);
    });
    TfrmList::RegisterChoiceTarget(kChoiceMark, [self](const ListRow& row) {
        if (!self)
            return;
        const DataState s = self->table()->state();
        if (s != DataState::Insert && s != DataState::Edit)
            return;
        if (const std::optional<ChoiceCopy> copy = ChoiceCopyFor(kChoiceMark)) {
            copy->writeInto(*self->table(), row);
            self->ui->edtGoods->setFocus();
        }
    });
}

TfrmSend::~TfrmSend() {
    if (g_send == this) {
        g_send = nullptr;
        SampleLinks::setSendEditor({});
        TfrmList::RegisterChoiceTarget(kChoiceMark, {});
    }
}

QMenu* TfrmSend::buildPrintMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmPrint"));
    AddPrintEntries(menu, this, QStringLiteral("mniSend"), SendPrintEntries(),
                    [](const QString& report) { ShowReport(report); });
    AddMailEntry(menu, this, {table(), Rights::None, &ShipmentMail});
    return menu;
}

void TfrmSend::newRecord() {
    DbConnection& conn = *frmDM()->conQ;
    QString code;
    try {
        code = NewSendCode(conn);
    } catch (const InvalidSerialError& e) {
        // No code can be worked out: no shipment without one.
        ShowError(this, QString::fromStdString(e.what()));
        return;
    }
    table()->append();
    table()->setValue(QStringLiteral("Code"), code);
    table()->setValue(QStringLiteral("SendDate"), appClock().now());
    FillSenderFromCompany(conn, *table());
    setMode(Mode::Add);
    ui->edtSendCop->setFocus();
}

void TfrmSend::editCurrent() {
    editRecord(Rights::None, ui->edtSendCop);
}

void TfrmSend::deleteCurrent() {
    if (table()->isEmpty())
        return;
    // A stored shipment is gone for good once deleted: a slip of the hand is asked about first.
    const QMessageBox::StandardButton answer = seams().messageBox(
        this, QStringLiteral("警告"), QStringLiteral("该操作无法恢复，您确定要删除当前的记录吗？"),
        Seams::Icon::Question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    RecordCommands::remove(*table());
}

void TfrmSend::saveCurrent() {
    // A number box still holding text that is no number would otherwise save the field's last value.
    if (!binder()->numbersRead())
        return;
    try {
        SaveShipment(*frmDM()->conQ, *table());
    } catch (const RecordChangedError&) {
        setMode(Mode::Browse); // the row is browsed again, as another station left it
        throw;
    }
    setMode(Mode::Browse);
}

void TfrmSend::btnReceiverClick() {
    // The browser is the run's own, kept beside the main window rather than under this screen.
    TfrmList* list = EnsureFrmList(parentWidget() ? parentWidget() : this);
    list->listMark = QStringLiteral("Cout");
    list->ChoiceMark = kChoiceMark;
    list->ShowSelectButton();
    seams().execModal(list);
}
