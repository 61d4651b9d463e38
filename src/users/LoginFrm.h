#pragma once

#include "widgets/DropDownComboBox.h"

#include <QDialog>

class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TfrmReword;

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
    // operator's name, focus in the password box. OK is enabled while the name box is not empty.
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
    // The delivered password is replaced before the login completes; false when the user cancelled.
    bool replaceShippedPassword(const QString& name, const QString& password);
    void rememberOperator(const QString& name);

    QLabel* imgLogin;
    DropDownComboBox* cbbName;
    QLineEdit* edtPassWord;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QGroupBox* grpYeWuDate;
    QDateTimeEdit* dtpYeWuDate;
    TfrmReword* m_reword = nullptr;
    int m_attempts = 3;
};

// The run's login window; null before it exists.
TfrmLogin* frmLogin();
