/*
 * Builds the dialog where an operator's permission flags are ticked, and writes them back to the
 * current operator row. The dialog has one tab per group and one check box per shown flag;
 * objAuthority holds the string being edited, and each show started by the program copies it into
 * the boxes. The grant button folds every shown box into a copy of objAuthority and writes it
 * through WriteAsOperatorManager, under a rule that somebody must keep the right to manage
 * operators.
 */
#include "AuthorityFrm.h"

#include "OperatorWrite.h"
#include "core/Authority.h"
#include "core/TableObject.h"
#include "domain/users/OperatorRules.h"
#include "widgets/DMFrm.h"
#include "widgets/DialogButtons.h"
#include "widgets/SlotGuard.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// writeAuthority reads the name back at fixed offsets, so group and position must each be one
// digit: chk42 is group 4, position 2.
QString boxName(int group, int position) {
    return QStringLiteral("chk%1%2").arg(group).arg(position);
}

} // namespace

TfrmAuthority::TfrmAuthority(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAuthority"));
    setWindowTitle(QStringLiteral("配置权限"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    auto* top = new QGroupBox(this);
    auto* note = new QLabel(QStringLiteral("请勾选该操作员可以使用的功能，然后按“授权”保存；"
                                           "新的权限在该操作员下次登录时生效。"),
                            top);
    note->setWordWrap(true);
    (new QVBoxLayout(top))->addWidget(note);

    pgcAuthority = new QTabWidget(this);
    pgcAuthority->setObjectName(QStringLiteral("pgcAuthority"));
    static const char* const tabs[] = {"系统设置", "基础资料", "询价报价", "样品寄送",
                                       "货物管理", "往来管理", "查询分析"};
    QVector<QGridLayout*> pages;
    for (const char* caption : tabs) {
        auto* page = new QWidget(pgcAuthority);
        page->setObjectName(QStringLiteral("tab%1").arg(pages.size() + 1));
        auto* grid = new QGridLayout(page);
        grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        grid->setHorizontalSpacing(32);
        pages << grid;
        pgcAuthority->addTab(page, QString::fromUtf8(caption));
    }
    auto addBox = [&](int group, int position, const char* caption) {
        QGridLayout* grid = pages[group - 1];
        auto* check = new QCheckBox(QString::fromUtf8(caption), grid->parentWidget());
        check->setObjectName(boxName(group, position));
        // The boxes go two to a row: position 5 goes to row (5-1)/2 = 2, column (5-1)%2 = 0.
        grid->addWidget(check, (position - 1) / 2, (position - 1) % 2);
        return check;
    };
    for (const Authority::Flag& f : Authority::shownFlags())
        addBox(f.group, f.position, f.caption);
    // Flag 4.7 has a box on the page but no use: it stays hidden and is never read or written.
    addBox(4, 7, "审核单据")->hide();

    btnOK = NamedButton(this, "btnOK", QStringLiteral("授权 (&O)"));
    btnQuit = NamedButton(this, "btnQuit", QStringLiteral("退出 (&Q)"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(pgcAuthority);
    layout->addLayout(ButtonRow(btnOK, btnQuit));
    pgcAuthority->setMinimumSize(420, 200);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, Guarded(this, &TfrmAuthority::btnOKClick));
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::accept);
}

QCheckBox* TfrmAuthority::box(int group, int position) const {
    return findChild<QCheckBox*>(boxName(group, position));
}

bool TfrmAuthority::readAuthority(int group, int position) const {
    return Authority::readFlag(objAuthority, group, position);
}

QString TfrmAuthority::writeAuthority(const QString& authority, const QCheckBox* check) {
    const QString name = check->objectName();
    // Characters 3 and 4 of the name are the two digits after "chk".
    const int group = name.mid(3, 1).toInt();
    const int position = name.mid(4, 1).toInt();
    return Authority::writeFlag(authority, group, position, check->isChecked());
}

void TfrmAuthority::CreateAuthority() {
    for (const Authority::Flag& f : Authority::shownFlags())
        box(f.group, f.position)->setChecked(readAuthority(f.group, f.position));
}

void TfrmAuthority::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show started by the program reloads the boxes. A show from the window system, such as
    // restoring a minimised dialog, keeps the unsaved ticks.
    if (!event->spontaneous()) {
        pgcAuthority->setCurrentIndex(0);
        CreateAuthority();
    }
}

void TfrmAuthority::btnOKClick() {
    // Starting from objAuthority keeps every character that no box stands for, such as flag 4.7's.
    QString authority = objAuthority;
    for (const Authority::Flag& f : Authority::shownFlags())
        authority = writeAuthority(authority, box(f.group, f.position));
    TableObject* op = frmDM()->tblOperator;
    const QVariant id = op->value(QStringLiteral("ID"));
    // Somebody must keep the right to manage operators.
    auto rule = [id, authority] {
        return TakesAwayLastManager(*frmDM()->conQ, id, authority)
                   ? QStringLiteral("不能取消最后一位拥有“操作员管理”权限的操作员的该权限，"
                                    "否则将没有人能够管理操作员。")
                   : QString();
    };
    bool written = false;
    try {
        // The callback edits, sets and posts the row. A failed post cancels the edit and rethrows,
        // so WriteAsOperatorManager sees the failure.
        written = WriteAsOperatorManager(this, rule, [op, &authority](const ActingOperator&) {
            op->edit();
            op->setValue(QStringLiteral("Authority"), authority);
            try {
                op->post();
            } catch (...) {
                op->cancel(); // the operator window stays in browsing, its row as stored
                throw;
            }
        });
    } catch (const RecordChangedError& e) {
        // The operator window has re-read the row, or moved off a deleted one. The boxes follow the
        // stored rights, so that a second press does not write back those read before; with the
        // operator gone the window closes, so that it cannot write onto the next operator.
        if (e.kind() == RecordChangedError::Deleted) {
            reject();
        } else {
            objAuthority = op->value(QStringLiteral("Authority")).toString();
            CreateAuthority();
        }
        // The exception is rethrown after the boxes are brought in line, so the failure still
        // reaches the caller.
        throw;
    }
    // objAuthority takes the new string only when the write reports success, so the next press
    // starts from what was stored.
    if (written)
        objAuthority = authority;
}
