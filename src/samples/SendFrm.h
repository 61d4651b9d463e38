#pragma once

#include "widgets/RecordScreen.h"

#include <memory>

namespace Ui {
class SendForm;
}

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

    void btnReceiverClick();

protected:
    void newRecord() override;
    void editCurrent() override;
    void deleteCurrent() override;
    void saveCurrent() override;

private:
    QMenu* buildPrintMenu();

    std::unique_ptr<Ui::SendForm> ui;
};

// The run's shipment screen; null before it exists.
TfrmSend* frmSend();
