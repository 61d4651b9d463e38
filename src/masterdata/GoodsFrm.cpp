/*
 * Runs the goods screen over dsT_Goods with a record bar. New, edit, delete and save arrive as
 * RecordScreen overrides, and each checks a user right first where one applies. Automatic coding
 * keeps m_generatedCode: proposeCode fills it from the row's category, and the table's
 * stateChanged signal clears it once the row stops being an insert. lockGeneratedCode locks the
 * code field only while that code exists and the box is ticked. The category tree and the safety
 * and unit lookups write back through select targets that hold a QPointer, so a choice arriving
 * after the screen is gone is dropped.
 */
#include "GoodsFrm.h"

#include "ListLinks.h"
#include "OtherFrm.h"
#include "SortFrm.h"
#include "core/Numbering.h"
#include "domain/masterdata/GoodsRules.h"
#include "widgets/AuthorityCheck.h"
#include "widgets/DMFrm.h"
#include "widgets/EditStateActions.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include "ui_GoodsFrm.h"

#include <QPointer>

namespace {
// The most recently constructed goods screen, cleared by its destructor only while it still points
// at that instance.
TfrmGoods* g_goods = nullptr;

// Each marker keys this screen's target in TfrmOther's registry and is handed to the lookup as
// OtherMarker, so a choice goes back to the matching field.
const QString kSafetyMarker = QStringLiteral("商品资料管理-安全规范");
const QString kUnitsMarker = QStringLiteral("商品资料管理-单位");
} // namespace

TfrmGoods* frmGoods() {
    return g_goods;
}

TfrmGoods::TfrmGoods(QWidget* parent)
    : RecordScreen(
          frmDM()->dsT_Goods,
          {QStringLiteral("浏览货物资料"), QStringLiteral("新增货物资料"), QStringLiteral("编辑货物资料")},
          parent),
      ui(std::make_unique<Ui::GoodsForm>()) {
    g_goods = this;
    ui->setupUi(this);
    bindForm();
    addRecordBar();
    onPick(ui->btnType, [this] { btnTypeClick(); });
    onPick(ui->btnSafety, [this] { btnSafetyClick(); });
    onPick(ui->btnUnits, [this] { btnUnitsClick(); });
    connect(ui->chkAuto, &QCheckBox::clicked, this, Guarded(this, &TfrmGoods::chkAutoClick));
    // A row that stops being pending (saved, cancelled, dropped) takes its generated code with it.
    connect(table(), &TableObject::stateChanged, this, [this](DataState s) {
        if (s != DataState::Insert)
            m_generatedCode.clear();
        lockGeneratedCode();
    });

    // Every callback registered below checks this guarded pointer, so a callback that outlives the
    // screen becomes a no-op.
    QPointer<TfrmGoods> self(this);
    ListLinks::setEditor(QStringLiteral("Goods"), [self](const QString& caption) {
        if (self)
            self->Open(caption);
    });
    TfrmSort::RegisterSelectTarget(QStringLiteral("Goods"), [self](const QString& code) {
        if (!self)
            return;
        self->takeChoice(QStringLiteral("Type"), code, self->ui->edtCode);
        // Only a new record gets a code: a stored record keeps the code other records know it by.
        if (self->ui->chkAuto->isChecked() && self->table()->state() == DataState::Insert)
            self->proposeCode();
    });
    TfrmOther::RegisterSelectTarget(kSafetyMarker, [self](const QString& name) {
        if (self)
            self->takeChoice(QStringLiteral("Safety"), name, self->ui->edtModel);
    });
    TfrmOther::RegisterSelectTarget(kUnitsMarker, [self](const QString& name) {
        if (self)
            self->takeChoice(QStringLiteral("Units"), name, self->ui->edtBarcode);
    });
}

TfrmGoods::~TfrmGoods() {
    if (g_goods == this) {
        g_goods = nullptr;
        ListLinks::setEditor(QStringLiteral("Goods"), {});
    }
}

void TfrmGoods::closed() {
    ListLinks::refreshCount(QStringLiteral("个货物记录"));
}

void TfrmGoods::newRecord() {
    // The right is checked before the mode changes or a row is appended, so a refusal leaves the
    // screen as it was.
    if (NoAuthority(frmDM()->UserAuthority, Rights::AddGoods, this))
        return;
    setMode(Mode::Add);
    table()->append();
    // No value means the browser has no current node or is showing another list, which brings up
    // the hint; an empty string means the root is selected, which leaves the category empty; any
    // other value fills it in.
    const std::optional<QString> category = ListLinks::selectedCategory(QStringLiteral("Goods"));
    if (!category)
        ShowInformation(this, QStringLiteral("在货物列表中选择目标类别，新建时即会自动填写！"));
    else if (!category->isEmpty())
        table()->setValue(QStringLiteral("Type"), *category);
    ui->edtType->setFocus();
}

void TfrmGoods::editCurrent() {
    editRecord(Rights::EditGoods, ui->edtType);
}

void TfrmGoods::deleteCurrent() {
    if (NoAuthority(frmDM()->UserAuthority, Rights::DeleteGoods, this))
        return;
    RecordCommands::remove(*table());
}

void TfrmGoods::saveCurrent() {
    // A price box still holding text that is no number would otherwise save the field's last value.
    if (!binder()->numbersRead())
        return;
    GoodsSave saved = GoodsSave::Missing;
    try {
        // SaveGoods refuses a row whose Type or Name is empty. A new row still showing the
        // generated code is posted with a fresh code drawn from its category if that one collides.
        // A typed code is first checked against T_Goods.
        saved = SaveGoods(*table(), m_generatedCode);
    } catch (const RecordChangedError&) {
        // The screen switches to browse before the rethrow, so its state matches the reloaded row.
        setMode(Mode::Browse); // the row is browsed again, as another station left it
        throw;
    }
    switch (saved) {
    case GoodsSave::Missing:
        ShowInformation(this, QStringLiteral("必需填写货物类别及名称。"));
        return;
    case GoodsSave::Duplicate:
        ShowError(this, QStringLiteral("数据库中已经存在此编号的货物资料！"));
        ui->edtCode->setFocus();
        return;
    case GoodsSave::Saved:
        break;
    }
    setMode(Mode::Browse);
}

void TfrmGoods::chkAutoClick() {
    // Only a pending new row in Add mode reacts; a stored record keeps its code.
    if (mode() != Mode::Add || table()->state() != DataState::Insert)
        return;
    if (ui->chkAuto->isChecked()) {
        proposeCode();
    } else {
        m_generatedCode.clear();
        table()->setValue(QStringLiteral("Code"), QString());
        lockGeneratedCode();
    }
    ui->edtCode->setFocus();
}

void TfrmGoods::proposeCode() {
    // The code is drawn from whatever category the row holds at this moment, so choosing a
    // category and then ticking the box gives a code from that category.
    const QString category = table()->value(QStringLiteral("Type")).toString();
    try {
        m_generatedCode =
            GetNewGoodsCode(*frmDM()->conQ, category, QStringLiteral("T_Goods"), QStringLiteral("Code"));
    } catch (const InvalidSerialError&) {
        m_generatedCode.clear();
        // setChecked does not emit clicked, so unticking the box here does not call chkAutoClick
        // again.
        ui->chkAuto->setChecked(false);
        lockGeneratedCode();
        ShowInformation(this, QStringLiteral("商品编码存在不规则数据，无法预计新的商品编码。"));
        return;
    }
    table()->setValue(QStringLiteral("Code"), m_generatedCode);
    lockGeneratedCode();
}

void TfrmGoods::lockGeneratedCode() {
    // A generated code is kept as proposed; unticking "自动" hands the field back to the user.
    binder()->setLocked(ui->edtCode, !m_generatedCode.isEmpty() && ui->chkAuto->isChecked());
}

void TfrmGoods::btnTypeClick() {
    TfrmSort* sort = frmSort() ? frmSort() : new TfrmSort(this);
    sort->ShowSelectButton();
    sort->SortType = QStringLiteral("Goods");
    sort->FirstNode = QStringLiteral("货物类别");
    sort->setWindowTitle(QStringLiteral("货物资料管理 - [货物类别]"));
    seams().execModal(sort);
}

namespace {
// Reuses the run's lookup screen if one exists and resets its type, caption and marker on every
// call, so the choice goes to the field that asked for it.
void openLookup(QWidget* parent, const QString& type, const QString& marker, const QString& caption) {
    TfrmOther* other = frmOther() ? frmOther() : new TfrmOther(parent);
    other->OtherType = type;
    other->setWindowTitle(caption);
    other->OtherMarker = marker;
    other->ShowSelectButton();
    seams().execModal(other);
}
} // namespace

void TfrmGoods::btnSafetyClick() {
    openLookup(this, QStringLiteral("安全规范"), kSafetyMarker, QStringLiteral("商品资料管理 - [安全规范]"));
}

void TfrmGoods::btnUnitsClick() {
    openLookup(this, QStringLiteral("数量单位"), kUnitsMarker, QStringLiteral("货币单位管理 - [数量单位]"));
}
