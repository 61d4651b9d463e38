#pragma once

#include "widgets/RecordScreen.h"

class QAction;
class QDateTimeEdit;
class QGridLayout;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;

// The sample shipments (table T_Send), one at a time over the data module's shared table that the
// samples navigator's shipment grid shows: opened by the navigator through SampleLinks with a mode
// caption. One instance for the whole run; the list browser fills the receiver in its selection mode
// "货物寄送".
class TfrmSend : public RecordScreen {
    Q_OBJECT
public:
    explicit TfrmSend(QWidget* parent = nullptr);
    ~TfrmSend() override;

    static QString addCaption() { return QStringLiteral("新增寄送记录"); }
    static QString editCaption() { return QStringLiteral("编辑寄送记录"); }
    static QString browseCaption() { return QStringLiteral("浏览寄送记录"); }

    void btnNewClick();
    void btnEditClick();
    void btnDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnReceiverClick();

private:
    QWidget* group(const QString& title, QGridLayout*& grid);
    void buildPrintMenu(QToolBar* bar);

    QAction* btnNew;
    QAction* btnEdit;
    QAction* btnDel;
    QAction* btnSave;
    QAction* btnCancel;
    QAction* btnPrior;
    QAction* btnNext;
    QAction* btnPrint;
    QAction* btnQuit;
    QMenu* pmPrint;
    QLineEdit* edtCode;
    QLineEdit* edtSendCop;
    QLineEdit* edtCoutName;
    QLineEdit* edtGoods;
    QToolButton* btnReceiver;
};

// The run's shipment screen; null before it exists.
TfrmSend* frmSend();
