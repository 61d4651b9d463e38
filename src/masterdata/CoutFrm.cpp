/*
 * Runs the contact screen over dsT_Cout. The constructor records the instance as the run's contact
 * screen, then wires the buttons, the cascading country, province and city lists and a courier
 * print menu. It also hooks the category tree's select mode and the list browser's editor link to
 * the screen. showing() sets up the mode's buttons, then appends, edits or browses.
 * startNewContact and chkAutoClick share TempNewCode, the generated code that save() passes on
 * only while the automatic box is ticked. closed() resets the automatic coding and refreshes the
 * browser's record count.
 */
#include "CoutFrm.h"

#include "ListLinks.h"
#include "LookupLists.h"
#include "PostAreaFrm.h"
#include "SortFrm.h"
#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/StoredKeys.h"
#include "core/TableObject.h"
#include "domain/masterdata/ContactRules.h"
#include "domain/masterdata/RecordRules.h"
#include "reports/MailReport.h"
#include "reports/ShowReport.h"
#include "widgets/AuthorityCheck.h"
#include "widgets/DMFrm.h"
#include "widgets/EditStateActions.h"
#include "widgets/FieldBinder.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include "ui_CoutFrm.h"

#include <QMenu>
#include <QStyle>

namespace {
// The most recently constructed contact screen; its destructor clears it only while it still
// points at that instance.
TfrmCout* g_cout = nullptr;

const QString kMissing = QStringLiteral("以红色标注的项目不能为空！");
const QString kDuplicate = QStringLiteral("自定义编号已经存在，请检查您的录入！");
} // namespace

TfrmCout* frmCout() {
    return g_cout;
}

TfrmCout::TfrmCout(QWidget* parent)
    : RecordScreen(frmDM()->dsT_Cout, {browseCaption(), addCaption(), editCaption()}, parent),
      ui(std::make_unique<Ui::CoutForm>()) {
    // Set before the select target is registered, so a choice from the tree finds this screen
    // through frmCout().
    g_cout = this;
    ui->setupUi(this);
    bindForm();
    connectButtons();
    buildPrintMenu();

    // The tree's select mode outlives any one contact screen, so it reaches the screen of the moment.
    TfrmSort::RegisterSelectTarget(QString::fromUtf8(StoredKeys::Tree::Contacts), [](const QString& code) {
        // The screen is looked up when the choice arrives instead of capturing this, so a choice
        // made after the screen is destroyed does nothing.
        if (TfrmCout* screen = frmCout())
            screen->takeChoice(QStringLiteral("Type"), code, screen->ui->edtName);
    });
    // The destructor removes this editor link, but only while this instance is still the current
    // contact screen.
    ListLinks::setEditor(QStringLiteral("Cout"), [this](const QString& caption) { Open(caption); });
}

TfrmCout::~TfrmCout() {
    // When an older instance is destroyed after a newer one was built, the newer one's pointer and
    // editor link are left in place.
    if (g_cout == this) {
        g_cout = nullptr;
        ListLinks::setEditor(QStringLiteral("Cout"), {});
    }
}

void TfrmCout::connectButtons() {
    onPick(ui->btnType, [this] { btnTypeClick(); });
    // The lists read what is stored when they are entered, each after the choice before it.
    fillOnEntry(ui->cbbCountry, [this] { SetComboItems(ui->cbbCountry, ContactCountries()); });
    // The province list depends on the country text shown at the moment of entry, and the city
    // list on the province, so each list reflects the choice made in the box before it.
    fillOnEntry(ui->cbbProvince, [this] {
        SetComboItems(ui->cbbProvince, ProvinceChoices(*frmDM()->conQ, ui->cbbCountry->currentText()));
    });
    fillOnEntry(ui->cbbCity, [this] {
        SetComboItems(ui->cbbCity, CityChoices(*frmDM()->conQ, ui->cbbProvince->currentText()));
    });
    connectNavigator(ui->btnFirst, ui->btnPrior, ui->btnNext, ui->btnLast);
    connect(ui->btnPostArea, &QToolButton::clicked, this, Guarded(this, &TfrmCout::btnPostAreaClick));
    connect(ui->chkAuto, &QCheckBox::clicked, this, Guarded(this, &TfrmCout::chkAutoClick));
    connect(ui->btnSave, &QPushButton::clicked, this, Guarded(this, &TfrmCout::btnSaveClick));
    connect(ui->btnSaveNew, &QPushButton::clicked, this, Guarded(this, &TfrmCout::btnSaveNewClick));
    connect(ui->btnQuit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmCout::buildPrintMenu() {
    // The captions are read once: a change in the print-menu editor shows after a restart.
    auto* pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    // Each stem gives the submenu's object name, for example "mni" plus "YeWu" gives "mniYeWu",
    // and selects which waybill entries it lists.
    const std::pair<const char*, const char*> menus[] = {{"YeWu", "向业务投送快递"},
                                                         {"CaiWu", "向财务投送快递"}};
    for (const auto& [stem, title] : menus) {
        QMenu* sub = pmPrint->addMenu(QString::fromUtf8(title));
        sub->setObjectName(QStringLiteral("mni") + QString::fromLatin1(stem));
        AddPrintEntries(sub, this, sub->objectName(), WaybillEntries(QString::fromLatin1(stem)),
                        [](const QString& report) { ShowReport(report); });
    }
    ui->btnPrint->setMenu(pmPrint);
}

void TfrmCout::enterMode(Mode mode) {
    setMode(mode);
    ui->btnSave->setText(mode == Mode::Browse ? QStringLiteral("编辑(&E)") : QStringLiteral("保存(&S)"));
    ui->btnSaveNew->setVisible(mode == Mode::Add);
    ui->chkAuto->setVisible(mode == Mode::Add);
    ui->navCout->setVisible(mode == Mode::Browse);
    // The code field is editable only when adding with the automatic box unticked; in edit and
    // browse it stays locked, so a stored code is never retyped here.
    binder()->setLocked(ui->edtCode, mode != Mode::Add || !ui->chkAuto->isChecked());
}

void TfrmCout::showing(Mode mode) {
    enterMode(mode);
    switch (mode) {
    case Mode::Add:
        startNewContact();
        // The default country is set here, after startNewContact appends the row, so only an Add
        // opening gets it and save-and-new does not.
        table()->setValue(QStringLiteral("Country"), QStringLiteral("中国"));
        break;
    case Mode::Edit:
        // When the row cannot be put into edit, the screen drops back to browse and skips the
        // focus move.
        if (!RecordCommands::edit(*table())) {
            enterMode(Mode::Browse); // no contact to edit
            return;
        }
        ui->edtName->setFocus();
        break;
    case Mode::Browse:
        ui->btnSave->setFocus();
        break;
    }
}

// If no code can be generated, the code stays empty, the automatic box is unticked, the field is
// unlocked and focus goes to the code field.
void TfrmCout::startNewContact() {
    QString code;
    try {
        code = NewContactCode(*frmDM()->conQ);
    } catch (const InvalidSerialError& e) {
        // The latest code was typed by hand: the user types this one too rather than being stuck
        // with no new contact at all.
        ShowError(this, QString::fromStdString(e.what()));
    }
    TempNewCode = code;
    // The box is ticked only when a code was actually produced, so the tick always matches a
    // non-empty TempNewCode.
    ui->chkAuto->setChecked(!code.isEmpty());
    table()->append();
    table()->setValue(QStringLiteral("Code"), code);
    binder()->setLocked(ui->edtCode, !code.isEmpty());
    if (code.isEmpty())
        ui->edtCode->setFocus();
    else
        ui->edtName->setFocus();
}

void TfrmCout::chkAutoClick() {
    // Acts only on a pending new row in Add mode; in edit or browse the tick changes nothing.
    if (mode() != Mode::Add || table()->state() != DataState::Insert)
        return;
    // Ticking the box with no generated code available is undone at once, because there is no code
    // to put back.
    if (ui->chkAuto->isChecked() && TempNewCode.isEmpty()) {
        ui->chkAuto->setChecked(false); // no code could be worked out: it stays typed
        return;
    }
    if (ui->chkAuto->isChecked()) {
        table()->setValue(QStringLiteral("Code"), TempNewCode);
        binder()->setLocked(ui->edtCode, true);
        ui->edtName->setFocus();
    } else {
        table()->setValue(QStringLiteral("Code"), QString());
        binder()->setLocked(ui->edtCode, false);
        ui->edtCode->setFocus();
    }
}

bool TfrmCout::save() {
    // An empty string tells SaveContact that the code was typed; the generated code is passed only
    // while the box is ticked.
    const QString generated = ui->chkAuto->isChecked() ? TempNewCode : QString();
    ContactSave saved = ContactSave::Missing;
    try {
        saved = SaveContact(*frmDM()->conQ, *table(), generated);
    } catch (const RecordChangedError&) {
        // The screen switches to browse before the rethrow, so its buttons match the reloaded row
        // when the error is shown.
        enterMode(Mode::Browse); // the row is browsed again, as another station left it
        throw;
    }
    switch (saved) {
    case ContactSave::Missing:
        ShowError(this, kMissing);
        return false;
    case ContactSave::Duplicate:
        seams().messageBox(this, QStringLiteral("错误"), kDuplicate, Seams::Icon::Warning, QMessageBox::Ok,
                           QMessageBox::Ok);
        return false;
    case ContactSave::Saved:
        break;
    }
    return true;
}

void TfrmCout::btnSaveClick() {
    // In browse mode this button acts as Edit, as its caption set in enterMode shows; in the other
    // modes it saves.
    if (mode() == Mode::Browse) {
        if (table()->isEmpty())
            return; // no contact to edit
        // A stored contact that lacks a required field cannot be put into editing.
        if (!MissingFields(*table(), RequiredContactFields()).isEmpty()) {
            ShowError(this, kMissing);
            return;
        }
        if (!RecordCommands::edit(*table()))
            return;
        enterMode(Mode::Edit);
        ui->edtName->setFocus();
        return;
    }
    // A refused save keeps the current mode and values, so the user can correct them and press the
    // button again.
    if (!save())
        return;
    enterMode(Mode::Browse);
    ui->btnSave->setFocus();
}

void TfrmCout::btnSaveNewClick() {
    if (!save())
        return;
    startNewContact(); // the next contact's country is left empty
}

void TfrmCout::btnTypeClick() {
    // Reuses the run's category screen if one exists, or else builds one under this screen's
    // parent.
    TfrmSort* sort = frmSort() ? frmSort() : new TfrmSort(parentWidget());
    sort->SortType = QString::fromUtf8(StoredKeys::Tree::Contacts);
    sort->FirstNode = QStringLiteral("往来类别");
    sort->setWindowTitle(QStringLiteral("往来资料管理 - [往来类别]"));
    sort->ShowSelectButton();
    seams().execModal(sort);
}

void TfrmCout::btnPostAreaClick() {
    // Stops when NoAuthority reports that the user lacks the right to edit postal areas.
    if (NoAuthority(frmDM()->UserAuthority, Rights::EditPostAreas, this))
        return;
    TfrmPost_Area::OpenShared(parentWidget());
}

void TfrmCout::closed() {
    // The next opening starts with automatic codes again; no record is touched.
    ui->chkAuto->setChecked(true);
    // Relocks the code field so the state matches the ticked box for the next opening.
    binder()->setLocked(ui->edtCode, true);
    ListLinks::refreshCount(QStringLiteral("个往来记录"));
}
