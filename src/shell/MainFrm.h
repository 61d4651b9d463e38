#pragma once

#include <QMainWindow>

class QLabel;
class QMdiArea;
class QTimer;

// The main window: a frame for child windows with a status bar of operator, database and clock.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    QMdiArea* frame() const { return m_frame; }
    // Recomputes the status texts; runs every time the window becomes visible.
    void FormShow();

    // "数据库路径：..." for the connection mode and values in config.ini.
    static QString DatabaseStatusText(const QString& dataPath);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void tick();

    QMdiArea* m_frame;
    QLabel* m_operatorPanel;
    QLabel* m_databasePanel;
    QLabel* m_clockPanel;
    QTimer* m_clock;
};

// The run's main window; null before it exists.
TfrmMain* frmMain();
