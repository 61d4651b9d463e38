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
#include "widgets/ToolActions.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
TfrmModel* g_model = nullptr;

const QString kChoiceMark = QStringLiteral("需求记录");

// Two columns of caption and field in a panel, filled row by row.
class FieldGrid {
public:
    FieldGrid(QWidget* box, std::function<QLabel*(const QString&, QWidget*, bool)> label)
        : m_grid(new QGridLayout(box)), m_label(std::move(label)) {
        m_grid->setColumnStretch(1, 1);
        m_grid->setColumnStretch(4, 1);
        m_grid->setColumnMinimumWidth(2, 16);
    }
    // The next cell: left column, then right column, then the next row.
    void add(const QString& caption, QWidget* field, bool required = false, QWidget* extra = nullptr) {
        const int column = m_right ? 3 : 0;
        m_grid->addWidget(m_label(caption, field, required), m_row, column, Qt::AlignRight);
        if (extra) {
            auto* pair = new QHBoxLayout;
            pair->setSpacing(2);
            pair->addWidget(field, 1);
            pair->addWidget(extra);
            m_grid->addLayout(pair, m_row, column + 1);
        } else {
            m_grid->addWidget(field, m_row, column + 1);
        }
        if (m_right)
            ++m_row;
        m_right = !m_right;
    }
    // A field across both columns on a row of its own.
    void addWide(const QString& caption, QWidget* field) {
        if (m_right) {
            ++m_row;
            m_right = false;
        }
        QLabel* l = m_label(caption, field, false);
        m_grid->addWidget(l, m_row, 0, Qt::AlignRight | Qt::AlignTop);
        m_grid->addWidget(field, m_row, 1, 1, 4);
        ++m_row;
    }

private:
    QGridLayout* m_grid;
    std::function<QLabel*(const QString&, QWidget*, bool)> m_label;
    int m_row = 0;
    bool m_right = false;
};
// A titled section: a heading label over a framed panel (a group box title cuts off the closing
// bracket). Answers the section and puts the panel into `panel`.
QWidget* section(QWidget* parent, const QString& title, QWidget*& panel) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(title, box));
    auto* frame = new QFrame(box);
    frame->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(frame, 1);
    panel = frame;
    return box;
}
} // namespace

TfrmModel* frmModel() {
    return g_model;
}

TfrmModel::TfrmModel(QWidget* parent)
    : RecordScreen(frmDM()->dsT_Model, {browseCaption(), addCaption(), editCaption()}, parent) {
    g_model = this;
    setObjectName(QStringLiteral("frmModel"));
    resize(820, 640);

    QToolBar* bar = AddRecordToolBar(this, btnNew, btnEdit, btnDel, btnSave, btnCancel);
    bar->addSeparator();
    addPriorNext(bar, btnPrior, btnNext);
    btnPrint = AddToolAction(bar, "btnPrint", QStringLiteral("打印&P"),
                             style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    bar->addSeparator();
    btnQuit = AddQuitButton(bar);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(buildHeader());
    layout->addWidget(buildSample(), 1);
    layout->addWidget(buildMaking());
    buildPrintMenu();
    if (auto* printButton = qobject_cast<QToolButton*>(bar->widgetForAction(btnPrint))) {
        printButton->setPopupMode(QToolButton::InstantPopup);
        // Alt+P triggers the action, which would otherwise do nothing: it drops the menu down too.
        connect(btnPrint, &QAction::triggered, printButton, &QToolButton::showMenu);
    }
    for (int i = 1; i < m_order.size(); ++i)
        setTabOrder(m_order[i - 1], m_order[i]);

    setStateActions({btnNew, btnEdit, btnDel, btnPrior, btnNext, btnPrint, btnQuit}, {btnSave, btnCancel});
    setOpeningCommands([this] { btnNewClick(); }, [this] { btnEditClick(); });
    connect(btnNew, &QAction::triggered, this, Guarded(this, &TfrmModel::btnNewClick));
    connect(btnEdit, &QAction::triggered, this, Guarded(this, &TfrmModel::btnEditClick));
    connect(btnDel, &QAction::triggered, this, Guarded(this, &TfrmModel::btnDelClick));
    connect(btnSave, &QAction::triggered, this, Guarded(this, &TfrmModel::btnSaveClick));
    connect(btnCancel, &QAction::triggered, this, Guarded(this, &TfrmModel::btnCancelClick));
    connect(btnQuit, &QAction::triggered, this, &QDialog::reject);

    QPointer<TfrmModel> self(this);
    SampleLinks::setModelEditor([self](const QString& caption) {
        if (self)
            self->Open(caption);
    });
    // The selection modes outlive one opening: a choice lands in the demand pending at that moment.
    TfrmList::RegisterChoiceTarget(kChoiceMark, [self](const ListRow& row) {
        const DataState s = self ? self->table()->state() : DataState::Inactive;
        if (s != DataState::Insert && s != DataState::Edit)
            return;
        ChoiceCopyFor(kChoiceMark)->writeInto(*self->table(), row);
        self->edtDemandSort->setFocus();
    });
    TfrmSort::RegisterSelectTarget(QString::fromUtf8(StoredKeys::Tree::Samples), [self](const QString& code) {
        const DataState s = self ? self->table()->state() : DataState::Inactive;
        if (s != DataState::Insert && s != DataState::Edit)
            return;
        self->table()->setValue(QStringLiteral("DemandSort"), code);
        self->edtName->setFocus();
    });
}

TfrmModel::~TfrmModel() {
    if (g_model == this) {
        g_model = nullptr;
        SampleLinks::setModelEditor({});
        TfrmList::RegisterChoiceTarget(kChoiceMark, {});
        TfrmSort::RegisterSelectTarget(QString::fromUtf8(StoredKeys::Tree::Samples), {});
    }
}

QComboBox* TfrmModel::lookupCombo(const char* objectName, const QString& field, const char* type) {
    QComboBox* c = comboField(objectName, field);
    m_comboTypes.insert(c, QString::fromUtf8(type));
    c->installEventFilter(this);
    return c;
}

QToolButton* TfrmModel::plusButton(const char* objectName, const char* type) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setText(QStringLiteral("+"));
    b->setFocusPolicy(Qt::StrongFocus);
    b->setToolTip(QString::fromUtf8(type));
    connect(b, &QToolButton::clicked, this,
            Guarded(this, [this, t = QString::fromUtf8(type)] { openLookup(t); }));
    return b;
}

QWidget* TfrmModel::buildHeader() {
    QWidget* panel = nullptr;
    QWidget* box = section(this, QStringLiteral("【表头信息】"), panel);
    FieldGrid grid(panel, [this](const QString& c, QWidget* f, bool r) { return fieldLabel(c, f, r); });
    QLineEdit* code = lineField("edtCode", QStringLiteral("Code"));
    QLineEdit* oldCode = lineField("edtOldCode", QStringLiteral("OldCode"));
    edtClient = lineField("edtClient", QStringLiteral("Client"));
    QToolButton* btnClient = pickButton("btnClient", [this] { btnClientClick(); });
    btnClient->setToolTip(QStringLiteral("选择需求客户"));
    QLineEdit* clientCode = lineField("edtClientCode", QStringLiteral("ClientCode"));
    QLineEdit* sample = lineField("edtSample", QStringLiteral("Sample"));
    QDateTimeEdit* date = dateField("dtpDate", QStringLiteral("Date"));
    edtDemandSort = lineField("edtDemandSort", QStringLiteral("DemandSort"));
    QToolButton* btnDemandSort = pickButton("btnDemandSort", [this] { btnDemandSortClick(); });
    btnDemandSort->setToolTip(QStringLiteral("选择需求类型"));
    QDateTimeEdit* demandDate = dateField("dtpDemandDate", QStringLiteral("DemandDate"));
    // Generated or picked, never typed: a typed category code could name no node of the tree.
    for (QLineEdit* e : {code, oldCode, edtClient, clientCode, sample, edtDemandSort})
        binder()->setLocked(e, true);

    grid.add(QStringLiteral("需求单号："), code);
    grid.add(QStringLiteral("旧制编号："), oldCode);
    grid.add(QStringLiteral("需求客户："), edtClient, true, btnClient);
    grid.add(QStringLiteral("客户编号："), clientCode);
    grid.add(QStringLiteral("打样编号："), sample);
    grid.add(QStringLiteral("报备日期："), date);
    grid.add(QStringLiteral("需求类型："), edtDemandSort, true, btnDemandSort);
    grid.add(QStringLiteral("需求日期："), demandDate);
    m_order << code << oldCode << edtClient << btnClient << clientCode << sample << date << edtDemandSort
            << btnDemandSort << demandDate;
    return box;
}

QWidget* TfrmModel::buildSample() {
    namespace L = StoredKeys::Lookup;
    QWidget* panel = nullptr;
    QWidget* box = section(this, QStringLiteral("【样品信息】"), panel);
    FieldGrid grid(panel, [this](const QString& c, QWidget* f, bool r) { return fieldLabel(c, f, r); });
    edtName = lineField("edtName", QStringLiteral("Name"));
    QLineEdit* modelType = lineField("edtModelType", QStringLiteral("ModelType"));
    grid.add(QStringLiteral("样品名称："), edtName, true);
    grid.add(QStringLiteral("样品类型："), modelType, true);
    m_order << edtName << modelType;
    struct Combo {
        const char* combo;
        const char* field;
        const char* type;
        const char* plus;
        const char* caption;
    };
    const Combo combos[] = {
        {"cbbModel", "Model", L::SampleModel, "btnAddModel", "样品型号："},
        {"cbbCatenaSpec", "CatenaSpec", L::Series, "btnAddCatenaSpec", "系列规格："},
        {"cbbSafety", "Safety", L::Safety, "btnAddSafety", "安全规范："},
        {"cbbDCSpec", "DCSpec", L::DcPlug, "btnAddDCSpec", "DC头规格："},
        {"cbbElectricSpec", "ElectricSpec", L::Electric, "btnAddElectricSpec", "电气规格："},
        {"cbbExportType", "ExportType", L::OutputStyle, "btnAddExportType", "输出式样："},
    };
    for (const Combo& c : combos) {
        QComboBox* combo = lookupCombo(c.combo, QString::fromLatin1(c.field), c.type);
        QToolButton* plus = plusButton(c.plus, c.type);
        grid.add(QString::fromUtf8(c.caption), combo, false, plus);
        m_order << combo << plus;
    }
    QLineEdit* amount = lineField("edtAmount", QStringLiteral("Amount"));
    grid.add(QStringLiteral("数量："), amount);
    QPlainTextEdit* memo = memoField("memTMemo", QStringLiteral("TMemo"));
    memo->setMinimumHeight(50);
    grid.addWide(QStringLiteral("备         注："), memo);
    m_order << amount << memo;
    return box;
}

QWidget* TfrmModel::buildMaking() {
    namespace L = StoredKeys::Lookup;
    QWidget* panel = nullptr;
    QWidget* box = section(this, QStringLiteral("【制作送样】"), panel);
    FieldGrid grid(panel, [this](const QString& c, QWidget* f, bool r) { return fieldLabel(c, f, r); });
    QDateTimeEdit* produce = dateField("dtpProduceDate", QStringLiteral("ProduceDate"));
    QDateTimeEdit* send = dateField("dtpSendDate", QStringLiteral("SendDate"));
    QDateTimeEdit* finish = dateField("dtpFinishDate", QStringLiteral("FinishDate"));
    QComboBox* sendType = lookupCombo("cbbSendType", QStringLiteral("SendType"), L::SampleSendState);
    QComboBox* acceptType = lookupCombo("cbbAcceptType", QStringLiteral("AcceptType"), L::SampleSignState);
    QLineEdit* materiel = lineField("edtMaterielCode", QStringLiteral("MaterielCode"));
    QLineEdit* accept = lineField("edtAcceptCode", QStringLiteral("AcceptCode"));
    grid.add(QStringLiteral("制作日期："), produce);
    grid.add(QStringLiteral("送样日期："), send);
    grid.add(QStringLiteral("完成日期："), finish);
    grid.add(QStringLiteral("送样状态："), sendType);
    grid.add(QStringLiteral("签回状态："), acceptType);
    grid.add(QStringLiteral("对方物料编号："), materiel);
    grid.add(QStringLiteral("承认书编号："), accept);
    m_order << produce << send << finish << sendType << acceptType << materiel << accept;
    return box;
}

void TfrmModel::buildPrintMenu() {
    pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    const char* const captions[] = {"样品需求表(AC线要求)", "样品需求表(其它要求)", "样品需求表(自定格式)"};
    int n = 0;
    for (const char* caption : captions) {
        ++n;
        QAction* a = pmPrint->addAction(QString::fromUtf8(caption));
        a->setObjectName(QStringLiteral("mniModel%1").arg(n, 2, 10, QLatin1Char('0')));
        const QString report = QStringLiteral("\\Reports\\Model_%1.fr3").arg(n, 2, 10, QLatin1Char('0'));
        SetPrintTemplate(a, report);
        connect(a, &QAction::triggered, this, Guarded(this, [this, report] { print(report); }));
    }
    AddMailEntry(pmPrint, this, {table(), Rights::PrintSample, &SampleDemandMail});
    btnPrint->setMenu(pmPrint);
}

void TfrmModel::btnNewClick() {
    if (NoAuthority(frmDM()->UserAuthority, Rights::AddSample, this))
        return;
    try {
        // The computer's date, not the login's business date: the code is made from it too.
        StartNewModel(*table(), *frmDM()->conQ, appClock().now().date());
    } catch (const InvalidSerialError& e) {
        ShowError(this, QString::fromStdString(e.what()));
        return;
    }
    setMode(Mode::Add);
    edtClient->setFocus();
}

void TfrmModel::btnEditClick() {
    editRecord(Rights::EditSample, edtName);
}

void TfrmModel::btnDelClick() {
    if (NoAuthority(frmDM()->UserAuthority, Rights::DeleteSample, this))
        return;
    if (table()->isEmpty())
        return;
    if (seams().messageBox(this, QStringLiteral("警告"),
                           QStringLiteral("该操作无法恢复，您确定要删除当前的记录吗？"),
                           Seams::Icon::Question, QMessageBox::Ok | QMessageBox::Cancel,
                           QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    RecordCommands::remove(*table());
    setMode(Mode::Browse);
}

void TfrmModel::btnSaveClick() {
    // A number box still holding text that is no number would otherwise save the field's last value.
    if (!binder()->numbersRead())
        return;
    ModelSave saved = ModelSave::Missing;
    try {
        saved = SaveModel(*table(), *frmDM()->conQ);
    } catch (const RecordChangedError&) {
        setMode(Mode::Browse); // the demand is browsed again, as another station left it
        throw;
    }
    if (saved == ModelSave::Missing) {
        ShowError(this, QStringLiteral("以红色标记的为必填项目！"));
        return;
    }
    setMode(Mode::Browse);
}

void TfrmModel::btnCancelClick() {
    cancelRecord();
}

void TfrmModel::btnClientClick() {
    TfrmList* list = EnsureFrmList(parentWidget() ? parentWidget() : this);
    list->listMark = QStringLiteral("Cout");
    list->ChoiceMark = kChoiceMark;
    list->ShowSelectButton();
    seams().execModal(list);
}

void TfrmModel::btnDemandSortClick() {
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
    if (NoAuthority(frmDM()->UserAuthority, Rights::PrintSample, this))
        return;
    ShowReport(report);
}

bool TfrmModel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const auto it = m_comboTypes.constFind(watched);
        if (it != m_comboTypes.constEnd())
            RunGuarded(this, [&] {
                LoadComboItems(static_cast<QComboBox*>(watched), *frmDM()->conQ, QStringLiteral("Other"),
                               it.value(), QStringLiteral("Name"));
            });
    }
    return RecordScreen::eventFilter(watched, event);
}
