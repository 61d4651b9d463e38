#pragma once

#include <QApplication>

// The application object. A database or settings error that a screen does not catch ends in the
// program's general error box and leaves the screen as it was.
class QuotationApp : public QApplication {
    Q_OBJECT
public:
    QuotationApp(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
