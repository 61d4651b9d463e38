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
#include "reports/ShowReport.h"
#include "widgets/AuthorityCheck.h"
#include "widgets/DMFrm.h"
#include "widgets/EditStateActions.h"
#include "widgets/FieldBinder.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
TfrmCout* g_cout = nullptr;

const QString kMissing = QStringLiteral("以红色标注的项目不能为空！");
const QString kDuplicate = QStringLiteral("自定义编号已经存在，请检查您的录入！");

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false); // Enter in a field saves nothing by surprise
    return b;
}
} // namespace

TfrmCout* frmCout() {
    return g_cout;
}

TfrmCout::TfrmCout(QWidget* parent)
    : RecordScreen(frmDM()->dsT_Cout, {browseCaption(), addCaption(), editCaption()}, parent) {
    g_cout = this;
    setObjectName(QStringLiteral("frmCout"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildFields(), 1);
    auto* note = new QGroupBox(QStringLiteral("【说明】"), this);
    auto* noteLayout = new QHBoxLayout(note);
    noteLayout->addWidget(new QLabel(QStringLiteral("红色项目为必填内容"), note));
    layout->addWidget(note);
    layout->addWidget(buildButtons());
    buildPrintMenu();
    resize(760, 600);

    // The tree's select mode outlives any one contact screen, so it reaches the screen of the moment.
    TfrmSort::RegisterSelectTarget(QString::fromUtf8(StoredKeys::Tree::Contacts), [](const QString& code) {
        if (TfrmCout* screen = frmCout()) {
            screen->table()->setValue(QStringLiteral("Type"), code);
            screen->edtName->setFocus();
        }
    });
    ListLinks::setEditor(QStringLiteral("Cout"), [this](const QString& caption) { Open(caption); });
}

TfrmCout::~TfrmCout() {
    if (g_cout == this) {
        g_cout = nullptr;
        ListLinks::setEditor(QStringLiteral("Cout"), {});
    }
}

QWidget* TfrmCout::buildFields() {
    auto* box = new QGroupBox(QStringLiteral("【客户信息】"), this);
    auto* grid = new QGridLayout(box);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    grid->setColumnMinimumWidth(3, 12);
    // Two columns of fields, each read top to bottom: the fields are made in that order, so the tab
    // order follows the layout.
    int row = 0;
    int column = 0;
    auto place = [&](const QString& caption, QWidget* field, bool required = false,
                     QWidget* extra = nullptr) {
        const int c = column == 0 ? 0 : 3;
        grid->addWidget(fieldLabel(caption, field, required), row, c);
        if (extra) {
            auto* pair = new QHBoxLayout;
            pair->setSpacing(2);
            pair->addWidget(field, 1);
            pair->addWidget(extra);
            grid->addLayout(pair, row, c + 1);
        } else {
            grid->addWidget(field, row, c + 1);
        }
        ++row;
    };

    edtCode = lineField("edtCode", QStringLiteral("Code"));
    place(QStringLiteral("往来编号："), edtCode, true);
    edtType = lineField("edtType", QStringLiteral("Type"));
    binder()->setLocked(edtType, true); // set only through its button
    btnType = pickButton("btnType", [this] { btnTypeClick(); });
    btnType->setToolTip(QStringLiteral("选择往来类别"));
    place(QStringLiteral("往来类别："), edtType, true, btnType);
    edtName = lineField("edtName", QStringLiteral("Name"));
    place(QStringLiteral("往来名称："), edtName, true);
    place(QStringLiteral("联  系  人："), lineField("edtContact", QStringLiteral("Contact")), true);
    place(QStringLiteral("联 系 人2："), lineField("edtContact2", QStringLiteral("Contact2")));
    place(QStringLiteral("传真号码："), lineField("edtFax", QStringLiteral("Fax")), true);
    place(QStringLiteral("固定电话："), lineField("edtTel", QStringLiteral("Tel")));
    place(QStringLiteral("移动电话："), lineField("edtMobile", QStringLiteral("Mobile")));
    place(QStringLiteral("财务总监："), lineField("edtCFO", QStringLiteral("CFO")));
    place(QStringLiteral("财务电话："), lineField("edtCFOTel", QStringLiteral("CFOTel")));
    place(QStringLiteral("邮件地址："), lineField("edtEmail", QStringLiteral("Email")));
    const int leftRows = row;

    row = 0;
    column = 1;
    place(QStringLiteral("联系地址："), lineField("edtAddress", QStringLiteral("Address")));
    place(QStringLiteral("邮         编："), lineField("edtZip", QStringLiteral("Zip")));
    cbbCountry = comboField("cbbCountry", QStringLiteral("Country"));
    place(QStringLiteral("国        别："), cbbCountry);
    cbbProvince = comboField("cbbProvince", QStringLiteral("Province"));
    place(QStringLiteral("省         籍："), cbbProvince);
    cbbCity = comboField("cbbCity", QStringLiteral("City"));
    btnPostArea = new QToolButton(this);
    btnPostArea->setObjectName(QStringLiteral("btnPostArea"));
    btnPostArea->setText(QStringLiteral("+"));
    btnPostArea->setToolTip(QStringLiteral("邮政区域"));
    place(QStringLiteral("市         籍："), cbbCity, false, btnPostArea);
    place(QStringLiteral("开户银行："), lineField("edtBank", QStringLiteral("bank")));
    place(QStringLiteral("账号："), lineField("edtZh", QStringLiteral("zh")));
    place(QStringLiteral("税号："), lineField("edtTax", QStringLiteral("Tax")));
    place(QStringLiteral("旧制编号："), lineField("edtOldCode", QStringLiteral("OldCode")));
    place(QStringLiteral("送样："), lineField("edtSample", QStringLiteral("Sample")));

    row = std::max(row, leftRows);
    column = 0;
    QPlainTextEdit* memo = memoField("memTMemo", QStringLiteral("TMemo"));
    memo->setMinimumHeight(60);
    QLabel* memoLabel = fieldLabel(QStringLiteral("备        注："), memo);
    memoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(memoLabel, row, 0);
    grid->addWidget(memo, row, 1, 1, 4);
    grid->setRowStretch(row, 1);

    for (QComboBox* c : {cbbCountry, cbbProvince, cbbCity})
        c->installEventFilter(this);
    lockCode(true);
    connect(btnPostArea, &QToolButton::clicked, this, Guarded(this, &TfrmCout::btnPostAreaClick));
    return box;
}

QWidget* TfrmCout::buildButtons() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);

    chkAuto = new QCheckBox(QStringLiteral("自动编号"), bar);
    chkAuto->setObjectName(QStringLiteral("chkAuto"));
    chkAuto->setChecked(true);
    row->addWidget(chkAuto);

    // The record navigator, shown only while browsing.
    navCout = new QWidget(bar);
    navCout->setObjectName(QStringLiteral("navCout"));
    auto* nav = new QHBoxLayout(navCout);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(2);
    QStyle* st = style();
    auto navButton = [&](const char* name, const QString& tip, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(navCout);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(st->standardIcon(icon));
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::StrongFocus);
        nav->addWidget(b);
        return b;
    };
    QToolButton* first = navButton("btnFirst", QStringLiteral("第一条"), QStyle::SP_MediaSkipBackward);
    QToolButton* prior = navButton("btnPrior", QStringLiteral("上一条"), QStyle::SP_MediaSeekBackward);
    QToolButton* next = navButton("btnNext", QStringLiteral("下一条"), QStyle::SP_MediaSeekForward);
    QToolButton* last = navButton("btnLast", QStringLiteral("最后一条"), QStyle::SP_MediaSkipForward);
    row->addWidget(navCout);
    row->addStretch(1);

    btnPrint = button(bar, "btnPrint", QStringLiteral("打印寄件单(&P)"));
    btnSave = button(bar, "btnSave", QStringLiteral("保存(&S)"));
    btnSaveNew = button(bar, "btnSaveNew", QStringLiteral("保存并新增(&N)"));
    btnQuit = button(bar, "btnQuit", QStringLiteral("退出(&Q)"));
    for (QPushButton* b : {btnPrint, btnSave, btnSaveNew, btnQuit})
        row->addWidget(b);

    connect(chkAuto, &QCheckBox::clicked, this, Guarded(this, &TfrmCout::chkAutoClick));
    connect(first, &QToolButton::clicked, this, Guarded(this, [this] {
                if (table()->state() == DataState::Browse)
                    table()->first();
            }));
    connect(prior, &QToolButton::clicked, this, Guarded(this, [this] { priorRecord(); }));
    connect(next, &QToolButton::clicked, this, Guarded(this, [this] { nextRecord(); }));
    connect(last, &QToolButton::clicked, this, Guarded(this, [this] {
                if (table()->state() == DataState::Browse)
                    table()->last();
            }));
    connect(btnSave, &QPushButton::clicked, this, Guarded(this, &TfrmCout::btnSaveClick));
    connect(btnSaveNew, &QPushButton::clicked, this, Guarded(this, &TfrmCout::btnSaveNewClick));
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::reject);
    return bar;
}

void TfrmCout::buildPrintMenu() {
    // The captions are read once: a change in the print-menu editor shows after a restart.
    pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    const std::pair<const char*, const char*> menus[] = {{"YeWu", "向业务投送快递"},
                                                         {"CaiWu", "向财务投送快递"}};
    for (const auto& [stem, title] : menus) {
        QMenu* sub = pmPrint->addMenu(QString::fromUtf8(title));
        sub->setObjectName(QStringLiteral("mni%1").arg(QString::fromLatin1(stem)));
        int n = 0;
        for (const WaybillEntry& e : WaybillEntries(QString::fromLatin1(stem))) {
            QAction* a = AddCaptionedEntry(sub, e.caption);
            a->setObjectName(
                QStringLiteral("mni%1%2").arg(QString::fromLatin1(stem)).arg(++n, 2, 10, QLatin1Char('0')));
            connect(a, &QAction::triggered, this, Guarded(this, [report = e.report] { ShowReport(report); }));
        }
    }
    btnPrint->setMenu(pmPrint);
}

void TfrmCout::lockCode(bool locked) {
    binder()->setLocked(edtCode, locked);
}

void TfrmCout::enterMode(Mode mode) {
    setMode(mode);
    btnSave->setText(mode == Mode::Browse ? QStringLiteral("编辑(&E)") : QStringLiteral("保存(&S)"));
    btnSaveNew->setVisible(mode == Mode::Add);
    chkAuto->setVisible(mode == Mode::Add);
    navCout->setVisible(mode == Mode::Browse);
    lockCode(mode != Mode::Add || !chkAuto->isChecked());
}

void TfrmCout::showing(Mode mode) {
    frmDM()->use(table());
    binder()->refresh();
    enterMode(mode);
    switch (mode) {
    case Mode::Add:
        startNewContact();
        table()->setValue(QStringLiteral("Country"), QStringLiteral("中国"));
        break;
    case Mode::Edit:
        if (!RecordCommands::edit(*table())) {
            enterMode(Mode::Browse); // no contact to edit
            return;
        }
        edtName->setFocus();
        break;
    case Mode::Browse:
        btnSave->setFocus();
        break;
    }
}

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
    chkAuto->setChecked(!code.isEmpty());
    table()->append();
    table()->setValue(QStringLiteral("Code"), code);
    lockCode(!code.isEmpty());
    if (code.isEmpty())
        edtCode->setFocus();
    else
        edtName->setFocus();
}

void TfrmCout::chkAutoClick() {
    if (mode() != Mode::Add || table()->state() != DataState::Insert)
        return;
    if (chkAuto->isChecked() && TempNewCode.isEmpty()) {
        chkAuto->setChecked(false); // no code could be worked out: it stays typed
        return;
    }
    if (chkAuto->isChecked()) {
        table()->setValue(QStringLiteral("Code"), TempNewCode);
        lockCode(true);
        edtName->setFocus();
    } else {
        table()->setValue(QStringLiteral("Code"), QString());
        lockCode(false);
        edtCode->setFocus();
    }
}

bool TfrmCout::save() {
    const QString generated = chkAuto->isChecked() ? TempNewCode : QString();
    ContactSave saved = ContactSave::Missing;
    try {
        saved = SaveContact(*frmDM()->conQ, *table(), generated);
    } catch (const RecordChangedError&) {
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
        edtName->setFocus();
        return;
    }
    if (!save())
        return;
    enterMode(Mode::Browse);
    btnSave->setFocus();
}

void TfrmCout::btnSaveNewClick() {
    if (!save())
        return;
    startNewContact(); // the next contact's country is left empty
}

void TfrmCout::btnTypeClick() {
    TfrmSort* sort = frmSort() ? frmSort() : new TfrmSort(parentWidget());
    sort->SortType = QString::fromUtf8(StoredKeys::Tree::Contacts);
    sort->FirstNode = QStringLiteral("往来类别");
    sort->setWindowTitle(QStringLiteral("往来资料管理 - [往来类别]"));
    sort->ShowSelectButton();
    seams().execModal(sort);
}

void TfrmCout::btnPostAreaClick() {
    if (NoAuthority(frmDM()->UserAuthority, Rights::EditPostAreas, this))
        return;
    TfrmPost_Area::OpenShared(parentWidget());
}

bool TfrmCout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        RunGuarded(this, [&] {
            DbConnection& conn = *frmDM()->conQ;
            if (watched == cbbCountry)
                SetComboItems(cbbCountry, ContactCountries());
            else if (watched == cbbProvince)
                SetComboItems(cbbProvince, ProvinceChoices(conn, cbbCountry->currentText()));
            else if (watched == cbbCity)
                SetComboItems(cbbCity, CityChoices(conn, cbbProvince->currentText()));
        });
    }
    return RecordScreen::eventFilter(watched, event);
}

void TfrmCout::closed() {
    // The next opening starts with automatic codes again; no record is touched.
    chkAuto->setChecked(true);
    lockCode(true);
    ListLinks::refreshCount(QStringLiteral("个往来记录"));
}
