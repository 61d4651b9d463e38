#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>

class QLineEdit;

// The tool's one window: the connection boxes, the tab that installs the server database and the
// tab that backs it up.
class StowWindow : public QWidget {
    Q_OBJECT
public:
    // toolDir holds sqlDataBase/ and Backup/; database is the server database the tool works on
    // (always the program's own; tests name one of their own).
    explicit StowWindow(const QString& toolDir, const QString& database, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void runBusy(const std::function<void()>& work);
    void installDefault();
    void installChosen();
    void install(const QString& backupFile, const QString& done);
    void backup();
    void choosePath();
    bool confirmOverwrite();

    QString m_toolDir;
    QString m_database;
    bool m_busy = false;
    QDateTime m_created; // the date holder: a backup is named after the day the window was made
    QLineEdit* m_server;
    QLineEdit* m_catalog;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_path;
};
