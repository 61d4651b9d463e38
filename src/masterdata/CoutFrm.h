#pragma once

#include "widgets/RecordScreen.h"

#include <memory>

namespace Ui {
class CoutForm;
}

// The contact screen: one contact of the data module's T_Cout at a time, added, edited or browsed by
// the caption the list browser opens it with, and courier waybills printed for it.
class TfrmCout : public RecordScreen {
    Q_OBJECT
public:
    explicit TfrmCout(QWidget* parent = nullptr);
    ~TfrmCout() override;

    static QString addCaption() { return QStringLiteral("新增往来资料"); }
    static QString editCaption() { return QStringLiteral("编辑往来资料"); }
    static QString browseCaption() { return QStringLiteral("浏览往来资料"); }

    void btnSaveClick();
    void btnSaveNewClick();
    void chkAutoClick();
    void btnTypeClick();
    void btnPostAreaClick();

protected:
    void showing(Mode mode) override;
    void closed() override;

private:
    void connectButtons();
    void buildPrintMenu();
    // Appends the next contact under a freshly generated code.
    void startNewContact();
    // Shows the buttons of a mode and sets its caption.
    void enterMode(Mode mode);
    // Refuses a contact with an empty required field or a code another contact has; true when saved.
    bool save();

    std::unique_ptr<Ui::CoutForm> ui;
    QString TempNewCode;
};

// The run's contact screen; null before it exists.
TfrmCout* frmCout();
