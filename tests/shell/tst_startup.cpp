/*
 * Qt Test cases that start the program through StartProgram, using a ProgramFixture-prepared
 * folder and a FakeSeams object that records message boxes, modal dialogs, launches and exit
 * codes, then inspect the global forms frmDM, frmMain and frmLogin, or check that the start was
 * refused. init prepares a fresh fixture before each test and copies its paths and seams into
 * fields; cleanup drops any server database a test created. Server cases take host, port, user and
 * password from the QUOTATION_TEST_PG* environment variables and run only when REQUIRE_SERVER lets
 * them. A failed start is checked by what was shown, in what order, and by the database and
 * config.ini bytes staying unchanged.
 */
#include "DataRow.h"
#include "FakeSeams.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/AppPaths.h"
#include "core/DatabaseBuilder.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/SchemaUpgrade.h"
#include "core/UnitRWini.h"
#include "shell/AboutFrm.h"
#include "shell/MainFrm.h"
#include "shell/Startup.h"
#include "users/LoginFrm.h"
#include "widgets/DMFrm.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

// Start-up from a program folder (the database) that is not the current directory (config.ini,
// pictures, the restart target).
class TestStartup : public QObject {
    Q_OBJECT

    ProgramFixture m_fx;
    // Copied from the fixture in init, so each test sees the folders and database file of its own
    // fresh fixture.
    QString m_programDir;
    QString m_workDir;
    QString m_dbFile;
    // The fixture's seams: tests set its onModal, onMessage and launchWorks, and read back
    // messages, modalShown, launched and ended.
    FakeSeams* m_seams = nullptr;
    // Name of a server database this test created; a non-empty value makes cleanup drop it.
    QString m_serverDb;

    void writeIni(const QByteArray& text) { m_fx.writeIni(text); }
    static QByteArray fileBytes(const QString& path) { return TestDb::readBytes(path); }
    // Reads a status-bar label of the main window by object name; tests call it only after
    // FormShow has filled the labels.
    static QString panel(const char* name) {
        return frmMain()->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // Builds a config.ini that selects the server; host and port are joined as "host:port" in Data
    // Source, for example host h and port 5432 give "Data Source=h:5432".
    QByteArray serverIni(const QString& db, const QString& password) {
        return QStringLiteral(
                   "[ConnectMode]\nConnectMode=SQL\n[Connection]\nData Source=%1:%2\nInitial Catalog=%3\n"
                   "User ID=%4\nPassword=%5\n")
            .arg(qEnvironmentVariable("QUOTATION_TEST_PGHOST"), qEnvironmentVariable("QUOTATION_TEST_PGPORT"),
                 db, qEnvironmentVariable("QUOTATION_TEST_PGUSER"), password)
            .toUtf8();
    }

private slots:
    void init() {
        m_fx.prepare(false);
        m_programDir = m_fx.programDir;
        m_workDir = m_fx.workDir;
        m_dbFile = m_fx.dbFile;
        m_seams = m_fx.seams;
    }

    void cleanup() {
        // An empty name means no server database was created, so there is nothing to drop.
        if (!m_serverDb.isEmpty())
            TestDb::dropServerDatabase(m_serverDb);
        m_serverDb.clear();
    }

    // Each row gives config.ini text and the expected database panel; an empty panel means the
    // default text built from the cleaned file path.
    void startsOnTheEmbeddedFile_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("databasePanel");
        dataRow("embedded mode", QByteArray("[ConnectMode]\nConnectMode=Access\n"), QString());
        // Only "SQL" exactly means a server, and the status bar names the file the program runs on.
        dataRow("lower-case sql",
                QByteArray("[ConnectMode]\nConnectMode=sql\n[Connection]\nData Source=nohost\n"
                           "Initial Catalog=nodb\n"),
                QString());
        // A config.ini without a [ConnectMode] section still starts embedded.
        dataRow("no mode key", QByteArray("[LastOperator]\nOperatorID=admin\n"), QString());
        // Empty bytes make the test skip writeIni, so no config.ini exists at all.
        dataRow("no config.ini", QByteArray(), QString());
    }
    void startsOnTheEmbeddedFile() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, databasePanel);
        if (!ini.isEmpty())
            writeIni(ini);
        std::unique_ptr<RunningProgram> program = StartProgram();
        QVERIFY(program);
        // A normal embedded start shows no message box of any kind.
        QVERIFY(m_seams->messages.isEmpty());
        QCOMPARE(frmDM()->DataPath, QDir::cleanPath(m_dbFile));
        QCOMPARE(frmDM()->conQ->settings().mode, ConnectionSettings::Mode::Embedded);
        // Only these two tables are opened during start-up.
        for (TableObject* t : {frmDM()->tblCompany, frmDM()->tblAppInfo})
            QVERIFY(t->isActive());
        // The documents are read when first used, not at every start.
        QVERIFY(!frmDM()->tblT_Goods->isActive());
        QVERIFY(!frmDM()->tblT_Bill->isActive());
        // use() opens the table on demand and returns it, so the same table is active right after.
        QVERIFY(frmDM()->use(frmDM()->tblT_Bill)->isActive());
        QCOMPARE(frmDM()->tblAppInfo->recordCount(), 1);
        // The login window comes last and shows itself; the main window waits for a login.
        QVERIFY(frmLogin()->isVisible());
        QVERIFY(!frmMain()->isVisible());
        // The title must match both the main window and the About form's ProductTitle.
        const QString title("Dovrel报价管理软件(通用版) v2.00(2026-12-12)");
        QCOMPARE(frmMain()->windowTitle(), title);
        QCOMPARE(program->about->ProductTitle(), title);
        frmMain()->FormShow();
        // With no row-specific text, the panel shows the prefix followed by the cleaned database
        // path.
        QCOMPARE(panel("pnlDatabase"),
                 databasePanel.isEmpty() ? "数据库路径：" + QDir::cleanPath(m_dbFile) : databasePanel);
        QVERIFY(panel("pnlOperator").startsWith("当前操作员："));
        QCOMPARE(panel("pnlClock"), QString("2026-12-12 09:30:00"));
        // config.ini is looked for in the program folder; start-up reads settings without writing
        // them.
        QVERIFY(!QFile::exists(m_programDir + "/config.ini")); // nothing written at start-up
    }

    void startsOnTheServer() {
        REQUIRE_SERVER();
        // The name goes into m_serverDb so cleanup drops the database even when a check fails.
        m_serverDb = TestDb::createServerDatabase(true, true);
        writeIni(serverIni(m_serverDb, qEnvironmentVariable("QUOTATION_TEST_PGPASSWORD")));
        std::unique_ptr<RunningProgram> program = StartProgram();
        QVERIFY(program);
        QCOMPARE(frmDM()->conQ->settings().mode, ConnectionSettings::Mode::Server);
        QVERIFY(frmDM()->tblAppInfo->isActive());
        frmMain()->FormShow();
        QCOMPARE(panel("pnlDatabase"), QStringLiteral("数据库路径：网络服务器%1:%2(%3)")
                                           .arg(qEnvironmentVariable("QUOTATION_TEST_PGHOST"),
                                                qEnvironmentVariable("QUOTATION_TEST_PGPORT"), m_serverDb));
        // DataPath names the embedded file in both modes, even though server mode never opens that
        // file.
        QCOMPARE(frmDM()->DataPath, QDir::cleanPath(m_dbFile)); // set in both modes
    }

    // The box names what is wrong: the file and its fault, or the server and why it could not be used.
    // A fault of the file is no fault of the settings: the dialog says so and offers only the server,
    // so that confirming it cannot lead back to the same error.
    void badDatabaseShowsErrorThenDialog_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected"); // %1 the file, %2 host:port, %3 the server database
        QTest::addColumn<bool>("fileFault");
        dataRow("missing file", "missing", "找不到数据库文件：\n%1\n\n该文件不存在。", true);
        dataRow("not a database", "garbage", "数据库文件已损坏，或者不是数据库文件：\n%1\n", true);
        dataRow("database without our tables", "empty",
                "数据库文件不是本程序的数据库（缺少数据表“Company”）：\n%1\n", true);
        dataRow("unreadable file", "unreadable", "无法读取数据库文件：\n%1\n", true);
        dataRow("unreachable server", "noserver", "数据库服务器 127.0.0.1:1 没有响应。", false);
        dataRow("server refuses the login", "badpassword",
                "数据库服务器 %2 拒绝了用户“%4”的登录：用户名或密码不正确。", false);
        dataRow("no such database on the server", "nodatabase", "数据库服务器 %2 上没有数据库“%3”。", false);
        dataRow("server database without our tables", "emptyserver",
                "数据库服务器 %2 上的数据库“%3”不是本程序的数据库（缺少数据表“Company”）。", false);
    }
    void badDatabaseShowsErrorThenDialog() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QFETCH(bool, fileFault);
        // Default catalog name, matching the "Initial Catalog=x" of the noserver ini, so %3 has a
        // value in every row.
        QString serverDb = "x";
        if (kind == "missing") {
            QFile::remove(m_dbFile);
        } else if (kind == "garbage") {
            QFile f(m_dbFile);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 4096 bytes of one repeated value give a file that is not a database.
            f.write(QByteArray(4096, '\x5A'));
        } else if (kind == "empty") {
            QFile::remove(m_dbFile);
            // A zero-length file opens as a database with no tables, so the expected error names
            // the missing Company table.
            QFile(m_dbFile).open(QIODevice::WriteOnly);
        } else if (kind == "unreadable") {
            // A folder where the file should be: nobody, the superuser included, reads it as a file.
            QFile::remove(m_dbFile);
            // mkpath makes a directory at the file's path, so the path exists but cannot be read
            // as a file.
            QVERIFY(QDir().mkpath(m_dbFile));
        } else if (kind == "noserver") {
            writeIni(
                "[ConnectMode]\nConnectMode=SQL\n[Connection]\nData Source=127.0.0.1:1\nInitial Catalog=x\n");
        } else {
            // Every remaining kind needs a live server; without one the row is skipped here.
            REQUIRE_SERVER();
            QString password = qEnvironmentVariable("QUOTATION_TEST_PGPASSWORD");
            if (kind == "badpassword") {
                // A database that exists on any such server, so only the wrong password can cause
                // the failure.
                serverDb = "postgres";
                password = "wrong-password";
            } else if (kind == "nodatabase") {
                serverDb = "no_such_database_here";
            } else {
                // A fresh database is expected to lack the program's tables; it is stored in
                // m_serverDb so cleanup drops it.
                serverDb = m_serverDb = TestDb::createServerDatabase(false, false);
            }
            writeIni(serverIni(serverDb, password));
        }
        // replace works in place, so expected is rewritten before the comparison.
        expected.replace("%1", m_dbFile)
            .replace("%2", qEnvironmentVariable("QUOTATION_TEST_PGHOST") + ":" +
                               qEnvironmentVariable("QUOTATION_TEST_PGPORT"))
            .replace("%3", serverDb)
            .replace("%4", qEnvironmentVariable("QUOTATION_TEST_PGUSER"));
        // Snapshot for the "nothing changed" checks; empty when the path is missing or is a
        // directory.
        const QByteArray before = QFileInfo(m_dbFile).isFile() ? fileBytes(m_dbFile) : QByteArray();
        const QByteArray iniBefore = fileBytes(m_workDir + "/config.ini");

        QStringList order;
        bool accessOffered = true;
        QString problemShown;
        // Records how many boxes came before the dialog, whether the embedded choice is enabled
        // and the visible problem text, then cancels so the start ends.
        m_seams->onModal = [&](QDialog* d) {
            order << QStringLiteral("dialog after %1 box(es)").arg(m_seams->messages.size());
            accessOffered = d->findChild<QRadioButton*>("rbAccess")->isEnabled();
            auto* problem = d->findChild<QLabel*>("lblProblem");
            problemShown = problem->isVisible() ? problem->text() : QString();
            d->findChild<QPushButton*>("btnCancel")->click();
            return d->result();
        };
        std::unique_ptr<RunningProgram> program = StartProgram();
        QVERIFY(!program);
        // Exactly one error box, and it comes before the connection dialog, as the order list
        // proves.
        QCOMPARE(m_seams->messages.size(), 1);
        QCOMPARE(m_seams->messages[0].caption, QString("错误"));
        QCOMPARE(m_seams->messages[0].icon, Seams::Icon::Error);
        // startsWith, because the message may carry further detail after the expected text.
        QVERIFY2(m_seams->messages[0].text.startsWith(expected), qPrintable(m_seams->messages[0].text));
        QCOMPARE(m_seams->modalShown, QStringList{"frmConnSet"});
        QCOMPARE(order, QStringList{"dialog after 1 box(es)"});
        // A file fault disables the embedded choice, leaving only the server; server faults keep
        // it enabled.
        QCOMPARE(accessOffered, !fileFault);
        // Only a file fault repeats the box's text in the dialog's problem label.
        QCOMPARE(problemShown.contains(m_seams->messages[0].text), fileFault);
        QVERIFY(!frmMain());
        QVERIFY(m_seams->launched.isEmpty()); // cancelled: no restart
        // Nothing changed: the file is as it was and no database appeared.
        if (kind != "unreadable") {
            QCOMPARE(QFileInfo(m_dbFile).isFile() ? fileBytes(m_dbFile) : QByteArray(), before);
            QCOMPARE(QFile::exists(m_dbFile), kind != "missing");
        }
        QCOMPARE(fileBytes(m_workDir + "/config.ini"), iniBefore);
    }

    // A read-only file opens after a warning and stays unchanged: the program runs read-only.
    void readOnlyDatabaseWarnsAndGoesOn() {
        // Owner and group can read but nobody can write.
        QFile::setPermissions(m_dbFile, QFile::ReadOwner | QFile::ReadGroup);
        const QByteArray before = fileBytes(m_dbFile);
        std::unique_ptr<RunningProgram> program = StartProgram();
        QVERIFY(program);
        QCOMPARE(m_seams->messages.size(), 1);
        QCOMPARE(m_seams->messages[0].caption, QString("警告"));
        QCOMPARE(m_seams->messages[0].icon, Seams::Icon::Warning);
        QVERIFY(m_seams->messages[0].text.contains(m_dbFile));
        QVERIFY(m_seams->messages[0].text.contains("只读"));
        QVERIFY(frmLogin()->isVisible());
        QVERIFY(frmDM()->use(frmDM()->tblT_Bill)->isActive());
        // Writing through the connection must fail with DatabaseError.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError,
            frmDM()->conQ->exec("INSERT INTO T_Bill (BillCode, Identifier) VALUES ('x', 'KX')"));
        // Ending the program first ensures the unchanged bytes and permissions are checked after
        // the program has let go of the file.
        program.reset();
        QCOMPARE(fileBytes(m_dbFile), before);
        QCOMPARE(QFile::permissions(m_dbFile) & QFile::WriteOwner, QFile::Permissions());
    }

    // The database file holds every record of the firm: a start leaves it to its owner.
    void databaseFileIsLeftToItsOwner() {
        // Sets group write and other read; after start-up only the owner's read and write remain
        // among these bits.
        QFile::setPermissions(m_dbFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::WriteGroup | QFile::ReadOther);
        std::unique_ptr<RunningProgram> program = StartProgram();
        QVERIFY(program);
        QCOMPARE(QFile::permissions(m_dbFile) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                 QFile::WriteGroup | QFile::ReadOther),
                 QFile::ReadOwner | QFile::WriteOwner);
    }

    // Qt's own texts are Chinese once the program has started.
    void qtTextsAreChinese() {
        std::unique_ptr<RunningProgram> program = StartProgram();
        QVERIFY(program);
        // The standard button texts come from translations that start-up installs.
        QMessageBox box(QMessageBox::Information, "提示", "x", QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QString("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("取消"));
        QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No);
        QCOMPARE(buttons.button(QDialogButtonBox::Yes)->text(), QString("是(&Y)"));
    }

    // A database made by the build before schema versions were stored opens, reaches the current
    // version and keeps its rows; the operator of the old file logs in.
    void opensADatabaseOfThePreviousBuild() {
        QFile::remove(m_dbFile);
        {
            DbConnection conn;
            QVERIFY(conn.openNewFile(m_dbFile));
            TestDb::createPreviousBuildSchema(conn);
            conn.inTransaction([&] { DatabaseBuilder::loadShippedRows(conn, TestDb::shippedRowsPath()); });
            conn.exec("INSERT INTO T_Bill (BillCode, Identifier) VALUES ('KX-old', 'KX')");
        }
        // startLoggedIn also completes the login, so the old file's operator must be accepted.
        std::unique_ptr<RunningProgram> program = m_fx.startLoggedIn();
        QVERIFY(program);
        QVERIFY(m_seams->messages.isEmpty());
        // The stored schema version was raised to the current one during start-up.
        QCOMPARE(SchemaUpgrade::storedVersion(*frmDM()->conQ), SchemaUpgrade::currentVersion());
        QVERIFY(frmDM()->use(frmDM()->tblT_Bill)->locate({"BillCode"}, {"KX-old"}));
    }

    void refusesANewerDatabase() {
        // One version above what this build knows, written straight into the file.
        const int newer = SchemaUpgrade::currentVersion() + 1;
        m_fx.execOnFile("UPDATE SchemaVersion SET Version = ?", {newer});
        const QByteArray before = fileBytes(m_dbFile);
        QVERIFY(!StartProgram());
        QCOMPARE(m_seams->messages.size(), 1);
        QCOMPARE(m_seams->messages[0].icon, Seams::Icon::Error);
        QCOMPARE(m_seams->messages[0].text,
                 SchemaTooNewError(newer, SchemaUpgrade::currentVersion()).message());
        // No connection dialog is shown, because the connection settings are not what failed.
        QVERIFY(m_seams->modalShown.isEmpty()); // the connection settings are not the fault
        QCOMPARE(fileBytes(m_dbFile), before);
    }

    // With the file missing, the dialog opens on the server; confirming it switches and restarts.
    void confirmingTheDialogAfterAFailureRestarts() {
        // With the file missing, the dialog preselects the server and enables OK at once.
        QFile::remove(m_dbFile);
        bool okEnabledAtOnce = false;
        bool serverChosen = false;
        m_seams->onModal = [&](QDialog* d) {
            okEnabledAtOnce = d->findChild<QPushButton*>("btnOK")->isEnabled();
            serverChosen = d->findChild<QRadioButton*>("rbSQL")->isChecked();
            // Typing a server name and confirming writes SQL mode and that data source to
            // config.ini, which the checks below read back.
            QTest::keyClicks(d->findChild<QLineEdit*>("edtServer"), "db.example");
            d->findChild<QPushButton*>("btnOK")->click();
            return d->result();
        };
        QVERIFY(!StartProgram());
        QVERIFY(okEnabledAtOnce);
        QVERIFY(serverChosen);
        QCOMPARE(UnitRWini::ReadConnectMode(), QString("SQL"));
        QCOMPARE(UnitRWini::ReadConnection().dataSource, QString("db.example"));
        // The restart launches the program from the working folder and ends this run with code 0.
        QCOMPARE(m_seams->launched, QStringList{QDir(m_workDir).filePath("quotation")});
        QCOMPARE(m_seams->ended, QList<int>{0});
        // The first box is the missing-file error and the second a warning shown after confirming.
        QCOMPARE(m_seams->messages.size(), 2);
        QCOMPARE(m_seams->messages[1].caption, QString("警告"));
    }

    // A restart that cannot launch the program says so, and this one still ends.
    void failedRestartSaysSo() {
        // Makes the fake launch fail, so RestartProgram must report it.
        m_seams->launchWorks = false;
        // Called without a running program: the restart path alone still ends with code 0.
        RestartProgram();
        QCOMPARE(m_seams->ended, QList<int>{0});
        QCOMPARE(m_seams->messages.size(), 1);
        QVERIFY(m_seams->messages[0].text.contains(QDir(m_workDir).filePath("quotation")));
    }

    void missingSplashPictureWarnsAndGoesOn() {
        QFile::remove(m_workDir + "/Images/Logo.bmp");
        bool databaseExisted = true;
        // Records whether the data module already existed when the box appeared.
        m_seams->onMessage = [&](const FakeSeams::Message&) { databaseExisted = frmDM() != nullptr; };
        std::unique_ptr<RunningProgram> program = StartProgram();
        QVERIFY(program);
        QCOMPARE(m_seams->messages.size(), 1);
        QVERIFY(!databaseExisted); // the box comes before the database is opened
        QCOMPARE(m_seams->messages[0].caption, QString("提示"));
        QCOMPARE(m_seams->messages[0].icon, Seams::Icon::Information);
        QVERIFY(m_seams->messages[0].text.startsWith("装载程序图片时出错，但不影响系统的正常运行。\r\n\r\n"));
        // The full multi-part help text runs from this heading to its last point.
        QVERIFY(m_seams->messages[0].text.endsWith("4、直接忽略此提示信息，系统依然能正常运作；"));
        QVERIFY(frmLogin()->isVisible());
        QVERIFY(frmDM()->use(frmDM()->tblT_Bill)->isActive());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
