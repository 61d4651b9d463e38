#pragma once

#include "widgets/DropDownComboBox.h"

#include <QDialog>

class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "登录": names the operator, checks the password and fixes the business date. Created once at
// start-up and kept; hidden after a login and shown again by "更改操作员".
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

    QString OperatorName() const;
    QDateTime BusinessDate() const;

    // The steps of every showing: date group hidden, password cleared, three attempts, the last
    // operator's name, OK enabled only when that name is not empty, focus in the password box.
    void FormShow();
    void cbbNameDropDown();
    void btnOKClick();
    void btnCancelClick();

    void reject() override; // Esc and the close box end the program as Cancel does

protected:
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void endProgram();

    QLabel* imgLogin;
    DropDownComboBox* cbbName;
    QLineEdit* edtPassWord;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QGroupBox* grpYeWuDate;
    QDateTimeEdit* dtpYeWuDate;
    int m_attempts = 3;
};

// The run's login window; null before it exists.
TfrmLogin* frmLogin();
