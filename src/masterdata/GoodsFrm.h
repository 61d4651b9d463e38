#pragma once

#include "widgets/RecordScreen.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

// The goods records (table T_Goods) over the data module's shared goods table, the one the list
// browser shows: opened by the list browser and the goods picker with a mode caption. One instance
// for the whole run; the category tree and the lookup lists write into it in their select modes.
class TfrmGoods : public RecordScreen {
    Q_OBJECT
public:
    explicit TfrmGoods(QWidget* parent = nullptr);
    ~TfrmGoods() override;

    void btnNewClick();
    void btnEditClick();
    void btnDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void chkAutoClick();
    void btnTypeClick();
    void btnSafetyClick();
    void btnUnitsClick();

protected:
    void closed() override;

private:
    // Puts the next code of the row's category into the code field, or tells why there is none and
    // turns the automatic coding off.
    void proposeCode();
    // A value chosen in a select mode lands in the pending row, and the focus moves on.
    void receive(const QString& field, const QString& value, QWidget* next);
    void lockGeneratedCode();

    QAction* btnNew;
    QAction* btnEdit;
    QAction* btnDel;
    QAction* btnSave;
    QAction* btnCancel;
    QAction* btnPrior;
    QAction* btnNext;
    QAction* btnQuit;
    QLineEdit* edtType;
    QLineEdit* edtCode;
    QCheckBox* chkAuto;
    QLineEdit* edtSafety;
    QLineEdit* edtName;
    QLineEdit* edtModel;
    QLineEdit* edtSpec;
    QLineEdit* edtBarcode;
    QLineEdit* edtUnits;
    QLineEdit* edtInPrice;
    QLineEdit* edtOutPrice;
    QLineEdit* edtProduct;
    QPlainTextEdit* memTMemo;
    // The code the automatic coding last put into the new row; empty when the code is typed.
    QString m_generatedCode;
};

// The run's goods screen; null before it exists.
TfrmGoods* frmGoods();
