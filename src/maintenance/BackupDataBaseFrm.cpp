/*
 * A dialog that backs up and restores the local database file. The combo box lists the root, home
 * and mounted volumes. Choosing one roots a folder-only tree there, and the list shows the current
 * folder's files that carry the database's extension. Backup writes a file named from the hidden
 * date into the chosen folder. Restore replaces the database from the selected file after
 * confirmation, then hides the windows and ends the program.
 */
#include "BackupDataBaseFrm.h"

#include "core/DatabaseError.h"
#include "core/DatabaseFiles.h"
#include "core/DbConnection.h"
#include "widgets/DMFrm.h"
#include "widgets/DialogButtons.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The fixed warning, with the file that would take the database's place named before the question.
QString restoreQuestion(const QString& file) {
    // The path is shown with native separators, so on Windows C:/Data appears as C:\Data.
    return QStringLiteral("注意：\r\n    1、请确保源数据库及当前数据库版本一致；\r\n    "
                          "2、恢复数据库前，程序自动关闭当前数据库；\r\n"
                          "    3、数据库恢复后，当前数据库将被删除。\r\n\r\n    恢复用的文件：%1\r\n\r\n"
                          "        您确定要恢复数据库吗？")
        .arg(QDir::toNativeSeparators(file));
}

QLabel* captionFor(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    // The buddy lets the caption's & shortcut move focus to the widget, for example Alt+D to the
    // folder tree.
    label->setBuddy(buddy);
    return label;
}

} // namespace

TfrmBackupDataBase::TfrmBackupDataBase(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmBackupDataBase"));
    setWindowTitle(QStringLiteral("备份与恢复数据库"));

    auto* grpDrive = new QGroupBox(QStringLiteral("【数据库存放的驱动器】"), this);
    grpDrive->setObjectName(QStringLiteral("grpDrive"));
    cbbDrive = new QComboBox(grpDrive);
    cbbDrive->setObjectName(QStringLiteral("cbbDrive"));
    cbbDrive->setMinimumWidth(260);
    btnClose = NamedButton(grpDrive, "btnClose", QStringLiteral("关闭 (&Q)"));
    auto* driveRow = new QHBoxLayout(grpDrive);
    driveRow->addWidget(captionFor(grpDrive, QStringLiteral("驱动器(&V)："), cbbDrive));
    driveRow->addWidget(cbbDrive, 1);
    driveRow->addWidget(btnClose);

    m_folders = new QFileSystemModel(this);
    // The filter keeps only directories, without . and .., so the tree never shows files; files go
    // to lstFiles instead.
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    tvFolders = new QTreeView(this);
    tvFolders->setObjectName(QStringLiteral("tvFolders"));
    tvFolders->setModel(m_folders);
    for (int c = 1; c < m_folders->columnCount(); ++c)
        tvFolders->hideColumn(c);
    tvFolders->setHeaderHidden(true);
    tvFolders->setMinimumSize(260, 260);
    lstFiles = new QListWidget(this);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    lstFiles->setMinimumWidth(260);
    auto* folderColumn = new QVBoxLayout;
    folderColumn->addWidget(captionFor(this, QStringLiteral("文件夹(&D)："), tvFolders));
    folderColumn->addWidget(tvFolders);
    auto* fileColumn = new QVBoxLayout;
    fileColumn->addWidget(captionFor(this, QStringLiteral("备份文件(&L)："), lstFiles));
    fileColumn->addWidget(lstFiles);
    auto* browse = new QHBoxLayout;
    browse->addLayout(folderColumn, 1);
    browse->addLayout(fileColumn, 1);

    auto* grpAction = new QGroupBox(this);
    grpAction->setObjectName(QStringLiteral("grpAction"));
    auto* note = new QLabel(QStringLiteral("注意：只适用于备份与恢复本地数据库。"), grpAction);
    note->setObjectName(QStringLiteral("lblNote"));
    btnBackup = NamedButton(grpAction, "btnBackup", QStringLiteral("备份 (&B)"));
    btnRestore = NamedButton(grpAction, "btnRestore", QStringLiteral("恢复 (&F)"));
    auto* actionRow = new QHBoxLayout(grpAction);
    actionRow->addWidget(note, 1);
    actionRow->addWidget(btnBackup);
    actionRow->addWidget(btnRestore);

    dtpDate = new QDateEdit(this);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    // The date edit stays hidden: it only carries the day that names a backup, and showEvent sets
    // it.
    dtpDate->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpDrive);
    layout->addLayout(browse, 1);
    layout->addWidget(grpAction);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnBackup, &QPushButton::clicked, this, Guarded(this, &TfrmBackupDataBase::btnBackupClick));
    connect(btnRestore, &QPushButton::clicked, this, Guarded(this, &TfrmBackupDataBase::btnRestoreClick));
    // fillPlaces and selectFolder block this signal while they change the index, so that they can
    // set the tree themselves.
    connect(cbbDrive, &QComboBox::currentIndexChanged, this, Guarded(this, &TfrmBackupDataBase::placeChosen));
    // Choosing the same place again goes back to its top.
    connect(cbbDrive, &QComboBox::activated, this, Guarded(this, &TfrmBackupDataBase::placeChosen));
    connect(tvFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            Guarded(this, &TfrmBackupDataBase::listFiles));

    fillPlaces();
    // Opens on the database's own folder, where the backups of a small firm usually lie.
    if (frmDM())
        selectFolder(QFileInfo(frmDM()->DataPath).absolutePath());
}

void TfrmBackupDataBase::fillPlaces() {
    QStringList places;
    // A path is kept only if it is an existing directory, and only once, so a volume that is also
    // the root appears a single time.
    auto add = [&](const QString& path) {
        const QString clean = QDir::cleanPath(path);
        if (!clean.isEmpty() && QFileInfo(clean).isDir() && !places.contains(clean))
            places << clean;
    };
    add(QDir::rootPath());
    add(QDir::homePath());
    // Volumes that are not valid or not ready, such as an empty drive, are left out.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            add(volume.rootPath());
    // Signals are blocked while the combo box is refilled, so clear and the first addItem do not
    // run placeChosen on a half-filled list.
    const QSignalBlocker quiet(cbbDrive);
    cbbDrive->clear();
    for (const QString& p : places)
        cbbDrive->addItem(QDir::toNativeSeparators(p), p);
}

void TfrmBackupDataBase::placeChosen() {
    const QString place = cbbDrive->currentData().toString();
    if (place.isEmpty())
        return;
    // The tree is rooted at the place and its current folder is the place itself, so the list
    // shows the place's own files.
    m_folders->setRootPath(place);
    tvFolders->setRootIndex(m_folders->index(place));
    tvFolders->setCurrentIndex(m_folders->index(place));
    listFiles();
}

void TfrmBackupDataBase::selectFolder(const QString& path) {
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The place holding the folder: the longest one that is a leading part of its path.
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < cbbDrive->count(); ++i) {
        const QString place = cbbDrive->itemData(i).toString();
        // A place holds the folder when it equals the folder or is a prefix ending at a separator,
        // so /home/ab does not hold /home/abc. With places / and /home, /home/user wins with /home
        // because that path is longer.
        const bool holds = folder == place || folder.startsWith(place.endsWith(u'/') ? place : place + u'/');
        if (holds && place.size() > bestLength) {
            best = i;
            bestLength = place.size();
        }
    }
    if (best < 0)
        return;
    {
        // The signal is blocked so placeChosen does not move the tree to the place's top before
        // the folder is selected.
        const QSignalBlocker quiet(cbbDrive);
        cbbDrive->setCurrentIndex(best);
    }
    const QString place = cbbDrive->itemData(best).toString();
    m_folders->setRootPath(place);
    tvFolders->setRootIndex(m_folders->index(place));
    const QModelIndex index = m_folders->index(folder);
    tvFolders->setCurrentIndex(index);
    tvFolders->scrollTo(index);
    listFiles();
}

QString TfrmBackupDataBase::currentFolder() const {
    const QModelIndex index = tvFolders->currentIndex();
    // With no current index the result is an empty folder, which listFiles and both buttons treat
    // as none chosen.
    return index.isValid() ? m_folders->filePath(index) : QString();
}

void TfrmBackupDataBase::listFiles() {
    lstFiles->clear();
    const QString folder = currentFolder();
    if (folder.isEmpty())
        return;
    // The program's backups carry the database file's extension.
    const QString ext = frmDM() ? QFileInfo(frmDM()->DataPath).suffix() : QString();
    // Without a data module, or without an extension on its path, *.db is listed. A DataPath
    // ending in .sqlite lists *.sqlite. Files come sorted by name.
    const QStringList pattern{QStringLiteral("*.") + (ext.isEmpty() ? QStringLiteral("db") : ext)};
    for (const QFileInfo& f : QDir(folder).entryInfoList(pattern, QDir::Files, QDir::Name)) {
        auto* item = new QListWidgetItem(f.fileName(), lstFiles);
        item->setData(Qt::UserRole, f.absoluteFilePath());
    }
}

void TfrmBackupDataBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows the program itself triggers reset the date to today and refresh the list; shows
    // from the window system do not.
    if (!event->spontaneous()) {
        dtpDate->setDate(seams().now().date());
        listFiles();
    }
}

void TfrmBackupDataBase::btnBackupClick() {
    DbConnection& conn = *frmDM()->conQ;
    const QString refusal = DatabaseFiles::serverRefusal(conn);
    if (!refusal.isEmpty()) {
        ShowInformation(this, refusal);
        return;
    }
    const QString folder = currentFolder();
    if (folder.isEmpty()) {
        ShowInformation(this, QStringLiteral("请先在文件夹列表中选择存放备份的文件夹。"));
        return;
    }
    // The file is named by DatabaseFiles::backupFileName from the day in the hidden date box.
    const QString target = QDir(folder).absoluteFilePath(DatabaseFiles::backupFileName(dtpDate->date()));
    try {
        DatabaseFiles::backupTo(conn, target);
    } catch (const DatabaseError& e) {
        ShowError(this, QStringLiteral("备份数据库失败！\n\n%1").arg(e.message()));
        return;
    }
    ShowInformation(this, QStringLiteral("备份成功！文件备份在") + QDir::toNativeSeparators(target));
    // The list is refreshed so the new backup appears in the current folder.
    listFiles();
}

void TfrmBackupDataBase::btnRestoreClick() {
    DbConnection& conn = *frmDM()->conQ;
    const QString refusal = DatabaseFiles::serverRefusal(conn);
    if (!refusal.isEmpty()) {
        ShowInformation(this, refusal);
        return;
    }
    // The chosen line, not merely the current one: Tab into the list makes its first line current
    // without the user choosing it.
    const QList<QListWidgetItem*> chosen = lstFiles->selectedItems();
    const QListWidgetItem* item = chosen.isEmpty() ? nullptr : chosen.first();
    if (!item) {
        ShowInformation(this, QStringLiteral("请先在文件列表中选择要恢复的备份文件。"));
        return;
    }
    const QString source = item->data(Qt::UserRole).toString();
    // Cancel is the default button, so pressing Enter alone does not start a restore.
    if (seams().messageBox(this, QStringLiteral("询问"), restoreQuestion(source), Seams::Icon::Question,
                           QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    QString safety;
    try {
        // restoreFrom takes the current time and returns the path where the database from before
        // the restore was kept, which is shown below.
        safety = DatabaseFiles::restoreFrom(conn, source, seams().now());
    } catch (const DatabaseError& e) {
        ShowError(this, QStringLiteral("恢复数据库失败！\n\n%1").arg(e.message()));
        return;
    }
    // The connection is closed now: nothing may reach the database before the program ends.
    hide();
    // The main window is hidden too, so no other screen can be used on the closed connection
    // before endProgram.
    if (QWidget* main = parentWidget())
        main->window()->hide();
    ShowInformation(nullptr,
                    QStringLiteral("数据库已经成功恢复，请自行重启程序。\r\n\r\n恢复前的数据库已保存为：") +
                        QDir::toNativeSeparators(safety));
    seams().endProgram(0);
}
