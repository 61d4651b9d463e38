/*
 * Builds the tool's window and runs its two jobs: installing a backup into the server database and
 * backing that database up. The constructor lays out the connection boxes and the two tabs and
 * fills the boxes from the program's stored connection; the buttons lead to install() and
 * backup(). Each server step goes through runBusy(), which runs it on a worker thread while a
 * local event loop keeps the window painting, then hands any exception back to the window's
 * thread. StowError and DatabaseError become a critical box built by reasonOf(), and every box
 * goes through StowSeams so that tests can answer it.
 */
#include "StowWindow.h"

#include "ServerDatabase.h"
#include "StowSeams.h"
#include "core/DatabaseError.h"
#include "core/IniFile.h"
#include "core/UnitRWini.h"
#include "core/Vendor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <thread>

namespace {

// The first two numbered lines of both tabs' notes; each tab appends its own items, numbered from
// 3.
const QString kNoteHead = QStringLiteral("说明：\r\n"
                                         "　　1、只有以administrator身份登陆的用户才能运作本程序；\r\n"
                                         "　　2、为确保数据安全，本程序只能于服务器端运行；\r\n");

QString vendorSuffix() {
    return QStringLiteral("请联系程序开发商(%1)。").arg(QString::fromLatin1(Vendor::homePage));
}

// what names the installed backup, the default one or the chosen one. Only an Ok answer to this
// text makes install() rewrite the program's settings.
QString successQuestion(const QString& what) {
    return QStringLiteral("成功恢复%1到PostgreSQL服务器！\r\n\r\n"
                          "    1、把程序转为连机模式，请按“确定”；\r\n"
                          "    2、维持当前程序应用模式，请按“取消”。")
        .arg(what);
}

// A text typed into a box comes back in the reasons (a host name of thousands of characters): keep
// its start and end so the box stays on the screen.
QString shortened(const QString& text) {
    // With kHalf at 150, a text of at most 300 characters stays whole. A 1000-character host name
    // becomes its first 150 characters, an ellipsis and its last 150, which is 301 in all.
    constexpr qsizetype kHalf = 150;
    return text.size() <= 2 * kHalf ? text : text.left(kHalf) + QStringLiteral("…") + text.right(kHalf);
}

// The reason below the fixed failure text.
QString reasonOf(const QString& message, const QString& detail) {
    // Each part is shortened on its own, so a long message cannot push the detail out of the box.
    return detail.isEmpty() ? shortened(message)
                            : shortened(message) + QStringLiteral("\n\n") + shortened(detail);
}

// The label is the edit's buddy, so the letter after '&' in its caption moves the focus to the
// edit; the object name lets tests find the box.
QLineEdit* addEdit(QFormLayout* form, const QString& caption, const QString& name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    auto* label = new QLabel(caption);
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}

QPushButton* button(const QString& text, const QString& name) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    return b;
}

} // namespace

StowWindow::StowWindow(const QString& toolDir, const QString& database, QWidget* parent)
    : QWidget(parent), m_toolDir(toolDir), m_database(database), m_created(QDateTime::currentDateTime()) {
    setObjectName(QStringLiteral("frmStowbase"));
    setWindowTitle(QStringLiteral("PostgreSQL数据库管理程序 2.0"));

    auto* connection = new QGroupBox(QStringLiteral("连接属性"));
    connection->setObjectName(QStringLiteral("gbConnection"));
    auto* form = new QFormLayout(connection);
    // Each caption's mnemonic (Alt+letter) moves to its box, as in the program's own screens.
    m_server = addEdit(form, QStringLiteral("服务器(&S)："), QStringLiteral("edtServer"));
    m_catalog = addEdit(form, QStringLiteral("数据库(&D)："), QStringLiteral("edtDatabase"));
    m_user = addEdit(form, QStringLiteral("用户名(&U)："), QStringLiteral("edtUser"));
    m_password = addEdit(form, QStringLiteral("密　码(&P)："), QStringLiteral("edtPassword"));
    // Masked: the tool runs on the server, where others may watch the screen.
    m_password->setEchoMode(QLineEdit::Password);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("pcMain"));

    auto* installTab = new QWidget;
    installTab->setObjectName(QStringLiteral("tsInstall"));
    auto* installNote =
        new QLabel(kNoteHead + QStringLiteral("　　3、如果进行数据恢复工作，强烈建议先备份原来的数据库；\r\n"
                                              "　　4、一旦选择安装数据库，则原来的所有数据将被清空；\r\n"
                                              "　　5、安装数据库前，请退出当前报价软件的所有用户连接；\r\n"
                                              "　　6、对于数据安装所带的任何后果，我们不承担法律责任。\r\n"
                                              "　　"));
    installNote->setObjectName(QStringLiteral("lblInstallNote"));
    auto* installDefault = button(QStringLiteral("安装默认数据库"), QStringLiteral("btnInstallDefault"));
    m_path = new QLineEdit;
    m_path->setObjectName(QStringLiteral("edtPath"));
    auto* pathLabel = new QLabel(QStringLiteral("自选数据库(&F)："));
    pathLabel->setBuddy(m_path);
    auto* browse = new QToolButton;
    browse->setObjectName(QStringLiteral("btnPath"));
    browse->setText(QStringLiteral("…"));
    // StrongFocus lets the button take the focus both by Tab and by a click.
    browse->setFocusPolicy(Qt::StrongFocus);
    auto* installChosen = button(QStringLiteral("安装自选数据库"), QStringLiteral("btnInstallChosen"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(browse);
    auto* installLayout = new QVBoxLayout(installTab);
    installLayout->addWidget(installNote);
    installLayout->addWidget(installDefault);
    installLayout->addLayout(pathRow);
    installLayout->addWidget(installChosen);
    installLayout->addStretch();
    tabs->addTab(installTab, QStringLiteral("安装数据库"));

    auto* backupTab = new QWidget;
    backupTab->setObjectName(QStringLiteral("tsBackup"));
    auto* backupNote =
        new QLabel(kNoteHead + QStringLiteral("　　3、备份成功后，请根据提示妥善保管数据库备份文件。\r\n"
                                              "　　"));
    backupNote->setObjectName(QStringLiteral("lblBackupNote"));
    auto* backupButton = button(QStringLiteral("备份数据库"), QStringLiteral("btnBackup"));
    auto* backupLayout = new QVBoxLayout(backupTab);
    backupLayout->addWidget(backupNote);
    backupLayout->addWidget(backupButton);
    backupLayout->addStretch();
    tabs->addTab(backupTab, QStringLiteral("备份数据库"));
    // The install tab is the one shown first.
    tabs->setCurrentIndex(0);

    auto* quit = button(QStringLiteral("退出 (&Q)"), QStringLiteral("btnQuit"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(quit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(connection);
    layout->addWidget(tabs, 1);
    layout->addLayout(bottom);

    connect(installDefault, &QPushButton::clicked, this, &StowWindow::installDefault);
    connect(installChosen, &QPushButton::clicked, this, &StowWindow::installChosen);
    connect(browse, &QToolButton::clicked, this, &StowWindow::choosePath);
    connect(backupButton, &QPushButton::clicked, this, &StowWindow::backup);
    // Quit goes through close(), so closeEvent() can refuse it while a job runs.
    connect(quit, &QPushButton::clicked, this, &QWidget::close);

    // The boxes start from the connection the program stores. After a successful install, and only
    // if the user agrees, install() writes back to the same store.
    const UnitRWini::ConnectionValues v = UnitRWini::ReadConnection();
    m_server->setText(v.dataSource);
    m_catalog->setText(v.initialCatalog);
    m_user->setText(v.userId);
    m_password->setText(v.password);
}

// A restore or a backup may take minutes: it runs off the window's thread, so that the window keeps
// painting, while the window takes no input (no second action, no closing half way).
void StowWindow::runBusy(const std::function<void()>& work) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QPointer<QWidget> focused = QApplication::focusWidget(); // disabling takes the focus away
    setEnabled(false);
    m_busy = true;
    // Only the worker writes failure, and the window's thread reads it only after join(), so no
    // lock is needed.
    std::exception_ptr failure;
    QEventLoop loop;
    // The worker captures work, failure and loop by reference. All three outlive it, because
    // join() comes before runBusy returns.
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so quit() runs on the window's thread inside loop.exec(). If the worker ends
        // before exec() starts, the posted call is still handled once the loop runs, so the loop
        // does not wait forever.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Input is already blocked by setEnabled(false). Paint events and close requests still arrive
    // here; closeEvent turns the close requests away through m_busy.
    loop.exec();
    worker.join();
    // The window is enabled again and the cursor restored before the rethrow, so a failed job
    // leaves the window usable.
    m_busy = false;
    setEnabled(true);
    if (focused)
        focused->setFocus();
    QApplication::restoreOverrideCursor();
    if (failure)
        std::rethrow_exception(failure);
}

// While a job runs, close requests are ignored, so the loop, the worker and the locals it captures
// are never torn down half way.
void StowWindow::closeEvent(QCloseEvent* event) {
    if (m_busy)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

// A cancelled dialog gives an empty name, which leaves the path box as it was.
void StowWindow::choosePath() {
    const QString file = StowSeams::current().chooseFile(this);
    if (file.isEmpty())
        return;
    const QFileInfo f(file);
    // The path is rebuilt from the absolute folder and the file name and shown with the platform's
    // separators; installChosen() turns them back with fromNativeSeparators.
    m_path->setText(QDir::toNativeSeparators(f.absolutePath() + u'/' + f.fileName()));
}

void StowWindow::installDefault() {
    // The backup delivered with the tool lies in the sqlDataBase folder under toolDir.
    install(QDir(m_toolDir).absoluteFilePath(QStringLiteral("sqlDataBase/Vuzidadur200.bak")),
            QStringLiteral("默认数据库"));
}

void StowWindow::installChosen() {
    // A box holding only spaces counts as empty. The check uses the trimmed text, but the install
    // is given the text as typed.
    if (m_path->text().trimmed().isEmpty()) {
        StowSeams::show(this, QMessageBox::Information, QStringLiteral("提示"),
                        QStringLiteral("请选择备份文件后，再尝试安装自选数据库。"));
        return;
    }
    install(QDir::fromNativeSeparators(m_path->text()), QStringLiteral("自选数据库"));
}

bool StowWindow::confirmOverwrite() {
    // A document count of zero means nothing would be lost, so no question is asked. Any other
    // count is shown in the question, and only Ok goes on.
    const ServerDatabase server(m_server->text(), m_user->text(), m_password->text(), m_database);
    ServerDatabase::Contents now;
    runBusy([&] { now = server.contents(); });
    if (now.documents == 0)
        return true;
    return StowSeams::show(
               this, QMessageBox::Question, QStringLiteral("询问"),
               QStringLiteral("服务器上的数据库 %1 中已有 %2 张单据。\r\n"
                              "安装后报价软件将使用新安装的数据库，原数据库更名后保留在服务器上。\r\n\r\n"
                              "确定要继续安装吗？")
                   .arg(m_database)
                   .arg(now.documents),
               QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

// The order is: check the file, ask, then install. A StowError or DatabaseError from any of the
// three runBusy steps ends in the same failure box, and a Cancel at the question returns without a
// message.
void StowWindow::install(const QString& backupFile, const QString& done) {
    QString aside;
    try {
        // A file that cannot be installed is named before the user is asked to give up his database.
        runBusy([&] { ServerDatabase::checkBackup(backupFile); });
        if (!confirmOverwrite())
            return;
        const ServerDatabase server(m_server->text(), m_user->text(), m_password->text(), m_database);
        // aside is the name that server.install returns. When it is empty, the extra line about
        // the renamed old database is left out of the success text.
        runBusy([&] { aside = server.install(backupFile, QDateTime::currentDateTime()); });
    } catch (const StowError& e) {
        StowSeams::show(this, QMessageBox::Critical, QStringLiteral("错误"),
                        QStringLiteral("数据库安装失败！") + vendorSuffix() + QStringLiteral("\n\n") +
                            reasonOf(e.message(), e.detail()));
        return;
    } catch (const DatabaseError& e) {
        StowSeams::show(this, QMessageBox::Critical, QStringLiteral("错误"),
                        QStringLiteral("数据库安装失败！") + vendorSuffix() + QStringLiteral("\n\n") +
                            reasonOf(e.message(), e.detail()));
        return;
    }

    QString question = successQuestion(done);
    if (!aside.isEmpty())
        question += QStringLiteral("\r\n\r\n原数据库已更名为 %1，保留在服务器上。").arg(aside);
    // Only Ok switches the program over; Cancel leaves config.ini as it is.
    if (StowSeams::show(this, QMessageBox::Information, QStringLiteral("提示"), question,
                        QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // The program is pointed at the database just installed: another name, or none, in the box
    // would send it to a database the tool did not install.
    m_catalog->setText(m_database);
    try {
        // The mode is written before the connection. An IniWriteError from either write skips what
        // follows and is shown with its own message, but the install itself stays done.
        UnitRWini::WriteConnectMode(QStringLiteral("SQL"));
        UnitRWini::WriteConnection({m_server->text(), m_database, m_user->text(), m_password->text()});
    } catch (const IniWriteError& e) {
        StowSeams::show(this, QMessageBox::Critical, QStringLiteral("错误"), e.message());
    }
}

void StowWindow::backup() {
    // The default target is worked out before the connection and passed in. The success box shows
    // whatever path server.backup returns.
    QString target = ServerDatabase::backupPath(m_toolDir, m_database, m_created.date());
    try {
        const ServerDatabase server(m_server->text(), m_user->text(), m_password->text(), m_database);
        runBusy([&] { target = server.backup(target); });
    } catch (const StowError& e) {
        StowSeams::show(this, QMessageBox::Critical, QStringLiteral("备份失败"),
                        QStringLiteral("数据库备份失败！") + vendorSuffix() + QStringLiteral("\n\n") +
                            reasonOf(e.message(), e.detail()));
        return;
    }
    StowSeams::show(this, QMessageBox::Information, QStringLiteral("备份成功"),
                    QStringLiteral("备份文件存放于:") + QDir::toNativeSeparators(target));
}
