// The main window's command table: menus, toolbar, and the permission flag each command checks.
#include "MainFrm.h"
#include "Vendor.h"
#include "core/StoredKeys.h"
#include "widgets/AuthorityCheck.h"
#include "widgets/DMFrm.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include <QAction>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

using namespace StoredKeys;

// One entry of the "基础资料" menu. A null item is a separator (inside the submenu, or between
// submenus when the submenu is null too).
struct BasicDataEntry {
    // Consecutive rows with the same submenu text land in one submenu. A change of text starts a
    // new one.
    const char* submenu; // null for an item of the menu itself
    // The action's object name; null only on separator rows.
    const char* name;
    const char* item;
    // Checked each time the command runs; Rights::None on separator rows and for rows that need no
    // right.
    Right right;
    // The screen name handed to OpenScreen, matched against the names registered with
    // setScreenOpener.
    const char* screen;
    const char* type;      // OtherType or SortType
    const char* firstNode; // category trees only
};

// buildBasicDataMenu reads this table top to bottom, so the order of rows is the order of the
// menu. A row with a submenu but no item puts a separator inside that submenu. A row with neither
// ends the current submenu and puts a separator in the menu itself, so a later row naming the same
// submenu text would open a second submenu of that title.
const BasicDataEntry kBasicData[] = {
    {"货物资料管理", "mnuGoodsSort", "货物类别", Rights::EditCategories, "TfrmSort", Tree::Goods, "货物类别"},
    {"货物资料管理", nullptr, nullptr, Rights::None, nullptr, nullptr, nullptr},
    {"货物资料管理", "mnuGoodsSafety", "安全规范", Rights::EditLookups, "TfrmOther", Lookup::Safety, nullptr},
    {"货物资料管理", "mnuGoodsOutput", "输出式样", Rights::EditLookups, "TfrmOther", Lookup::OutputStyle,
     nullptr},
    {"往来资料管理", "mnuCoutSort", "客户类别", Rights::EditCategories, "TfrmSort", Tree::Contacts,
     "往来类别"},
    {"往来资料管理", "mnuPostArea", "邮政区域", Rights::EditPostAreas, "TfrmPost_Area", nullptr, nullptr},
    {"送样资料管理", "mnuModelSort", "需求分类", Rights::EditCategories, "TfrmSort", Tree::Samples,
     "需求类别"},
    {"送样资料管理", nullptr, nullptr, Rights::None, nullptr, nullptr, nullptr},
    {"送样资料管理", "mnuModelSendState", "送样状态", Rights::EditLookups, "TfrmOther",
     Lookup::SampleSendState, nullptr},
    {"送样资料管理", "mnuModelSignState", "回签状态", Rights::EditLookups, "TfrmOther",
     Lookup::SampleSignState, nullptr},
    {"送样资料管理", nullptr, nullptr, Rights::None, nullptr, nullptr, nullptr},
    {"送样资料管理", "mnuModelOutput", "输出式样", Rights::EditLookups, "TfrmOther", Lookup::OutputStyle,
     nullptr},
    {"送样资料管理", "mnuModelSafety", "安全规范", Rights::EditLookups, "TfrmOther", Lookup::Safety, nullptr},
    {"送样资料管理", nullptr, nullptr, Rights::None, nullptr, nullptr, nullptr},
    {"送样资料管理", "mnuModelSeries", "系列规格", Rights::EditLookups, "TfrmOther", Lookup::Series, nullptr},
    {"送样资料管理", "mnuModelElectric", "电气规格", Rights::EditLookups, "TfrmOther", Lookup::Electric,
     nullptr},
    {"送样资料管理", "mnuModelDC", "DC头规格", Rights::EditLookups, "TfrmOther", Lookup::DcPlug, nullptr},
    {nullptr, nullptr, nullptr, Rights::None, nullptr, nullptr, nullptr},
    {"交货资料管理", "mnuDeliveryMode", "交货方式", Rights::EditLookups, "TfrmOther", Lookup::DeliverMode,
     nullptr},
    {"交货资料管理", "mnuDeliveryPlace", "交货地点", Rights::EditLookups, "TfrmOther", Lookup::DeliverPlace,
     nullptr},
    {"付款资料管理", "mnuPayMode", "付款方式", Rights::EditLookups, "TfrmOther", Lookup::PayMode, nullptr},
    {"付款资料管理", "mnuPayPlace", "付款地点", Rights::EditLookups, "TfrmOther", Lookup::PayPlace, nullptr},
    {nullptr, nullptr, nullptr, Rights::None, nullptr, nullptr, nullptr},
    {"货币单位管理", "mnuCurrency", "结算货币", Rights::EditLookups, "TfrmOther", Lookup::Currency, nullptr},
    {"货币单位管理", "mnuCurrencySymbol", "货币符号", Rights::EditLookups, "TfrmOther", Lookup::CurrencySign,
     nullptr},
    {"货币单位管理", nullptr, nullptr, Rights::None, nullptr, nullptr, nullptr},
    {"货币单位管理", "mnuQtyUnit", "数量单位", Rights::EditLookups, "TfrmOther", Lookup::QuantityUnit,
     nullptr},
    {"货币单位管理", "mnuUnitSymbol", "单位符号", Rights::EditLookups, "TfrmOther", Lookup::UnitSign,
     nullptr},
    {"货币单位管理", nullptr, nullptr, Rights::None, nullptr, nullptr, nullptr},
    {"货币单位管理", "mnuOtherUnit", "其他单位", Rights::EditLookups, "TfrmOther", Lookup::OtherUnit,
     nullptr},
    {"货币单位管理", "mnuOtherSymbol", "其他符号", Rights::EditLookups, "TfrmOther", Lookup::OtherSign,
     nullptr},
    {"财税资料管理", "mnuTaxForm", "课税形式", Rights::EditLookups, "TfrmOther", Lookup::TaxForm, nullptr},
    {"财税资料管理", "mnuTaxRate", "税率资料", Rights::EditLookups, "TfrmOther", Lookup::TaxRate, nullptr},
    {nullptr, nullptr, nullptr, Rights::None, nullptr, nullptr, nullptr},
    {nullptr, "mnuBusinessState", "业务状态管理", Rights::EditBusinessStates, "TfrmOther",
     Lookup::BusinessState, nullptr},
    {nullptr, nullptr, nullptr, Rights::None, nullptr, nullptr, nullptr},
    {"企业人员管理", "mnuQuoter", "报价员资料", Rights::EditStaff, "TfrmOther", Lookup::Quoter, nullptr},
    {"企业人员管理", "mnuSalesman", "业务员资料", Rights::EditStaff, "TfrmOther", Lookup::Salesman, nullptr},
    {"企业信息管理", "mnuDepartment", "部门资料", Rights::EditCompany, "TfrmOther", Lookup::Department,
     nullptr},
    {"企业信息管理", "mnuCompany", "企业资料", Rights::EditCompany, "TfrmCompany", nullptr, nullptr},
};

// A toolbar icon of exactly the bar's size. Some standard icons come in small sizes only; shown as
// they are, they would sit smaller than the others and lift their captions.
QIcon toolbarIcon(const QIcon& source, const QSize& size) {
    // Picks the listed size with the largest area. An icon that lists no sizes leaves largest
    // invalid.
    QSize largest;
    for (const QSize& s : source.availableSizes())
        if (s.width() * s.height() > largest.width() * largest.height())
            largest = s;
    // When no size is listed, the icon is asked for the bar size itself.
    const QPixmap pixmap = source.pixmap(largest.isValid() ? largest : size);
    // KeepAspectRatio fits a non-square source inside size rather than stretching it: a 64×32
    // source becomes 32×16 for a 32×32 bar.
    return QIcon(pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Null table fields become an empty string, so rows without a type or firstNode pass empty values
// to open.
QString text(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace

QAction* TfrmMain::command(QMenu* menu, const char* name, const QString& caption, Right right,
                           std::function<void()> run) {
    // Parented to the main window, so the action lives as long as the window does.
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    // A null menu makes an action that belongs to no menu; the toolbar buttons are made this way.
    if (menu)
        menu->addAction(action);
    // The right is checked on every trigger, not when the menu is built. A change of operator
    // therefore applies without rebuilding the menus.
    connect(action, &QAction::triggered, this, Guarded(this, [this, right, run = std::move(run)] {
                if (!right.isNone() && NoAuthority(frmDM() ? frmDM()->UserAuthority : QString(), right, this))
                    return;
                // An empty run, as for mnuUpgrade and mnuEditReport, makes the command do nothing
                // once the right check passes.
                if (run)
                    run();
            }));
    return action;
}

void TfrmMain::open(const char* screen, const QString& type, const QString& firstNode,
                    const QString& caption) {
    // The empty defaults mean no list, no tree root and no caption for screens that need none.
    OpenScreen({QString::fromLatin1(screen), type, firstNode, caption});
}

// If any child window refuses to close, the operator is not changed and the main window stays
// visible.
void TfrmMain::changeOperator() {
    if (!CloseChildForms())
        return;
    // Hidden rather than closed, because closeEvent would end the program. The login screen is
    // shown in its place.
    hide();
    open("TfrmLogin");
}

// The menus appear on the bar in the order they are added here.
void TfrmMain::buildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* system = bar->addMenu(QStringLiteral("系统设置"));
    system->setObjectName(QStringLiteral("mnuSystem"));
    buildSystemMenu(system);
    QMenu* basic = bar->addMenu(QStringLiteral("基础资料"));
    basic->setObjectName(QStringLiteral("mnuBasicData"));
    buildBasicDataMenu(basic);

    QMenu* reports = bar->addMenu(QStringLiteral("报表中心"));
    reports->setObjectName(QStringLiteral("mnuReports"));
    command(reports, "mnuDetailQuery", QStringLiteral("单据明细汇总表"), Rights::ReportCenter,
            [this] { open("TfrmRptQuotation"); });

    QMenu* tools = bar->addMenu(QStringLiteral("辅助应用"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    command(tools, "mnuCalc", QStringLiteral("计算器"), Rights::None,
            [this] { dvOpenToolsExe(QStringLiteral("Calc.exe")); });
    command(tools, "mnuNotepad", QStringLiteral("记事本"), Rights::None,
            [this] { dvOpenToolsExe(QStringLiteral("Notepad.exe")); });

    QMenu* help = bar->addMenu(QStringLiteral("系统帮助"));
    help->setObjectName(QStringLiteral("mnuHelpMenu"));
    command(help, "mnuHelp", QStringLiteral("帮助文件"), Rights::None, [this] {
        OpenHelp();
    })->setShortcut(QKeySequence(Qt::Key_F1));
    help->addSeparator();
    // No run: the command checks nothing and does nothing when triggered.
    command(help, "mnuUpgrade", QStringLiteral("检测升级"), Rights::None, {});
    help->addSeparator();
    command(help, "mnuFeedback", QStringLiteral("意见反馈"), Rights::None,
            [this] { OpenAddress(QString::fromLatin1(Vendor::feedbackAddress)); });
    command(help, "mnuHomePage", QStringLiteral("访问主页"), Rights::None,
            [this] { OpenAddress(QString::fromLatin1(Vendor::homePage)); });
    help->addSeparator();
    command(help, "mnuAbout", QStringLiteral("关于我们"), Rights::None, [this] { open("TfrmAbout"); });
}

void TfrmMain::buildSystemMenu(QMenu* m) {
    command(m, "mnuReword", QStringLiteral("修改我的登陆密码"), Rights::ChangeOwnPassword,
            [this] { open("TfrmReword"); });
    m->addSeparator();
    command(m, "mnuChangeOperator", QStringLiteral("更改操作员"), Rights::None, [this] { changeOperator(); });
    command(m, "mnuOperatorMng", QStringLiteral("操作员管理"), Rights::ManageOperators,
            [this] { open("TfrmOperatorMng"); });
    // The windows showing what may be cleared close first (each saves or asks as it does on closing).
    command(m, "mnuClearData", QStringLiteral("数据初始化"), Rights::ClearData, [this] {
        if (CloseChildForms())
            open("TfrmClearData");
    });
    m->addSeparator();

    QMenu* config = m->addMenu(QStringLiteral("应用配置"));
    config->setObjectName(QStringLiteral("mnuConfig"));
    command(config, "mnuConnSet", QStringLiteral("应用模式"), Rights::None, [this] { open("TfrmConnSet"); });
    config->addSeparator();
    command(config, "mnuFieldShow", QStringLiteral("系统加载"), Rights::Configure,
            [this] { open("TfrmFieldShow"); });
    command(config, "mnuBillSet", QStringLiteral("单据设置"), Rights::Configure,
            [this] { open("TfrmBillSet"); });

    QMenu* print = m->addMenu(QStringLiteral("打印管理"));
    print->setObjectName(QStringLiteral("mnuPrint"));
    command(print, "mnuRPDesigner", QStringLiteral("报表设计"), Rights::ManageReports,
            [this] { open("TfrmRPDesigner"); });
    command(print, "mnuPrintMenu", QStringLiteral("打印菜单"), Rights::ManageReports,
            [this] { open("TfrmMenu"); });
    // Built with its object name but hidden and without a run, so it never shows in the menu.
    command(print, "mnuEditReport", QStringLiteral("修改报表"), Rights::ManageReports, {})->setVisible(false);

    QMenu* import = m->addMenu(QStringLiteral("导入数据"));
    import->setObjectName(QStringLiteral("mnuImport"));
    command(import, "mnuImportGoods", QStringLiteral("导入货物明细资料"), Rights::ImportData,
            [this] { open("TfrmImport", QStringLiteral("T_Goods")); });
    command(import, "mnuImportCout", QStringLiteral("导入往来明细资料"), Rights::ImportData,
            [this] { open("TfrmImport", QStringLiteral("T_Cout")); });
    m->addSeparator();
    command(m, "mnuBackup", QStringLiteral("备份与恢复数据库"), Rights::BackupRestore,
            [this] { open("TfrmBackupDataBase"); });
    command(m, "mnuCompact", QStringLiteral("压缩和修复数据库"), Rights::CompactDatabase,
            [this] { open("CompactDataBase"); });
    m->addSeparator();
    command(m, "mnuExit", QStringLiteral("退出"), Rights::None, [this] { close(); });
}

void TfrmMain::buildBasicDataMenu(QMenu* m) {
    // The submenu currently being filled; null means items go into the menu itself.
    QMenu* sub = nullptr;
    for (const BasicDataEntry& e : kBasicData) {
        if (!e.submenu) {
            sub = nullptr;
        } else if (!sub || sub->title() != text(e.submenu)) {
            sub = m->addMenu(text(e.submenu));
        }
        QMenu* target = sub ? sub : m;
        if (!e.item) {
            target->addSeparator();
            continue;
        }
        // Rows in the menu itself use their own item text as the outer part of the caption.
        const QString outer = e.submenu ? text(e.submenu) : text(e.item);
        const QString shown = e.firstNode ? text(e.firstNode) : text(e.type);
        // Example: the row with submenu 货物资料管理 and firstNode 货物类别 gets 货物资料管理 - [货物类别]. A lookup
        // row shows its type text in the brackets instead. Rows with no type, such as
        // TfrmPost_Area and TfrmCompany, get an empty caption.
        const QString caption = e.type ? outer + QStringLiteral(" - [") + shown + u']' : QString();
        // The caption is built once, while the menu is built. The row e is copied into the lambda
        // together with it.
        command(target, e.name, text(e.item), e.right,
                [this, e, caption] { open(e.screen, text(e.type), text(e.firstNode), caption); });
    }
}

void TfrmMain::buildToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("tlbMain"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // This 32×32 size is also the target that toolbarIcon scales each icon to.
    bar->setIconSize(QSize(32, 32));
    QStyle* st = style();
    // Toolbar buttons are made through command with no menu, so they get the same right check as
    // menu items.
    auto button = [&](const char* name, const char* caption, QStyle::StandardPixmap icon, Right right,
                      std::function<void()> run) {
        QAction* a = command(nullptr, name, text(caption), right, std::move(run));
        a->setIcon(toolbarIcon(st->standardIcon(icon), bar->iconSize()));
        bar->addAction(a);
    };
    button("tbNavigation", "询价报价", QStyle::SP_FileDialogDetailedView, Rights::BrowseBills,
           [this] { open("TfrmNavigation"); });
    button("tbModelNav", "样品寄送", QStyle::SP_DriveNetIcon, Rights::BrowseSamples,
           [this] { open("TfrmModelNav"); });
    button("tbGoods", "货物资料", QStyle::SP_DriveHDIcon, Rights::BrowseGoods,
           [this] { open("TfrmList", QStringLiteral("Goods")); });
    button("tbCout", "往来资料", QStyle::SP_DirHomeIcon, Rights::BrowseContacts,
           [this] { open("TfrmList", QStringLiteral("Cout")); });
    button("tbAwoke", "时效预警", QStyle::SP_MessageBoxWarning, Rights::ValidityWarnings,
           [this] { open("TfrmAwoke"); });
    // Same screen and right as the report-centre menu item, so both reach one child window.
    button("tbQuery", "业务查询", QStyle::SP_FileDialogContentsView, Rights::ReportCenter,
           [this] { open("TfrmRptQuotation"); });
    button("tbHelp", "帮助文件", QStyle::SP_DialogHelpButton, Rights::None, [this] { OpenHelp(); });
    // close() runs closeEvent, which ends the program.
    button("tbExit", "退出系统", QStyle::SP_DialogCloseButton, Rights::None, [this] { close(); });
}
