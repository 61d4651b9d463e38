#pragma once

#include <QDialog>

class QLabel;

// "关于我们": the About picture, the product title and the vendor's contact details.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
    ~TfrmAbout() override;
    void SetProductTitle(const QString& title);
    QString ProductTitle() const;

private:
    QLabel* m_image;
    QLabel* m_product;
};

// The run's About window; null before it exists.
TfrmAbout* frmAbout();
