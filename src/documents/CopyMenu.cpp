/*
 * Builds the editor's copy drop-down from a fixed table of target types, plus the help text shown
 * by its last entry. Each type entry and the help entry run through Guarded with parent. Every
 * action is connected with the menu as context, so the connections end when the menu does.
 */
#include "CopyMenu.h"

#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include <QMenu>
#include <QStringList>

QString CopyStepsText() {
    return QStringList{QStringLiteral("1、浏览任意一张业务单据"),
                       QStringLiteral("2、点击“编辑”按钮，进入编辑状态"),
                       QStringLiteral("3、选择期望被复制的单据明细"),
                       QStringLiteral("4、点击“保存”按钮，保存单据"),
                       QStringLiteral("5、点击“复制”按钮，选择期望的单据类型"),
                       QStringLiteral("6、点击“保存”按钮，保存单据"),
                       QString(),
                       QStringLiteral("注意：请避免连续进行复制操作，并于打印"),
                       QStringLiteral("      单据后进入并刷新业务操作界面。")}
        .join(u'\n');
}

QMenu* MakeCopyMenu(QWidget* parent, std::function<void(const QString& targetType)> copyTo) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("pmCopy"));
    // Adding a row here adds an action named mniCopy plus its type, and that type is also the text
    // handed to copyTo.
    const struct {
        const char* type;
        const char* text;
    } entries[] = {{"KX", "复制为客户询价单"},
                   {"XG", "复制为问询供应单"},
                   {"GB", "复制为供应报价单"},
                   {"BJ", "复制为报价客户单"}};
    for (const auto& entry : entries) {
        const QString type = QString::fromLatin1(entry.type);
        QAction* action = menu->addAction(QString::fromUtf8(entry.text));
        action->setObjectName(QStringLiteral("mniCopy") + type);
        // type is captured by value, so each action keeps its own code after the loop has moved
        // on.
        QObject::connect(action, &QAction::triggered, menu,
                         Guarded(parent, [copyTo, type] { copyTo(type); }));
    }
    menu->addSeparator();
    QAction* steps = menu->addAction(QStringLiteral("复制单据操作流程"));
    steps->setObjectName(QStringLiteral("mniCopySteps"));
    QObject::connect(steps, &QAction::triggered, menu, Guarded(parent, [parent] {
                         ShowInformation(parent, QStringLiteral("复制单据的操作流程："), CopyStepsText());
                     }));
    return menu;
}
