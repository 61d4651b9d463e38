#pragma once

#include "widgets/RecordScreen.h"

#include <memory>

namespace Ui {
class CompanyForm;
}

// The firm's own particulars: the one row of table Company, always in edit while the screen is open.
class TfrmCompany : public RecordScreen {
    Q_OBJECT
public:
    explicit TfrmCompany(QWidget* parent = nullptr);
    ~TfrmCompany() override;

    void btnOKClick();

protected:
    void showing(Mode mode) override;

private:
    // The stored row into edit, or a new row when the table has none yet.
    void startEditing();

    std::unique_ptr<Ui::CompanyForm> ui;
};
