#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "配置连接参数": chooses the embedded database file or a server, writes config.ini and restarts.
class TfrmConnSet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConnSet(QWidget* parent = nullptr);

    void FormShow();
    void RadioChange();
    void ServerChange();
    void DataBaseChange();
    void UserChange();
    void PassWordChange();
    void btnOKClick();
    void btnCancelClick();
    // Opened because the embedded database file cannot be used: the dialog says why, and only the
    // server can be chosen.
    void SetLocalFileUnusable(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* lblProblem;
    QRadioButton* rbAccess;
    QRadioButton* rbSQL;
    QGroupBox* gbProperty;
    QLineEdit* edtServer;
    QLineEdit* edtDataBase;
    QLineEdit* edtUser;
    QLineEdit* edtPassWord;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    bool m_fileUnusable = false;
};
