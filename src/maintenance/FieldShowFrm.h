#pragma once

#include <QWidget>

class DataGrid;
class QAction;
class QLineEdit;
class QToolButton;

// "设置系统加载参数": edits the grid layouts (FieldShow) in place, after a warning.
class TfrmFieldShow : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFieldShow(QWidget* parent = nullptr);

    DataGrid* grid() const { return grdFieldShow; }
    void btnEditClick();
    void btnSaveClick();
    void btnColorClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool isEditing() const;
    // Saves the row being edited; on a refusal says why and returns false.
    bool postEditedRow();

    QAction* btnEdit;
    QAction* btnSave;
    QLineEdit* edtColor;
    QToolButton* btnColor;
    DataGrid* grdFieldShow;
};
