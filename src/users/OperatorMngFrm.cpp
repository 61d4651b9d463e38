/*
 * Builds the operator management dialog over the data module's Operator table. A FieldBinder binds
 * the fields to the current row, the grid lists the rows, and EditStateActions switches the
 * toolbar actions by the table's state. The password box stays outside the binding: it is cleared
 * on each state change and on each row change made while browsing, and it is only hashed into the
 * row on Save. Delete and Save go through WriteAsOperatorManager, which rechecks the logged-in
 * operator's row and right in one unit of work. The permission action opens a TfrmAuthority that
 * is created once and kept.
 */
#include "OperatorMngFrm.h"

#include "AuthorityFrm.h"
#include "OperatorWrite.h"
#include "core/DatabaseError.h"
#include "core/PasswordHash.h"
#include "core/Session.h"
#include "core/StoredKeys.h"
#include "domain/users/OperatorRules.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/EditStateActions.h"
#include "widgets/FieldBinder.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

TfrmOperatorMng::TfrmOperatorMng(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOperatorMng"));
    setWindowTitle(QStringLiteral("操作员管理"));
    resize(560, 460);
    TableObject* op = frmDM()->tblOperator;
    // Opened here when not already active, so the binder and grid built below find rows.
    if (!op->isActive())
        op->open();

    QToolBar* bar = AddRecordToolBar(this, btnNew, btnEdit, btnDel, btnSave, btnCancel);
    bar->addSeparator();
    btnAuthority = AddToolAction(bar, "btnAuthority", QStringLiteral("权限&R"),
                                 style()->standardIcon(QStyle::SP_FileDialogInfoView));
    bar->addSeparator();
    btnQuit = AddQuitButton(bar);

    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtPassWord = new QLineEdit(this);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord->setEchoMode(QLineEdit::Password);
    edtPassWord->setPlaceholderText(QStringLiteral("不修改请留空"));
    memTmemo = new QPlainTextEdit(this);
    memTmemo->setObjectName(QStringLiteral("memTmemo"));
    memTmemo->setTabChangesFocus(true);
    memTmemo->setFixedHeight(memTmemo->fontMetrics().height() * 3 + 12);
    edtAuthority = new QLineEdit(this);
    edtAuthority->setObjectName(QStringLiteral("edtAuthority"));
    // Hidden yet bound to Authority, so the row's permission string sits in the form without being
    // shown.
    edtAuthority->hide();

    auto* panel = new QGridLayout;
    auto addRow = [&](int row, const char* caption, QWidget* edit) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(edit);
        panel->addWidget(label, row, 0, Qt::AlignTop);
        panel->addWidget(edit, row, 1);
    };
    addRow(0, "名称：", edtName);
    addRow(1, "密码：", edtPassWord);
    addRow(2, "备注：", memTmemo);

    m_binder = new FieldBinder(frmDM()->dsOperator, this);
    m_binder->bind(edtName, QStringLiteral("Name"));
    m_binder->bind(memTmemo, QStringLiteral("Tmemo"));
    m_binder->bind(edtAuthority, QStringLiteral("Authority"));

    grdOperator = NameRemarkGrid(frmDM()->dsOperator, this, "grdOperator");

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(panel);
    layout->addWidget(grdOperator, 1);
    setTabOrder(edtName, edtPassWord);
    setTabOrder(edtPassWord, memTmemo);
    setTabOrder(memTmemo, grdOperator);

    m_states = new EditStateActions(op, {btnNew, btnEdit, btnDel, btnAuthority, btnQuit},
                                    {btnSave, btnCancel}, this);
    connect(op, &TableObject::stateChanged, this, Guarded(this, &TfrmOperatorMng::stateChanged));
    connect(op, &TableObject::currentChanged, this, [this] {
        if (!m_states->editing())
            edtPassWord->clear(); // another row: its password is never shown
    });
    connect(btnNew, &QAction::triggered, this, Guarded(this, &TfrmOperatorMng::btnNewClick));
    connect(btnEdit, &QAction::triggered, this, Guarded(this, &TfrmOperatorMng::btnEditClick));
    connect(btnDel, &QAction::triggered, this, Guarded(this, &TfrmOperatorMng::btnDelClick));
    connect(btnSave, &QAction::triggered, this, Guarded(this, &TfrmOperatorMng::btnSaveClick));
    connect(btnCancel, &QAction::triggered, this, Guarded(this, &TfrmOperatorMng::btnCancelClick));
    connect(btnAuthority, &QAction::triggered, this, Guarded(this, &TfrmOperatorMng::btnAuthorityClick));
    connect(btnQuit, &QAction::triggered, this, &QDialog::accept);
    // Run once so the password box starts empty and read-only in the browse state.
    stateChanged();
}

void TfrmOperatorMng::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Every showing starts in the browse state; a row left half-edited by closing the frame is dropped.
    RecordCommands::discard(*frmDM()->tblOperator);
    // Refreshed after the discard so the fields show the stored row again, not the dropped edit.
    m_binder->refresh();
    stateChanged();
}

void TfrmOperatorMng::stateChanged() {
    // Every state change empties the password box, so a typed password never carries into another
    // edit; the box is writable only while editing.
    edtPassWord->clear();
    edtPassWord->setReadOnly(!m_states->editing());
}

void TfrmOperatorMng::btnNewClick() {
    TableObject* op = frmDM()->tblOperator;
    op->append();
    // A new operator starts with a permission string of 56 '0' characters and the operator type
    // from StoredKeys.
    op->setValue(QStringLiteral("Authority"), QString(56, u'0'));
    op->setValue(QStringLiteral("Type"), QString::fromUtf8(StoredKeys::OperatorType));
    edtName->setFocus();
}

void TfrmOperatorMng::btnEditClick() {
    // Focus moves only when the row could actually be put into editing.
    if (RecordCommands::edit(*frmDM()->tblOperator))
        edtName->setFocus();
}

void TfrmOperatorMng::btnDelClick() {
    TableObject* op = frmDM()->tblOperator;
    // An empty table has no row to delete, so nothing happens.
    if (op->isEmpty())
        return;
    const QVariant id = op->value(QStringLiteral("ID"));
    // Nobody may be left unable to log in, or to manage the operators.
    auto rule = [id] {
        // Runs inside WriteAsOperatorManager's unit of work, against the rows as stored now; an
        // empty text lets the removal go on.
        switch (CheckOperatorDelete(*frmDM()->conQ, id)) {
        case OperatorDeleteRefusal::OnlyOperator:
            return QStringLiteral("不能删除唯一的操作员，否则将没有人能够登录本系统。");
        case OperatorDeleteRefusal::LastManager:
            return QStringLiteral(
                "不能删除最后一位拥有“操作员管理”权限的操作员，否则将没有人能够管理操作员。");
        case OperatorDeleteRefusal::None:
            break;
        }
        return QString();
    };
    WriteAsOperatorManager(this, rule, [op](const ActingOperator&) { RecordCommands::remove(*op); });
}

void TfrmOperatorMng::btnSaveClick() {
    TableObject* op = frmDM()->tblOperator;
    // Blanks around the name are trimmed, and the field is rewritten only if it changed, so "  ab
    // " is saved as "ab".
    const QString name = op->value(QStringLiteral("Name")).toString().trimmed();
    if (name.isEmpty()) {
        ShowInformation(this, QStringLiteral("操作员名称不能为空，请输入名称。"));
        edtName->setFocus();
        return;
    }
    if (op->value(QStringLiteral("Name")).toString() != name)
        op->setValue(QStringLiteral("Name"), name);
    // A new operator without a typed password gets the empty password, hashed like any other.
    if (!edtPassWord->text().isEmpty() || op->state() == DataState::Insert)
        op->setValue(QStringLiteral("PassWord"), PasswordHash::hash(edtPassWord->text()));
    try {
        // No rule of its own: only the acting operator's existence and right are checked before
        // the post.
        WriteAsOperatorManager(this, {}, [op](const ActingOperator& acting) {
            op->post();
            // An operator who renames himself goes on as the new name.
            if (op->value(QStringLiteral("ID")).toLongLong() == acting.id.toLongLong())
                CurrentSession().operatorName = op->value(QStringLiteral("Name")).toString();
        });
    } catch (const DatabaseError& e) {
        // Only a duplicate name is handled here; any other database error passes on unchanged.
        if (!e.isUniqueViolation())
            throw;
        // The row stays in editing so that the name can be changed.
        ShowInformation(this, QStringLiteral("已有同名的操作员，请换一个名称。"));
        edtName->setFocus();
    }
}

void TfrmOperatorMng::btnCancelClick() {
    // Drops the pending edit or insert of the current row.
    frmDM()->tblOperator->cancel();
}

void TfrmOperatorMng::btnAuthorityClick() {
    TableObject* op = frmDM()->tblOperator;
    if (op->isEmpty())
        return;
    if (!m_authority)
        m_authority = new TfrmAuthority(this);
    // The dialog, kept after its first creation, gets the current row's permission string again
    // before every showing.
    m_authority->objAuthority = op->value(QStringLiteral("Authority")).toString();
    seams().execModal(m_authority);
}
