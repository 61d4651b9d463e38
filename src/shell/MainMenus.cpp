// The main window's command table: menus, toolbar, and the permission flag each command checks.
#include "MainFrm.h"

#include "DMFrm.h"
#include "Seams.h"
#include "Vendor.h"
#include "users/Authority.h"

#include <QAction>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

// One entry of the "基础资料" menu. A null item is a separator (inside the submenu, or between
// submenus when the submenu is null too).
struct BasicDataEntry {
    const char* submenu; // null for an item of the menu itself
    const char* name;
    const char* item;
    int group;
    int position;
    const char* screen;
    const char* type;      // OtherType or SortType
    const char* firstNode; // category trees only
};

const BasicDataEntry kBasicData[] = {
    {"货物资料管理", "mnuGoodsSort", "货物类别", 2, 1, "TfrmSort", "Goods", "货物类别"},
    {"货物资料管理", nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"货物资料管理", "mnuGoodsSafety", "安全规范", 2, 3, "TfrmOther", "安全规范", nullptr},
    {"货物资料管理", "mnuGoodsOutput", "输出式样", 2, 3, "TfrmOther", "输出式样", nullptr},
    {"往来资料管理", "mnuCoutSort", "客户类别", 2, 1, "TfrmSort", "Cout", "往来类别"},
    {"往来资料管理", "mnuPostArea", "邮政区域", 2, 2, "TfrmPost_Area", nullptr, nullptr},
    {"送样资料管理", "mnuModelSort", "需求分类", 2, 1, "TfrmSort", "Model", "需求类别"},
    {"送样资料管理", nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"送样资料管理", "mnuModelSendState", "送样状态", 2, 3, "TfrmOther", "送样状态", nullptr},
    {"送样资料管理", "mnuModelSignState", "回签状态", 2, 3, "TfrmOther", "回签状态", nullptr},
    {"送样资料管理", nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"送样资料管理", "mnuModelOutput", "输出式样", 2, 3, "TfrmOther", "输出式样", nullptr},
    {"送样资料管理", "mnuModelSafety", "安全规范", 2, 3, "TfrmOther", "安全规范", nullptr},
    {"送样资料管理", nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"送样资料管理", "mnuModelSeries", "系列规格", 2, 3, "TfrmOther", "系列规格", nullptr},
    {"送样资料管理", "mnuModelElectric", "电气规格", 2, 3, "TfrmOther", "电气规格", nullptr},
    {"送样资料管理", "mnuModelDC", "DC头规格", 2, 3, "TfrmOther", "DC头规格", nullptr},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"交货资料管理", "mnuDeliveryMode", "交货方式", 2, 3, "TfrmOther", "交货方式", nullptr},
    {"交货资料管理", "mnuDeliveryPlace", "交货地点", 2, 3, "TfrmOther", "交货地点", nullptr},
    {"付款资料管理", "mnuPayMode", "付款方式", 2, 3, "TfrmOther", "付款方式", nullptr},
    {"付款资料管理", "mnuPayPlace", "付款地点", 2, 3, "TfrmOther", "付款地点", nullptr},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"货币单位管理", "mnuCurrency", "结算货币", 2, 3, "TfrmOther", "结算货币", nullptr},
    {"货币单位管理", "mnuCurrencySymbol", "货币符号", 2, 3, "TfrmOther", "货币符号", nullptr},
    {"货币单位管理", nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"货币单位管理", "mnuQtyUnit", "数量单位", 2, 3, "TfrmOther", "数量单位", nullptr},
    {"货币单位管理", "mnuUnitSymbol", "单位符号", 2, 3, "TfrmOther", "单位符号", nullptr},
    {"货币单位管理", nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"货币单位管理", "mnuOtherUnit", "其他单位", 2, 3, "TfrmOther", "其他单位", nullptr},
    {"货币单位管理", "mnuOtherSymbol", "其他符号", 2, 3, "TfrmOther", "其他符号", nullptr},
    {"财税资料管理", "mnuTaxForm", "课税形式", 2, 3, "TfrmOther", "课税形式", nullptr},
    // The list has always been stored under this name, so the item opens it.
    {"财税资料管理", "mnuTaxRate", "税率资料", 2, 3, "TfrmOther", "速率资料", nullptr},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {nullptr, "mnuBusinessState", "业务状态管理", 2, 4, "TfrmOther", "业务状态", nullptr},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"企业人员管理", "mnuQuoter", "报价员资料", 2, 5, "TfrmOther", "报价员资料", nullptr},
    {"企业人员管理", "mnuSalesman", "业务员资料", 2, 5, "TfrmOther", "业务员资料", nullptr},
    {"企业信息管理", "mnuDepartment", "部门资料", 2, 6, "TfrmOther", "部门资料", nullptr},
    {"企业信息管理", "mnuCompany", "企业资料", 2, 6, "TfrmCompany", nullptr, nullptr},
};

QString text(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace

QAction* TfrmMain::command(QMenu* menu, const char* name, const QString& caption, int group, int position,
                           std::function<void()> run) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    if (menu)
        menu->addAction(action);
    connect(action, &QAction::triggered, this, [this, group, position, run = std::move(run)] {
        if (group > 0 && NoAuthority(frmDM() ? frmDM()->UserAuthority : QString(), group, position, this))
            return;
        if (run)
            run();
    });
    return action;
}

void TfrmMain::open(const char* screen, const QString& type, const QString& firstNode,
                    const QString& caption) {
    OpenScreen({QString::fromLatin1(screen), type, firstNode, caption});
}

void TfrmMain::changeOperator() {
    hide();
    open("TfrmLogin");
}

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
    command(reports, "mnuDetailQuery", QStringLiteral("单据明细汇总表"), 7, 1,
            [this] { open("TfrmRptQuotation"); });

    QMenu* tools = bar->addMenu(QStringLiteral("辅助应用"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    command(tools, "mnuCalc", QStringLiteral("计算器"), 0, 0,
            [this] { dvOpenToolsExe(QStringLiteral("Calc.exe")); });
    command(tools, "mnuNotepad", QStringLiteral("记事本"), 0, 0,
            [this] { dvOpenToolsExe(QStringLiteral("Notepad.exe")); });

    QMenu* help = bar->addMenu(QStringLiteral("系统帮助"));
    help->setObjectName(QStringLiteral("mnuHelpMenu"));
    command(help, "mnuHelp", QStringLiteral("帮助文件"), 0, 0, [this] {
        OpenHelp();
    })->setShortcut(QKeySequence(Qt::Key_F1));
    help->addSeparator();
    command(help, "mnuUpgrade", QStringLiteral("检测升级"), 0, 0, {});
    help->addSeparator();
    command(help, "mnuFeedback", QStringLiteral("意见反馈"), 0, 0,
            [] { seams().openDocument(QString::fromLatin1(Vendor::feedbackAddress)); });
    command(help, "mnuHomePage", QStringLiteral("访问主页"), 0, 0,
            [] { seams().openDocument(QString::fromLatin1(Vendor::homePage)); });
    help->addSeparator();
    command(help, "mnuAbout", QStringLiteral("关于我们"), 0, 0, [this] { open("TfrmAbout"); });
}

void TfrmMain::buildSystemMenu(QMenu* m) {
    command(m, "mnuReword", QStringLiteral("修改我的登陆密码"), 1, 1, [this] { open("TfrmReword"); });
    m->addSeparator();
    command(m, "mnuChangeOperator", QStringLiteral("更改操作员"), 0, 0, [this] { changeOperator(); });
    command(m, "mnuOperatorMng", QStringLiteral("操作员管理"), 1, 2, [this] { open("TfrmOperatorMng"); });
    command(m, "mnuClearData", QStringLiteral("数据初始化"), 1, 3, [this] { open("TfrmClearData"); });
    m->addSeparator();

    QMenu* config = m->addMenu(QStringLiteral("应用配置"));
    config->setObjectName(QStringLiteral("mnuConfig"));
    command(config, "mnuConnSet", QStringLiteral("应用模式"), 0, 0, [this] { open("TfrmConnSet"); });
    config->addSeparator();
    command(config, "mnuFieldShow", QStringLiteral("系统加载"), 1, 4, [this] { open("TfrmFieldShow"); });
    // Kept for the permission it checks; the entry itself is never shown.
    command(config, "mnuBillSet", QStringLiteral("单据设置"), 1, 4, {})->setVisible(false);

    QMenu* print = m->addMenu(QStringLiteral("打印管理"));
    print->setObjectName(QStringLiteral("mnuPrint"));
    command(print, "mnuRPDesigner", QStringLiteral("报表设计"), 1, 5, [this] { open("TfrmRPDesigner"); });
    command(print, "mnuPrintMenu", QStringLiteral("打印菜单"), 1, 5, [this] { open("TfrmMenu"); });
    command(print, "mnuEditReport", QStringLiteral("修改报表"), 1, 5, {})->setVisible(false);

    QMenu* import = m->addMenu(QStringLiteral("导入数据"));
    import->setObjectName(QStringLiteral("mnuImport"));
    command(import, "mnuImportGoods", QStringLiteral("导入货物明细资料"), 1, 6,
            [this] { open("TfrmImport", QStringLiteral("T_Goods")); });
    command(import, "mnuImportCout", QStringLiteral("导入往来明细资料"), 1, 6,
            [this] { open("TfrmImport", QStringLiteral("T_Cout")); });
    m->addSeparator();
    command(m, "mnuBackup", QStringLiteral("备份与恢复数据库"), 1, 7, [this] { open("TfrmBackupDataBase"); });
    command(m, "mnuCompact", QStringLiteral("压缩和修复数据库"), 1, 8, [this] { open("CompactDataBase"); });
    m->addSeparator();
    command(m, "mnuExit", QStringLiteral("退出"), 0, 0, [this] { close(); });
}

void TfrmMain::buildBasicDataMenu(QMenu* m) {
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
        const QString outer = e.submenu ? text(e.submenu) : text(e.item);
        const QString shown = e.firstNode ? text(e.firstNode) : text(e.type);
        const QString caption = e.type ? outer + QStringLiteral(" - [") + shown + u']' : QString();
        command(target, e.name, text(e.item), e.group, e.position,
                [this, e, caption] { open(e.screen, text(e.type), text(e.firstNode), caption); });
    }
}

void TfrmMain::buildToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("tlbMain"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(32, 32));
    QStyle* st = style();
    auto button = [&](const char* name, const char* caption, QStyle::StandardPixmap icon, int group,
                      int position, std::function<void()> run) {
        QAction* a = command(nullptr, name, text(caption), group, position, std::move(run));
        a->setIcon(st->standardIcon(icon));
        bar->addAction(a);
    };
    button("tbNavigation", "询价报价", QStyle::SP_FileDialogDetailedView, 3, 1,
           [this] { open("TfrmNavigation"); });
    button("tbModelNav", "样品寄送", QStyle::SP_DriveNetIcon, 4, 1, [this] { open("TfrmModelNav"); });
    button("tbGoods", "货物资料", QStyle::SP_DriveHDIcon, 5, 1,
           [this] { open("TfrmList", QStringLiteral("Goods")); });
    button("tbCout", "往来资料", QStyle::SP_DirHomeIcon, 6, 1,
           [this] { open("TfrmList", QStringLiteral("Cout")); });
    button("tbAwoke", "时效预警", QStyle::SP_MessageBoxWarning, 7, 2, [this] { open("TfrmAwoke"); });
    button("tbQuery", "业务查询", QStyle::SP_FileDialogContentsView, 7, 1,
           [this] { open("TfrmRptQuotation"); });
    button("tbHelp", "帮助文件", QStyle::SP_DialogHelpButton, 0, 0, [this] { OpenHelp(); });
    button("tbExit", "退出系统", QStyle::SP_DialogCloseButton, 0, 0, [this] { close(); });
}
