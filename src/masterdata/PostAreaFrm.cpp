#include "PostAreaFrm.h"

#include "LookupLists.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "domain/masterdata/ContactRules.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/EditStateActions.h"
#include "widgets/GridLayout.h"
#include "widgets/GridSearch.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
TfrmPost_Area* g_postArea = nullptr;
const QString kTable = QStringLiteral("Post_Area");
} // namespace

TfrmPost_Area* frmPost_Area() {
    return g_postArea;
}

void TfrmPost_Area::OpenShared(QWidget* parent) {
    TfrmPost_Area* screen = g_postArea ? g_postArea : new TfrmPost_Area(parent);
    screen->Open(browseCaption());
}

TfrmPost_Area::TfrmPost_Area(QWidget* parent)
    : RecordScreen(frmDM()->dsPost_Area,
                   {browseCaption(), QStringLiteral("新增邮政区域"), QStringLiteral("编辑邮政区域")},
                   parent) {
    g_postArea = this;
    setObjectName(QStringLiteral("frmPost_Area"));
    resize(620, 520);
    DbConnection& conn = *frmDM()->conQ;

    QToolBar* bar = AddRecordToolBar(this, btnNew, btnEdit, btnDel, btnSave, btnCancel);
    bar->addSeparator();
    btnQuit = AddQuitButton(bar);

    auto* fields = new QGroupBox(this);
    auto* form = new QGridLayout(fields);
    cbbProvince = comboField("cbbProvince", QStringLiteral("Province"));
    edtCity = lineField("edtCity", QStringLiteral("City"));
    QLineEdit* area = lineField("edtArea", QStringLiteral("Area"));
    QLineEdit* zip = lineField("edtZip", QStringLiteral("Zip"));
    form->addWidget(fieldLabel(QStringLiteral("省籍："), cbbProvince), 0, 0);
    form->addWidget(cbbProvince, 0, 1);
    form->addWidget(fieldLabel(QStringLiteral("市籍："), edtCity), 0, 2);
    form->addWidget(edtCity, 0, 3);
    form->addWidget(fieldLabel(QStringLiteral("区号："), area), 1, 0);
    form->addWidget(area, 1, 1);
    form->addWidget(fieldLabel(QStringLiteral("邮编："), zip), 1, 2);
    form->addWidget(zip, 1, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    cbbField = new QComboBox(this);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    edtKeyword = new QLineEdit(this);
    edtKeyword->setObjectName(QStringLiteral("edtKeyword"));
    auto* btnFind = new QPushButton(QStringLiteral("查找&F"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    auto* btnAll = new QPushButton(QStringLiteral("全部&B"), this);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    for (QPushButton* b : {btnFind, btnAll})
        b->setAutoDefault(false);
    auto* fieldLabelSearch = new QLabel(QStringLiteral("查找字段："), this);
    fieldLabelSearch->setBuddy(cbbField);
    auto* keywordLabel = new QLabel(QStringLiteral("关键字："), this);
    keywordLabel->setBuddy(edtKeyword);
    auto* search = new QHBoxLayout;
    search->addWidget(fieldLabelSearch);
    search->addWidget(cbbField);
    search->addWidget(keywordLabel);
    search->addWidget(edtKeyword, 1);
    search->addWidget(btnFind);
    search->addWidget(btnAll);

    grdPost_Area = new DataGrid(nullptr, this);
    grdPost_Area->setObjectName(QStringLiteral("grdPost_Area"));
    LoadGridLayout(conn, grdPost_Area, kTable, frmDM()->dsPost_Area, true);
    grdPost_Area->setReadOnly(true);
    grdPost_Area->setRowColors(true);
    grdPost_Area->setFitColumns(true);
    LoadSearchFields(cbbField, conn, kTable, QStringLiteral("市籍"));

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(fields);
    layout->addLayout(search);
    layout->addWidget(grdPost_Area, 1);
    setTabOrder(cbbProvince, edtCity);
    setTabOrder(edtCity, area);
    setTabOrder(area, zip);
    setTabOrder(zip, cbbField);
    setTabOrder(cbbField, edtKeyword);
    setTabOrder(edtKeyword, btnFind);
    setTabOrder(btnFind, btnAll);
    setTabOrder(btnAll, grdPost_Area);

    setStateActions({btnNew, btnEdit, btnDel, btnQuit}, {btnSave, btnCancel});
    cbbProvince->installEventFilter(this);
    connect(btnNew, &QAction::triggered, this, Guarded(this, &TfrmPost_Area::btnNewClick));
    connect(btnEdit, &QAction::triggered, this, Guarded(this, &TfrmPost_Area::btnEditClick));
    connect(btnDel, &QAction::triggered, this, Guarded(this, &TfrmPost_Area::btnDelClick));
    connect(btnSave, &QAction::triggered, this, Guarded(this, &TfrmPost_Area::btnSaveClick));
    connect(btnCancel, &QAction::triggered, this, Guarded(this, &TfrmPost_Area::btnCancelClick));
    connect(btnQuit, &QAction::triggered, this, &QDialog::reject);
    connect(btnFind, &QPushButton::clicked, this, Guarded(this, &TfrmPost_Area::btnFindClick));
    connect(edtKeyword, &QLineEdit::returnPressed, this, Guarded(this, &TfrmPost_Area::btnFindClick));
    connect(btnAll, &QPushButton::clicked, this, Guarded(this, &TfrmPost_Area::btnAllClick));
}

TfrmPost_Area::~TfrmPost_Area() {
    if (g_postArea == this)
        g_postArea = nullptr;
}

void TfrmPost_Area::showing(Mode) {
    // Every opening starts by browsing, whatever the caption it was given.
    frmDM()->use(table());
    setMode(Mode::Browse);
    grdPost_Area->setFocus();
}

void TfrmPost_Area::btnNewClick() {
    table()->append();
    setMode(Mode::Add);
    cbbProvince->setFocus();
}

void TfrmPost_Area::btnEditClick() {
    if (!RecordCommands::edit(*table()))
        return;
    setMode(Mode::Edit);
    cbbProvince->setFocus();
}

void TfrmPost_Area::btnDelClick() {
    if (table()->isEmpty())
        return;
    const QMessageBox::StandardButton answer = seams().messageBox(
        this, QStringLiteral("警告"), QStringLiteral("此操作不可逆，您确定要删除当前的邮政区域吗？"),
        Seams::Icon::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Ok)
        RecordCommands::remove(*table());
}

void TfrmPost_Area::btnSaveClick() {
    try {
        table()->post();
    } catch (const RecordChangedError&) {
        setMode(Mode::Browse); // the row is browsed again, as another station left it
        throw;
    }
    setMode(Mode::Browse);
    ShowInformation(this, QStringLiteral("当前邮政区域保存成功！"));
}

void TfrmPost_Area::btnCancelClick() {
    table()->cancel();
    setMode(Mode::Browse);
}

void TfrmPost_Area::btnFindClick() {
    SearchGrid(cbbField, grdPost_Area, *frmDM()->conQ, edtKeyword, kTable);
}

void TfrmPost_Area::btnAllClick() {
    table()->setFiltered(false);
}

bool TfrmPost_Area::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cbbProvince && event->type() == QEvent::FocusIn)
        RunGuarded(this, [this] { SetComboItems(cbbProvince, PostAreaProvinces(*frmDM()->conQ)); });
    return RecordScreen::eventFilter(watched, event);
}
