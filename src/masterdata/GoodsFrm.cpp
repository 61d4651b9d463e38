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

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
TfrmGoods* g_goods = nullptr;

const QString kSafetyMarker = QStringLiteral("商品资料管理-安全规范");
const QString kUnitsMarker = QStringLiteral("商品资料管理-单位");

// A field with its pick button, as one cell of the grid.
QHBoxLayout* withButton(QWidget* field, QWidget* button) {
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(field, 1);
    row->addWidget(button);
    return row;
}
} // namespace

TfrmGoods* frmGoods() {
    return g_goods;
}

TfrmGoods::TfrmGoods(QWidget* parent)
    : RecordScreen(
          frmDM()->dsT_Goods,
          {QStringLiteral("浏览货物资料"), QStringLiteral("新增货物资料"), QStringLiteral("编辑货物资料")},
          parent) {
    g_goods = this;
    setObjectName(QStringLiteral("frmGoods"));
    resize(800, 540);

    QToolBar* bar = AddRecordToolBar(this, btnNew, btnEdit, btnDel, btnSave, btnCancel);
    bar->addSeparator();
    addPriorNext(bar, btnPrior, btnNext);
    bar->addSeparator();
    btnQuit = AddQuitButton(bar);

    edtType = lineField("edtType", QStringLiteral("Type"));
    edtCode = lineField("edtCode", QStringLiteral("Code"));
    chkAuto = new QCheckBox(QStringLiteral("自动"), this);
    chkAuto->setObjectName(QStringLiteral("chkAuto"));
    edtSafety = lineField("edtSafety", QStringLiteral("Safety"));
    edtName = lineField("edtName", QStringLiteral("Name"));
    edtModel = lineField("edtModel", QStringLiteral("Model"));
    edtSpec = lineField("edtSpec", QStringLiteral("Spec"));
    edtBarcode = lineField("edtBarcode", QStringLiteral("Barcode"));
    edtUnits = lineField("edtUnits", QStringLiteral("Units"));
    edtInPrice = lineField("edtInPrice", QStringLiteral("InPrice"));
    edtOutPrice = lineField("edtOutPrice", QStringLiteral("OutPrice"));
    edtProduct = lineField("edtProduct", QStringLiteral("Product"));
    memTMemo = memoField("memTMemo", QStringLiteral("TMemo"));
    memTMemo->setMinimumHeight(60);
    QToolButton* btnType = pickButton("btnType", [this] { btnTypeClick(); });
    QToolButton* btnSafety = pickButton("btnSafety", [this] { btnSafetyClick(); });
    QToolButton* btnUnits = pickButton("btnUnits", [this] { btnUnitsClick(); });

    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(4);
    codeRow->addWidget(edtCode, 1);
    codeRow->addWidget(chkAuto);

    auto* main = new QGridLayout;
    main->setColumnStretch(1, 1);
    main->setColumnStretch(4, 1);
    main->setColumnMinimumWidth(2, 16);
    int row = 0;
    auto pair = [&](int column, const QString& caption, QWidget* field, QLayout* cell,
                    bool required = false) {
        main->addWidget(fieldLabel(caption, field, required), row, column, Qt::AlignRight);
        if (cell)
            main->addLayout(cell, row, column + 1);
        else
            main->addWidget(field, row, column + 1);
    };
    pair(0, QStringLiteral("货物类别："), edtType, withButton(edtType, btnType), true);
    pair(3, QStringLiteral("货物编号："), edtCode, codeRow);
    ++row;
    pair(0, QStringLiteral("安全规范："), edtSafety, withButton(edtSafety, btnSafety));
    pair(3, QStringLiteral("货物名称："), edtName, nullptr, true);
    ++row;
    pair(0, QStringLiteral("货物型号："), edtModel, nullptr);
    pair(3, QStringLiteral("货物规格："), edtSpec, nullptr);
    ++row;
    pair(0, QStringLiteral("货物条码："), edtBarcode, nullptr);
    pair(3, QStringLiteral("数量单位："), edtUnits, withButton(edtUnits, btnUnits));
    ++row;
    pair(0, QStringLiteral("货物进价："), edtInPrice, nullptr);
    pair(3, QStringLiteral("货物售价："), edtOutPrice, nullptr);
    ++row;
    main->addWidget(fieldLabel(QStringLiteral("生产厂家："), edtProduct), row, 0, Qt::AlignRight);
    main->addWidget(edtProduct, row, 1, 1, 4);
    ++row;
    main->addWidget(fieldLabel(QStringLiteral("备          注："), memTMemo), row, 0,
                    Qt::AlignRight | Qt::AlignTop);
    main->addWidget(memTMemo, row, 1, 1, 4);
    main->setRowStretch(row, 1);

    // The further text columns, three columns of captions and boxes, Text01 to Text17 down each column.
    static const char* const kOtherCaptions[] = {
        "材质：",   "加厚方式：", "外径：",    "壁厚：",    "长度：",   "L接头长度：",
        "R/L：",    "扣型：",     "OD：",      "ID：",      "台肩：",   "耐磨带：",
        "内涂层：", "磷化：",     "自定义1：", "自定义2：", "自定义3："};
    // A heading label rather than a group box title: the title cuts off the closing bracket.
    auto* otherTitle = new QLabel(QStringLiteral("【其他参数】"), this);
    auto* otherBox = new QFrame(this);
    otherBox->setFrameShape(QFrame::StyledPanel);
    auto* other = new QGridLayout(otherBox);
    // The keyboard goes through the fields as they are laid out, each pick button after its field.
    QList<QWidget*> order{edtType,    btnType,     edtCode,    chkAuto,    edtSafety, btnSafety,
                          edtName,    edtModel,    edtSpec,    edtBarcode, edtUnits,  btnUnits,
                          edtInPrice, edtOutPrice, edtProduct, memTMemo};
    for (int i = 0; i < 17; ++i) {
        const QString field = QStringLiteral("Text%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        QLineEdit* e = lineField(("edt" + field).toLatin1().constData(), field);
        const int column = i / 6 * 2;
        other->addWidget(fieldLabel(QString::fromUtf8(kOtherCaptions[i]), e), i % 6, column, Qt::AlignRight);
        other->addWidget(e, i % 6, column + 1);
        other->setColumnStretch(column + 1, 1);
        order << e;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(main, 1);
    layout->addWidget(otherTitle);
    layout->addWidget(otherBox);

    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    setStateActions({btnNew, btnEdit, btnDel, btnPrior, btnNext}, {btnSave, btnCancel});
    setOpeningCommands([this] { btnNewClick(); }, [this] { btnEditClick(); });
    connect(btnNew, &QAction::triggered, this, Guarded(this, &TfrmGoods::btnNewClick));
    connect(btnEdit, &QAction::triggered, this, Guarded(this, &TfrmGoods::btnEditClick));
    connect(btnDel, &QAction::triggered, this, Guarded(this, &TfrmGoods::btnDelClick));
    connect(btnSave, &QAction::triggered, this, Guarded(this, &TfrmGoods::btnSaveClick));
    connect(btnCancel, &QAction::triggered, this, Guarded(this, &TfrmGoods::btnCancelClick));
    connect(btnQuit, &QAction::triggered, this, &QDialog::accept);
    connect(chkAuto, &QCheckBox::clicked, this, Guarded(this, &TfrmGoods::chkAutoClick));
    // A row that stops being pending (saved, cancelled, dropped) takes its generated code with it.
    connect(table(), &TableObject::stateChanged, this, [this](DataState s) {
        if (s != DataState::Insert)
            m_generatedCode.clear();
        lockGeneratedCode();
    });

    QPointer<TfrmGoods> self(this);
    ListLinks::setEditor(QStringLiteral("Goods"), [self](const QString& caption) {
        if (self)
            self->Open(caption);
    });
    TfrmSort::RegisterSelectTarget(QStringLiteral("Goods"), [self](const QString& code) {
        if (!self)
            return;
        self->receive(QStringLiteral("Type"), code, self->edtCode);
        // Only a new record gets a code: a stored record keeps the code other records know it by.
        if (self->chkAuto->isChecked() && self->table()->state() == DataState::Insert)
            self->proposeCode();
    });
    TfrmOther::RegisterSelectTarget(kSafetyMarker, [self](const QString& name) {
        if (self)
            self->receive(QStringLiteral("Safety"), name, self->edtModel);
    });
    TfrmOther::RegisterSelectTarget(kUnitsMarker, [self](const QString& name) {
        if (self)
            self->receive(QStringLiteral("Units"), name, self->edtBarcode);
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

void TfrmGoods::btnNewClick() {
    if (NoAuthority(frmDM()->UserAuthority, Rights::AddGoods, this))
        return;
    setMode(Mode::Add);
    table()->append();
    const std::optional<QString> category = ListLinks::selectedCategory(QStringLiteral("Goods"));
    if (!category)
        ShowInformation(this, QStringLiteral("在货物列表中选择目标类别，新建时即会自动填写！"));
    else if (!category->isEmpty())
        table()->setValue(QStringLiteral("Type"), *category);
    edtType->setFocus();
}

void TfrmGoods::btnEditClick() {
    editRecord(Rights::EditGoods, edtType);
}

void TfrmGoods::btnDelClick() {
    if (NoAuthority(frmDM()->UserAuthority, Rights::DeleteGoods, this))
        return;
    RecordCommands::remove(*table());
}

void TfrmGoods::btnSaveClick() {
    // A price box still holding text that is no number would otherwise save the field's last value.
    if (!binder()->numbersRead())
        return;
    GoodsSave saved = GoodsSave::Missing;
    try {
        saved = SaveGoods(*table(), m_generatedCode);
    } catch (const RecordChangedError&) {
        setMode(Mode::Browse); // the row is browsed again, as another station left it
        throw;
    }
    switch (saved) {
    case GoodsSave::Missing:
        ShowInformation(this, QStringLiteral("必需填写货物类别及名称。"));
        return;
    case GoodsSave::Duplicate:
        ShowError(this, QStringLiteral("数据库中已经存在此编号的货物资料！"));
        edtCode->setFocus();
        return;
    case GoodsSave::Saved:
        break;
    }
    setMode(Mode::Browse);
}

void TfrmGoods::btnCancelClick() {
    cancelRecord();
}

void TfrmGoods::chkAutoClick() {
    if (mode() != Mode::Add || table()->state() != DataState::Insert)
        return;
    if (chkAuto->isChecked()) {
        proposeCode();
    } else {
        m_generatedCode.clear();
        table()->setValue(QStringLiteral("Code"), QString());
        lockGeneratedCode();
    }
    edtCode->setFocus();
}

void TfrmGoods::proposeCode() {
    const QString category = table()->value(QStringLiteral("Type")).toString();
    try {
        m_generatedCode =
            GetNewGoodsCode(*frmDM()->conQ, category, QStringLiteral("T_Goods"), QStringLiteral("Code"));
    } catch (const InvalidSerialError&) {
        m_generatedCode.clear();
        chkAuto->setChecked(false);
        lockGeneratedCode();
        ShowInformation(this, QStringLiteral("商品编码存在不规则数据，无法预计新的商品编码。"));
        return;
    }
    table()->setValue(QStringLiteral("Code"), m_generatedCode);
    lockGeneratedCode();
}

void TfrmGoods::lockGeneratedCode() {
    // A generated code is kept as proposed; unticking "自动" hands the field back to the user.
    binder()->setLocked(edtCode, !m_generatedCode.isEmpty() && chkAuto->isChecked());
}

void TfrmGoods::receive(const QString& field, const QString& value, QWidget* next) {
    const DataState s = table()->state();
    if (s != DataState::Insert && s != DataState::Edit)
        return;
    table()->setValue(field, value);
    next->setFocus();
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
