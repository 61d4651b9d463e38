#pragma once

#include <QComboBox>

// A combo box that tells before its list drops down, so the list can be filled fresh each time.
class DropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        emit dropDown();
        QComboBox::showPopup();
    }
signals:
    void dropDown();
};
