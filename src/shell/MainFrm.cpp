/*
 * Runs the main window: a frame of child windows, a status bar refreshed by a one-second clock and
 * on each showing, and a table of screen openers keyed by screen name that every command goes
 * through. Child windows are kept by key for the run. The event filter turns closing one into
 * minimising, except while CloseChildForms sets m_closingChildren to let real closes through.
 * Launches, document openings, the clock and ending the run all go through seams(), so a
 * replacement set by setSeams takes effect here as well.
 */
#include "MainFrm.h"

#include "core/DbConnection.h"
#include "core/Session.h"
#include "widgets/DMFrm.h"
#include "widgets/Seams.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>

// qobject_cast gives null when mainWindow() is null or is not a TfrmMain.
TfrmMain* frmMain() {
    return qobject_cast<TfrmMain*>(mainWindow());
}

TfrmMain::TfrmMain(QWidget* parent) : MainWindowBase(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Dovrel报价管理软件 2.0"));
    resize(1024, 700);

    m_frame = new QMdiArea(this);
    m_frame->setObjectName(QStringLiteral("mdiFrame"));
    m_frame->setBackground(QColor(0x5B, 0x7F, 0xA6));
    setCentralWidget(m_frame);

    m_operatorPanel = new QLabel(this);
    m_operatorPanel->setObjectName(QStringLiteral("pnlOperator"));
    m_databasePanel = new QLabel(this);
    m_databasePanel->setObjectName(QStringLiteral("pnlDatabase"));
    m_clockPanel = new QLabel(this);
    m_clockPanel->setObjectName(QStringLiteral("pnlClock"));
    m_operatorPanel->setMinimumWidth(180);
    m_clockPanel->setMinimumWidth(150);
    m_clockPanel->setAlignment(Qt::AlignCenter);
    statusBar()->addWidget(m_operatorPanel);
    // The stretch of 1 gives the database panel all spare width. The clock is a permanent widget,
    // so it stays at the right edge.
    statusBar()->addWidget(m_databasePanel, 1);
    statusBar()->addPermanentWidget(m_clockPanel);

    m_clock = new QTimer(this);
    connect(m_clock, &QTimer::timeout, this, &TfrmMain::tick);
    m_clock->start(1000);
    // Called once directly, so the clock panel has text before the first timeout a second later.
    tick();

    buildMenus();
    buildToolBar();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // The main window closing ends the program, also while it is hidden behind the login window.
    event->accept();
    seams().endProgram(0);
}

// Example: an embedded connection to db/q.fdb gives the prefix followed by db/q.fdb. A server
// connection to host h, port 5000, database q gives the prefix, the network-server text, then
// h:5000(q).
QString TfrmMain::DatabaseStatusText(const ConnectionSettings& s) {
    if (s.mode == ConnectionSettings::Mode::Embedded)
        return QStringLiteral("数据库路径：") + s.filePath;
    return QStringLiteral("数据库路径：网络服务器%1:%2(%3)").arg(s.host).arg(s.port).arg(s.database);
}

void TfrmMain::FormShow() {
    // Where the open connection really goes, not what config.ini says now.
    if (frmDM() && frmDM()->conQ->isOpen())
        m_databasePanel->setText(DatabaseStatusText(frmDM()->conQ->settings()));
    else
        m_databasePanel->setText(QStringLiteral("数据库路径："));
    // The operator name comes from the current session, so after a change of operator the next
    // showing updates it.
    m_operatorPanel->setText(QStringLiteral("当前操作员：") + CurrentSession().operatorName);
}

void TfrmMain::tick() {
    m_clockPanel->setText(seams().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// insert replaces any opener already registered under the same name, so the last registration for
// a screen wins.
void TfrmMain::setScreenOpener(const QString& screen, ScreenOpener opener) {
    m_openers.insert(screen, std::move(opener));
}

// A screen name with no registered opener shows a not-yet-available notice instead of failing.
void TfrmMain::OpenScreen(const ScreenRequest& request) {
    const auto it = m_openers.constFind(request.screen);
    if (it == m_openers.constEnd()) {
        ShowInformation(this, QStringLiteral("该功能尚未开放。"));
        return;
    }
    it.value()(request);
}

QMdiSubWindow* TfrmMain::ShowChildForm(const QString& key, const std::function<QWidget*()>& create) {
    // operator[] creates an empty entry for a new key. The QPointer also turns null once its
    // window is destroyed, so either case builds a fresh window from create().
    QPointer<QMdiSubWindow>& sub = m_children[key];
    if (!sub) {
        sub = m_frame->addSubWindow(create());
        sub->setObjectName(key + QStringLiteral("Window"));
        // Routes this sub-window's close events to eventFilter, which minimises it instead of
        // closing it.
        sub->installEventFilter(this);
    }
    sub->showMaximized();
    m_frame->setActiveSubWindow(sub);
    return sub;
}

bool TfrmMain::CloseChildForms() {
    // The list is copied first because the windows are deleted inside the loop.
    const QList<QMdiSubWindow*> subs = m_frame->subWindowList();
    // Set before any close, so eventFilter lets these Close events through instead of minimising
    // them.
    m_closingChildren = true;
    for (QMdiSubWindow* sub : subs) {
        // The window's content may refuse, for a row it could not save: it stays, and so does all.
        if (!sub->close()) {
            m_closingChildren = false;
            return false;
        }
        // Deleted at once, so its QPointer in m_children is null straight away. Windows deleted
        // before a later refusal stay deleted.
        delete sub;
    }
    m_closingChildren = false;
    m_children.clear();
    return true;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // Only Close events on filtered sub-windows are taken over. Every other event and object goes
    // on to the base class.
    if (event->type() == QEvent::Close && !m_closingChildren) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched)) {
            // Child windows live to the end of the run: closing one only puts it aside.
            event->ignore();
            sub->showMinimized();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::dvOpenToolsExe(const QString& fileName) {
    // Tools is resolved against the current directory, not the executable's folder.
    const QDir tools(QDir::current().absoluteFilePath(QStringLiteral("Tools")));
    QString path = tools.filePath(fileName);
    // The launchers on this platform carry no ".exe"; the names the commands pass keep it.
    if (!QFileInfo::exists(path) && fileName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        path.chop(4);
    // Example: with Tools/Calc.exe absent and the name ending in .exe, the path becomes
    // .../Tools/Calc. The message names that chopped path in native separators.
    if (!seams().launchProgram(path))
        ShowInformation(this,
                        QStringLiteral("无法启动 %1：没有找到这个程序，或者本机没有安装它要启动的应用程序。")
                            .arg(QDir::toNativeSeparators(path)));
}

void TfrmMain::OpenHelp() {
    // Like Tools, the help file is found under the current directory at call time.
    const QString help = QDir::current().absoluteFilePath(QStringLiteral("Help/index.html"));
    if (!seams().openDocument(help))
        ShowInformation(this,
                        QStringLiteral("无法打开帮助文件 %1：文件不存在，或者本机没有可以打开它的浏览器。")
                            .arg(QDir::toNativeSeparators(help)));
}

void TfrmMain::OpenAddress(const QString& address) {
    // The address is passed as it is; openDocument tells a URL from a local path by its form.
    if (!seams().openDocument(address))
        ShowInformation(this, QStringLiteral("无法打开 %1：本机没有可以打开它的程序。").arg(address));
}
