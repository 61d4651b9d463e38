#pragma once

#include <QWidget>

class QLabel;

// The splash window shown while the program starts.
class TfrmLogo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmLogo(QWidget* parent = nullptr);
    QLabel* image() const { return m_image; }

private:
    QLabel* m_image;
};
