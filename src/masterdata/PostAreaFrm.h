#pragma once

#include "widgets/RecordScreen.h"

#include <memory>

class DataGrid;

namespace Ui {
class PostAreaForm;
}

// The postal areas (provinces, cities, area and postal codes) that feed the contact screen's province
// and city lists: a grid with a search, and one area added or edited at a time.
class TfrmPost_Area : public RecordScreen {
    Q_OBJECT
public:
    explicit TfrmPost_Area(QWidget* parent = nullptr);
    ~TfrmPost_Area() override;

    static QString browseCaption() { return QStringLiteral("邮政区域管理"); }
    // Opens the run's postal-area screen, made on its first use.
    static void OpenShared(QWidget* parent);

    void btnFindClick();
    void btnAllClick();

protected:
    void showing(Mode mode) override;
    void newRecord() override;
    void editCurrent() override;
    void deleteCurrent() override;
    void saveCurrent() override;
    void cancelCurrent() override;

private:
    std::unique_ptr<Ui::PostAreaForm> ui;
    DataGrid* grdPost_Area;
};

// The run's postal-area screen; null before its first use.
TfrmPost_Area* frmPost_Area();
