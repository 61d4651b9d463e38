#include "MainFrm.h"

#include "DMFrm.h"
#include "Seams.h"
#include "Session.h"
#include "UnitRWini.h"

#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>
#include <QTimer>

namespace {
TfrmMain* g_main = nullptr;
}

TfrmMain* frmMain() {
    return g_main;
}

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    g_main = this;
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
    statusBar()->addWidget(m_databasePanel, 1);
    statusBar()->addPermanentWidget(m_clockPanel);

    m_clock = new QTimer(this);
    connect(m_clock, &QTimer::timeout, this, &TfrmMain::tick);
    m_clock->start(1000);
    tick();
}

TfrmMain::~TfrmMain() {
    if (g_main == this)
        g_main = nullptr;
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
}

QString TfrmMain::DatabaseStatusText(const QString& dataPath) {
    // The status bar takes "Access" exactly as the embedded file; anything else reads as a server.
    if (UnitRWini::ReadConnectMode() == QLatin1String("Access"))
        return QStringLiteral("数据库路径：") + dataPath;
    const UnitRWini::ConnectionValues v = UnitRWini::ReadConnection();
    return QStringLiteral("数据库路径：网络服务器") + v.dataSource + u'(' + v.initialCatalog + u')';
}

void TfrmMain::FormShow() {
    m_databasePanel->setText(DatabaseStatusText(frmDM() ? frmDM()->DataPath : QString()));
    m_operatorPanel->setText(QStringLiteral("当前操作员：") + CurrentSession().operatorName);
}

void TfrmMain::tick() {
    m_clockPanel->setText(seams().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}
