#pragma once

#include "widgets/RecordScreen.h"

#include <memory>

namespace Ui {
class GoodsForm;
}

// The goods records (table T_Goods) over the data module's shared goods table, the one the list
// browser shows: opened by the list browser and the goods picker with a mode caption. One instance
// for the whole run; the category tree and the lookup lists write into it in their select modes.
class TfrmGoods : public RecordScreen {
    Q_OBJECT
public:
    explicit TfrmGoods(QWidget* parent = nullptr);
    ~TfrmGoods() override;

    void chkAutoClick();
    void btnTypeClick();
    void btnSafetyClick();
    void btnUnitsClick();

protected:
    void newRecord() override;
    void editCurrent() override;
    void deleteCurrent() override;
    void saveCurrent() override;
    void closed() override;

private:
    // Puts the next code of the row's category into the code field, or tells why there is none and
    // turns the automatic coding off.
    void proposeCode();
    void lockGeneratedCode();

    std::unique_ptr<Ui::GoodsForm> ui;
    // The code the automatic coding last put into the new row; empty when the code is typed.
    QString m_generatedCode;
};

// The run's goods screen; null before it exists.
TfrmGoods* frmGoods();
