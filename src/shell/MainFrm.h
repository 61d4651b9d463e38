#pragma once

#include "core/Authority.h"
#include "widgets/MainWindowBase.h"

#include <QHash>
#include <QPointer>
#include <functional>

struct ConnectionSettings;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;

// What a command asks of the screen it opens. One lookup-values or category-tree screen serves many
// lists, so the command passes the list and the caption each time.
struct ScreenRequest {
    QString screen;    // the screen's class name, such as "TfrmOther"
    QString type;      // OtherType, SortType, listMark or ImportType
    QString firstNode; // the category tree's FirstNode
    QString caption;   // the window caption the command sets
};
using ScreenOpener = std::function<void(const ScreenRequest&)>;

// The main window: menu bar, toolbar, a frame for child windows and a status bar of operator,
// database and clock. Every command checks its permission flag and then opens a screen.
class TfrmMain : public MainWindowBase {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    QMdiArea* frame() const { return m_frame; }
    // Recomputes the status texts; runs every time the window becomes visible.
    void FormShow() override;

    // "数据库路径：..." for where a connection goes: the file, or the server and its database.
    static QString DatabaseStatusText(const ConnectionSettings& settings);

    // Screens register how they are opened; the commands reach them only through here.
    void setScreenOpener(const QString& screen, ScreenOpener opener);
    void OpenScreen(const ScreenRequest& request);
    // A child window of the frame, created on first use and shown maximised; closing it only
    // minimises it, so the next call shows it again as it was.
    QMdiSubWindow* ShowChildForm(const QString& key, const std::function<QWidget*()>& create);
    // Closes and destroys every child window, so that none opened under one operator's rights is
    // left to the next; false (and nothing closed from then on) when a window refuses to close.
    bool CloseChildForms();

    // Launches a program from the Tools folder under the current directory; says so when nothing
    // could be started.
    void dvOpenToolsExe(const QString& fileName) override;
    // Opens the shipped help, Help/index.html under the current directory; says so when it cannot.
    void OpenHelp();
    // Opens a web or mail address with the desktop's handler; says so when it cannot.
    void OpenAddress(const QString& address);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    void buildMenus();
    void buildSystemMenu(QMenu* menu);
    void buildBasicDataMenu(QMenu* menu);
    void buildToolBar();
    // A named action that checks the right first (Rights::None for none) and then runs.
    QAction* command(QMenu* menu, const char* name, const QString& caption, Right right,
                     std::function<void()> run);
    void open(const char* screen, const QString& type = {}, const QString& firstNode = {},
              const QString& caption = {});
    void changeOperator();

    QMdiArea* m_frame;
    QLabel* m_operatorPanel;
    QLabel* m_databasePanel;
    QLabel* m_clockPanel;
    QTimer* m_clock;
    QHash<QString, ScreenOpener> m_openers;
    QHash<QString, QPointer<QMdiSubWindow>> m_children;
    bool m_closingChildren = false;
};

// The run's main window; null before it exists.
TfrmMain* frmMain();
