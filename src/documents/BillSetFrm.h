#pragma once

#include <QDialog>
#include <QList>
#include <utility>

class QPushButton;
class QSpinBox;

// "单据设置": how many days new documents of each type are valid, for this station. New documents,
// copies and revisions of a lapsed document read it when they are made.
class TfrmBillSet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBillSet(QWidget* parent = nullptr);

    void FormShow();
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<std::pair<QString, QSpinBox*>> m_days; // document type, its box
    QPushButton* btnOK;
    QPushButton* btnCancel;
};
