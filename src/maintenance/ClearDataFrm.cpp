/*
 * Builds the data-clearing dialog: a warning, a checkable list of the clearing actions read from
 * the database, and Clear and Quit buttons. loadActions fills the list and carries over the ticks
 * of captions already shown. btnClearClick reads the actions again and refuses to run if the list
 * no longer matches them row for row. It then asks for confirmation listing the ticked captions,
 * and runs each ticked action in list order. The data module's stored tables are reread
 * afterwards, and also when an action throws.
 */
#include "ClearDataFrm.h"

#include "core/ClearActions.h"
#include "widgets/DMFrm.h"
#include "widgets/DialogButtons.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmClearData::TfrmClearData(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmClearData"));
    setWindowTitle(QStringLiteral("初始化数据"));

    auto* grpWarning = new QGroupBox(this);
    grpWarning->setObjectName(QStringLiteral("grpWarning"));
    auto* warning =
        new QLabel(QStringLiteral("        警告：你您需清楚您现在的操作之危害性！您将要删除系统的数据，"
                                  "如果您并非第一次使用本软件，我们强烈建议您在进行相关操作前"
                                  "对系统的数据进行必要的备件。"),
                   grpWarning);
    warning->setObjectName(QStringLiteral("lblWarning"));
    warning->setWordWrap(true);
    (new QVBoxLayout(grpWarning))->addWidget(warning);

    lstClearData = new QListWidget(this);
    lstClearData->setObjectName(QStringLiteral("lstClearData"));
    lstClearData->setMinimumSize(320, 220);
    auto* caption = new QLabel(QStringLiteral("清除项目(&L)："), this);
    caption->setBuddy(lstClearData);

    btnClear = NamedButton(this, "btnClear", QStringLiteral("清除(&D)"));
    btnQuit = NamedButton(this, "btnQuit", QStringLiteral("退出(&Q)"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpWarning);
    layout->addWidget(caption);
    layout->addWidget(lstClearData, 1);
    layout->addLayout(ButtonRow(btnClear, btnQuit));

    connect(btnClear, &QPushButton::clicked, this, Guarded(this, &TfrmClearData::btnClearClick));
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::reject);
    RunGuarded(this, [this] { loadActions(); });
}

void TfrmClearData::loadActions() {
    // Ticks are keyed by caption, so a reload keeps the user's choices for actions still present.
    // When a caption is listed twice, the tick of its last line wins, because insert overwrites.
    // An action not seen before takes its stored default, a.ticked.
    QHash<QString, bool> ticks;
    for (int i = 0; i < lstClearData->count(); ++i)
        ticks.insert(lstClearData->item(i)->text(), lstClearData->item(i)->checkState() == Qt::Checked);
    const QVector<ClearActions::Action> actions = ClearActions::load(*frmDM()->conQ);
    // Cleared only after the ticks are collected, since clearing first would lose them.
    lstClearData->clear();
    for (const ClearActions::Action& a : actions) {
        auto* item = new QListWidgetItem(a.caption, lstClearData);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(ticks.value(a.caption, a.ticked) ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmClearData::btnClearClick() {
    // Read afresh instead of trusting the list, so the index i below pairs each line with the
    // action now stored.
    const QVector<ClearActions::Action> actions = ClearActions::load(*frmDM()->conQ);
    // A line runs the statements of the row it shows, never those of a row that has taken its place
    // since the list was read.
    bool same = actions.size() == lstClearData->count();
    for (int i = 0; same && i < actions.size(); ++i)
        same = actions[i].caption == lstClearData->item(i)->text();
    if (!same) {
        loadActions();
        ShowWarning(this, QStringLiteral("数据初始化的项目已经被修改，列表已重新读取。\r\n"
                                         "请重新确认要清除的项目后再清除。"));
        return;
    }
    // One click would otherwise wipe every document (the documents are ticked from the start): the
    // user confirms what is about to go.
    QStringList chosen;
    for (int i = 0; i < actions.size(); ++i)
        if (lstClearData->item(i)->checkState() == Qt::Checked)
            chosen << QStringLiteral("    ") + actions[i].caption;
    // With nothing ticked there is no question and the loop runs no action, but the reread and the
    // final message still follow.
    if (!chosen.isEmpty() &&
        !AskQuestion(this, QStringLiteral("将要执行以下操作，清除的数据无法恢复：\r\n%1\r\n\r\n"
                                          "建议先备份数据库。确实要清除吗？")
                               .arg(chosen.join(QStringLiteral("\r\n")))))
        return;
    for (int i = 0; i < actions.size(); ++i) {
        if (lstClearData->item(i)->checkState() != Qt::Checked)
            continue;
        // A failing action is undone whole and stops the run; the program's error box says why.
        try {
            // Actions run one at a time in list order, and each success is reported before the
            // next one starts.
            ClearActions::run(*frmDM()->conQ, actions[i]);
        } catch (...) {
            frmDM()->rereadStoredTables(); // earlier actions did clear
            // Rethrown unchanged, so the ticked actions after the failing one are not run and the
            // caller sees the original exception.
            throw;
        }
        ShowInformation(this, QStringLiteral("已经") + actions[i].caption);
    }
    // Reread once after the last action so the data module's tables stop showing the cleared rows.
    frmDM()->rereadStoredTables();
    ShowInformation(this, QStringLiteral("您选择的数据已经被清除，请重新启动系统。"));
}
