#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QFileSystemModel;
class QListWidget;
class QPushButton;
class QTreeView;

// "备份与恢复数据库": a consistent copy of the embedded database into a chosen folder, and its
// replacement by a chosen backup file after checking that file.
class TfrmBackupDataBase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBackupDataBase(QWidget* parent = nullptr);

    // The folder chosen in the tree; empty when none.
    QString currentFolder() const;
    // Shows the folder in the tree (choosing the place that holds it) and lists its backup files.
    void selectFolder(const QString& path);

    void btnBackupClick();
    void btnRestoreClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillPlaces();
    void placeChosen();
    void listFiles();

    QComboBox* cbbDrive;
    QPushButton* btnClose;
    QTreeView* tvFolders;
    QFileSystemModel* m_folders;
    QListWidget* lstFiles;
    QPushButton* btnBackup;
    QPushButton* btnRestore;
    QDateEdit* dtpDate; // the backup's date, set each time the window is shown
};
