/*
 * Builds the login dialog, keeps a pointer to the live instance for frmLogin(), and resets the
 * form through FormShow on each showing the program asks for. btnOKClick checks the name and
 * password against the data module's connection with CheckOperatorLogin. Before going on, it may
 * require the delivered password to be replaced through the TfrmReword kept in m_reword. On
 * success it stores the permission string and the session, remembers the name, hides itself and
 * shows the main window. m_attempts counts the tries left in one showing. Failing the last try, or
 * Cancel, Esc or the close box, ends the program through endProgram.
 */
#include "LoginFrm.h"

#include "RewordFrm.h"
#include "core/IniFile.h"
#include "core/Session.h"
#include "core/UnitRWini.h"
#include "domain/users/OperatorLogin.h"
#include "widgets/DMFrm.h"
#include "widgets/DialogButtons.h"
#include "widgets/FormImage.h"
#include "widgets/MainWindowBase.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Set by the constructor and cleared by the destructor only while it still points at that
// instance, so destroying an older window never nulls a newer one.
TfrmLogin* g_login = nullptr;
}

TfrmLogin* frmLogin() {
    return g_login;
}

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent) {
    g_login = this;
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("登录"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    imgLogin = new QLabel(this);
    imgLogin->setObjectName(QStringLiteral("imgLogin"));
    imgLogin->setAlignment(Qt::AlignCenter);

    cbbName = new DropDownComboBox(this);
    cbbName->setObjectName(QStringLiteral("cbbName"));
    // Editable so that an unlisted name can be typed; NoInsert keeps typed text out of the list,
    // which cbbNameDropDown refills from the database.
    cbbName->setEditable(true);
    cbbName->setInsertPolicy(QComboBox::NoInsert);
    cbbName->setMinimumWidth(220);
    auto* nameLabel = new QLabel(QStringLiteral("操作员名称："), this);
    nameLabel->setBuddy(cbbName);

    edtPassWord = new QLineEdit(this);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord->setEchoMode(QLineEdit::Password);
    auto* passwordLabel = new QLabel(QStringLiteral("操作员密码："), this);
    passwordLabel->setBuddy(edtPassWord);

    btnOK = NamedButton(this, "btnOK", QStringLiteral("确定(&O)"));
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("取消(&C)"));
    // Enter belongs to the password box alone (it logs in even while OK is disabled), so no button
    // takes it as the dialog's default.
    for (QPushButton* b : {btnOK, btnCancel})
        b->setAutoDefault(false);

    grpYeWuDate = new QGroupBox(QStringLiteral("【指定业务日期】"), this);
    grpYeWuDate->setObjectName(QStringLiteral("grpYeWuDate"));
    dtpYeWuDate = new QDateTimeEdit(grpYeWuDate);
    dtpYeWuDate->setObjectName(QStringLiteral("dtpYeWuDate"));
    dtpYeWuDate->setCalendarPopup(true);
    dtpYeWuDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    auto* dateLabel = new QLabel(QStringLiteral("业务日期(&D)："), grpYeWuDate);
    dateLabel->setBuddy(dtpYeWuDate);
    auto* dateLayout = new QHBoxLayout(grpYeWuDate);
    dateLayout->addWidget(dateLabel);
    dateLayout->addWidget(dtpYeWuDate, 1);

    auto* fields = new QGridLayout;
    fields->addWidget(nameLabel, 0, 0);
    fields->addWidget(cbbName, 0, 1);
    fields->addWidget(passwordLabel, 1, 0);
    fields->addWidget(edtPassWord, 1, 1);
    fields->setContentsMargins(24, 12, 24, 0);
    QHBoxLayout* buttons = ButtonRow(btnOK, btnCancel);
    buttons->setContentsMargins(24, 0, 24, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(imgLogin);
    layout->addLayout(fields);
    auto* date = new QHBoxLayout;
    date->setContentsMargins(24, 0, 24, 0);
    date->addWidget(grpYeWuDate);
    layout->addLayout(date);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(cbbName, edtPassWord);
    setTabOrder(edtPassWord, dtpYeWuDate);
    setTabOrder(dtpYeWuDate, btnOK);
    setTabOrder(btnOK, btnCancel);

    // Choosing or typing a name enables OK at once, not only a remembered one.
    connect(cbbName, &QComboBox::editTextChanged, this,
            [this](const QString& text) { btnOK->setEnabled(!text.isEmpty()); });
    connect(cbbName, &DropDownComboBox::dropDown, this, Guarded(this, &TfrmLogin::cbbNameDropDown));
    connect(edtPassWord, &QLineEdit::returnPressed, this, Guarded(this, &TfrmLogin::btnOKClick));
    connect(btnOK, &QPushButton::clicked, this, Guarded(this, &TfrmLogin::btnOKClick));
    connect(btnCancel, &QPushButton::clicked, this, Guarded(this, &TfrmLogin::btnCancelClick));

    // The business date is set once, here; later showings keep whatever the picker holds.
    dtpYeWuDate->setDateTime(seams().now());
    LoadFormImage(imgLogin, QStringLiteral("Images/Login.bmp"));
    // The title is read from the first AppInfo row, and only when both the main window and the
    // data module already exist at construction.
    if (mainWindow() && frmDM())
        mainWindow()->setWindowTitle(ProductTitle(*frmDM()->conQ));
}

TfrmLogin::~TfrmLogin() {
    if (g_login == this)
        g_login = nullptr;
}

QString TfrmLogin::OperatorName() const {
    return cbbName->currentText();
}

QDateTime TfrmLogin::BusinessDate() const {
    return dtpYeWuDate->dateTime();
}

void TfrmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only showings the program requests reset the form; a spontaneous show from the window
    // system, such as restoring a minimised window, keeps what was typed.
    if (!event->spontaneous())
        FormShow();
}

void TfrmLogin::FormShow() {
    // The date group starts hidden on every showing, and only a double click on the dialog reveals
    // it; otherwise the business date is whatever the picker last held.
    grpYeWuDate->hide();
    edtPassWord->clear();
    m_attempts = 3;
    cbbName->setEditText(UnitRWini::ReadLastOperator());
    // With no remembered operator OK stays disabled until a name is typed, though Enter in the
    // password box still reaches btnOKClick.
    btnOK->setEnabled(!cbbName->currentText().isEmpty());
    edtPassWord->setFocus();
}

// Reveals the business date picker; it stays visible until the next FormShow hides it again.
void TfrmLogin::mouseDoubleClickEvent(QMouseEvent* event) {
    grpYeWuDate->show();
    QDialog::mouseDoubleClickEvent(event);
}

void TfrmLogin::cbbNameDropDown() {
    // Clearing the list also empties the edit text, so the typed text is saved first and restored
    // after the operator names are loaded.
    const QString typed = cbbName->currentText();
    cbbName->clear();
    cbbName->addItems(OperatorNames(*frmDM()->conQ));
    cbbName->setEditText(typed);
}

void TfrmLogin::btnOKClick() {
    // Below one only after a successful login in this showing, which leaves -1 until FormShow sets
    // 3 again; a failure at 1 ends the program instead of decrementing.
    if (m_attempts <= 0)
        return;
    const QString name = cbbName->currentText();
    const LoginResult result = CheckOperatorLogin(*frmDM()->conQ, name, edtPassWord->text());
    if (result.ok) {
        // A correct delivered password has to be replaced first; if the replacement dialog is
        // cancelled, the login stops here with nothing stored.
        if (IsShippedPassword(name, edtPassWord->text()) &&
            !replaceShippedPassword(name, edtPassWord->text())) {
            // Back to the login: the right password costs no attempt, but it has to be typed again.
            edtPassWord->clear();
            edtPassWord->setFocus();
            return;
        }
        m_attempts = 0;
        rememberOperator(name);
        hide();
        // Permission string and session (the name plus the picker's date) are set before the main
        // window is shown and its FormShow runs below.
        frmDM()->UserAuthority = result.authority;
        CurrentSession() = {name, dtpYeWuDate->dateTime()};
        if (MainWindowBase* main = mainWindow()) {
            // A main window that was already visible means a change of operator: showing it again
            // produces no new show event, so FormShow is called directly to refresh it.
            const bool wasVisible = main->isVisible();
            main->showMaximized();
            if (wasVisible)
                main->FormShow();
        }
        --m_attempts; // a further OK does nothing until the window is shown again
        return;
    }
    // Three tries per showing: failures at 3 and 2 show a message and decrement, and the failure
    // at 1 ends the program.
    if (m_attempts == 1) {
        ShowError(this, QStringLiteral("对不起，输入三次操作员名称或密码错误，程序将关闭，请重新启动程序！"));
        endProgram();
        return;
    }
    ShowError(this, QStringLiteral("操作员名称或密码错误，请检查您的录入！"));
    edtPassWord->setFocus();
    --m_attempts;
}

bool TfrmLogin::replaceShippedPassword(const QString& name, const QString& password) {
    // Created on first need and kept as a child of this dialog; PrepareShippedPasswordChange sets
    // it up before each use.
    if (!m_reword)
        m_reword = new TfrmReword(this);
    m_reword->PrepareShippedPasswordChange(name, password);
    // Accepted only after TfrmReword has stored the new password; any other result counts as
    // cancelled.
    return seams().execModal(m_reword) == QDialog::Accepted;
}

void TfrmLogin::rememberOperator(const QString& name) {
    // Remembering the name only saves typing next time: a settings file that cannot be written must
    // not keep a rightful operator out.
    try {
        UnitRWini::WriteLastOperator(name);
    } catch (const IniWriteError& e) {
        ShowWarning(
            this, QStringLiteral("无法在配置文件中记住本次登录的操作员，下次登录时请重新选择操作员名称。\n") +
                      e.message());
    }
}

void TfrmLogin::btnCancelClick() {
    endProgram();
}

void TfrmLogin::reject() {
    btnCancelClick();
}

// Without a main window, the program is ended directly with exit code 0.
void TfrmLogin::endProgram() {
    // The main window is the program's main window even while hidden: closing it ends the run.
    if (mainWindow())
        mainWindow()->close();
    else
        seams().endProgram(0);
}
