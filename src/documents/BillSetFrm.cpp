/*
 * Builds a dialog with one day-count spin box for each document type in BillTypeChoices and keeps
 * each box with its type in m_days. Whenever the program shows the dialog, FormShow fills the
 * boxes from ValidityDays. OK writes every box through UnitRWini, confirms, and accepts. Cancel
 * rejects and writes nothing.
 */
#include "BillSetFrm.h"

#include "core/UnitRWini.h"
#include "domain/documents/BillTypeFilter.h"
#include "domain/documents/BillValidity.h"
#include "widgets/DialogButtons.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmBillSet::TfrmBillSet(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBillSet"));
    setWindowTitle(QStringLiteral("单据设置"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    auto* box = new QGroupBox(QStringLiteral("【新单据的有效天数】"), this);
    auto* form = new QFormLayout(box);
    for (const BillTypeChoice& c : BillTypeChoices()) {
        if (c.identifier.isEmpty())
            continue; // "所有单据" is no type
        auto* days = new QSpinBox(box);
        days->setObjectName(QStringLiteral("speValidity") + c.identifier);
        // A value of 0 is allowed; the note below explains that 0 means valid until the moment the
        // document was made.
        days->setRange(0, kMaxValidityDays);
        days->setSuffix(QStringLiteral(" 天"));
        auto* label = new QLabel(c.text + QStringLiteral("："), box);
        label->setBuddy(days);
        form->addRow(label, days);
        // m_days keeps BillTypeChoices order, so FormShow focuses the first type listed and OK
        // writes the types in that order.
        m_days.append({c.identifier, days});
    }
    auto* note = new QLabel(
        QStringLiteral("新增、复制的单据有效至制单时间加上这里的天数；0 天表示有效至制单的时刻。"), this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);

    btnOK = NamedButton(this, "btnOK", QStringLiteral("确定(&O)"));
    btnOK->setDefault(true);
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("取消(&C)"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(note);
    layout->addLayout(ButtonRow(btnOK, btnCancel));

    connect(btnOK, &QPushButton::clicked, this, Guarded(this, &TfrmBillSet::btnOKClick));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBillSet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show the program makes (show or exec) reloads the stored values. A spontaneous one,
    // such as restoring the window from minimized, keeps what the user has typed so far.
    if (!event->spontaneous())
        FormShow();
}

void TfrmBillSet::FormShow() {
    for (const auto& [type, days] : std::as_const(m_days))
        days->setValue(ValidityDays(type));
    // With no types listed, m_days is empty and the focus is left where Qt puts it.
    if (!m_days.isEmpty())
        m_days.first().second->setFocus();
}

void TfrmBillSet::btnOKClick() {
    for (const auto& [type, days] : std::as_const(m_days)) {
        days->interpretText(); // a number typed but not yet left counts
        UnitRWini::WriteValidityDays(type, days->value());
    }
    // The confirmation appears while the dialog is still open; accept closes it only after the
    // message is dismissed.
    ShowInformation(this, QStringLiteral("单据设置已经保存！"));
    accept();
}
