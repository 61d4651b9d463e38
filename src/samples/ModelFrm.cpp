/*
 * Record screen for sample demands over the data module's dsT_Model. It adds, edits, deletes and
 * saves demands, fills lookup combos, and offers a print menu of three templates plus a mail
 * entry. The constructor records itself in g_model and installs callbacks with SampleLinks,
 * TfrmList and TfrmSort, so other screens can open a demand or drop a chosen customer or category
 * into it. Each callback holds a QPointer and does nothing once the screen is gone. The destructor
 * clears those registrations only when this instance is still the registered one.
 */
#include "ModelFrm.h"

#include "SampleLinks.h"
#include "core/Clock.h"
#include "core/Numbering.h"
#include "core/StoredKeys.h"
#include "core/TableObject.h"
#include "domain/masterdata/ChoiceCopy.h"
#include "domain/samples/ModelRules.h"
#include "masterdata/ListFrm.h"
#include "masterdata/LookupLists.h"
#include "masterdata/OtherFrm.h"
#include "masterdata/SortFrm.h"
#include "reports/MailReport.h"
#include "reports/ShowReport.h"
#include "widgets/AuthorityCheck.h"
#include "widgets/DMFrm.h"
#include "widgets/EditStateActions.h"
#include "widgets/FieldBinder.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include "ui_ModelFrm.h"

#include <QMenu>
#include <QPointer>

namespace {
// The most recently constructed screen, returned by frmModel; it is reset only by that same
// instance's destructor.
TfrmModel* g_model = nullptr;

// Key under which the list-choice callback is registered and from which ChoiceCopyFor picks the
// field copy; btnClientClick gives the list the same mark.
const QString kChoiceMark = QStringLiteral("需求记录");
} // namespace

TfrmModel* frmModel() {
    return g_model;
}

TfrmModel::TfrmModel(QWidget* parent)
    : RecordScreen(frmDM()->dsT_Model, {browseCaption(), addCaption(), editCaption()}, parent),
      ui(std::make_unique<Ui::ModelForm>()) {
    g_model = this;
    ui->setupUi(this);
    bindForm();
    const RecordBar& bar = addRecordBar(buildPrintMenu());
    // Quitting waits for the pending demand to be saved or cancelled.
    setStateActions(
        {bar.btnNew, bar.btnEdit, bar.btnDel, bar.btnPrior, bar.btnNext, bar.btnPrint, bar.btnQuit},
        {bar.btnSave, bar.btnCancel});
    onPick(ui->btnClient, [this] { btnClientClick(); });
    onPick(ui->btnDemandSort, [this] { btnDemandSortClick(); });
    connectLookups();

    QPointer<TfrmModel> self(this);
    SampleLinks::setModelEditor([self](const QString& caption) {
        if (self)
            self->Open(caption);
    });
    // The selection modes outlive one opening: a choice lands in the demand pending at that moment.
    TfrmList::RegisterChoiceTarget(kChoiceMark, [self](const ListRow& row) {
        // self is tested before table() is called, and a destroyed screen maps to Inactive, which
        // fails the check below, so a null self is never dereferenced.
        const DataState s = self ? self->table()->state() : DataState::Inactive;
        if (s != DataState::Insert && s != DataState::Edit)
            return;
        // Only a demand being added or edited receives the chosen row; in Browse mode the choice
        // is ignored.
        ChoiceCopyFor(kChoiceMark)->writeInto(*self->table(), row);
        self->ui->edtDemandSort->setFocus();
    });
    TfrmSort::RegisterSelectTarget(QString::fromUtf8(StoredKeys::Tree::Samples), [self](const QString& code) {
        if (self)
            self->takeChoice(QStringLiteral("DemandSort"), code, self->ui->edtName);
    });
}

TfrmModel::~TfrmModel() {
    // A newer screen may already have replaced g_model and the callbacks; only the registered
    // instance clears them, so destroying an older screen cannot unhook a live one.
    if (g_model == this) {
        g_model = nullptr;
        SampleLinks::setModelEditor({});
        TfrmList::RegisterChoiceTarget(kChoiceMark, {});
        TfrmSort::RegisterSelectTarget(QString::fromUtf8(StoredKeys::Tree::Samples), {});
    }
}

void TfrmModel::connectLookups() {
    namespace L = StoredKeys::Lookup;
    // Each row pairs a combo, its optional '+' button and the lookup type passed to LoadComboItems
    // with "Other"; the send-state and sign-state combos have no button.
    const std::tuple<QComboBox*, QToolButton*, const char*> lookups[] = {
        {ui->cbbModel, ui->btnAddModel, L::SampleModel},
        {ui->cbbCatenaSpec, ui->btnAddCatenaSpec, L::Series},
        {ui->cbbSafety, ui->btnAddSafety, L::Safety},
        {ui->cbbDCSpec, ui->btnAddDCSpec, L::DcPlug},
        {ui->cbbElectricSpec, ui->btnAddElectricSpec, L::Electric},
        {ui->cbbExportType, ui->btnAddExportType, L::OutputStyle},
        {ui->cbbSendType, nullptr, L::SampleSendState},
        {ui->cbbAcceptType, nullptr, L::SampleSignState},
    };
    for (const auto& [combo, plus, type] : lookups) {
        const QString t = QString::fromUtf8(type);
        // The loader captures the combo pointer and the type string by value, so it stays usable
        // after this loop ends.
        fillOnEntry(combo, [combo, t] {
            LoadComboItems(combo, *frmDM()->conQ, QStringLiteral("Other"), t, QStringLiteral("Name"));
        });
        if (!plus)
            continue;
        // The tooltip shows the lookup type the button opens.
        plus->setToolTip(t);
        connect(plus, &QToolButton::clicked, this, Guarded(this, [this, t] { openLookup(t); }));
    }
}

QMenu* TfrmModel::buildPrintMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmPrint"));
    const char* const captions[] = {"样品需求表(AC线要求)", "样品需求表(其它要求)", "样品需求表(自定格式)"};
    int n = 0;
    for (const char* caption : captions) {
        // Entries are numbered 01 to 03; e.g. the second gets object name mniModel02 and template
        // \Reports\Model_02.fr3.
        const QString number = QStringLiteral("%1").arg(++n, 2, 10, QLatin1Char('0'));
        AddPrintEntry(menu, this, QString::fromUtf8(caption), QStringLiteral("mniModel") + number,
                      QStringLiteral("\\Reports\\Model_%1.fr3").arg(number),
                      [this](const QString& report) { print(report); });
    }
    // The mail entry offers these three entries, checks the same PrintSample right that print
    // checks, and words the mail with SampleDemandMail.
    AddMailEntry(menu, this, {table(), Rights::PrintSample, &SampleDemandMail});
    return menu;
}

void TfrmModel::newRecord() {
    if (NoAuthority(frmDM()->UserAuthority, Rights::AddSample, this))
        return;
    try {
        // The computer's date, not the login's business date: the code is made from it too.
        StartNewModel(*table(), *frmDM()->conQ, appClock().now().date());
    } catch (const InvalidSerialError& e) {
        // A failed serial leaves the mode as it was; setMode(Add) is reached only when the new
        // demand has started.
        ShowError(this, QString::fromStdString(e.what()));
        return;
    }
    setMode(Mode::Add);
    ui->edtClient->setFocus();
}

void TfrmModel::editCurrent() {
    editRecord(Rights::EditSample, ui->edtName);
}

void TfrmModel::deleteCurrent() {
    if (NoAuthority(frmDM()->UserAuthority, Rights::DeleteSample, this))
        return;
    // An empty table has nothing to delete; this is checked after the right, so a missing right is
    // still reported.
    if (table()->isEmpty())
        return;
    // Cancel is the default button, so pressing Enter does not delete.
    if (seams().messageBox(this, QStringLiteral("警告"),
                           QStringLiteral("该操作无法恢复，您确定要删除当前的记录吗？"),
                           Seams::Icon::Question, QMessageBox::Ok | QMessageBox::Cancel,
                           QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    RecordCommands::remove(*table());
    setMode(Mode::Browse);
}

void TfrmModel::saveCurrent() {
    // A number box still holding text that is no number would otherwise save the field's last value.
    if (!binder()->numbersRead())
        return;
    ModelSave saved = ModelSave::Missing;
    try {
        saved = SaveModel(*table(), *frmDM()->conQ);
    } catch (const RecordChangedError&) {
        // Edit mode is left before the error is rethrown to whatever handles it higher up.
        setMode(Mode::Browse); // the demand is browsed again, as another station left it
        throw;
    }
    if (saved == ModelSave::Missing) {
        // With required fields missing, the screen stays in edit mode so they can be filled in.
        ShowError(this, QStringLiteral("以红色标记的为必填项目！"));
        return;
    }
    setMode(Mode::Browse);
}

void TfrmModel::btnClientClick() {
    // The list is parented to this screen's parent when there is one, otherwise to the screen
    // itself.
    TfrmList* list = EnsureFrmList(parentWidget() ? parentWidget() : this);
    list->listMark = QStringLiteral("Cout");
    // This mark sends the list's Select button to the callback registered under kChoiceMark in the
    // constructor.
    list->ChoiceMark = kChoiceMark;
    list->ShowSelectButton();
    seams().execModal(list);
}

void TfrmModel::btnDemandSortClick() {
    // An existing sort dialog is reused; only when there is none is a new one made.
    TfrmSort* sort = frmSort() ? frmSort() : new TfrmSort(parentWidget() ? parentWidget() : this);
    sort->SortType = QString::fromUtf8(StoredKeys::Tree::Samples);
    sort->FirstNode = QStringLiteral("需求分类");
    sort->setWindowTitle(QStringLiteral("送样资料管理 - [需求分类]"));
    sort->ShowSelectButton();
    seams().execModal(sort);
}

void TfrmModel::openLookup(const QString& type) {
    TfrmOther* other = frmOther() ? frmOther() : new TfrmOther(parentWidget() ? parentWidget() : this);
    other->OtherType = type;
    other->OtherMarker.clear(); // kept values only: nothing is chosen into the demand
    other->setWindowTitle(QStringLiteral("送样资料管理 - [%1]").arg(type));
    seams().execModal(other);
}

void TfrmModel::print(const QString& report) {
    // The right is checked here as well, because the print entries call this directly.
    if (NoAuthority(frmDM()->UserAuthority, Rights::PrintSample, this))
        return;
    ShowReport(report);
}
