/*
 * Builds the change-password dialog, which works in two modes. By default the logged-in operator's
 * password is changed through ChangeOperatorPassword. After PrepareShippedPasswordChange, the
 * operator logging in replaces the delivered password through ReplaceShippedPassword. Each showing
 * the program requests runs FormShow, which empties the three boxes and sets up the old-password
 * box for the mode. btnOKClick first compares the new password with its repetition, then lets the
 * domain call's PasswordChange answer pick the message; only Changed accepts the dialog.
 */
#include "RewordFrm.h"

#include "core/Session.h"
#include "domain/users/OperatorLogin.h"
#include "widgets/DMFrm.h"
#include "widgets/DialogButtons.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmReword::TfrmReword(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmReword"));
    setWindowTitle(QStringLiteral("修改密码"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    lblShipped = new QLabel(QStringLiteral("您正在使用系统交付时的初始密码，请先设置一个新的密码。"), this);
    lblShipped->setObjectName(QStringLiteral("lblShipped"));
    lblShipped->setWordWrap(true);
    // Made visible only by FormShow, and only in the replacement mode.
    lblShipped->hide();

    auto* form = new QFormLayout;
    auto addEdit = [&](const char* name, const char* caption) {
        QLineEdit* edit = AddEditRow(form, this, name, QString::fromUtf8(caption));
        edit->setEchoMode(QLineEdit::Password);
        edit->setMinimumWidth(200);
        return edit;
    };
    edtOldPassWord = addEdit("edtOldPassWord", "原  密  码：");
    edtNewPassWord = addEdit("edtNewPassWord", "新  密  码：");
    edtCheckNewPassWord = addEdit("edtCheckNewPassWord", "校验密码：");

    btnOK = NamedButton(this, "btnOK", QStringLiteral("确定(&O)"));
    // Default button, so Enter in any of the boxes presses OK.
    btnOK->setDefault(true);
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("取消(&C)"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblShipped);
    layout->addLayout(form);
    layout->addLayout(ButtonRow(btnOK, btnCancel));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, Guarded(this, &TfrmReword::btnOKClick));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmReword::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmReword::PrepareShippedPasswordChange(const QString& name, const QString& oldPassword) {
    // Nothing in this window clears the flag again, so the mode lasts for the life of this
    // instance.
    m_replaceShipped = true;
    m_operator = name;
    m_shippedOld = oldPassword;
}

void TfrmReword::FormShow() {
    edtOldPassWord->clear();
    edtNewPassWord->clear();
    edtCheckNewPassWord->clear();
    lblShipped->setVisible(m_replaceShipped);
    // The old password was typed at the login a moment ago: shown filled in and not asked again.
    edtOldPassWord->setReadOnly(m_replaceShipped);
    // In the replacement mode the old box holds the login's password and focus starts in the new
    // box; otherwise focus starts in the old box.
    if (m_replaceShipped)
        edtOldPassWord->setText(m_shippedOld);
    (m_replaceShipped ? edtNewPassWord : edtOldPassWord)->setFocus();
}

void TfrmReword::btnOKClick() {
    // Checked before any database call: "a" against "b" stops here, and all three boxes keep their
    // text.
    if (edtNewPassWord->text() != edtCheckNewPassWord->text()) {
        ShowError(this, QStringLiteral("敬告..."),
                  QStringLiteral("新密码与校验密码不相同，请检查你的录入！"));
        return;
    }
    // The replacement mode uses the name and old password from the login, because the session is
    // only set after the replacement succeeds.
    const PasswordChange change =
        m_replaceShipped
            ? ReplaceShippedPassword(*frmDM()->conQ, m_operator, m_shippedOld, edtNewPassWord->text())
            : ChangeOperatorPassword(*frmDM()->conQ, CurrentSession().operatorName, edtOldPassWord->text(),
                                     edtNewPassWord->text());
    switch (change) {
    case PasswordChange::Changed:
        break;
    case PasswordChange::WrongOldPassword:
        ShowError(this, QStringLiteral("警告"),
                  QStringLiteral("你输入的密码与原密码不相同，请检查你的录入！"));
        return;
    case PasswordChange::EmptyNewPassword:
        ShowError(this, QStringLiteral("敬告..."), QStringLiteral("新密码不能为空，请输入新密码！"));
        edtNewPassWord->setFocus();
        return;
    case PasswordChange::UnchangedPassword:
        ShowError(this, QStringLiteral("敬告..."),
                  QStringLiteral("新密码不能与初始密码相同，请换一个密码！"));
        edtNewPassWord->setFocus();
        return;
    }
    // Reached only by Changed; every refusal above returns and leaves the dialog open for another
    // try.
    ShowInformation(this, QStringLiteral("修改密码成功！"));
    accept();
}
