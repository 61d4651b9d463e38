#pragma once

#include <QDialog>
#include <QList>

class QLineEdit;
class QPushButton;

// "自定义打印菜单": the captions of the document editor's print menu and of the two courier menus.
class TfrmMenu : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMenu(QWidget* parent = nullptr);

    void FormShow();
    void btnSaveClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<QLineEdit*> m_edits; // edtQ01..08, edtYeWu01..10, edtCaiWu01..10: the settings' order
    QPushButton* btnSave;
    QPushButton* btnCancel;
};
