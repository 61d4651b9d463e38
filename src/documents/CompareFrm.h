#pragma once

#include "domain/documents/QuoteComparison.h"

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableView;
class QuoteCompareModel;

// "供应报价比较": the supplier quotations of one customer inquiry side by side, one line per inquiry
// line, with a pick per line (the lowest price preselected); "生成报价" stores a quotation to the
// customer from the picks with a markup, and the dialog closes with its code in generatedCode().
class TfrmCompare : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCompare(QuoteComparison comparison, QWidget* parent = nullptr);

    QuoteCompareModel* model() const { return m_model; }
    QString generatedCode() const { return m_code; }

    void btnGenerateClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Picks the supplier of the cell's column group for the cell's row.
    void pickCell(const QModelIndex& index);

    QuoteCompareModel* m_model;
    QLabel* lblInquiry;
    QLabel* lblUnmatched;
    QTableView* grdCompare;
    QDoubleSpinBox* edtMarkup;
    QPushButton* btnGenerate;
    QPushButton* btnClose;
    QString m_code;
};

// The comparison entry of the editor and the navigator, on the document current in the data module's
// header table: checks the right to add documents, that the document is a stored customer inquiry
// with supplier quotations, and opens the comparison modally. A quotation made there is then made
// current (on the BJ tab of the navigator) and its code returned; empty, with the reason shown, when
// refused, closed without one, or made but not shown.
QString CompareCurrentInquiry(QWidget* parent);
