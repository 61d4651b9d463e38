/*
 * Builds the modal list from which a mail's print entry is picked. The captions fill a list with
 * the first row current. Activating a row or pressing OK accepts the dialog. After exec returns,
 * chosen() reads the current row, which the caller uses as an index into the same caption order it
 * passed in.
 */
#include "MailChoiceFrm.h"

#include "widgets/DialogButtons.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMailChoice::TfrmMailChoice(const QStringList& captions, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMailChoice"));
    setWindowTitle(QStringLiteral("发送邮件"));
    lstReports = new QListWidget(this);
    lstReports->setObjectName(QStringLiteral("lstReports"));
    lstReports->addItems(captions);
    // With an empty caption list there is no row 0, so the current row stays -1 and chosen()
    // reports -1.
    lstReports->setCurrentRow(0);
    connect(lstReports, &QListWidget::itemActivated, this, &QDialog::accept);
    auto* caption = new QLabel(QStringLiteral("要发送的报表(&R)："), this);
    caption->setBuddy(lstReports);
    QPushButton* btnOk = NamedButton(this, "btnOK", QStringLiteral("确定(&O)"));
    QPushButton* btnCancel = NamedButton(this, "btnCancel", QStringLiteral("取消(&C)"));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addWidget(caption);
    column->addWidget(lstReports);
    column->addLayout(ButtonRow(btnOk, btnCancel));
    lstReports->setFocus();
    resize(320, 280);
}

int TfrmMailChoice::chosen() const {
    return lstReports->currentRow();
}
