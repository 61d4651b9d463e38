/*
 * Tests the backup and restore window, the database compaction and the data clearing window, each
 * reached through the main menu of a program running on the embedded database unless a test
 * restarts it on the server. Windows are caught through the fixture's modal hook and kept open, so
 * their widgets can be driven directly. A second connection, m_other, writes rows as another
 * station would and reads results independently. Several tests drop that connection on purpose,
 * because an open second connection blocks replacing the database file. Answers to questions are
 * queued in the seams before each click, and with none queued the default answer applies.
 */
#include "DataRow.h"
#include "FileSizeLimit.h"
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "maintenance/BackupDataBaseFrm.h"
#include "maintenance/ClearDataFrm.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using GuiTest::in;

// The backup and restore window, the compaction and the data clearing window, opened from the main
// menu of a logged-in program.
class TestMaintenanceWindows : public ProgramTest {
    Q_OBJECT

    QDialog* m_window = nullptr;

    // The program started for the previous run is released before a new one starts. init() starts
    // on the embedded engine, and a test that needs the server calls this again.
    void startOn(bool server) {
        m_program.reset();
        START_PROGRAM_ON(m_fx, server, m_other, m_program);
    }
    // Opens a window from the menu and leaves it shown for the test's steps.
    void openFromMenu(const char* menu) {
        m_window = nullptr;
        // Returning at once instead of running a modal loop keeps the dialog alive after trigger()
        // returns, so the test can keep working with it.
        m_fx.seams->onModal = [this](QDialog* d) {
            m_window = d;
            return 0;
        };
        frmMain()->findChild<QAction*>(QString::fromLatin1(menu))->trigger();
        m_fx.seams->onModal = nullptr;
        QVERIFY(m_window);
        // Shown so visibility and focus checks behave as for a window on screen.
        m_window->show();
    }
    QStringList listed(const char* list) { return GuiTest::items(in<QListWidget>(m_window, list)); }
    void chooseFile(const QString& name) {
        auto* files = in<QListWidget>(m_window, "lstFiles");
        const QList<QListWidgetItem*> found = files->findItems(name, Qt::MatchExactly);
        // An exact, single match is needed, because restore acts on the current item.
        QVERIFY2(found.size() == 1, qPrintable(name));
        files->setCurrentItem(found.first());
    }
    // Gives -1 when the query returns no row.
    int onOther(const QString& sql) {
        QSqlQuery q = m_other->exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString databaseFolder() const { return QFileInfo(m_fx.dbFile).absolutePath(); }
    // Only valid after at least one message was recorded.
    const FakeSeams::Message& lastMessage() const { return m_fx.seams->messages.last(); }

private slots:
    void init() { startOn(false); }

    void backupWindowOffersPlacesFoldersAndBackupFiles() {
        // A text file and a backup-named file sit next to the database. The list below must show
        // the database and the backup but not the text file.
        TestDb::writeBytes(databaseFolder() + "/notes.txt", "x");
        TestDb::writeBytes(databaseFolder() + "/Quotation_bak_2026-11-01.db", "x");
        openFromMenu("mnuBackup");
        QCOMPARE(m_window->objectName(), QString("TfrmBackupDataBase"));
        QCOMPARE(m_window->windowTitle(), QString("备份与恢复数据库"));
        QCOMPARE(in<QGroupBox>(m_window, "grpDrive")->title(), QString("【数据库存放的驱动器】"));
        QCOMPARE(in<QLabel>(m_window, "lblNote")->text(), QString("注意：只适用于备份与恢复本地数据库。"));
        QCOMPARE(in<QPushButton>(m_window, "btnClose")->text(), QString("关闭 (&Q)"));
        QCOMPARE(in<QPushButton>(m_window, "btnBackup")->text(), QString("备份 (&B)"));
        QCOMPARE(in<QPushButton>(m_window, "btnRestore")->text(), QString("恢复 (&F)"));
        auto* drives = in<QComboBox>(m_window, "cbbDrive");
        // Both the root and the home folder are offered as places, stored as item data.
        QVERIFY(drives->findData(QDir::rootPath()) >= 0);
        QVERIFY(drives->findData(QDir::cleanPath(QDir::homePath())) >= 0);
        // It opens on the database's folder and lists the program's files only.
        auto* window = static_cast<TfrmBackupDataBase*>(m_window);
        QCOMPARE(window->currentFolder(), databaseFolder());
        QCOMPARE(listed("lstFiles"), (QStringList{"Quotation.db", "Quotation_bak_2026-11-01.db"}));
        // Choosing a place shows its folders in the tree.
        drives->setCurrentIndex(drives->findData(QDir::cleanPath(QDir::homePath())));
        QCOMPARE(window->currentFolder(), QDir::cleanPath(QDir::homePath()));
        drives->setCurrentIndex(drives->findData(QDir::rootPath()));
        QCOMPARE(window->currentFolder(), QDir::rootPath());
        auto* tree = in<QTreeView>(m_window, "tvFolders");
        // The tree's root follows the chosen place, read back through its file system model.
        QCOMPARE(static_cast<QFileSystemModel*>(tree->model())->filePath(tree->rootIndex()),
                 QDir::rootPath());
    }

    // Tab reaches every control, and each box and list has its caption with a shortcut.
    void keyboardReachesEveryControl_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<QStringList>("captioned");
        dataRow("backup", "mnuBackup",
                QStringList{"cbbDrive", "btnClose", "tvFolders", "lstFiles", "btnBackup", "btnRestore"},
                QStringList{"cbbDrive", "tvFolders", "lstFiles"});
        dataRow("clearing", "mnuClearData", QStringList{"lstClearData", "btnClear", "btnQuit"},
                QStringList{"lstClearData"});
    }
    void keyboardReachesEveryControl() {
        QFETCH(QString, menu);
        QFETCH(QStringList, controls);
        QFETCH(QStringList, captioned);
        openFromMenu(menu.toLatin1().constData());
        QStringList reached;
        QWidget* w = m_window;
        // Walks the whole focus chain from the window back to itself. Only visible, tab-focusable
        // controls in the expected list are kept, so the order found must equal the listed order.
        do {
            w = w->nextInFocusChain();
            if (w->isVisibleTo(m_window) && (w->focusPolicy() & Qt::TabFocus) &&
                controls.contains(w->objectName()))
                reached << w->objectName();
        } while (w != m_window);
        QCOMPARE(reached, controls);
        for (const QString& name : captioned) {
            bool found = false;
            for (QLabel* l : m_window->findChildren<QLabel*>())
                found = found || (l->buddy() && l->buddy()->objectName() == name && l->text().contains(u'&'));
            QVERIFY2(found, qPrintable(name));
        }
    }

    void backupWritesTheDatedCopyIntoTheChosenFolder() {
        QTemporaryDir target;
        // The row is inserted before the backup, and the copy opened afterwards must contain it.
        m_other->exec("INSERT INTO T_Goods (Code, Name) VALUES ('G1', 'screw')");
        openFromMenu("mnuBackup");
        // Pointing the window at a temporary folder keeps the backup out of the database's own
        // folder.
        static_cast<TfrmBackupDataBase*>(m_window)->selectFolder(target.path());
        in<QPushButton>(m_window, "btnBackup")->click();
        const QString file = target.filePath("Quotation_bak_2026-12-12.db");
        QCOMPARE(lastMessage().caption, QString("提示"));
        QCOMPARE(lastMessage().text, "备份成功！文件备份在" + QDir::toNativeSeparators(file));
        // The list refreshes to the chosen folder and shows the new file only.
        QCOMPARE(listed("lstFiles"), QStringList{"Quotation_bak_2026-12-12.db"});
        DbConnection copy;
        QVERIFY(copy.open(ConnectionSettings::embedded(file)));
        QSqlQuery q = copy.exec("SELECT Name FROM T_Goods WHERE Code = 'G1'");
        QVERIFY(q.next());
    }

    // The question comes first, with Cancel as its default: answering nothing changes nothing.
    void restoreAsksFirstAndCancelChangesNothing() {
        openFromMenu("mnuBackup");
        // A backup is made first so there is a file to choose.
        in<QPushButton>(m_window, "btnBackup")->click();
        chooseFile("Quotation_bak_2026-12-12.db");
        // Inserted after the backup, so a restore would lose this row. The count of 1 below shows
        // nothing was restored.
        m_other->exec("INSERT INTO T_Goods (Code, Name) VALUES ('G1', 'screw')");
        // Cleared so only the restore question is counted.
        m_fx.seams->messages.clear();
        in<QPushButton>(m_window, "btnRestore")->click();
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(lastMessage().caption, QString("询问"));
        QVERIFY(lastMessage().text.startsWith("注意：\r\n    1、请确保源数据库及当前数据库版本一致；"));
        QVERIFY(lastMessage().text.endsWith("您确定要恢复数据库吗？"));
        QCOMPARE(onOther("SELECT count(*) FROM T_Goods"), 1);
        QVERIFY(m_fx.seams->ended.isEmpty());
        QVERIFY(frmDM()->conQ->isOpen());
    }

    // Only a file the user has chosen is restored: Tab into the list makes its first line current
    // without choosing it. The question names the file that would take the database's place.
    void restoreNeedsAChosenFileAndNamesIt() {
        openFromMenu("mnuBackup");
        in<QPushButton>(m_window, "btnBackup")->click();
        auto* files = in<QListWidget>(m_window, "lstFiles");
        QCOMPARE(files->count(), 2);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        // A tab focus reason makes the list set a current item without selecting it. The restore
        // below must treat that as no choice.
        files->setFocus(Qt::TabFocusReason);
        QVERIFY(files->currentItem());
        QVERIFY(files->selectedItems().isEmpty());
        m_fx.seams->messages.clear();
        in<QPushButton>(m_window, "btnRestore")->click();
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(lastMessage().caption, QString("提示"));
        QVERIFY2(lastMessage().text.contains("请先在文件列表中选择"), qPrintable(lastMessage().text));

        chooseFile("Quotation_bak_2026-12-12.db");
        // The question must name the chosen backup's full path, in native separators.
        in<QPushButton>(m_window, "btnRestore")->click(); // answered with the default, Cancel
        QCOMPARE(lastMessage().caption, QString("询问"));
        QVERIFY2(lastMessage().text.contains(
                     QDir::toNativeSeparators(databaseFolder() + "/Quotation_bak_2026-12-12.db")),
                 qPrintable(lastMessage().text));
        QVERIFY(m_fx.seams->ended.isEmpty());
        QVERIFY(frmDM()->conQ->isOpen());
    }

    void restorePutsTheBackupInPlaceAndEndsTheProgram() {
        openFromMenu("mnuBackup");
        in<QPushButton>(m_window, "btnBackup")->click();
        m_other->exec("INSERT INTO T_Goods (Code, Name) VALUES ('G1', 'screw')");
        chooseFile("Quotation_bak_2026-12-12.db");
        // The second connection is closed so it holds no part of the database file when the file
        // is replaced.
        m_other.reset();
        m_fx.seams->answers = {QMessageBox::Ok};
        in<QPushButton>(m_window, "btnRestore")->click();
        QCOMPARE(lastMessage().caption, QString("提示"));
        QVERIFY2(lastMessage().text.startsWith("数据库已经成功恢复，请自行重启程序。"),
                 qPrintable(lastMessage().text));
        QCOMPARE(m_fx.seams->ended, QList<int>{0});
        QVERIFY(!frmMain()->isVisible());
        // The restored file lacks the row inserted after the backup, so the count is 0.
        QCOMPARE(m_fx.queryOnFile("SELECT count(*) FROM T_Goods").toInt(), 0);
        // Before replacing the database, a copy of the current file is kept under a before_restore
        // name in the same folder. It still holds the inserted row.
        const QString safety = databaseFolder() + "/Quotation_before_restore_2026-12-12_093000.db";
        QVERIFY(lastMessage().text.contains(QDir::toNativeSeparators(safety)));
        DbConnection kept;
        QVERIFY(kept.open(ConnectionSettings::embedded(safety)));
        QSqlQuery q = kept.exec("SELECT count(*) FROM T_Goods");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // A file that is no sound database of the program is refused; the program goes on, on its
    // untouched database.
    void restoreRefusesABadFileAndKeepsRunning() {
        // A text file under a backup name, so the restore meets a file that is not a database.
        TestDb::writeBytes(databaseFolder() + "/Quotation_bak_2026-11-01.db", "Code;Name\nG1;screw\n");
        m_other->exec("INSERT INTO T_Goods (Code, Name) VALUES ('G1', 'screw')");
        openFromMenu("mnuBackup");
        chooseFile("Quotation_bak_2026-11-01.db");
        m_fx.seams->answers = {QMessageBox::Ok};
        in<QPushButton>(m_window, "btnRestore")->click();
        QCOMPARE(lastMessage().caption, QString("错误"));
        QVERIFY2(lastMessage().text.startsWith("恢复数据库失败！"), qPrintable(lastMessage().text));
        QVERIFY(m_fx.seams->ended.isEmpty());
        QVERIFY(frmMain()->isVisible());
        QSqlQuery q = frmDM()->conQ->exec("SELECT count(*) FROM T_Goods");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        // Only the two original files remain: a refused restore leaves no extra copy in the
        // folder.
        QCOMPARE(QDir(databaseFolder()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"Quotation.db", "Quotation_bak_2026-11-01.db"}));
    }

    void compactionAsksThenRestartsOnTheCompactedFile() {
        m_other->exec("INSERT INTO T_Goods (Code, Name) VALUES ('G1', 'screw')");
        // No answer is queued, so the default Cancel applies: one question, no restart.
        frmMain()->findChild<QAction*>("mnuCompact")->trigger(); // the default answer: Cancel
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(lastMessage().caption, QString("提示"));
        QVERIFY(lastMessage().text.endsWith("确实要压缩数据库吗？"));
        QVERIFY(m_fx.seams->launched.isEmpty());

        // While the second station still has the file open, replacing it would lose its later rows.
        m_fx.seams->answers = {QMessageBox::Ok};
        // The second connection is still open, so the compaction reports an error mentioning other
        // users and neither restarts nor ends the program.
        frmMain()->findChild<QAction*>("mnuCompact")->trigger();
        QVERIFY2(lastMessage().text.startsWith("压缩数据库出错！") && lastMessage().text.contains("其他"),
                 qPrintable(lastMessage().text));
        QVERIFY(m_fx.seams->launched.isEmpty());
        QVERIFY(m_fx.seams->ended.isEmpty());

        m_other.reset();
        m_fx.seams->answers = {QMessageBox::Ok};
        frmMain()->findChild<QAction*>("mnuCompact")->trigger();
        QCOMPARE(lastMessage().text, QString("数据库压缩成功！系统即将关闭并重启。"));
        // The restart launches the program file from the work folder.
        QCOMPARE(m_fx.seams->launched, QStringList{QDir(m_fx.workDir).absoluteFilePath("quotation")});
        QCOMPARE(m_fx.seams->ended, QList<int>{0});
        QCOMPARE(m_fx.queryOnFile("SELECT count(*) FROM T_Goods").toInt(), 1);
    }

    // A compaction that cannot put its result in place is a failure: no success, no restart, the
    // database as it was and the program working on it.
    void failedCompactionNeitherRestartsNorChangesTheDatabase() {
        m_other->exec("INSERT INTO T_Goods (Code, Name) VALUES ('G1', 'screw')");
        // Closed first, so only the size limit below can make the compaction fail.
        m_other.reset();
        const QByteArray before = TestDb::readBytes(m_fx.dbFile);
        m_fx.seams->answers = {QMessageBox::Ok};
        {
            // The limit lasts for this block only, up to the end of the trigger call.
            FileSizeLimit full(16 * 1024); // the compacted copy does not fit
            frmMain()->findChild<QAction*>("mnuCompact")->trigger();
        }
        QCOMPARE(lastMessage().caption, QString("错误"));
        QVERIFY2(lastMessage().text.startsWith("压缩数据库出错！"), qPrintable(lastMessage().text));
        QVERIFY(m_fx.seams->launched.isEmpty());
        QVERIFY(m_fx.seams->ended.isEmpty());
        // The file's bytes are compared whole, so even a partial write would show.
        QCOMPARE(TestDb::readBytes(m_fx.dbFile), before);
        QSqlQuery q = frmDM()->conQ->exec("SELECT count(*) FROM T_Goods");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // On the server the three actions send the user to the server tool and copy nothing.
    void serverModeRefusesAndPointsToTheServerTool() {
        REQUIRE_SERVER();
        startOn(true);
        QTemporaryDir target;
        // A file already in the target folder; afterwards the folder must hold only it, so the
        // backup wrote nothing.
        TestDb::writeBytes(target.filePath("Quotation_bak_2026-11-01.db"), "x");
        openFromMenu("mnuBackup");
        static_cast<TfrmBackupDataBase*>(m_window)->selectFolder(target.path());
        chooseFile("Quotation_bak_2026-11-01.db");
        m_fx.seams->messages.clear();
        // One Ok is queued for each of the three refusal messages.
        m_fx.seams->answers = {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
        in<QPushButton>(m_window, "btnBackup")->click();
        in<QPushButton>(m_window, "btnRestore")->click();
        frmMain()->findChild<QAction*>("mnuCompact")->trigger();
        QCOMPARE(m_fx.seams->messages.size(), 3);
        for (const FakeSeams::Message& m : m_fx.seams->messages) {
            QCOMPARE(m.caption, QString("提示"));
            QVERIFY2(m.text.contains("stowbase") && m.text.contains("本地数据库"), qPrintable(m.text));
        }
        QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Quotation_bak_2026-11-01.db"});
        QVERIFY(m_fx.seams->launched.isEmpty());
        QVERIFY(m_fx.seams->ended.isEmpty());
        QVERIFY(frmDM()->conQ->isOpen());
    }

    void clearWindowListsTheActions() {
        openFromMenu("mnuClearData");
        QCOMPARE(m_window->objectName(), QString("TfrmClearData"));
        QCOMPARE(m_window->windowTitle(), QString("初始化数据"));
        QVERIFY(
            in<QLabel>(m_window, "lblWarning")->text().contains("警告：你您需清楚您现在的操作之危害性！"));
        QCOMPARE(in<QPushButton>(m_window, "btnClear")->text(), QString("清除(&D)"));
        QCOMPARE(in<QPushButton>(m_window, "btnQuit")->text(), QString("退出(&Q)"));
        // The list follows ClearData by ID: line N shows row N's action, ticked when its F_Flag is
        // true.
        QSqlQuery q = m_other->exec("SELECT Action, F_Flag FROM ClearData ORDER BY ID");
        QStringList captions;
        auto* list = in<QListWidget>(m_window, "lstClearData");
        while (q.next()) {
            const int row = int(captions.size());
            captions << q.value(0).toString();
            QCOMPARE(list->item(row)->checkState() == Qt::Checked, q.value(1).toBool());
        }
        QCOMPARE(listed("lstClearData"), captions);
    }

    // The ticked actions run in order, each saying so; a failing one is undone whole and stops the
    // run: later actions do not run and the final message is not shown.
    void clearingRunsTheTickedActionsAndStopsAtAFailure_data() { TestDb::addEngineRows(); }
    void clearingRunsTheTickedActionsAndStopsAtAFailure() {
        QFETCH(bool, server);
        if (server)
            REQUIRE_SERVER();
        startOn(server);
        m_other->exec("INSERT INTO T_Bill (BillCode, Identifier) VALUES ('BJ-1', 'BJ')");
        m_other->exec("INSERT INTO T_BillDetail (BillCode) VALUES ('BJ-1')");
        m_other->exec("INSERT INTO T_Goods (Code, Name) VALUES ('G1', 'screw')");
        m_other->exec("INSERT INTO T_Cout (Code, Name) VALUES ('WL00001', 'firm')");
        // The bad action deletes goods and then fails on a missing table. It is undone whole, so
        // the goods row stays. The action after it is never reached, so the T_Cout row stays too.
        m_other->exec("INSERT INTO ClearData (Action, F_Flag, SQL) VALUES ('坏的项目', ?, ?)",
                      {true, "delete from T_Goods; delete from T_NoSuchTable"});
        m_other->exec("INSERT INTO ClearData (Action, F_Flag, SQL) VALUES ('之后的项目', ?, ?)",
                      {true, "delete from T_Cout"});
        openFromMenu("mnuClearData");
        // The question names what goes; its default answer clears nothing.
        in<QPushButton>(m_window, "btnClear")->click();
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(lastMessage().caption, QString("询问"));
        // The question lists the ticked actions, the built-in document action first, then the two
        // added here in ID order.
        QVERIFY(
            lastMessage().text.contains("清除询价报价单据（含单据明细）\r\n    坏的项目\r\n    之后的项目"));
        QCOMPARE(onOther("SELECT count(*) FROM T_Bill"), 1);
        m_fx.seams->messages.clear();
        m_fx.seams->answers = {QMessageBox::Yes};
        in<QPushButton>(m_window, "btnClear")->click();
        // The question is recorded first, followed by one message per action that ran, and finally
        // an error.
        m_fx.seams->messages.removeFirst(); // the question
        QStringList texts;
        for (const FakeSeams::Message& m : m_fx.seams->messages)
            texts << m.caption + ":" + m.text.section(u'\n', 0, 0);
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0], QString("提示:已经清除询价报价单据（含单据明细）"));
        QCOMPARE(texts[1].section(u':', 0, 0), QString("错误"));
        QCOMPARE(onOther("SELECT count(*) FROM T_Bill"), 0);
        QCOMPARE(onOther("SELECT count(*) FROM T_BillDetail"), 0);
        QCOMPARE(onOther("SELECT count(*) FROM T_Goods"), 1);
        QCOMPARE(onOther("SELECT count(*) FROM T_Cout"), 1);

        // Without the failing action the run goes to its end.
        m_other->exec("DELETE FROM ClearData WHERE Action = '坏的项目'");
        openFromMenu("mnuClearData");
        // Opening the window again reads the changed list. This first click, with no answers
        // queued, gets the default answer, and its question is then cleared below.
        in<QPushButton>(m_window, "btnClear")->click(); // the list is read again first
        m_fx.seams->messages.clear();
        m_fx.seams->answers = {QMessageBox::Yes};
        in<QPushButton>(m_window, "btnClear")->click();
        // Four messages: the question, the document action, the later action and the final note.
        QCOMPARE(m_fx.seams->messages.size(), 4); // the question, two actions, the end
        QCOMPARE(lastMessage().text, QString("您选择的数据已经被清除，请重新启动系统。"));
        QCOMPARE(onOther("SELECT count(*) FROM T_Cout"), 0);
    }

    // Clearing closes the windows that show what it may clear first, and the rows read before are
    // read again: no window lists a document that is gone.
    void clearingClosesTheDocumentWindows() {
        m_other->exec("INSERT INTO T_Bill (BillCode, Identifier) VALUES ('BJ-1', 'BJ')");
        // The navigation window is opened as an MDI subwindow, one that clearing must close.
        frmMain()->findChild<QAction*>("tbNavigation")->trigger();
        QCOMPARE(frmMain()->frame()->subWindowList().size(), 1);
        // Filtering is turned off, so the shared table counts all its bills.
        frmDM()->use(frmDM()->tblT_Bill)->setFiltered(false);
        QCOMPARE(frmDM()->tblT_Bill->recordCount(), 1);
        openFromMenu("mnuClearData");
        // Opening the clearing window closes the subwindows before anything is cleared.
        QVERIFY(frmMain()->frame()->subWindowList().isEmpty());
        m_fx.seams->answers = {QMessageBox::Yes};
        in<QPushButton>(m_window, "btnClear")->click();
        QCOMPARE(onOther("SELECT count(*) FROM T_Bill"), 0);
        // The shared table is read again after the clear, so it shows none of the cleared bills.
        QCOMPARE(frmDM()->tblT_Bill->recordCount(), 0);
    }

    // With nothing ticked nothing is asked and nothing runs; the final message still comes.
    void nothingTickedOnlyShowsTheFinalMessage() {
        m_other->exec("INSERT INTO T_Bill (BillCode, Identifier) VALUES ('BJ-1', 'BJ')");
        openFromMenu("mnuClearData");
        auto* list = in<QListWidget>(m_window, "lstClearData");
        // Every line is unticked, so no action runs and no question is asked.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Unchecked);
        in<QPushButton>(m_window, "btnClear")->click();
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(lastMessage().text, QString("您选择的数据已经被清除，请重新启动系统。"));
        QCOMPARE(onOther("SELECT count(*) FROM T_Bill"), 1);
    }

    // A line runs the action it shows: when the stored actions changed since the list was read, the
    // list is read again and nothing runs until the user has looked at it.
    void changedActionsAreReadAgainBeforeAnythingRuns() {
        m_other->exec("INSERT INTO T_Bill (BillCode, Identifier) VALUES ('BJ-1', 'BJ')");
        openFromMenu("mnuClearData");
        auto* list = in<QListWidget>(m_window, "lstClearData");
        const int lines = list->count();
        for (int i = 0; i < lines; ++i)
            list->item(i)->setCheckState(Qt::Unchecked);
        // Only the last line is ticked.
        list->item(lines - 1)->setCheckState(Qt::Checked);
        // Another station puts the documents' action where the ticked line was.
        m_other->exec("DELETE FROM ClearData WHERE ID = (SELECT MAX(ID) FROM ClearData)");
        m_other->exec(
            "INSERT INTO ClearData (Action, F_Flag, SQL) VALUES ('清除全部单据', ?, 'delete from T_Bill')",
            {false});
        m_fx.seams->messages.clear();
        in<QPushButton>(m_window, "btnClear")->click();
        // A single warning, no question: a list that no longer matches the stored actions blocks
        // the run.
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(lastMessage().caption, QString("警告"));
        QCOMPARE(onOther("SELECT count(*) FROM T_Bill"), 1);
        // The reread list keeps its length, and its last line now shows the new action, unticked.
        QCOMPARE(list->count(), lines);
        QCOMPARE(list->item(lines - 1)->text(), QString("清除全部单据"));
        QCOMPARE(list->item(lines - 1)->checkState(), Qt::Unchecked);
    }
};

// QTEST_MAIN builds main with a QApplication for the widget tests.
QTEST_MAIN(TestMaintenanceWindows)
#include "tst_maintenancewindows.moc"
