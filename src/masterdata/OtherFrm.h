#pragma once

#include "widgets/RecordScreen.h"

#include <functional>
#include <memory>

class DataGrid;

namespace Ui {
class OtherForm;
}

// The lookup lists (table Other, one list per Type): one screen for all of them, configured by its
// opener with OtherType and the caption before each opening. In select mode ("选择&R" shown) the
// current name goes to the screen registered for OtherMarker.
class TfrmOther : public RecordScreen {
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

    void btnSelectClick();

protected:
    // Every opening reads the list of its type and browses it.
    void showing(Mode mode) override;
    void newRecord() override;
    void editCurrent() override;
    void deleteCurrent() override;
    void saveCurrent() override;
    void cancelCurrent() override;
    void closed() override;

private:
    std::unique_ptr<Ui::OtherForm> ui;
    QAction* btnSelect;
    QAction* sepSelect;
    DataGrid* grdOther;
};

// The run's lookup-values screen; null before it exists.
TfrmOther* frmOther();
