#pragma once

#include <QMainWindow>

// The program's main window as the screens below the application see it: the login shows it and
// refreshes its status texts, reports take it as their parent. The application's main window
// derives from this and registers itself.
class MainWindowBase : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindowBase(QWidget* parent = nullptr);
    ~MainWindowBase() override;
    // Recomputes the status texts; runs every time the window becomes visible.
    virtual void FormShow() = 0;
    // Launches a program from the Tools folder ("Calc.exe", "Notepad.exe"); says so when it cannot.
    virtual void dvOpenToolsExe(const QString& fileName) = 0;
};

// The run's main window; null before it exists.
MainWindowBase* mainWindow();
