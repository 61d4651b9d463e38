#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "修改密码": the logged-in operator changes his own password.
class TfrmReword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReword(QWidget* parent = nullptr);

    void FormShow();
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* edtOldPassWord;
    QLineEdit* edtNewPassWord;
    QLineEdit* edtCheckNewPassWord;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};
