#pragma once

#include <QDialog>
#include <functional>

class DataGrid;
class EditStateActions;
class FieldBinder;
class QAction;
class QLineEdit;

// The lookup lists (table Other, one list per Type): one screen for all of them, configured by its
// opener with OtherType and the caption before each opening. In select mode ("选择&R" shown) the
// current name goes to the screen registered for OtherMarker.
class TfrmOther : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOther(QWidget* parent = nullptr);
    ~TfrmOther() override;

    QString OtherType;
    QString OtherMarker;

    // Shows "选择&R" and its separator for the next opening (select mode).
    void ShowSelectButton();
    // What "选择&R" does for a marker: the screen that opens this one in select mode registers it.
    static void RegisterSelectTarget(const QString& marker, std::function<void(const QString& name)> target);

    void FormShow();
    void btnNewClick();
    void btnEditClick();
    void btnDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnSelectClick();

    void done(int result) override; // every way of closing discards a pending change

protected:
    void showEvent(QShowEvent* event) override;

private:
    QAction* btnNew;
    QAction* btnEdit;
    QAction* btnDel;
    QAction* btnSave;
    QAction* btnCancel;
    QAction* btnSelect;
    QAction* sepSelect;
    QAction* btnQuit;
    QLineEdit* edtName;
    QLineEdit* edtTMemo;
    QLineEdit* edtType;
    DataGrid* grdOther;
    FieldBinder* m_binder;
    EditStateActions* m_states;
};

// The run's lookup-values screen; null before it exists.
TfrmOther* frmOther();
