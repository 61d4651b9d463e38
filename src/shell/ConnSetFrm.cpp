/*
 * Lets the user choose between the embedded database file and a database server, edit the server's
 * connection values, save them to the configuration and restart the program. The form is built
 * once; every showing reloads the stored values and mode in FormShow, so unsaved edits are dropped
 * when the dialog is shown again. OK starts disabled and any change of mode or field enables it.
 * SetLocalFileUnusable sets a flag that FormShow reads at the next showing, forcing the server
 * choice and letting OK be pressed without a change.
 */
#include "ConnSetFrm.h"

#include "MainFrm.h"
#include "core/IniFile.h"
#include "core/UnitRWini.h"
#include "widgets/DialogButtons.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmConnSet::TfrmConnSet(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmConnSet"));
    setWindowTitle(QStringLiteral("配置连接参数"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    auto* note = new QGroupBox(QStringLiteral("【配置说明】"), this);
    auto* noteText =
        new QLabel(QStringLiteral("本系统既可在单机上使用，也可在网络中多台电脑共享一个服务器数据库。"
                                  "请按本机的安装情况选择连接模式；使用联机模式时，"
                                  "请按服务器的设置填写下面的连接属性。"),
                   note);
    noteText->setWordWrap(true);
    noteText->setMinimumWidth(360);
    (new QVBoxLayout(note))->addWidget(noteText);

    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setWordWrap(true);
    lblProblem->setMinimumWidth(360);
    lblProblem->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Hidden until SetLocalFileUnusable gives it a reason to show.
    lblProblem->hide();

    auto* mode = new QGroupBox(QStringLiteral("【连接模式】"), this);
    mode->setObjectName(QStringLiteral("rgConnectMode"));
    rbAccess = new QRadioButton(QStringLiteral("Access  使用单机模式"), mode);
    rbAccess->setObjectName(QStringLiteral("rbAccess"));
    rbSQL = new QRadioButton(QStringLiteral("SQL Server 使用联机模式"), mode);
    rbSQL->setObjectName(QStringLiteral("rbSQL"));
    auto* modeLayout = new QVBoxLayout(mode);
    modeLayout->addWidget(rbAccess);
    modeLayout->addWidget(rbSQL);
    auto* modeGroup = new QButtonGroup(this);
    modeGroup->addButton(rbAccess);
    modeGroup->addButton(rbSQL);
    // Access is only the default until FormShow selects the stored mode.
    rbAccess->setChecked(true);

    gbProperty = new QGroupBox(QStringLiteral("【连接属性】"), this);
    gbProperty->setObjectName(QStringLiteral("gbProperty"));
    auto* form = new QFormLayout(gbProperty);
    auto addEdit = [&](const char* name, const char* caption) {
        return AddEditRow(form, gbProperty, name, QString::fromUtf8(caption));
    };
    edtServer = addEdit("edtServer", "服务器：");
    edtDataBase = addEdit("edtDataBase", "数据库：");
    edtUser = addEdit("edtUser", "用户名：");
    edtPassWord = addEdit("edtPassWord", "密    码：");
    // The server password is a secret: never shown in the clear.
    edtPassWord->setEchoMode(QLineEdit::Password);
    // The connection values are editable only while server mode is chosen; RadioChange and
    // FormShow keep this tied to rbSQL.
    gbProperty->setEnabled(false);

    btnOK = NamedButton(this, "btnOK", QStringLiteral("确定(&O)"));
    // Disabled until something changes, so an untouched dialog offers only Cancel, except in the
    // unusable-file case that FormShow handles.
    btnOK->setEnabled(false);
    btnOK->setDefault(true);
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("取消(C)"));
    QHBoxLayout* buttons = ButtonRow(btnOK, btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(lblProblem);
    layout->addWidget(mode);
    layout->addWidget(gbProperty);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // One signal per change of the selected mode.
    connect(rbSQL, &QRadioButton::toggled, this, Guarded(this, &TfrmConnSet::RadioChange));
    // textEdited fires only for the user's edits, not for setText, so FormShow filling the boxes
    // does not enable OK.
    connect(edtServer, &QLineEdit::textEdited, this, Guarded(this, &TfrmConnSet::ServerChange));
    connect(edtDataBase, &QLineEdit::textEdited, this, Guarded(this, &TfrmConnSet::DataBaseChange));
    connect(edtUser, &QLineEdit::textEdited, this, Guarded(this, &TfrmConnSet::UserChange));
    connect(edtPassWord, &QLineEdit::textEdited, this, Guarded(this, &TfrmConnSet::PassWordChange));
    connect(btnOK, &QPushButton::clicked, this, Guarded(this, &TfrmConnSet::btnOKClick));
    connect(btnCancel, &QPushButton::clicked, this, Guarded(this, &TfrmConnSet::btnCancelClick));

    setTabOrder(rbAccess, rbSQL);
    setTabOrder(rbSQL, edtServer);
    setTabOrder(edtServer, edtDataBase);
    setTabOrder(edtDataBase, edtUser);
    setTabOrder(edtUser, edtPassWord);
    setTabOrder(edtPassWord, btnOK);
    setTabOrder(btnOK, btnCancel);
}

// FormShow runs after the base show handling on every showing, so values and mode are read afresh
// each time.
void TfrmConnSet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmConnSet::FormShow() {
    const UnitRWini::ConnectionValues v = UnitRWini::ReadConnection();
    edtServer->setText(v.dataSource);
    edtDataBase->setText(v.initialCatalog);
    edtUser->setText(v.userId);
    edtPassWord->setText(v.password);
    gbProperty->setEnabled(false);
    // The mode the program really runs in, read as start-up reads it.
    const bool server = UnitRWini::ServerModeSelected();
    // The setChecked calls emit toggled, which runs RadioChange and enables OK; the setEnabled
    // after them must come last to override that. Example: stored mode Access with the file
    // unusable checks the server radio, enables the properties, and leaves OK enabled (true and
    // not false); stored mode server leaves OK disabled.
    if (server || m_fileUnusable) {
        rbSQL->setChecked(true);
        gbProperty->setEnabled(true);
    } else {
        rbAccess->setChecked(true);
    }
    // With the embedded file unusable, choosing the server is already a change worth confirming.
    btnOK->setEnabled(m_fileUnusable && !server);
}

void TfrmConnSet::SetLocalFileUnusable(const QString& reason) {
    m_fileUnusable = true;
    lblProblem->setText(QStringLiteral("本机的数据库文件不能使用，单机模式无法运行：\n") + reason +
                        QStringLiteral("\n\n请先修复数据库文件；也可以改用联机模式，连接数据库服务器。"));
    lblProblem->show();
    // Choosing the same file again would only lead back to the same error.
    rbAccess->setEnabled(false);
}

// toggled fires both when the server radio is checked and when it is unchecked, so this runs on
// every switch of mode.
void TfrmConnSet::RadioChange() {
    btnOK->setEnabled(true);
    gbProperty->setEnabled(rbSQL->isChecked());
}

// Each field edit only enables OK; the values themselves are read from the boxes when OK is
// pressed.
void TfrmConnSet::ServerChange() {
    btnOK->setEnabled(true);
}
void TfrmConnSet::DataBaseChange() {
    btnOK->setEnabled(true);
}
void TfrmConnSet::UserChange() {
    btnOK->setEnabled(true);
}
void TfrmConnSet::PassWordChange() {
    btnOK->setEnabled(true);
}

// Choosing the file writes only the mode, leaving the stored server values untouched; a write
// error is shown and the dialog stays open with nothing restarted.
void TfrmConnSet::btnOKClick() {
    try {
        if (rbAccess->isChecked()) {
            UnitRWini::WriteConnectMode(QStringLiteral("Access"));
        } else {
            UnitRWini::WriteConnectMode(QStringLiteral("SQL"));
            UnitRWini::WriteConnection(
                {edtServer->text(), edtDataBase->text(), edtUser->text(), edtPassWord->text()});
        }
    } catch (const IniWriteError& e) {
        ShowError(this, e.message());
        return;
    }
    // The dialog closes and the main window is hidden before the warning, which therefore has no
    // parent, and then the program restarts to connect with the new settings.
    done(QDialog::Accepted);
    if (TfrmMain* main = frmMain())
        main->hide();
    ShowWarning(nullptr, QStringLiteral("配置文件中的“连接参数”已经更改，程序将自动重启。"));
    RestartProgram();
}

// Cancel writes nothing to the configuration.
void TfrmConnSet::btnCancelClick() {
    reject();
}
