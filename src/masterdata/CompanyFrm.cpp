#include "CompanyFrm.h"

#include "core/TableObject.h"
#include "widgets/DMFrm.h"
#include "widgets/DialogButtons.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("企业信息");
}

TfrmCompany::TfrmCompany(QWidget* parent)
    : RecordScreen(frmDM()->dsCompany, {kCaption, kCaption, kCaption}, parent) {
    setObjectName(QStringLiteral("frmCompany"));
    resize(640, 270);

    auto* group = new QGroupBox(QStringLiteral("【详细资料】"), this);
    auto* grid = new QGridLayout(group);
    struct Field {
        const char* name;
        const char* column;
        const char* caption;
    };
    // Chinese beside English, row by row; the telephone, fax, mail, home page and postcode after them.
    const Field fields[] = {
        {"edtName", "Name", "企业名称："},
        {"edtEnName", "EnName", "英文名称："},
        {"edtContact", "Contact", "联  系  人："},
        {"edtEnContact", "EnContact", "联系人（英文）："},
        {"edtAddress", "Address", "地　　址："},
        {"edtEnAddress", "EnAddress", "英文地址："},
        {"edtTel", "Tel", "电　　话："},
        {"edtFax", "Fax", "传真："},
        {"edtEmail", "Email", "电子邮箱："},
        {"edtHomePage", "HomePage", "主页："},
        {"edtZip", "Zip", "邮编："},
    };
    int i = 0;
    for (const Field& f : fields) {
        QLineEdit* edit = lineField(f.name, QString::fromLatin1(f.column));
        const int row = i / 2, col = (i % 2) * 2;
        grid->addWidget(fieldLabel(QString::fromUtf8(f.caption), edit), row, col);
        grid->addWidget(edit, row, col + 1);
        ++i;
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    btnOK = NamedButton(this, "btnOK", QStringLiteral("确定 (&O)"));
    btnClose = NamedButton(this, "btnClose", QStringLiteral("关闭 (&C)"));
    btnOK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);
    layout->addLayout(ButtonRow(btnOK, btnClose));

    connect(btnOK, &QPushButton::clicked, this, Guarded(this, &TfrmCompany::btnOKClick));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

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
    findChild<QLineEdit*>(QStringLiteral("edtName"))->setFocus();
}

void TfrmCompany::btnOKClick() {
    try {
        table()->post();
    } catch (const RecordChangedError&) {
        // Another station saved the profile first: its values are shown, editable again.
        startEditing();
        throw;
    }
    ShowInformation(this, QStringLiteral("您录入的企业信息已经保存！"));
    startEditing();
}
