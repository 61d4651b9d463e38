#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "修改密码": the logged-in operator changes his own password. The login also shows it to replace
// the delivered password before the first login completes.
class TfrmReword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReword(QWidget* parent = nullptr);

    // Turns this window (the login keeps one of its own) into the replacement of the delivered
    // password: the operator logging in must choose a new, different, non-empty one. The old password
    // is the one just typed at the login.
    void PrepareShippedPasswordChange(const QString& name, const QString& oldPassword);

    void FormShow();
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* lblShipped;
    QLineEdit* edtOldPassWord;
    QLineEdit* edtNewPassWord;
    QLineEdit* edtCheckNewPassWord;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    bool m_replaceShipped = false;
    QString m_operator; // the operator logging in, while replacing the delivered password
    QString m_shippedOld;
};
