#pragma once

#include <QDialog>

class DataGrid;
class EditStateActions;
class FieldBinder;
class QAction;
class QLineEdit;
class QPlainTextEdit;
class TfrmAuthority;

// "操作员管理": adds, edits and deletes operators and opens their permissions.
class TfrmOperatorMng : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOperatorMng(QWidget* parent = nullptr);

    void btnNewClick();
    void btnEditClick();
    void btnDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnAuthorityClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void stateChanged();

    QAction* btnNew;
    QAction* btnEdit;
    QAction* btnDel;
    QAction* btnSave;
    QAction* btnCancel;
    QAction* btnAuthority;
    QAction* btnQuit;
    QLineEdit* edtName;
    // Not bound: the row keeps a hash. Empty keeps the stored password; typing sets a new one.
    QLineEdit* edtPassWord;
    QPlainTextEdit* memTmemo;
    QLineEdit* edtAuthority;
    DataGrid* grdOperator;
    FieldBinder* m_binder;
    EditStateActions* m_states;
    TfrmAuthority* m_authority = nullptr;
};
