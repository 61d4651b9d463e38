/*
 * Edits the print-menu captions kept in settings. There are three tabs of numbered line edits (8,
 * 10 and 10). They are filled in one flat order when the dialog is shown and written back in that
 * same order on save. An edit's position in m_edits is the only thing that ties it to its setting,
 * so the order in which tabs and rows are added decides which value each edit shows and saves.
 */
#include "MenuFrm.h"

#include "core/UnitRWini.h"
#include "widgets/DialogButtons.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmMenu::TfrmMenu(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(QStringLiteral("自定义打印菜单"));
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pgcMenu"));
    // Each row is named prefix plus a two-digit number and appended to m_edits, e.g. prefix "edtQ"
    // and i = 3 give "edtQ03" labelled "菜单项03：".
    auto addTab = [&](const char* caption, const char* prefix, int count) {
        auto* page = new QWidget(tabs);
        auto* form = new QFormLayout(page);
        for (int i = 1; i <= count; ++i) {
            const QString number = QStringLiteral("%1").arg(i, 2, 10, QChar(u'0'));
            QLineEdit* edit = AddEditRow(form, page, qPrintable(QString::fromLatin1(prefix) + number),
                                         QStringLiteral("菜单项%1：").arg(number));
            edit->setMinimumWidth(260);
            m_edits << edit;
        }
        tabs->addTab(page, QString::fromUtf8(caption));
    };
    addTab("询价报价打印菜单", "edtQ", 8);
    addTab("寄送(业务)菜单", "edtYeWu", 10);
    addTab("寄送(财务)菜单", "edtCaiWu", 10);

    auto* note = new QLabel(QStringLiteral("说明：保存修改后，重启程序才能刷新菜单内容。"), this);
    btnSave = NamedButton(this, "btnSave", QStringLiteral("保存 (&S)"));
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("取消 (&C)"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(note);
    layout->addLayout(ButtonRow(btnSave, btnCancel));
    // SetFixedSize makes the dialog take its layout's size and keeps the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnSave, &QPushButton::clicked, this, Guarded(this, &TfrmMenu::btnSaveClick));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmMenu::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows triggered by the program refill the edits; a spontaneous show from the window
    // system, such as restoring from minimized, keeps what the user has typed.
    if (!event->spontaneous())
        FormShow();
}

void TfrmMenu::FormShow() {
    const QStringList values = UnitRWini::ReadPBillMenu() + UnitRWini::ReadPrintMenu();
    for (int i = 0; i < m_edits.size(); ++i)
        m_edits[i]->setText(values.value(i));
}

void TfrmMenu::btnSaveClick() {
    QStringList values;
    for (QLineEdit* e : std::as_const(m_edits))
        values << e->text();
    UnitRWini::WritePrintMenus(values);
    // The dialog stays open after saving; only Cancel closes it.
    ShowInformation(this, QStringLiteral("所有菜单项目已经保存！重启程序后更改才能生效。"));
}
