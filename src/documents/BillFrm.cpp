/*
 * Builds and runs the document editor. A toolbar of record, copy, revise, compare, line,
 * navigation, audit and print actions sits over a header of bound fields and a grid of the
 * document's lines, all on the data module's shared tables. Only one editor is reachable through
 * frmBill(); it registers itself as the opener of documents and as the target of counterparty
 * choices, and its destructor undoes both. The mode (browse, add, edit) sets the caption, and the
 * header table's state decides whether the lines grid takes edits. New, cancel, save and close
 * keep header and lines consistent, returning to browse before a database error is rethrown.
 */
#include "BillFrm.h"

#include "BillCopyAction.h"
#include "BillLinesGrid.h"
#include "BillLinks.h"
#include "BillReviseAction.h"
#include "CompareFrm.h"
#include "CopyMenu.h"
#include "RevisionPanel.h"
#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/Session.h"
#include "core/TableObject.h"
#include "core/UnitRWini.h"
#include "domain/documents/BillRevision.h"
#include "domain/documents/BillRules.h"
#include "domain/documents/BillValidity.h"
#include "domain/documents/LineTable.h"
#include "masterdata/ListFrm.h"
#include "masterdata/LookupLists.h"
#include "masterdata/OtherFrm.h"
#include "reports/MailReport.h"
#include "reports/ShowReport.h"
#include "widgets/AuthorityCheck.h"
#include "widgets/DMFrm.h"
#include "widgets/EditStateActions.h"
#include "widgets/FieldBinder.h"
#include "widgets/GridLayout.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QShowEvent>
#include <QSplitter>
#include <QSqlQuery>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The editor most recently constructed; only that same editor's destructor clears it.
TfrmBill* g_bill = nullptr;

const QString kBrowse = QStringLiteral("浏览");
const QString kAdd = QStringLiteral("新增");
const QString kEdit = QStringLiteral("编辑");
const QString kCounterparty = QStringLiteral("报价单据");
const QString kOwnParty = QStringLiteral("报价单据(我方)");

// The field stretches and the button keeps its own width, 2 pixels apart.
QHBoxLayout* withButton(QWidget* field, QWidget* button) {
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(field, 1);
    row->addWidget(button);
    return row;
}

QToolButton* smallButton(QWidget* parent, const char* objectName, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setText(text);
    return b;
}

// The template of print entry n.
QString printTemplate(int n) {
    // The number is padded to two digits: entry 3 gives \Reports\Rpt_03.fr3, and entry 8 gives
    // \Reports\Rpt_08.fr3.
    return QStringLiteral("\\Reports\\Rpt_%1.fr3").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

TfrmBill* frmBill() {
    return g_bill;
}

TfrmBill::TfrmBill(QWidget* parent)
    : RecordScreen(frmDM()->dsT_Bill, {kBrowse, kAdd, kEdit}, parent), BillFrmCaption(kBrowse) {
    g_bill = this;
    setObjectName(QStringLiteral("frmBill"));
    resize(1400, 760); // the whole toolbar in one row

    buildToolBar();
    // The toolbar built above is found again as a child and set as the layout's menu bar, so it
    // spans the top of the window.
    QToolBar* bar = findChild<QToolBar*>();

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(buildIdentity());
    auto* middle = new QHBoxLayout;
    middle->addWidget(buildDelivery(), 3);
    middle->addWidget(buildWork(), 2);
    headerLayout->addLayout(middle);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(buildRemark(), 3);
    bottom->addWidget(buildRevisions(), 2);
    headerLayout->addLayout(bottom);
    chkAuditOrNot = new QCheckBox(QStringLiteral("是否审核"), this);
    chkAuditOrNot->setObjectName(QStringLiteral("chkAuditOrNot"));
    chkAuditOrNot->setVisible(false);
    binder()->bind(chkAuditOrNot, QStringLiteral("AuditOrNot"));

    TfrmDM* dm = frmDM();
    grdDetail = new BillLinesGrid(dm->dsT_BillDetail, this);
    grdDetail->setObjectName(QStringLiteral("grdDetail"));
    // The layout only: the documents are read when the editor is first shown, not at every start.
    QList<GridColumn> columns = ReadGridLayout(*dm->conQ, QStringLiteral("T_BillDetail"));
    // The catalogue is found from the goods name too, not only from the layout's own button.
    for (GridColumn& c : columns)
        if (c.field.compare(QLatin1String("GoodsName"), Qt::CaseInsensitive) == 0)
            c.button = true;
    grdDetail->setColumns(columns);
    // The lines grid has no filter row, and its footer shows the sums LineTable::FooterSums names,
    // with the caption in footer column 3.
    grdDetail->setFilterRow(false);
    SetFooterSums(grdDetail, LineTable::FooterSums, Qt::white);
    SetFooterCaption(grdDetail, 3, QStringLiteral("栏目合计"));

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->addWidget(header);
    splitter->addWidget(grdDetail);
    // The header keeps its natural height; a larger window gives the lines more rows.
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);

    // The keyboard goes through the fields as they are laid out, each button after its field.
    m_tabOrder << grdDetail;
    // Each widget is chained after the one before it, in the order the build functions appended
    // them, with the lines grid last.
    for (int i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(splitter);

    connect(grdDetail, &DataGrid::editButtonClicked, this, Guarded(this, &TfrmBill::pickGoodsClick));
    // The lines grid takes edits only while the header table is inserting or editing, and this
    // follows every state change.
    connect(table(), &TableObject::stateChanged, this, [this] { updateLinesEditable(); });
    connect(table(), &TableObject::currentChanged, this, [this] {
        updateAuditCaption();
        showCass();
        // The navigator moves the shared table too: the history is read only for the open editor.
        if (isVisible())
            RunGuarded(this, [this] { showRevisions(); });
    });
    connect(table(), &TableObject::stateChanged, this, [this] { showCass(); });
    // Applied once now, so the grid starts read-only before any state change arrives.
    updateLinesEditable();

    QPointer<TfrmBill> self(this);
    // A guarded pointer is used because the registration can outlive the editor; a call after
    // destruction does nothing. Opening sets the type and caption before the modal run, so
    // showEvent reads the new type.
    BillLinks::setEditor([self](const QString& type, const QString& caption) {
        if (!self)
            return;
        self->BillIdentifier = type;
        self->BillFrmCaption = caption;
        seams().execModal(self);
    });
    for (const QString& mark : {kCounterparty, kOwnParty}) {
        // A chosen list row is written only while a document is being added or edited.
        // ChoiceCopyFor decides what a mark copies, and focus moves on to the delivery-mode box.
        TfrmList::RegisterChoiceTarget(mark, [self, mark](const ListRow& row) {
            if (!self || !self->editing())
                return;
            if (const std::optional<ChoiceCopy> copy = ChoiceCopyFor(mark)) {
                copy->writeInto(*self->table(), row);
                self->cbbDeliverMode->setFocus();
            }
        });
    }
}

TfrmBill::~TfrmBill() {
    // A later editor may have replaced the registrations, so only the editor still registered
    // removes them.
    if (g_bill == this) {
        g_bill = nullptr;
        BillLinks::setEditor({});
        TfrmList::RegisterChoiceTarget(kCounterparty, {});
        TfrmList::RegisterChoiceTarget(kOwnParty, {});
    }
}

void TfrmBill::buildToolBar() {
    QToolBar* bar = AddRecordToolBar(this, btnNew, btnEdit, btnDel, btnSave, btnCancel);
    // Small icons keep every entry in one row of the window's width.
    bar->setIconSize(QSize(16, 16));
    QStyle* st = style();
    // The button sits between "编辑" and "删除"; each entry copies the shown document into a type.
    btnCopy =
        AddToolAction(bar, "btnCopy", QStringLiteral("复制&O"), st->standardIcon(QStyle::SP_FileLinkIcon));
    // AddToolAction appends at the end; removing each action and inserting it before btnDel puts
    // copy, revise and compare, in that order, just ahead of delete.
    bar->removeAction(btnCopy);
    bar->insertAction(btnDel, btnCopy);
    // Picking a type from the menu copies the shown document into that type.
    pmCopy = MakeCopyMenu(this, [this](const QString& type) { copyTo(type); });
    pmCopy->setObjectName(QStringLiteral("pmCopy"));
    SetDropDownMenu(bar, btnCopy, pmCopy);
    btnRevise = AddToolAction(bar, "btnRevise", QStringLiteral("修订&R"),
                              st->standardIcon(QStyle::SP_FileDialogDetailedView));
    bar->removeAction(btnRevise);
    bar->insertAction(btnDel, btnRevise);
    btnCompare = AddToolAction(bar, "btnCompare", QStringLiteral("供应报价比较&B"),
                               st->standardIcon(QStyle::SP_FileDialogListView));
    bar->removeAction(btnCompare);
    bar->insertAction(btnDel, btnCompare);

    btnAddLine =
        AddToolAction(bar, "btnAddLine", QStringLiteral("增行&U"), st->standardIcon(QStyle::SP_FileIcon));
    btnDelLine =
        AddToolAction(bar, "btnDelLine", QStringLiteral("删行&I"), st->standardIcon(QStyle::SP_TrashIcon));
    btnPickGoods = AddToolAction(bar, "btnPickGoods", QStringLiteral("选择货物&G"),
                                 st->standardIcon(QStyle::SP_FileDialogStart));
    // F3 works in addition to the action's own mnemonic shortcut.
    btnPickGoods->setShortcuts({btnPickGoods->shortcut(), QKeySequence(Qt::Key_F3)});
    btnPickGoods->setToolTip(QStringLiteral("从货物资料中选择货物填入明细（F3）"));
    bar->addSeparator();
    btnFirst = AddToolAction(bar, "btnFirst", QStringLiteral("首单&F"),
                             st->standardIcon(QStyle::SP_MediaSkipBackward));
    btnPrior =
        AddToolAction(bar, "btnPrior", QStringLiteral("前单&H"), st->standardIcon(QStyle::SP_ArrowBack));
    btnNext =
        AddToolAction(bar, "btnNext", QStringLiteral("后单&N"), st->standardIcon(QStyle::SP_ArrowForward));
    btnLast = AddToolAction(bar, "btnLast", QStringLiteral("末单&L"),
                            st->standardIcon(QStyle::SP_MediaSkipForward));
    bar->addSeparator();
    btnAudit = AddToolAction(bar, "btnAudit", QStringLiteral("审核&K"),
                             st->standardIcon(QStyle::SP_DialogApplyButton));
    btnPrint = AddToolAction(bar, "btnPrint", QStringLiteral("打印&P"),
                             st->standardIcon(QStyle::SP_FileDialogContentsView));
    pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    // The captions are read once: a change in the print-menu editor shows after a restart.
    const QStringList captions = UnitRWini::ReadPBillMenu();
    // Eight entries, one per template. A missing caption reads as an empty string through value(),
    // and entry i is named mniPrint0i (mniPrint08 for i = 8) and prints template i.
    for (int i = 1; i <= 8; ++i) {
        QAction* a = AddCaptionedEntry(pmPrint, captions.value(i - 1));
        a->setObjectName(QStringLiteral("mniPrint%1").arg(i, 2, 10, QLatin1Char('0')));
        SetPrintTemplate(a, printTemplate(i));
        connect(a, &QAction::triggered, this, Guarded(this, [this, i] { printEntry(i); }));
    }
    AddMailEntry(pmPrint, this, {table(), Rights::PrintBill, &BillMail});
    SetDropDownMenu(bar, btnPrint, pmPrint);
    bar->addSeparator();
    btnQuit = AddQuitButton(bar);

    setStateActions({btnNew, btnEdit, btnCopy, btnRevise, btnCompare, btnDel, btnFirst, btnPrior, btnNext,
                     btnLast, btnPrint, btnQuit},
                    {btnSave, btnCancel, btnAddLine, btnDelLine, btnPickGoods});
    connect(btnNew, &QAction::triggered, this, Guarded(this, &TfrmBill::btnNewClick));
    connect(btnEdit, &QAction::triggered, this, Guarded(this, &TfrmBill::btnEditClick));
    connect(btnRevise, &QAction::triggered, this, Guarded(this, &TfrmBill::btnReviseClick));
    connect(btnDel, &QAction::triggered, this, Guarded(this, &TfrmBill::btnDelClick));
    connect(btnSave, &QAction::triggered, this, Guarded(this, &TfrmBill::btnSaveClick));
    connect(btnCancel, &QAction::triggered, this, Guarded(this, &TfrmBill::btnCancelClick));
    connect(btnAddLine, &QAction::triggered, this, Guarded(this, &TfrmBill::btnAddLineClick));
    connect(btnDelLine, &QAction::triggered, this, Guarded(this, &TfrmBill::btnDelLineClick));
    connect(btnPickGoods, &QAction::triggered, this, Guarded(this, &TfrmBill::pickGoodsClick));
    connect(btnFirst, &QAction::triggered, this, Guarded(this, [this] { move(&TableObject::first); }));
    connect(btnPrior, &QAction::triggered, this, Guarded(this, [this] { move(&TableObject::prior); }));
    connect(btnNext, &QAction::triggered, this, Guarded(this, [this] { move(&TableObject::next); }));
    connect(btnLast, &QAction::triggered, this, Guarded(this, [this] { move(&TableObject::last); }));
    connect(btnAudit, &QAction::triggered, this, Guarded(this, &TfrmBill::btnAuditClick));
    connect(btnCompare, &QAction::triggered, this, Guarded(this, &TfrmBill::btnCompareClick));
    // Quitting goes through accept and therefore through done(), which asks about unsaved changes
    // first.
    connect(btnQuit, &QAction::triggered, this, &QDialog::accept);
}

QWidget* TfrmBill::buildIdentity() {
    auto* box = new QGroupBox(QStringLiteral("【单据标识】"), this);
    box->setObjectName(QStringLiteral("gbIdentity"));
    auto* g = new QGridLayout(box);
    edtBillCode = lineField("edtBillCode", QStringLiteral("BillCode"));
    // The document code cannot be typed into.
    binder()->setLocked(edtBillCode, true);
    edtSourceBill = lineField("edtSourceBill", QStringLiteral("SourceBill"));
    const QString dateFormat = QStringLiteral("yyyy-MM-dd HH:mm");
    dtpValidityDate = dateField("dtpValidityDate", QStringLiteral("ValidityDate"), dateFormat);
    dtpAddDate = dateField("dtpAddDate", QStringLiteral("addDate"), dateFormat);
    edtCoutName = lineField("edtCoutName", QStringLiteral("CoutName"));
    edtCoutPrincipal = lineField("edtCoutPrincipal", QStringLiteral("CoutPrincipal"));
    edtCoutTel = lineField("edtCoutTel", QStringLiteral("CoutTel"));
    edtCoutFax = lineField("edtCoutFax", QStringLiteral("CoutFax"));
    edtOurName = lineField("edtOurName", QStringLiteral("OurName"));
    edtOurPrincipal = lineField("edtOurPrincipal", QStringLiteral("OurPrincipal"));
    edtOurTel = lineField("edtOurTel", QStringLiteral("OurTel"));
    edtOurFax = lineField("edtOurFax", QStringLiteral("OurFax"));
    QToolButton* btnCout = pickButton("btnCoutName", [this] { chooseParty(kCounterparty); });
    QToolButton* btnOur = pickButton("btnOurName", [this] { chooseParty(kOwnParty); });

    // Each pair puts its label in grid column 2·column and the field, or the field with its
    // button, in the next column, then appends the field to the keyboard order; the caller appends
    // a field's button after the field.
    auto pair = [&](int row, int column, const QString& caption, QWidget* field, QLayout* cell = nullptr) {
        g->addWidget(fieldLabel(caption, field), row, column * 2, Qt::AlignRight);
        if (cell)
            g->addLayout(cell, row, column * 2 + 1);
        else
            g->addWidget(field, row, column * 2 + 1);
        m_tabOrder << field;
    };
    pair(0, 0, QStringLiteral("单据号码："), edtBillCode);
    pair(0, 1, QStringLiteral("原始单号："), edtSourceBill);
    pair(0, 2, QStringLiteral("有效截止："), dtpValidityDate);
    pair(0, 3, QStringLiteral("制单日期："), dtpAddDate);
    pair(1, 0, QStringLiteral("往来名称："), edtCoutName, withButton(edtCoutName, btnCout));
    m_tabOrder << btnCout;
    pair(1, 1, QStringLiteral("联系人："), edtCoutPrincipal);
    pair(1, 2, QStringLiteral("电话："), edtCoutTel);
    pair(1, 3, QStringLiteral("传真："), edtCoutFax);
    pair(2, 0, QStringLiteral("我方名称："), edtOurName, withButton(edtOurName, btnOur));
    m_tabOrder << btnOur;
    pair(2, 1, QStringLiteral("联系人："), edtOurPrincipal);
    pair(2, 2, QStringLiteral("电话："), edtOurTel);
    pair(2, 3, QStringLiteral("传真："), edtOurFax);
    // Columns 1, 3, 5 and 7 hold the fields, so only they widen with the window.
    for (int c = 1; c < 8; c += 2)
        g->setColumnStretch(c, 1);
    return box;
}

QWidget* TfrmBill::buildDelivery() {
    auto* box = new QGroupBox(QStringLiteral("【交割细节】"), this);
    box->setObjectName(QStringLiteral("gbDelivery"));
    auto* g = new QGridLayout(box);
    struct Combo {
        const char* field;
        const char* type;
        const char* caption; // of the lookup-value screen
    };
    // In the order of the settings' captions.
    static const Combo combos[] = {{"DeliverMode", "交货方式", "交货资料管理 - [交货方式]"},
                                   {"PayMode", "付款方式", "付款资料管理 - [付款方式]"},
                                   {"Coin", "结算货币", "货币单位管理 - [结算货币]"},
                                   {"Tax", "课税形式", "财税资料管理 - [课税形式]"},
                                   {"DeliverPlace", "交货地点", "交货资料管理 - [交货地点]"},
                                   {"PayPlace", "付款地点", "付款资料管理 - [付款地点]"},
                                   {"CoinSign", "货币符号", "货币单位管理 - [货币符号]"}};
    // Captions 0 to 6 label the combos in table order, and caption 7 labels the tax rate; a
    // missing one reads as empty.
    const QStringList captions = UnitRWini::ReadPBillJGXJMenu();
    int i = 0;
    for (const Combo& c : combos) {
        const QString field = QString::fromLatin1(c.field);
        // The object name is "cbb" plus the field, for example cbbDeliverMode, and its plus button
        // is "btnAdd" plus the field.
        QComboBox* combo = comboField(("cbb" + field).toLatin1().constData(), field);
        // Focus on the box reloads its items in eventFilter.
        combo->installEventFilter(this);
        m_lookupCombos.append({combo, QString::fromUtf8(c.type)});
        // The first combo is kept so that focus can move to it after a party is chosen.
        if (i == 0)
            cbbDeliverMode = combo;
        QToolButton* plus = smallButton(this, ("btnAdd" + field).toLatin1().constData(), QStringLiteral("+"));
        const QString type = QString::fromUtf8(c.type);
        const QString caption = QString::fromUtf8(c.caption);
        connect(plus, &QToolButton::clicked, this,
                Guarded(this, [this, type, caption] { openLookup(type, caption); }));
        QLabel* label = fieldLabel(captions.value(i), combo);
        label->setObjectName("lbl" + field);
        // Two combos share a row: i = 4 (DeliverPlace) goes to row 2, columns 0–1, and i = 6
        // (CoinSign) to row 3, columns 0–1, which leaves the right half of row 3 for the tax rate
        // below.
        g->addWidget(label, i / 2, (i % 2) * 2, Qt::AlignRight);
        g->addLayout(withButton(combo, plus), i / 2, (i % 2) * 2 + 1);
        m_tabOrder << combo << plus;
        ++i;
    }
    edtCass = lineField("edtCass", QStringLiteral("Cass"));
    QToolButton* reset = smallButton(this, "btnResetCass", QStringLiteral("0"));
    reset->setToolTip(QStringLiteral("课税比率归零"));
    // Only a document being added or edited is changed; while browsing, the button does nothing.
    connect(reset, &QToolButton::clicked, this, Guarded(this, [this] {
                if (editing())
                    table()->setValue(QStringLiteral("Cass"), 0);
            }));
    QLabel* cassLabel = fieldLabel(captions.value(7), edtCass);
    cassLabel->setObjectName(QStringLiteral("lblCass"));
    g->addWidget(cassLabel, 3, 2, Qt::AlignRight);
    g->addLayout(withButton(edtCass, reset), 3, 3);
    m_tabOrder << edtCass << reset;
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    return box;
}

QWidget* TfrmBill::buildWork() {
    auto* box = new QGroupBox(QStringLiteral("【作业信息】"), this);
    box->setObjectName(QStringLiteral("gbWork"));
    auto* g = new QGridLayout(box);
    QComboBox* cbbOperation = comboField("cbbOperation", QStringLiteral("Operation"));
    QComboBox* cbbQuoter = comboField("cbbQuoter", QStringLiteral("Quoter"));
    cbbEstate = comboField("cbbEstate", QStringLiteral("Estate"));
    // These three lookups reload their items on focus, like the delivery ones.
    for (auto [combo, type] :
         {std::pair{cbbOperation, "业务员资料"}, {cbbQuoter, "报价员资料"}, {cbbEstate, "业务状态"}}) {
        combo->installEventFilter(this);
        m_lookupCombos.append({combo, QString::fromUtf8(type)});
    }
    dtpAuditDate = dateField("dtpAuditDate", QStringLiteral("AuditDate"), QStringLiteral("yyyy-MM-dd HH:mm"));
    dtpAuditDate->setCalendarPopup(false); // filled by the audit only
    edtMaker = lineField("edtMaker", QStringLiteral("Maker"));
    edtAuditName = lineField("edtAuditName", QStringLiteral("AuditName"));
    // Filled by the program only.
    for (QWidget* w : {static_cast<QWidget*>(dtpAuditDate), static_cast<QWidget*>(edtMaker),
                       static_cast<QWidget*>(edtAuditName)})
        binder()->setLocked(w, true);
    int row = 0;
    // Six rows in one label column and one field column, in this order.
    for (auto [caption, field] : {std::pair<const char*, QWidget*>{"责任业务：", cbbOperation},
                                  {"责任报价：", cbbQuoter},
                                  {"业务状态：", cbbEstate},
                                  {"核准日期：", dtpAuditDate},
                                  {"制单人员：", edtMaker},
                                  {"核准人员：", edtAuditName}}) {
        g->addWidget(fieldLabel(QString::fromUtf8(caption), field), row, 0, Qt::AlignRight);
        g->addWidget(field, row++, 1);
        m_tabOrder << field;
    }
    g->setColumnStretch(1, 1);
    return box;
}

QWidget* TfrmBill::buildRemark() {
    auto* box = new QGroupBox(QStringLiteral("【单据备注】"), this);
    box->setObjectName(QStringLiteral("gbRemark"));
    auto* l = new QVBoxLayout(box);
    memTmemo = memoField("memTmemo", QStringLiteral("Tmemo"));
    // Capped at 70 pixels so the remark box stays low.
    memTmemo->setMaximumHeight(70);
    l->addWidget(memTmemo);
    m_tabOrder << memTmemo;
    return box;
}

QWidget* TfrmBill::buildRevisions() {
    m_revisions = new RevisionPanel(this);
    // The revision list joins the keyboard order after the remark.
    m_tabOrder << m_revisions->list();
    connect(m_revisions, &RevisionPanel::chosen, this, Guarded(this, &TfrmBill::showRevision));
    return m_revisions;
}

void TfrmBill::showRevisions() {
    // With no open table or no current document an empty code is passed.
    const bool shown = table()->isActive() && !table()->isEmpty();
    m_revisions->showChain(*frmDM()->conQ,
                           shown ? table()->value(QStringLiteral("BillCode")).toString() : QString());
}

void TfrmBill::showRevision(const QString& code) {
    // A document being added or edited is never left for a revision.
    if (editing())
        return;
    const QStringList field{QStringLiteral("BillCode")};
    if (!table()->locate(field, {code})) {
        // A revision made at another station since the documents were read: read them again (the
        // shown one stays current when the other is not found).
        table()->refresh();
        const bool found = table()->locate(field, {code});
        lines()->refresh();
        if (!found)
            ShowInformation(
                this, QStringLiteral("单据“%1”已不存在（可能已被其他工作站删除），或不在当前的单据列表中。")
                          .arg(code));
    }
    // The audit caption follows whichever document is now current.
    updateAuditCaption();
}

TableObject* TfrmBill::lines() const {
    return frmDM()->tblT_BillDetail;
}

bool TfrmBill::editing() const {
    // Only Insert and Edit count as editing; every other state counts as browsing.
    const DataState s = table()->state();
    return s == DataState::Insert || s == DataState::Edit;
}

void TfrmBill::enterState(Mode mode) {
    // The caption is set from the mode before the screen switches to that mode.
    BillFrmCaption = mode == Mode::Add ? kAdd : mode == Mode::Edit ? kEdit : kBrowse;
    setMode(mode);
}

// Sets the type, the three captions with the type's name appended, and the code prefix that
// btnNewClick gives new documents, then returns the name.
QString TfrmBill::takeType(const QString& type) {
    DbConnection& conn = *frmDM()->conQ;
    BillIdentifier = type;
    const QString name = GetBillName(conn, type);
    setCaptions({kBrowse + name, kAdd + name, kEdit + name});
    BillPrefix = GetBillPrefix(conn, type);
    return name;
}

void TfrmBill::copyTo(const QString& type) {
    if (editing())
        return;
    // The source document's code is recorded before the copy and replaced by the new document's
    // code when the copy succeeds.
    SourceCopyCode = table()->value(QStringLiteral("BillCode")).toString();
    const QString code = CopyShownBill(this, type);
    if (code.isEmpty())
        return;
    SourceCopyCode = code;
    takeType(type);
    // The copy is stored with its lines; the user goes on with it as a new document, and "取消&C"
    // takes it away again.
    table()->edit();
    // The lines go into edit only when the copy has any.
    if (!lines()->isEmpty())
        lines()->edit();
    // Add mode makes 取消&C delete the stored copy with its lines rather than only drop the changes.
    enterState(Mode::Add);
    updateAuditCaption();
    edtSourceBill->setFocus();
}

void TfrmBill::btnReviseClick() {
    if (editing())
        return;
    const QString code = ReviseShownBill(this);
    // An empty code means nothing was revised, so the mode and the history stay as they were.
    if (code.isEmpty())
        return;
    enterState(Mode::Browse);
    updateAuditCaption();
    showRevisions();
    ShowInformation(this, QStringLiteral("已生成修订单据“%1”，原单据的状态为“已修订”。").arg(code));
}

void TfrmBill::btnCompareClick() {
    if (editing())
        return;
    // An empty result means no quotation was made, and the editor keeps its type.
    if (CompareCurrentInquiry(this).isEmpty())
        return;
    // The quotation made is current: the editor browses it as a document of its type.
    takeType(QStringLiteral("BJ"));
    enterState(Mode::Browse);
    updateAuditCaption();
}

void TfrmBill::updateAuditCaption() {
    // The caption reads 反审&K for an audited document and 审核&K otherwise.
    btnAudit->setText(IsAudited(*table()) ? QStringLiteral("反审&K") : QStringLiteral("审核&K"));
}

void TfrmBill::showCass() {
    // Shown as "0.000"; the binder keeps a text that reads as the field's value, and the box being
    // typed into is left alone.
    if (edtCass->hasFocus() || !table()->isActive() || table()->isEmpty())
        return;
    const QVariant v = table()->value(QStringLiteral("Cass"));
    // The rate is shown with three decimals, so 0.17 shows as 0.170; a null rate leaves the box as
    // the binder filled it.
    if (!v.isNull())
        edtCass->setText(QString::number(v.toDouble(), 'f', 3));
}

void TfrmBill::updateLinesEditable() {
    grdDetail->setReadOnly(!editing());
}

void TfrmBill::showEvent(QShowEvent* event) {
    // Only a show requested by the program re-reads the type. The title joins the mode caption
    // with the type's name, and the header table is prepared and held to the type before the lines
    // table is prepared.
    if (!event->spontaneous()) {
        RunGuarded(this, [this] {
            setWindowTitle(BillFrmCaption + takeType(BillIdentifier));
            frmDM()->use(table());
            KeepToType(*table(), BillIdentifier);
            frmDM()->use(lines());
        });
    }
    RecordScreen::showEvent(event);
}

// Receives the mode the editor was opened in; everything shown is refreshed first, and only then
// does Add start a new document.
void TfrmBill::showing(Mode mode) {
    updateAuditCaption();
    showRevisions();
    updateLinesEditable();
    showCass();
    fillPickLists();
    if (mode == Mode::Add)
        btnNewClick();
    // A refused "新增" leaves the document browsed: the caption says so too.
    if (!editing())
        enterState(Mode::Browse);
}

void TfrmBill::fillPickLists() {
    DbConnection& conn = *frmDM()->conQ;
    QSet<QString> shown;
    // The grid's fields are lowercased so that later lookups ignore case.
    for (const GridColumn& c : grdDetail->columns())
        shown.insert(c.field.toLower());
    QStringList codes;
    // The code of every stored document is offered for CorrelativeCode, as both shown text and
    // key.
    QSqlQuery q = conn.exec(QStringLiteral("SELECT BillCode FROM T_Bill"));
    while (q.next())
        codes << q.value(0).toString();
    if (shown.contains(QStringLiteral("correlativecode")))
        grdDetail->setColumnPickList(QStringLiteral("CorrelativeCode"), codes, codes);
    QList<std::pair<QString, QString>> lists{{QStringLiteral("GoodsSafety"), QStringLiteral("安全规范")},
                                             {QStringLiteral("DeliverMode"), QStringLiteral("交货方式")}};
    // Text16 to Text18 take quantity units; Text19, Text20, Text22 to Text28 and Text30 take other
    // units.
    for (int n : {16, 17, 18})
        lists.append({QStringLiteral("Text%1").arg(n), QStringLiteral("数量单位")});
    for (int n : {19, 20, 22, 23, 24, 25, 26, 27, 28, 30})
        lists.append({QStringLiteral("Text%1").arg(n), QStringLiteral("其他单位")});
    // The layout may leave a column out: only the grid's own columns get a list.
    for (const auto& [field, type] : lists)
        if (shown.contains(field.toLower()))
            LoadColumnPickList(conn, grdDetail, QStringLiteral("Other"), field, type);
}

bool TfrmBill::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // Only the lookup combos react. Their items are read again each time one gains focus, so
        // entries added in the lookup screen show at once.
        for (const auto& [combo, type] : std::as_const(m_lookupCombos)) {
            if (combo != watched)
                continue;
            RunGuarded(this, [&] {
                LoadComboItems(combo, *frmDM()->conQ, QStringLiteral("Other"), type, QStringLiteral("Name"));
                if (combo == cbbEstate) {
                    // "已修订" is given by a revision only: chosen by hand it would leave no current
                    // version of the document.
                    QStringList items;
                    for (int i = 0; i < combo->count(); ++i)
                        if (combo->itemText(i) != kEstateRevised)
                            items << combo->itemText(i);
                    // The estate list is the stored items without 已修订, with 处理中 added at the end.
                    SetComboItems(combo, items << QStringLiteral("处理中"));
                }
            });
        }
    }
    // The event always goes on to the base filter, so focus is never swallowed here.
    return RecordScreen::eventFilter(watched, event);
}

void TfrmBill::openLookup(const QString& type, const QString& caption) {
    // An existing lookup screen is reused; otherwise one is created with this editor as parent.
    TfrmOther* other = frmOther() ? frmOther() : new TfrmOther(this);
    other->OtherType = type;
    other->setWindowTitle(caption);
    seams().execModal(other);
}

void TfrmBill::chooseParty(const QString& choiceMark) {
    // The list is set to counterparties with this choice mark; choosing a row reaches the target
    // the constructor registered for the mark.
    TfrmList* list = EnsureFrmList(this);
    list->listMark = QStringLiteral("Cout");
    list->ChoiceMark = choiceMark;
    list->ShowSelectButton();
    seams().execModal(list);
}

void TfrmBill::btnNewClick() {
    if (NoAuthority(frmDM()->UserAuthority, Rights::AddBill, this))
        return;
    // The mode is Add before the document is created, so a failure below has to return to browse
    // itself.
    enterState(Mode::Add);
    TfrmDM* dm = frmDM();
    NewBill bill{BillIdentifier, BillPrefix, CurrentSession().businessDate.date(), seams().now(),
                 CurrentSession().operatorName};
    bill.validityDays = ValidityDays(BillIdentifier);
    QString code;
    try {
        code = CreateBill(*table(), *lines(), dm->use(dm->tblCompany), bill);
    } catch (...) {
        // The new row is gone (or, when only its first line failed, stored): browse what there is.
        DiscardBillChanges(*table(), *lines());
        enterState(Mode::Browse);
        throw;
    }
    // The new code is kept in the data module as well.
    dm->BillCode = code;
    edtSourceBill->setFocus();
}

void TfrmBill::btnEditClick() {
    if (NoAuthority(frmDM()->UserAuthority, Rights::EditBill, this))
        return;
    if (table()->isEmpty())
        return;
    try {
        EditBill(*table(), *lines());
    } catch (const SupersededError& e) {
        offerCurrentVersion(e);
        return;
    } catch (const RecordChangedError&) {
        updateAuditCaption(); // the deleted document is gone from the list: show the one now current
        throw;
    }
    enterState(Mode::Edit);
    edtSourceBill->setFocus();
}

void TfrmBill::offerCurrentVersion(const SupersededError& refusal) {
    const auto answer = seams().messageBox(
        this, QStringLiteral("提示"),
        refusal.summary() + QStringLiteral("\n\n要打开当前的版本“%1”吗？").arg(refusal.current()),
        Seams::Icon::Information, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        showRevision(refusal.current());
}

void TfrmBill::btnDelClick() {
    if (NoAuthority(frmDM()->UserAuthority, Rights::DeleteBill, this))
        return;
    if (table()->isEmpty())
        return;
    const auto answer = seams().messageBox(
        this, QStringLiteral("警告"), QStringLiteral("此操作不可恢复，您确定要删除当前的单据吗？"),
        Seams::Icon::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    try {
        DeleteBillWithLines(*table(), *lines());
    } catch (const SupersededError& e) {
        offerCurrentVersion(e);
        return;
    }
    updateAuditCaption();
}

void TfrmBill::btnSaveClick() {
    // When numbersRead() reports false, the save does not start and the editor stays as it is.
    if (!binder()->numbersRead())
        return;
    BillSave saved = BillSave::Failed;
    // Maps a field to its title in the lines grid for SaveBill's use, comparing without case; a
    // field the grid does not show gives an empty title.
    auto caption = [this](const QString& field) {
        for (const GridColumn& c : grdDetail->columns())
            if (c.field.compare(field, Qt::CaseInsensitive) == 0)
                return c.title;
        return QString();
    };
    try {
        saved = SaveBill(*table(), *lines(), edtCoutName->text(), caption);
    } catch (const DatabaseError&) {
        // What was typed stays pending to be saved again; a document another station deleted is gone.
        if (!editing())
            enterState(Mode::Browse);
        throw;
    }
    // A missing counterparty sends focus back to that field; a plain failure only informs. Both
    // keep the document pending.
    switch (saved) {
    case BillSave::MissingCounterparty:
        ShowInformation(this, QStringLiteral("往来单位必须填写！"));
        edtCoutName->setFocus();
        return;
    case BillSave::Failed:
        ShowInformation(this,
                        QStringLiteral("保存单据失败！请检查您的输入是否符合规定，或者直接联系软件供应商。"));
        return;
    case BillSave::Saved:
        break;
    }
    // Only a successful save reaches browse.
    enterState(Mode::Browse);
}

void TfrmBill::btnCancelClick() {
    // The pending changes are dropped whatever becomes of the deletion: the document is browsed.
    auto browse = [this] {
        enterState(Mode::Browse);
        binder()->refresh();
        updateAuditCaption();
    };
    try {
        // Add deletes the stored new document; Edit only drops the pending changes of header and
        // lines.
        if (mode() == Mode::Add) {
            // The new document was stored when it was made: cancelling takes it away with its lines.
            DeleteBillWithLines(*table(), *lines());
        } else {
            DiscardBillChanges(*table(), *lines());
        }
    } catch (...) {
        // Another station changed or deleted the new document first: nothing is pending any more,
        // and the editor browses what there is.
        browse();
        throw;
    }
    browse();
}

void TfrmBill::btnAddLineClick() {
    if (!editing())
        return;
    try {
        // Adds a line to the lines table for the current header document; a deleted document
        // discards everything, re-reads the header and returns to browse before rethrowing.
        AddBillLine(*lines(), *table());
    } catch (const RecordChangedError&) {
        // Another station deleted the document: nothing of it is left to edit.
        DiscardBillChanges(*table(), *lines());
        table()->refresh();
        enterState(Mode::Browse);
        throw;
    }
}

void TfrmBill::pickGoodsClick() {
    // The picker works on the current line; browsing, the lines are only looked at.
    if (editing())
        BillLinks::openGoodsPicker();
}

void TfrmBill::btnDelLineClick() {
    // Lines are removed only while the document is being added or edited.
    if (!editing())
        return;
    RecordCommands::remove(*lines());
}

void TfrmBill::btnAuditClick() {
    if (NoAuthority(frmDM()->UserAuthority, Rights::AuditBill, this))
        return;
    if (table()->isEmpty())
        return;
    // Audits, or takes back the audit, in the operator's name at the current time; an empty table
    // is left alone above.
    ToggleAudit(*table(), CurrentSession().operatorName, seams().now());
    updateAuditCaption();
}

// step is a TableObject member such as &TableObject::next; moving is refused while editing, so
// pending changes are never left behind.
void TfrmBill::move(void (TableObject::*step)()) {
    if (editing())
        return;
    (table()->*step)();
    updateAuditCaption();
}

void TfrmBill::printEntry(int number) {
    if (NoAuthority(frmDM()->UserAuthority, Rights::PrintBill, this))
        return;
    // The report uses the same template the print menu entry was given.
    ShowReport(printTemplate(number));
}

void TfrmBill::done(int result) {
    if (editing()) {
        // Pending rows are not left behind in the shared tables: the user says what becomes of them.
        const auto answer = seams().messageBox(
            this, QStringLiteral("询问"), QStringLiteral("当前单据尚未保存，是否保存修改？"),
            Seams::Icon::Question, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
            QMessageBox::Cancel);
        // Save and Discard run through the normal buttons, so their own checks and errors apply.
        if (answer == QMessageBox::Save)
            RunGuarded(this, [this] { btnSaveClick(); });
        else if (answer == QMessageBox::Discard)
            RunGuarded(this, [this] { btnCancelClick(); });
        if (editing())
            return; // going back, or the save or the discard did not go through
    }
    // The caption goes back to browse, so the next opening starts there unless the opener sets
    // another.
    BillFrmCaption = kBrowse;
    RecordScreen::done(result);
}
