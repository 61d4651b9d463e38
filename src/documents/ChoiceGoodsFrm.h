#pragma once

#include <QDialog>
#include <QStringList>

class DataGrid;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The goods picker "选择货物资料": opened by the document editor (through BillLinks) over its current
// line, it fills that line from the first goods chosen and adds a saved line for every further one.
// It shows the data module's shared goods table, filtered by category, by one of its search boxes or,
// after a pick, to the goods not yet picked in this opening.
class TfrmChoiceGoods : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChoiceGoods(QWidget* parent = nullptr);
    ~TfrmChoiceGoods() override;

    // One opening: reads the goods again, puts the current line into editing, shows the picker
    // modally and closes it (whichever way the user closed the window).
    void Open();

    void FilterGoods();
    void nodeChosen();
    void btnSelectClick();
    void btnNewClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After the window has closed: the goods unfiltered, the pending line saved, the lines re-read.
    void FormClose();

    QTreeWidget* tvSort;
    DataGrid* grdGoods;
    QLineEdit* edtCode;
    QLineEdit* edtName;
    QLineEdit* edtSpec;
    QLineEdit* edtModel;
    QPushButton* btnSelect;
    QPushButton* btnNew;
    QPushButton* btnQuit;
    bool m_laidOut = false; // the grid's columns are read on the first opening
    QStringList m_picked;   // the goods picked since the opening or the last change of a search box
    bool m_firstRow = true; // no goods picked yet in this opening
};

// The run's goods picker; null before it exists.
TfrmChoiceGoods* frmChoiceGoods();
