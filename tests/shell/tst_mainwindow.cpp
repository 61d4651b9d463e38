/*
 * Tests the main window of a logged-in program that is started once for the whole test case: the
 * permission check on every command, the menus and toolbar, modal screens, MDI child windows,
 * changing operator, ending the program and starting outside tools. recordScreens replaces the
 * opener of every listed screen with one that records the request as
 * "screen|type|firstNode|caption", so triggering a command shows what it would open without
 * opening it. Because the program persists between tests, init re-registers the real openers,
 * clears everything the fake seams recorded, grants all rights and shows the main window again.
 * Commands are found by object name among the main window's actions.
 */
#include "AuthorityText.h"
#include "DataRow.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "shell/AboutFrm.h"
#include "shell/MainFrm.h"
#include "shell/Screens.h"
#include "users/LoginFrm.h"
#include "widgets/DMFrm.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// Every command that can be refused or opens a screen, with the flag it must check ((0, 0) for
// none) and what it must ask of the screen: "screen|type|firstNode|caption", empty when it opens none.
struct Expected {
    // Object name of the QAction, looked up by action().
    const char* name;
    // Group and position pick one character of the authority string: place = 8 × (group − 1) +
    // position, so group 2, position 3 is the eleventh character; (0, 0) means the command checks
    // no flag.
    int group;
    int position;
    // Expected recorded request; an empty string means the command, once allowed, asks no recorded
    // opener for anything.
    const char* request;
};

// Several commands share one flag, for instance both import commands use 1.6, and a single zero in
// the authority must refuse them all.
const Expected kCommands[] = {
    {"mnuReword", 1, 1, "TfrmReword|||"},
    {"mnuOperatorMng", 1, 2, "TfrmOperatorMng|||"},
    {"mnuClearData", 1, 3, "TfrmClearData|||"},
    {"mnuConnSet", 0, 0, "TfrmConnSet|||"},
    {"mnuFieldShow", 1, 4, "TfrmFieldShow|||"},
    {"mnuBillSet", 1, 4, "TfrmBillSet|||"},
    {"mnuRPDesigner", 1, 5, "TfrmRPDesigner|||"},
    {"mnuPrintMenu", 1, 5, "TfrmMenu|||"},
    {"mnuEditReport", 1, 5, ""},
    {"mnuImportGoods", 1, 6, "TfrmImport|T_Goods||"},
    {"mnuImportCout", 1, 6, "TfrmImport|T_Cout||"},
    {"mnuBackup", 1, 7, "TfrmBackupDataBase|||"},
    {"mnuCompact", 1, 8, "CompactDataBase|||"},
    {"mnuGoodsSort", 2, 1, "TfrmSort|Goods|货物类别|货物资料管理 - [货物类别]"},
    {"mnuGoodsSafety", 2, 3, "TfrmOther|安全规范||货物资料管理 - [安全规范]"},
    {"mnuGoodsOutput", 2, 3, "TfrmOther|输出式样||货物资料管理 - [输出式样]"},
    {"mnuCoutSort", 2, 1, "TfrmSort|Cout|往来类别|往来资料管理 - [往来类别]"},
    {"mnuPostArea", 2, 2, "TfrmPost_Area|||"},
    {"mnuModelSort", 2, 1, "TfrmSort|Model|需求类别|送样资料管理 - [需求类别]"},
    {"mnuModelSendState", 2, 3, "TfrmOther|送样状态||送样资料管理 - [送样状态]"},
    {"mnuModelSignState", 2, 3, "TfrmOther|回签状态||送样资料管理 - [回签状态]"},
    {"mnuModelOutput", 2, 3, "TfrmOther|输出式样||送样资料管理 - [输出式样]"},
    {"mnuModelSafety", 2, 3, "TfrmOther|安全规范||送样资料管理 - [安全规范]"},
    {"mnuModelSeries", 2, 3, "TfrmOther|系列规格||送样资料管理 - [系列规格]"},
    {"mnuModelElectric", 2, 3, "TfrmOther|电气规格||送样资料管理 - [电气规格]"},
    {"mnuModelDC", 2, 3, "TfrmOther|DC头规格||送样资料管理 - [DC头规格]"},
    {"mnuDeliveryMode", 2, 3, "TfrmOther|交货方式||交货资料管理 - [交货方式]"},
    {"mnuDeliveryPlace", 2, 3, "TfrmOther|交货地点||交货资料管理 - [交货地点]"},
    {"mnuPayMode", 2, 3, "TfrmOther|付款方式||付款资料管理 - [付款方式]"},
    {"mnuPayPlace", 2, 3, "TfrmOther|付款地点||付款资料管理 - [付款地点]"},
    {"mnuCurrency", 2, 3, "TfrmOther|结算货币||货币单位管理 - [结算货币]"},
    {"mnuCurrencySymbol", 2, 3, "TfrmOther|货币符号||货币单位管理 - [货币符号]"},
    {"mnuQtyUnit", 2, 3, "TfrmOther|数量单位||货币单位管理 - [数量单位]"},
    {"mnuUnitSymbol", 2, 3, "TfrmOther|单位符号||货币单位管理 - [单位符号]"},
    {"mnuOtherUnit", 2, 3, "TfrmOther|其他单位||货币单位管理 - [其他单位]"},
    {"mnuOtherSymbol", 2, 3, "TfrmOther|其他符号||货币单位管理 - [其他符号]"},
    {"mnuTaxForm", 2, 3, "TfrmOther|课税形式||财税资料管理 - [课税形式]"},
    {"mnuTaxRate", 2, 3, "TfrmOther|速率资料||财税资料管理 - [速率资料]"},
    {"mnuBusinessState", 2, 4, "TfrmOther|业务状态||业务状态管理 - [业务状态]"},
    {"mnuQuoter", 2, 5, "TfrmOther|报价员资料||企业人员管理 - [报价员资料]"},
    {"mnuSalesman", 2, 5, "TfrmOther|业务员资料||企业人员管理 - [业务员资料]"},
    {"mnuDepartment", 2, 6, "TfrmOther|部门资料||企业信息管理 - [部门资料]"},
    {"mnuCompany", 2, 6, "TfrmCompany|||"},
    {"mnuDetailQuery", 7, 1, "TfrmRptQuotation|||"},
    {"mnuCalc", 0, 0, ""},
    {"mnuNotepad", 0, 0, ""},
    {"mnuHelp", 0, 0, ""},
    {"mnuUpgrade", 0, 0, ""},
    {"mnuFeedback", 0, 0, ""},
    {"mnuHomePage", 0, 0, ""},
    {"mnuAbout", 0, 0, "TfrmAbout|||"},
    {"tbNavigation", 3, 1, "TfrmNavigation|||"},
    {"tbModelNav", 4, 1, "TfrmModelNav|||"},
    {"tbGoods", 5, 1, "TfrmList|Goods||"},
    {"tbCout", 6, 1, "TfrmList|Cout||"},
    {"tbAwoke", 7, 2, "TfrmAwoke|||"},
    {"tbQuery", 7, 1, "TfrmRptQuotation|||"},
    {"tbHelp", 0, 0, ""},
};

// Screens whose openers recordScreens replaces: every screen named in kCommands' requests, plus
// TfrmLogin.
const char* const kScreens[] = {"TfrmReword",         "TfrmOperatorMng", "TfrmClearData",    "TfrmConnSet",
                                "TfrmFieldShow",      "TfrmRPDesigner",  "TfrmMenu",         "TfrmImport",
                                "TfrmBackupDataBase", "CompactDataBase", "TfrmSort",         "TfrmOther",
                                "TfrmPost_Area",      "TfrmCompany",     "TfrmRptQuotation", "TfrmNavigation",
                                "TfrmModelNav",       "TfrmList",        "TfrmAwoke",        "TfrmAbout",
                                "TfrmLogin",          "TfrmBillSet"};

// Exact refusal text, compared against each refused command's message.
const QString kRefused = QStringLiteral("您没有此权限，请与管理员系统！");

// Returns null when no action has that name; everyCommandChecksItsFlag verifies each one before
// using it.
QAction* action(const char* name) {
    return frmMain()->findChild<QAction*>(QString::fromLatin1(name));
}

// A menu as text: items by caption, "-" for separators, submenus as "caption[...]"; hidden items left out.
QString describe(const QMenu* menu) {
    QStringList parts;
    for (QAction* a : menu->actions()) {
        // Skipping hidden items keeps mnuEditReport out of the expected menu text.
        if (!a->isVisible())
            continue;
        if (a->isSeparator())
            parts << QStringLiteral("-");
        else if (a->menu())
            parts << a->text() + u'[' + describe(a->menu()) + u']';
        else
            parts << a->text();
    }
    return parts.join(u',');
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    ProgramFixture m_fx;
    // Owns the running program for the whole test case; cleanupTestCase releases it.
    std::unique_ptr<RunningProgram> m_program;
    // Requests recorded by the openers that recordScreens installs; cleared by init and before
    // each command.
    QStringList m_requests;

    // Must run after init, whose RegisterScreens puts the real openers back.
    void recordScreens() {
        for (const char* screen : kScreens)
            frmMain()->setScreenOpener(QString::fromLatin1(screen), [this](const ScreenRequest& r) {
                m_requests << QStringList{r.screen, r.type, r.firstNode, r.caption}.join(u'|');
            });
    }

private slots:
    void initTestCase() {
        m_fx.prepare();
        m_program = m_fx.startLoggedIn();
        QVERIFY(m_program);
    }
    // Runs before each test and undoes what earlier tests changed in the shared program.
    void init() {
        RegisterScreens(*frmMain());
        m_requests.clear();
        m_fx.seams->messages.clear();
        m_fx.seams->modalShown.clear();
        m_fx.seams->launched.clear();
        m_fx.seams->opened.clear();
        m_fx.seams->ended.clear();
        m_fx.seams->onModal = nullptr;
        frmDM()->UserAuthority = AuthorityText::all();
        // The change-operator and ending tests can leave the main window hidden.
        if (!frmMain()->isVisible())
            frmMain()->show();
    }
    void cleanupTestCase() { m_program.reset(); }

    void everyCommandChecksItsFlag_data() {
        QTest::addColumn<QString>("authority");
        QTest::addColumn<QStringList>("refused");
        // Names of the commands whose flag falls on the given place, in table order.
        auto refusedAt = [](int place) {
            QStringList out;
            for (const Expected& e : kCommands)
                if (e.group > 0 && 8 * (e.group - 1) + e.position == place)
                    out << QString::fromLatin1(e.name);
            return out;
        };
        // One "0" at each place of the string in turn: exactly the commands of that flag refuse.
        for (int place = 1; place <= AuthorityText::Length; ++place) {
            // Every flag granted except the one at this place; place 11 gives the row "flag 2.3".
            QString authority = AuthorityText::all();
            authority[place - 1] = u'0';
            QTest::addRow("flag %d.%d", (place - 1) / 8 + 1, (place - 1) % 8 + 1)
                << authority << refusedAt(place);
        }
        QStringList all;
        for (const Expected& e : kCommands)
            if (e.group > 0)
                all << QString::fromLatin1(e.name);
        // All zeros refuse every command that has a flag; flagless commands still work.
        dataRow("all zeros", AuthorityText::none(), all);
        // Only a "0" refuses: missing characters and other characters grant.
        dataRow("empty string", QString(), QStringList());
        // Only the first group is present and all ones; the missing rest grants too.
        dataRow("one group only", QString(8, u'1'), QStringList());
        // The zeros cover group 1 positions 1 to 7 only, so mnuCompact at 1.8 stays allowed.
        dataRow("seven zeros", QString(7, u'0'),
                (refusedAt(1) + refusedAt(2) + refusedAt(3) + refusedAt(4) + refusedAt(5) + refusedAt(6) +
                 refusedAt(7)));
        dataRow("other characters", QString(AuthorityText::Length, u'x'), QStringList());
    }
    void everyCommandChecksItsFlag() {
        QFETCH(QString, authority);
        QFETCH(QStringList, refused);
        recordScreens();
        frmDM()->UserAuthority = authority;
        QStringList wasRefused;
        for (const Expected& e : kCommands) {
            QAction* a = action(e.name);
            QVERIFY2(a, e.name);
            // A message added by the trigger is taken as the refusal.
            const qsizetype messages = m_fx.seams->messages.size();
            m_requests.clear();
            a->trigger();
            if (m_fx.seams->messages.size() > messages) {
                wasRefused << QString::fromLatin1(e.name);
                QCOMPARE(m_fx.seams->messages.last().text, kRefused);
                QCOMPARE(m_fx.seams->messages.last().caption, QString("提示"));
                QCOMPARE(m_fx.seams->messages.last().icon, Seams::Icon::Information);
                QVERIFY2(m_requests.isEmpty(), e.name); // refused: nothing opened
            } else {
                // An allowed command must ask for exactly its table request, or for nothing when
                // the request is empty.
                const QStringList expected =
                    *e.request ? QStringList{QString::fromUtf8(e.request)} : QStringList();
                QCOMPARE(m_requests, expected);
            }
        }
        // Both lists follow table order, so this checks the exact set of refused commands.
        QCOMPARE(wasRefused, refused);
        // No command in the table may hide the main window.
        QVERIFY(frmMain()->isVisible());
    }

    void menusInOrder() {
        const QList<QAction*> top = frmMain()->menuBar()->actions();
        QStringList titles;
        for (QAction* a : top)
            titles << a->text();
        QCOMPARE(titles, (QStringList{"系统设置", "基础资料", "报表中心", "辅助应用", "系统帮助"}));
        QCOMPARE(describe(top[0]->menu()),
                 QString("修改我的登陆密码,-,更改操作员,操作员管理,数据初始化,-,应用配置[应用模式,-,系统加载,"
                         "单据设置],"
                         "打印管理[报表设计,打印菜单],导入数据[导入货物明细资料,导入往来明细资料],-,"
                         "备份与恢复数据库,压缩和修复数据库,-,退出"));
        QCOMPARE(
            describe(top[1]->menu()),
            QString("货物资料管理[货物类别,-,安全规范,输出式样],往来资料管理[客户类别,邮政区域],"
                    "送样资料管理[需求分类,-,送样状态,回签状态,-,输出式样,安全规范,-,系列规格,电气规格,"
                    "DC头规格],-,交货资料管理[交货方式,交货地点],付款资料管理[付款方式,付款地点],-,"
                    "货币单位管理[结算货币,货币符号,-,数量单位,单位符号,-,其他单位,其他符号],"
                    "财税资料管理[课税形式,税率资料],-,业务状态管理,-,企业人员管理[报价员资料,业务员资料],"
                    "企业信息管理[部门资料,企业资料]"));
        QCOMPARE(describe(top[2]->menu()), QString("单据明细汇总表"));
        QCOMPARE(describe(top[3]->menu()), QString("计算器,记事本"));
        QCOMPARE(describe(top[4]->menu()), QString("帮助文件,-,检测升级,-,意见反馈,访问主页,-,关于我们"));
        // F1 is bound to the help entry.
        QCOMPARE(action("mnuHelp")->shortcut(), QKeySequence(Qt::Key_F1));
        // The entry kept only for its permission check is never shown.
        QVERIFY(!action("mnuEditReport")->isVisible());
    }

    void toolbarOfEightButtons() {
        auto* bar = frmMain()->findChild<QToolBar*>("tlbMain");
        QStringList captions;
        for (QAction* a : bar->actions()) {
            captions << a->text();
            // A command without an icon would leave a gap on the bar.
            QVERIFY(!a->icon().isNull());
        }
        QCOMPARE(captions, (QStringList{"询价报价", "样品寄送", "货物资料", "往来资料", "时效预警",
                                        "业务查询", "帮助文件", "退出系统"}));
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // Every icon fills the bar's icon size, so all sit alike and their captions line up.
        for (QAction* a : bar->actions())
            QVERIFY2(a->icon().pixmap(bar->iconSize()).size() == bar->iconSize(), qPrintable(a->text()));
    }

    // These screens run as modal dialogs owned by the program: showing them a second time reuses
    // the first round's objects.
    void ownScreensOpenModallyAndAreKept() {
        QList<QDialog*> seen;
        // Records each modal dialog and returns 0 as its result, so no screen stays open.
        m_fx.seams->onModal = [&](QDialog* d) {
            seen << d;
            return 0;
        };
        frmDM()->UserAuthority = AuthorityText::all();
        for (int round = 0; round < 2; ++round)
            for (const char* name : {"mnuReword", "mnuOperatorMng", "mnuConnSet", "mnuAbout"})
                action(name)->trigger();
        QCOMPARE(m_fx.seams->modalShown,
                 (QStringList{"frmReword", "frmOperatorMng", "frmConnSet", "frmAbout", "frmReword",
                              "frmOperatorMng", "frmConnSet", "frmAbout"}));
        QCOMPARE(seen.mid(0, 4), seen.mid(4, 4)); // created once, then reused
        // The about dialog is the one the running program holds.
        QCOMPARE(seen[3], static_cast<QDialog*>(m_program->about.get()));
    }

    // Changing operator works even with no rights: it hides the main window and shows the login,
    // with no message.
    void changeOperatorNeedsNoRight() {
        frmDM()->UserAuthority = AuthorityText::none();
        action("mnuChangeOperator")->trigger();
        QVERIFY(m_fx.seams->messages.isEmpty());
        QVERIFY(!frmMain()->isVisible());
        QVERIFY(frmLogin()->isVisible());
        // Hidden so later tests do not see a login window; init shows the main window again.
        frmLogin()->hide();
    }

    // Windows opened under one operator's rights are closed before the next operator logs in.
    void changeOperatorClosesChildWindows() {
        int created = 0;
        auto create = [&] {
            ++created;
            return new QLineEdit;
        };
        QPointer<QMdiSubWindow> first = frmMain()->ShowChildForm("TfrmNavigation", create);
        QPointer<QWidget> content = first->widget();
        frmMain()->ShowChildForm("TfrmRptQuotation", create);
        action("mnuChangeOperator")->trigger();
        QVERIFY(!frmMain()->isVisible());
        QVERIFY(frmMain()->frame()->subWindowList().isEmpty());
        QVERIFY(!first);
        QVERIFY(!content);
        frmLogin()->hide();
        frmMain()->show();
        // The command makes a new window for the next operator.
        QMdiSubWindow* again = frmMain()->ShowChildForm("TfrmNavigation", create);
        // Two windows before the change and one new after it: the old one was not reused.
        QCOMPARE(created, 3);
        QVERIFY(again->isMaximized());
        QCOMPARE(frmMain()->frame()->subWindowList().size(), 1);
        // Closes the remaining window so later tests start with an empty MDI area.
        QVERIFY(frmMain()->CloseChildForms());
    }

    // A window that cannot close (a row it could not save) keeps the operator where they are.
    void changeOperatorStopsWhenAWindowStays() {
        struct Stubborn : QWidget {
            // Ignoring the close keeps this window, as a child that could not save its row would.
            void closeEvent(QCloseEvent* e) override { e->ignore(); }
        };
        QPointer<QMdiSubWindow> sub = frmMain()->ShowChildForm("TfrmStubborn", [] { return new Stubborn; });
        action("mnuChangeOperator")->trigger();
        QVERIFY(sub);
        QVERIFY(frmMain()->isVisible());
        QVERIFY(!frmLogin()->isVisible());
        // Deleted by hand so the window does not block later tests.
        delete sub.data();
    }

    // The column holds the action's name; an empty name means the window's close box.
    void endingTheProgram_data() {
        QTest::addColumn<QString>("how");
        dataRow("退出", "mnuExit");
        dataRow("退出系统", "tbExit");
        dataRow("close box", "");
    }
    void endingTheProgram() {
        QFETCH(QString, how);
        // Ending needs no rights and asks no confirmation; exit code 0 is recorded.
        frmDM()->UserAuthority = AuthorityText::none();
        if (how.isEmpty())
            frmMain()->close();
        else
            action(qPrintable(how))->trigger();
        QCOMPARE(m_fx.seams->ended, QList<int>{0});
        QVERIFY(m_fx.seams->messages.isEmpty()); // no confirmation
    }

    void launchesAndOpens() {
        const QDir cwd(m_fx.workDir);
        // With no Tools directory the tools are launched under their names without ".exe".
        action("mnuCalc")->trigger();
        action("mnuNotepad")->trigger();
        // A tool present under the exact name is launched under it.
        QVERIFY(cwd.mkpath("Tools"));
        // An empty file is enough to make the exact name the one launched.
        QFile(cwd.filePath("Tools/Calc.exe")).open(QIODevice::WriteOnly);
        action("mnuCalc")->trigger();
        QCOMPARE(m_fx.seams->launched, (QStringList{cwd.filePath("Tools/Calc"), cwd.filePath("Tools/Notepad"),
                                                    cwd.filePath("Tools/Calc.exe")}));
        action("mnuHelp")->trigger();
        action("tbHelp")->trigger();
        action("mnuFeedback")->trigger();
        action("mnuHomePage")->trigger();
        action("mnuUpgrade")->trigger();
        const QString help = cwd.filePath("Help/index.html");
        // Five commands but four entries: mnuUpgrade opens nothing here and shows no message
        // either.
        QCOMPARE(m_fx.seams->opened,
                 (QStringList{help, help, "mailto:support@dovrel.example", "https://www.dovrel.example"}));
        QVERIFY(m_fx.seams->messages.isEmpty());
    }

    // When nothing can be started or opened, the user is told, naming what failed.
    void failedLaunchesSaySo_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("named");
        dataRow("计算器", "mnuCalc", "Tools/Calc");
        dataRow("记事本", "mnuNotepad", "Tools/Notepad");
        dataRow("帮助文件", "mnuHelp", "Help/index.html");
        dataRow("toolbar help", "tbHelp", "Help/index.html");
        dataRow("访问主页", "mnuHomePage", "https://www.dovrel.example");
        dataRow("意见反馈", "mnuFeedback", "mailto:support@dovrel.example");
    }
    void failedLaunchesSaySo() {
        QFETCH(QString, command);
        QFETCH(QString, named);
        m_fx.seams->launchWorks = false;
        m_fx.seams->openWorks = false;
        action(qPrintable(command))->trigger();
        // Restored before the checks, since a failing QCOMPARE returns at once and would leave the
        // seams failing for later tests.
        m_fx.seams->launchWorks = m_fx.seams->openWorks = true;
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("提示"));
        QVERIFY2(m_fx.seams->messages[0].text.contains(named), qPrintable(m_fx.seams->messages[0].text));
        QVERIFY(m_fx.seams->messages[0].text.startsWith("无法"));
    }

    // The desktop's launcher reports a program that could not start or gave up at once.
    void desktopLaunchReportsFailure() {
        QTemporaryDir dir;
        auto script = [&](const char* name, const QByteArray& body) {
            const QString path = dir.filePath(name);
            // Shell scripts stand for programs that exit with an error, exit at once with success,
            // or keep running.
            TestDb::writeBytes(path, "#!/bin/sh\n" + body + "\n");
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return path;
        };
        const QString findsNothing = script("findsNothing", "exit 1");
        const QString quickOk = script("quickOk", "exit 0");
        const QString runs = script("runs", "sleep 2");
        // The desktop's own seams start real processes and open real documents.
        setSeams(nullptr); // the desktop's own seams
        const bool nothing = seams().launchProgram(findsNothing);
        const bool missing = seams().launchProgram(dir.filePath("missing"));
        const bool quick = seams().launchProgram(quickOk);
        const bool running = seams().launchProgram(runs);
        const bool missingHelp = seams().openDocument(dir.filePath("missing.html"));
        // Fake seams come back before any check, so a failure cannot leave the real ones active.
        m_fx.seams = FakeSeams::install();
        // Exiting at once with an error, or a path that does not exist, counts as failure; exiting
        // at once with success, or still running, counts as started.
        QVERIFY(!nothing);
        QVERIFY(!missing);
        QVERIFY(quick);
        QVERIFY(running);
        QVERIFY(!missingHelp);
    }

    void childWindowsOnlyMinimiseOnClose() {
        int created = 0;
        auto create = [&] {
            ++created;
            auto* w = new QLineEdit;
            w->setObjectName("childContent");
            return w;
        };
        QMdiSubWindow* sub = frmMain()->ShowChildForm("TfrmNavigation", create);
        QVERIFY(sub->isMaximized());
        sub->findChild<QLineEdit*>("childContent")->setText("kept");
        // Closing is refused and the window only minimises, so its content and state survive.
        QVERIFY(!sub->close());
        QVERIFY(sub->isMinimized());
        QCOMPARE(frmMain()->frame()->subWindowList().size(), 1);
        // The same key returns the same subwindow, maximised again and not rebuilt.
        QMdiSubWindow* again = frmMain()->ShowChildForm("TfrmNavigation", create);
        QCOMPARE(again, sub);
        QCOMPARE(created, 1);
        QVERIFY(again->isMaximized());
        QCOMPARE(again->findChild<QLineEdit*>("childContent")->text(), QString("kept"));
        // Another key is another window.
        frmMain()->ShowChildForm("TfrmRptQuotation", create);
        QCOMPARE(created, 2);
        QCOMPARE(frmMain()->frame()->subWindowList().size(), 2);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
