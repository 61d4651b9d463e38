/*
 * Runs the server database tool against a PostgreSQL test server named by QUOTATION_TEST_PG*
 * environment variables. ServerDatabase installs and backs up databases, ServerTools builds and
 * runs the client programs, and StowWindow drives both from its buttons. initTestCase swaps the
 * message box and the file chooser through StowSeams, so every box shown is recorded in m_boxes
 * and answered from m_answers. Each database a case makes is named from a per-process prefix and a
 * counter, and cleanup drops all of them with force after every case. Cases compare rows, document
 * counts and the databases sharing a name before and after, to show what a failed or refused
 * install leaves.
 */
#include "DataRow.h"
#include "TestDb.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/PasswordHash.h"
#include "core/SchemaUpgrade.h"
#include "core/UnitRWini.h"
#include "core/Vendor.h"
#include "stowbase/ServerDatabase.h"
#include "stowbase/ServerTools.h"
#include "stowbase/StowSeams.h"
#include "stowbase/StowWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <map>
#include <thread>

// The server database tool on the test server: installing a backup in place of the database (never
// losing the one there), backing it up, and its window.
class TestStowbase : public QObject {
    Q_OBJECT

    struct Box {
        // What one recorded box showed; the buttons it offered are not kept.
        QMessageBox::Icon icon;
        QString caption;
        QString text;
    };
    // Every message box the window showed, in order, as recorded by the messageBox seam.
    QList<Box> m_boxes;
    QList<QMessageBox::StandardButton> m_answers; // taken in order; Cancel when none is left
    // Returned by the chooseFile seam when the path button is clicked.
    QString m_chosenFile;
    QTemporaryDir m_dir; // the tool's folder, with config.ini in it
    QString m_prefix;    // every database a case makes starts with it
    // Never reset, so names stay distinct across all cases of one run even though cleanup drops
    // their databases.
    int m_counter = 0;

    // The server box text host:port, in the form StowWindow and ServerDatabase take.
    static QString dataSource() {
        return qEnvironmentVariable("QUOTATION_TEST_PGHOST") + u':' +
               qEnvironmentVariable("QUOTATION_TEST_PGPORT");
    }
    static QString user() { return qEnvironmentVariable("QUOTATION_TEST_PGUSER"); }
    static QString password() { return qEnvironmentVariable("QUOTATION_TEST_PGPASSWORD"); }

    // With process id 4242, the first two calls give Stow_4242_0 and Stow_4242_1.
    QString newName() { return QStringLiteral("%1%2").arg(m_prefix).arg(m_counter++); }
    // A ServerDatabase on the test server that works on the named database.
    ServerDatabase server(const QString& name) {
        return ServerDatabase(dataSource(), user(), password(), name);
    }
    // The default backup delivered beside the application, which the install cases restore.
    QString deliveredScript() const {
        return QDir(TestDb::appDir()).filePath(QStringLiteral("sqlDataBase/Vuzidadur200.bak"));
    }

    // QFAIL here ends only this helper, not the test that called it.
    static void open(DbConnection& conn, const QString& name) {
        QString error;
        if (!conn.open(TestDb::serverSettings(name), &error))
            QFAIL(qPrintable(error));
    }
    // The databases on the server whose names start with the text.
    static QStringList databasesStartingWith(const QString& start) {
        DbConnection admin;
        open(admin, QStringLiteral("postgres"));
        // left(datname, n) compares the first n characters, so the underscores in test names match
        // only themselves, as they would not under LIKE.
        QSqlQuery q = admin.exec(QStringLiteral("SELECT datname FROM pg_database WHERE left(datname, ?) = ? "
                                                "ORDER BY datname"),
                                 {int(start.size()), start});
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    // Number of rows in T_Bill, or -1 when the count returns no row.
    static qint64 documents(const QString& name) {
        DbConnection conn;
        open(conn, name);
        QSqlQuery q = conn.exec(QStringLiteral("SELECT count(*) FROM T_Bill"));
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    // Inserts count quotation rows with BillCode BJ-<tag>-<i>; the tag keeps the codes of separate
    // calls apart.
    static void addDocuments(const QString& name, int count, const QString& tag) {
        DbConnection conn;
        open(conn, name);
        for (int i = 0; i < count; ++i)
            conn.exec(
                QStringLiteral("INSERT INTO T_Bill (BillCode, Identifier, CoutName) VALUES (?, 'BJ', ?)"),
                {QStringLiteral("BJ-%1-%2").arg(tag).arg(i), QStringLiteral("客户%1").arg(i)});
    }
    // Every table with every row, as text, in a fixed order.
    static std::map<QString, QStringList> allRows(DbConnection& conn, bool server) {
        // On the server, the tables of the connection's current schema; in SQLite, its own tables
        // without the internal sqlite_ ones.
        const QString tablesSql =
            server ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                    "current_schema()")
                   : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                    "'sqlite_%'");
        std::map<QString, QStringList> out;
        QStringList tables;
        for (QSqlQuery q = conn.exec(tablesSql); q.next();)
            tables << q.value(0).toString();
        for (const QString& table : tables) {
            QStringList rows;
            // Rows are sorted by their first column, so the same data always gives the same list.
            QSqlQuery q = conn.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(table));
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                // Cells joined with '|' make one text per row for comparison.
                rows << cells.join(u'|');
            }
            // Table names are lowercased so that one table spelled in different case on the two
            // sides meets under one key; std::map keeps the keys sorted.
            out[table.toLower()] = rows;
        }
        return out;
    }
    // The rows of a server database, read through a connection of its own.
    static std::map<QString, QStringList> allRows(const QString& name) {
        DbConnection conn;
        open(conn, name);
        return allRows(conn, true);
    }
    // Installs the delivered default as the database and puts documents into it.
    void prepareWithDocuments(const QString& name, int count) {
        // On a name with no database yet, install returns an empty string, since there is no old
        // database to keep.
        QVERIFY(server(name).install(deliveredScript(), QDateTime::currentDateTime()).isEmpty());
        addDocuments(name, count, QStringLiteral("old"));
    }

    // A window working on name, with its boxes filled for the test server. The database box gets
    // Written_<name>, a name other than the one worked on, so a case can tell which one gets
    // written.
    std::unique_ptr<StowWindow> window(const QString& name) {
        auto w = std::make_unique<StowWindow>(m_dir.path(), name);
        w->findChild<QLineEdit*>("edtServer")->setText(dataSource());
        w->findChild<QLineEdit*>("edtDatabase")->setText(QStringLiteral("Written_%1").arg(name));
        w->findChild<QLineEdit*>("edtUser")->setText(user());
        w->findChild<QLineEdit*>("edtPassword")->setText(password());
        return w;
    }
    // Finds a button by object name and clicks it; a missing button fails with its name.
    static void click(QWidget* w, const char* name) {
        auto* b = w->findChild<QAbstractButton*>(name);
        QVERIFY2(b, name);
        b->click();
    }
    QString configPath() const { return m_dir.filePath(QStringLiteral("config.ini")); }
    // The opening every failed-install message must carry.
    QString installFailure() const {
        return QStringLiteral("数据库安装失败！请联系程序开发商(%1)。")
            .arg(QString::fromLatin1(Vendor::homePage));
    }

private slots:
    void initTestCase() {
        // The process id keeps these names apart from those of another run on the same server.
        m_prefix = QStringLiteral("Stow_%1_").arg(QCoreApplication::applicationPid());
        // The tool's folder as the build delivers it.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sqlDataBase")));
        QVERIFY(
            QFile::copy(deliveredScript(), m_dir.filePath(QStringLiteral("sqlDataBase/Vuzidadur200.bak"))));
        // Each box is recorded and answered with the next queued answer, or Cancel once the queue
        // is empty.
        StowSeams::current().messageBox = [this](QWidget*, QMessageBox::Icon icon, const QString& caption,
                                                 const QString& text, QMessageBox::StandardButtons) {
            m_boxes << Box{icon, caption, text};
            return m_answers.isEmpty() ? QMessageBox::Cancel : m_answers.takeFirst();
        };
        StowSeams::current().chooseFile = [this](QWidget*) { return m_chosenFile; };
    }
    void init() {
        REQUIRE_SERVER();
        m_boxes.clear();
        m_answers.clear();
        // Each case starts with no config.ini, so a check can tell whether the case wrote one.
        QFile::remove(configPath());
        UnitRWini::Init(configPath());
    }
    void cleanup() {
        DbConnection admin;
        // With no server reachable there is nothing to drop.
        if (!admin.open(TestDb::serverSettings(QStringLiteral("postgres"))))
            return;
        // Every database of this run goes, dated _old_ copies included; FORCE closes connections
        // still open to them.
        for (const QString& name : databasesStartingWith(m_prefix))
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    }

    // The delivered default restores on an empty server into the same tables and rows as the
    // embedded file the build delivers, with a working initial operator.
    void installsTheDefaultIntoAnEmptyServer() {
        const QString name = newName();
        // The name must be new on the server before the install.
        QVERIFY(!server(name).contents().exists);
        QCOMPARE(server(name).install(deliveredScript(), QDateTime::currentDateTime()), QString());

        // The install made exactly this database and no dated copy.
        QCOMPARE(databasesStartingWith(name), QStringList{name});
        QCOMPARE(server(name).contents().documents, 0);
        DbConnection embedded;
        QVERIFY(embedded.open(ConnectionSettings::embedded(TestDb::deliveredDatabase())));
        const std::map<QString, QStringList> fromFile = allRows(embedded, false);
        const std::map<QString, QStringList> fromServer = allRows(name);
        QStringList fileTables, serverTables;
        // Only table names and row counts are compared with the embedded file, not cell texts.
        for (const auto& [table, rows] : fromFile)
            fileTables << table;
        for (const auto& [table, rows] : fromServer)
            serverTables << table;
        QCOMPARE(serverTables, fileTables);
        for (const auto& [table, rows] : fromFile)
            QVERIFY2(fromServer.at(table).size() == rows.size(), qPrintable(table));

        DbConnection conn;
        open(conn, name);
        // The restored schema is at the current version.
        QCOMPARE(SchemaUpgrade::storedVersion(conn), SchemaUpgrade::currentVersion());
        QSqlQuery admin = conn.exec(QStringLiteral("SELECT PassWord FROM Operator WHERE Name = 'admin'"));
        QVERIFY(admin.next());
        // The shipped admin operator's stored hash verifies against the password admin.
        QVERIFY(PasswordHash::verify(admin.value(0).toString(), QStringLiteral("admin")));
        // New rows get identities after the shipped ones.
        conn.exec(QStringLiteral("INSERT INTO Other (Type, Name) VALUES ('测试', '新值')"));
    }

    // A database that holds documents is replaced only after the user agrees, told how many there
    // are; the old one stays on the server under a dated name.
    void asksBeforeReplacingDocuments() {
        const QString name = newName();
        prepareWithDocuments(name, 3);
        auto w = window(name);

        // First try: Cancel the question, so nothing may change.
        m_answers = {QMessageBox::Cancel};
        click(w.get(), "btnInstallDefault");
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].caption, QStringLiteral("询问"));
        // The question names the document count, 3 here.
        QVERIFY2(m_boxes[0].text.contains(QStringLiteral("已有 3 张单据")), qPrintable(m_boxes[0].text));
        QCOMPARE(documents(name), 3);
        QCOMPARE(databasesStartingWith(name), QStringList{name});

        m_boxes.clear();
        // Second try: OK to the question, then Cancel to the question that follows success, so
        // config.ini stays unwritten.
        m_answers = {QMessageBox::Ok, QMessageBox::Cancel};
        click(w.get(), "btnInstallDefault");
        QCOMPARE(m_boxes.size(), 2);
        QVERIFY2(m_boxes[1].caption == QStringLiteral("提示"), qPrintable(m_boxes[1].text));
        QVERIFY(m_boxes[1].text.startsWith(QStringLiteral("成功恢复默认数据库到PostgreSQL服务器！\r\n\r\n"
                                                          "    1、把程序转为连机模式，请按“确定”；\r\n"
                                                          "    2、维持当前程序应用模式，请按“取消”。")));
        // The default holds no documents.
        QCOMPARE(documents(name), 0);
        // The replaced database lives on under name_old_ plus a suffix, and the success text names
        // it.
        const QStringList kept = databasesStartingWith(name + QStringLiteral("_old_"));
        QCOMPARE(kept.size(), 1);
        QVERIFY(m_boxes[1].text.contains(kept[0]));
        QCOMPARE(documents(kept[0]), 3);
        // No _new_ database is left behind after the rename.
        QCOMPARE(databasesStartingWith(name + QStringLiteral("_new_")), QStringList());
    }

    // config.ini is written only when the user answers OK to the question after a good install, and
    // then names the database installed, whatever the database box held.
    void writesTheSettingsOnlyOnOk_data() {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("catalog");
        // OK with a database box naming another database, OK with an empty box, and Cancel.
        dataRow("ok", QMessageBox::Ok, QStringLiteral("其他库"));
        dataRow("ok, empty database box", QMessageBox::Ok, QString());
        dataRow("cancel", QMessageBox::Cancel, QStringLiteral("其他库"));
    }
    void writesTheSettingsOnlyOnOk() {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, catalog);
        const QString name = newName();
        auto w = window(name);
        w->findChild<QLineEdit*>("edtDatabase")->setText(catalog);
        m_answers = {answer};
        click(w.get(), "btnInstallDefault");
        // No database existed, so no question came first: the only box is the success text.
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].text.startsWith(QStringLiteral("成功恢复默认数据库到PostgreSQL服务器！")),
                 qPrintable(m_boxes[0].text));
        QCOMPARE(server(name).contents().exists, true);
        // On Cancel config.ini must still be absent, as init removed it.
        if (answer != QMessageBox::Ok) {
            QVERIFY(!QFile::exists(configPath()));
            return;
        }
        QCOMPARE(UnitRWini::ReadConnectMode(), QStringLiteral("SQL"));
        const UnitRWini::ConnectionValues v = UnitRWini::ReadConnection();
        QCOMPARE(v.dataSource, dataSource());
        // The catalog written is the installed name, and the window's database box is updated to
        // it.
        QCOMPARE(v.initialCatalog, name);
        QCOMPARE(w->findChild<QLineEdit*>("edtDatabase")->text(), name);
        QCOMPARE(v.userId, user());
        QCOMPARE(v.password, password());
    }

    // A backup that cannot be restored leaves the database exactly as it was and no half-made
    // database behind, and the user reads why.
    void aBrokenBackupLeavesTheDatabase_data() {
        QTest::addColumn<QByteArray>("content"); // empty: a real dump cut short
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("asked"); // false: refused from the file alone, before the question
        // Plain text fails on the server, after the question about replacing the documents.
        dataRow("text", QByteArray("this is not a backup\n"), QStringLiteral("syntax error"), true);
        dataRow("dump cut short", QByteArray(), QStringLiteral("pg_restore"), true);
        dataRow("error half way",
                QByteArray("CREATE TABLE \"t_bill\" (id integer);\nINSERT INTO nowhere VALUES (1);\n"),
                QStringLiteral("nowhere"), true);
        // The test replaces %1 with the database's own name.
        dataRow("drops the database", QByteArray("DROP DATABASE \"%1\";\n"), QStringLiteral("DROP DATABASE"),
                false);
        dataRow("connects elsewhere",
                QByteArray("CREATE TABLE \"t_bill\" (id integer);\n\\connect %1\nDELETE FROM t_bill;\n"),
                QStringLiteral("\\connect"), false);
        // A script that makes none of this program's tables is refused after the question.
        dataRow("another program's tables", QByteArray("CREATE TABLE invoices (id integer);\n"),
                QStringLiteral("没有报价软件的数据库"), true);
        // Forms that a line-by-line look misses.
        dataRow("drops the database after another statement",
                QByteArray("CREATE TABLE \"t_bill\" (id integer); DROP DATABASE \"%1\";\n"),
                QStringLiteral("DROP DATABASE"), false);
        dataRow("drops the database over two lines",
                QByteArray("CREATE TABLE \"t_bill\" (id integer);\nDROP\nDATABASE \"%1\";\n"),
                QStringLiteral("DROP DATABASE"), false);
        dataRow(
            "connects elsewhere after a statement",
            QByteArray("CREATE TABLE \"t_bill\" (id integer); \\connect postgres\nDROP DATABASE \"%1\";\n"),
            QStringLiteral("\\connect"), false);
        // A setting that changes how backslashes inside quotes are read is refused from the file
        // alone.
        dataRow("reads backslashes in quotes otherwise",
                QByteArray("SET standard_conforming_strings = off;\nCREATE TABLE \"t_bill\" (id integer);\n"),
                QStringLiteral("standard_conforming_strings"), false);
        // A file holding one blank line counts as no database of this program.
        dataRow("empty file", QByteArray("\n"), QStringLiteral("没有报价软件的数据库"), true);
    }
    void aBrokenBackupLeavesTheDatabase() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QFETCH(bool, asked);
        const QString name = newName();
        prepareWithDocuments(name, 2);
        // Snapshot of every row, compared at the end.
        const std::map<QString, QStringList> before = allRows(name);
        const QString file = m_dir.filePath(QStringLiteral("broken.bak"));
        // An empty content column means a real custom-format dump cut to its first 4000 bytes,
        // which must still start with the PGDMP signature.
        if (content.isEmpty()) {
            // The backup takes a name of its own when an earlier row's file is there.
            content = TestDb::readBytes(server(name).backup(file)).left(4000);
            QVERIFY(content.startsWith("PGDMP"));
        }
        // Each %1 becomes the database name, so the DROP DATABASE and \connect rows aim at the
        // real database.
        TestDb::writeBytes(file, content.replace("%1", name.toUtf8()));

        auto w = window(name);
        w->findChild<QLineEdit*>("edtPath")->setText(file);
        // OK is queued for the question; when the file is refused before it, the answer goes
        // unused.
        m_answers = {QMessageBox::Ok};
        click(w.get(), "btnInstallChosen");
        // Rows that are asked show the question and then the error; rows refused from the file
        // show the error alone.
        QCOMPARE(m_boxes.size(), asked ? 2 : 1);
        QCOMPARE(m_boxes[0].caption, asked ? QStringLiteral("询问") : QStringLiteral("错误"));
        QCOMPARE(m_boxes.last().caption, QStringLiteral("错误"));
        QCOMPARE(m_boxes.last().icon, QMessageBox::Critical);
        QVERIFY(m_boxes.last().text.startsWith(installFailure()));
        QVERIFY2(m_boxes.last().text.contains(reason), qPrintable(m_boxes.last().text));

        // No _new_ or _old_ database is left: the name alone remains.
        QCOMPARE(databasesStartingWith(name), QStringList{name});
        QVERIFY(allRows(name) == before);
        // A failed install writes no settings.
        QVERIFY(!QFile::exists(configPath()));
    }

    // A path that names no backup file is told at once: the user is not first asked to give up the
    // documents he has.
    void anUnusablePathIsToldBeforeAsking_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        dataRow("missing", QStringLiteral("nowhere/x.bak"), QStringLiteral("错误"),
                QStringLiteral("不存在或无法读取"));
        dataRow("folder", QStringLiteral("sqlDataBase"), QStringLiteral("错误"),
                QStringLiteral("不存在或无法读取"));
        // A blank path gives a hint box, not an error.
        dataRow("blank", QStringLiteral("   "), QStringLiteral("提示"),
                QStringLiteral("请选择备份文件后，再尝试安装自选数据库。"));
    }
    void anUnusablePathIsToldBeforeAsking() {
        QFETCH(QString, path);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        const QString name = newName();
        prepareWithDocuments(name, 1);
        auto w = window(name);
        // Paths are made absolute inside the tool's folder, but a blank one is passed as typed.
        w->findChild<QLineEdit*>("edtPath")->setText(path.trimmed().isEmpty() ? path : m_dir.filePath(path));
        // OK is queued, so a question asked by mistake would go ahead and change the counts
        // checked below.
        m_answers = {QMessageBox::Ok};
        click(w.get(), "btnInstallChosen");
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].caption, caption);
        QVERIFY2(m_boxes[0].text.contains(text), qPrintable(m_boxes[0].text));
        // The one document and the lone database show the install never began.
        QCOMPARE(documents(name), 1);
        QCOMPARE(databasesStartingWith(name), QStringList{name});
    }

    // A plain script runs in one transaction: the server refuses CREATE and DROP DATABASE in it,
    // however the script hides them, and what it did before is undone.
    void aPlainScriptRunsInOneTransaction() {
        const QString victim = newName(), fresh = newName();
        DbConnection admin;
        open(admin, QStringLiteral("postgres"));
        // Both start empty; victim is the one the script tries to drop.
        for (const QString& db : {victim, fresh})
            admin.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(db));
        const QString file = m_dir.filePath(QStringLiteral("drop.sql"));
        // One line holds CREATE TABLE and then DROP DATABASE, so both reach the server together.
        TestDb::writeBytes(
            file,
            QStringLiteral("CREATE TABLE t_bill (id integer); DROP DATABASE \"%1\";\n").arg(victim).toUtf8());
        const ServerLogin login = server(fresh).login();
        // psql runs the script in fresh and fails, which run reports as StowError.
        QVERIFY_THROWS_EXCEPTION(
            StowError, ServerTools::run(ServerTools::scriptRun(
                                            ServerTools::locate("psql", ServerTools::defaultSearchDirs()),
                                            login, fresh, file),
                                        "script"));
        // victim survives.
        QCOMPARE(databasesStartingWith(victim), QStringList{victim});
        DbConnection conn;
        open(conn, fresh);
        // The table made first was rolled back, so T_Bill is missing in fresh.
        QVERIFY(!conn.exec(conn.dialect().tableExistsQuery(), {QStringLiteral("T_Bill")}).next());
    }

    // Another station still connected: the database cannot be renamed, so nothing is started.
    void refusesWhileAnotherStationIsConnected() {
        const QString name = newName();
        prepareWithDocuments(name, 1);
        DbConnection station;
        // station holds one connection to the database for the whole install attempt.
        open(station, name);
        try {
            server(name).install(deliveredScript(), QDateTime::currentDateTime());
            QFAIL("installed over a database in use");
        } catch (const StowError& e) {
            // The error counts the other connections, one here.
            QVERIFY2(e.message().contains(QStringLiteral("还有 1 个连接")), qPrintable(e.message()));
        }
        // Once the station leaves, the database is found unchanged.
        station.close();
        QCOMPARE(databasesStartingWith(name), QStringList{name});
        QCOMPARE(documents(name), 1);
    }

    // A station that joins the new database while it is restored keeps it from being renamed into
    // place; the install is then undone, and another station finds the database all the while.
    void aRefusedRenameNeverLeavesTheDatabaseMissing() {
        const QString name = newName();
        prepareWithDocuments(name, 2);
        const std::map<QString, QStringList> before = allRows(name);
        // A backup that takes a moment to restore, so that the station can join the new database.
        const QString file = m_dir.filePath(QStringLiteral("slow.sql"));
        // pg_sleep(1) at the end keeps the restore running at least a second after its tables
        // exist.
        TestDb::writeBytes(file, TestDb::readBytes(deliveredScript()) + "SELECT pg_sleep(1);\n");
        // The same now goes to install, so fresh matches the name install gives the new database.
        const QDateTime now = QDateTime::currentDateTime();
        const QString fresh =
            name + QStringLiteral("_new_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss"));

        // done stops the station; joined records that it connected to fresh; missing records any
        // moment the original name was absent.
        std::atomic<bool> done{false}, joined{false}, missing{false};
        std::thread station([&] {
            DbConnection admin, onNew;
            if (!admin.open(TestDb::serverSettings(QStringLiteral("postgres"))))
                return;
            const QString exists = QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?");
            while (!done) {
                // Joins fresh the first time it shows up and keeps that connection until the
                // thread ends, which blocks the rename. The original name is checked on every
                // pass.
                try {
                    if (!joined && admin.exec(exists, {fresh}).next())
                        joined = onNew.open(TestDb::serverSettings(fresh));
                    if (!admin.exec(exists, {name}).next())
                        missing = true;
                } catch (const DatabaseError&) {
                }
                // Polls every 5 ms. Passes whose queries fail while databases are being made,
                // renamed or dropped are skipped.
                QThread::msleep(5);
            }
        });
        QString message;
        // The install is expected to throw; its message is kept for the checks below.
        try {
            server(name).install(file, now);
        } catch (const StowError& e) {
            message = e.message();
        }
        // Stops the station and waits for it before any check, which also closes its connection to
        // fresh.
        done = true;
        station.join();

        QVERIFY(joined);
        QVERIFY2(!missing, "the database was missing while the new one waited for its name");
        QVERIFY2(message.contains(QStringLiteral("安装已取消")), qPrintable(message));
        QCOMPARE(databasesStartingWith(name), QStringList{name});
        QVERIFY(allRows(name) == before);
    }

    // While a backup is restored the window keeps painting but takes no input: no second action,
    // no closing half way.
    void theWindowWaitsForARunningInstall() {
        const QString name = newName();
        const QString file = m_dir.filePath(QStringLiteral("slow.sql"));
        // The same slow backup: the restore lasts over a second.
        TestDb::writeBytes(file, TestDb::readBytes(deliveredScript()) + "SELECT pg_sleep(1);\n");
        auto w = window(name);
        w->findChild<QLineEdit*>("edtPath")->setText(file);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        bool ran = false, enabled = true, closed = true;
        // Fires 500 ms in, while the restore is still sleeping, and records the window's state at
        // that moment.
        QTimer::singleShot(500, w.get(), [&] {
            ran = true;
            enabled = w->isEnabled();
            // A second action and a close during the install; both must be ignored.
            w->findChild<QPushButton*>("btnBackup")->click();
            closed = w->close();
        });
        auto* start = w->findChild<QPushButton*>("btnInstallChosen");
        QApplication::setActiveWindow(w.get());
        start->setFocus();
        // keyClick runs the install to its end before returning, so the timer can fire only
        // because the window keeps handling events.
        QTest::keyClick(start, Qt::Key_Space); // as the keyboard user starts it
        QVERIFY2(ran, "the window took no events while the backup was restored");
        // Focus returns to the button that started the install.
        QCOMPARE(QApplication::focusWidget(), start);
        // The window was disabled while the timer ran.
        QVERIFY(!enabled);
        QVERIFY(!closed);
        QVERIFY(w->isVisible());
        QVERIFY(w->isEnabled());
        // The success box alone: the backup click during the install did nothing, and no database
        // existed to ask about.
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].text.startsWith(QStringLiteral("成功恢复自选数据库")),
                 qPrintable(m_boxes[0].text));
        QCOMPARE(server(name).contents().exists, true);
    }

    // A backup made by the tool installs back into the same rows.
    void backupThenInstallGivesTheSameRows() {
        const QString name = newName();
        prepareWithDocuments(name, 4);
        const std::map<QString, QStringList> before = allRows(name);
        auto w = window(name);

        click(w.get(), "btnBackup");
        // The default backup name: Backup/<name>-<yyyy-MM-dd>.bak in the tool's folder.
        const QString file = ServerDatabase::backupPath(m_dir.path(), name, QDate::currentDate());
        QCOMPARE(file, QDir(m_dir.path())
                           .filePath(QStringLiteral("Backup/%1-%2.bak")
                                         .arg(name, QDate::currentDate().toString("yyyy-MM-dd"))));
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].caption, QStringLiteral("备份成功"));
        QCOMPARE(m_boxes[0].text, QStringLiteral("备份文件存放于:") + file);
        // A custom-format dump, by its PGDMP signature.
        QVERIFY(TestDb::readBytes(file).startsWith("PGDMP"));
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("Backup"))).entryList({name + u'*'}, QDir::Files),
                 QStringList{QFileInfo(file).fileName()});

        // A second backup on the same day keeps the first and takes the next name.
        const QByteArray first = TestDb::readBytes(file);
        click(w.get(), "btnBackup");
        QCOMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes[1].caption, QStringLiteral("备份成功"));
        // The second backup takes the same base name with _2 before .bak.
        const QString second =
            QFileInfo(file).path() + u'/' + QFileInfo(file).completeBaseName() + QStringLiteral("_2.bak");
        QCOMPARE(m_boxes[1].text, QStringLiteral("备份文件存放于:") + second);
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("Backup"))).entryList({name + u'*'}, QDir::Files),
                 (QStringList{QFileInfo(file).fileName(), QFileInfo(second).fileName()}));
        // The first backup is untouched.
        QCOMPARE(TestDb::readBytes(file), first);

        // Two more documents make 6, which the question must report.
        addDocuments(name, 2, QStringLiteral("after"));
        m_boxes.clear();
        m_chosenFile = file;
        // The path button takes m_chosenFile through the chooseFile seam.
        click(w.get(), "btnPath");
        QCOMPARE(w->findChild<QLineEdit*>("edtPath")->text(), file);
        // OK to replacing, then Cancel to the question after success.
        m_answers = {QMessageBox::Ok, QMessageBox::Cancel};
        click(w.get(), "btnInstallChosen");
        QCOMPARE(m_boxes.size(), 2);
        QVERIFY2(m_boxes[0].text.contains(QStringLiteral("已有 6 张单据")), qPrintable(m_boxes[0].text));
        QVERIFY2(m_boxes[1].text.startsWith(QStringLiteral("成功恢复自选数据库到PostgreSQL服务器！")),
                 qPrintable(m_boxes[1].text));
        // The rows are those of the backup, without the two added after it.
        QVERIFY(allRows(name) == before);
        const QStringList kept = databasesStartingWith(name + QStringLiteral("_old_"));
        QCOMPARE(kept.size(), 1);
        // The replaced database, with all 6 documents, is kept under _old_.
        QCOMPARE(documents(kept[0]), 6);
    }

    // Two backups at once (the tool started twice) each write a whole file of their own; a folder
    // in the way of the name is passed over.
    void backupsAtOnceEachKeepAWholeFile() {
        const QString name = newName();
        prepareWithDocuments(name, 3);
        const QString file = ServerDatabase::backupPath(m_dir.path(), name, QDate::currentDate());
        // A folder now occupies the default backup file name, so each backup must choose another.
        QVERIFY(QDir().mkpath(file));
        // Each thread writes only its own slot of these arrays.
        QString written[2], errors[2];
        auto backUp = [&](int i) {
            try {
                written[i] = server(name).backup(file);
            } catch (const StowError& e) {
                errors[i] = e.message() + u' ' + e.detail();
            }
        };
        // Both threads start at once on the same file name.
        std::thread a(backUp, 0), b(backUp, 1);
        a.join();
        b.join();
        QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable(errors[0] + errors[1]));
        // The two backups got different files.
        QVERIFY(written[0] != written[1]);
        // Exactly two files bear the name; the folder does not count as a file.
        QCOMPARE(QDir(QFileInfo(file).path()).entryList({name + u'*'}, QDir::Files).size(), 2);
        const QString restore = ServerTools::locate("pg_restore", ServerTools::defaultSearchDirs());
        // With -f /dev/null, pg_restore reads each dump all the way through and discards the
        // output; run throws if that fails.
        for (const QString& f : written) {
            QVERIFY2(QFileInfo(f).isFile(), qPrintable(f));
            // Read to the end, every table's rows included.
            ServerTools::run({restore, {"-f", "/dev/null", f}, QProcessEnvironment::systemEnvironment()},
                             "unreadable backup " + f);
        }
    }

    // pg_dump's plain output (fenced with \\restrict by current releases) installs as well.
    // Rows whose texts look like psql commands or database statements are data, as COPY rows and
    // as quoted texts of INSERTs alike.
    void installsAPlainDump_data() {
        QTest::addColumn<QStringList>("options");
        // COPY rows, and INSERT statements with quoted texts.
        dataRow("copy", QStringList());
        dataRow("inserts", QStringList{"--inserts"});
    }
    void installsAPlainDump() {
        QFETCH(QStringList, options);
        const QString name = newName();
        prepareWithDocuments(name, 2);
        // The tag puts an apostrophe, a psql meta-command, DROP DATABASE, a comment start, dollar
        // quoting and a line comment into row texts.
        addDocuments(name, 1, QStringLiteral("it's \\connect postgres; DROP DATABASE x; /* $$ -- \\! "));
        const std::map<QString, QStringList> before = allRows(name);
        const QString file = m_dir.filePath(QStringLiteral("plain.sql"));
        // dumpRun builds a custom-format run with -Fc; swapping in -Fp asks pg_dump for plain text
        // instead.
        ToolRun dump = ServerTools::dumpRun(ServerTools::locate("pg_dump", ServerTools::defaultSearchDirs()),
                                            server(name).login(), name, file);
        dump.arguments.replace(dump.arguments.indexOf("-Fc"), "-Fp");
        dump.arguments << options;
        ServerTools::run(dump, "dump");
        // The file must not be taken for a custom dump.
        QVERIFY(!ServerDatabase::isCustomFormat(file));
        // A row added after the dump, so the install must replace the database: kept holds 2 + 1 +
        // 1 = 4 documents.
        addDocuments(name, 1, QStringLiteral("after"));

        // install returns the name it kept the replaced database under.
        const QString kept = server(name).install(file, QDateTime::currentDateTime());
        QVERIFY(allRows(name) == before);
        QCOMPARE(documents(kept), 4);
    }

    void aFailedBackupSaysSoAndLeavesNoFile() {
        const QString name = newName(); // never made: the dump cannot connect to it
        auto w = window(name);
        click(w.get(), "btnBackup");
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].caption, QStringLiteral("备份失败"));
        QVERIFY(m_boxes[0].text.startsWith(QStringLiteral("数据库备份失败！请联系程序开发商(%1)。")
                                               .arg(QString::fromLatin1(Vendor::homePage))));
        // The reason names the database the dump tried to reach.
        QVERIFY2(m_boxes[0].text.contains(name), qPrintable(m_boxes[0].text));
        // The failed backup leaves no file bearing the name.
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("Backup"))).entryList({name + u'*'}, QDir::Files),
                 QStringList());
    }

    // A user name and password with quotes, backslashes, blanks and Chinese reach the server as
    // typed, through the connection and the server programs alike, and config.ini keeps them.
    void oddLoginTextsReachTheServer() {
        // The role and its password hold quotes, backslashes, blanks, ';', '#', '=' and Chinese.
        const QString role = m_prefix + QStringLiteral("用户 'o\\\"k");
        const QString secret = QStringLiteral(" p'w\\\"d;#= 密码 ");
        DbConnection admin;
        open(admin, QStringLiteral("postgres"));
        // Identifier quoting: double quotes are doubled inside double quotes.
        const QString quotedRole = u'"' + QString(role).replace(u'"', QStringLiteral("\"\"")) + u'"';
        // The password goes in as a literal with its single quotes doubled.
        admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB PASSWORD '%2'")
                       .arg(quotedRole, QString(secret).replace(u'\'', QStringLiteral("''"))));
        // Drops the role when the case ends, also when a check fails first, ignoring errors.
        // Declared after admin, it is destroyed first, while admin is still open.
        struct DropRole {
            DbConnection& admin;
            QString role;
            ~DropRole() {
                try {
                    admin.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
                } catch (const DatabaseError&) {
                }
            }
        } dropRole{admin, quotedRole};

        const QString name = newName();
        auto w = window(name);
        // The window logs in as the new role.
        w->findChild<QLineEdit*>("edtUser")->setText(role);
        w->findChild<QLineEdit*>("edtPassword")->setText(secret);
        m_answers = {QMessageBox::Ok};
        click(w.get(), "btnInstallDefault");
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].text.startsWith(QStringLiteral("成功恢复默认数据库")),
                 qPrintable(m_boxes[0].text));
        // The backup runs pg_dump with the same login.
        click(w.get(), "btnBackup");
        QCOMPARE(m_boxes.size(), 2);
        QVERIFY2(m_boxes[1].caption == QStringLiteral("备份成功"), qPrintable(m_boxes[1].text));
        const UnitRWini::ConnectionValues v = UnitRWini::ReadConnection();
        QCOMPARE(v.userId, role);
        QCOMPARE(v.password, secret);
        cleanup(); // the databases belong to the role
    }

    // A host name as long as the box takes comes back in the reason, shortened, so the box stays
    // on the screen; the reason's end is kept.
    void aHugeHostNameGivesAShortReason() {
        const QString name = newName();
        auto w = window(name);
        // 100000 characters, filling the box.
        w->findChild<QLineEdit*>("edtServer")->setText(QString(100000, u'h'));
        // No answers are queued; the install fails before any question, and the backup fails too.
        click(w.get(), "btnInstallDefault");
        click(w.get(), "btnBackup");
        QCOMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes[0].caption, QStringLiteral("错误"));
        QCOMPARE(m_boxes[1].caption, QStringLiteral("备份失败"));
        for (const Box& box : m_boxes) {
            // Each text stays under 1000 characters.
            QVERIFY2(box.text.size() < 1000, qPrintable(QString::number(box.text.size())));
            // Each text still holds the end of the reason, checked by the word address.
            QVERIFY2(box.text.contains(QStringLiteral("address")), qPrintable(box.text));
        }
    }

    // The server box as the user may type it, also with an IPv6 address.
    void readsTheServerBox_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        dataRow("host", "dbhost", "dbhost", 5432);
        // Blanks around the text are dropped; host and port split at ':'.
        dataRow("host:port", " dbhost:5433 ", "dbhost", 5433);
        dataRow("host,port", "dbhost,5433", "dbhost", 5433);
        // An empty host means the local socket; 5432 is the default port.
        dataRow("empty: the local socket", "", "", 5432);
        // A port that is no number stays part of the host.
        dataRow("bad port: left to the server's answer", "dbhost:abc", "dbhost:abc", 5432);
        // A bare IPv6 address with several colons is taken whole, not split at its last colon.
        dataRow("IPv6", "::1", "::1", 5432);
        // Brackets close the address, and the port follows them.
        dataRow("IPv6 with port", "[fe80::1]:5433", "fe80::1", 5433);
        dataRow("IPv6 in brackets", "[::1]", "::1", 5432);
        // A comma separates a port even after an IPv6 address.
        dataRow("IPv6,port", "::1,5433", "::1", 5433);
    }
    void readsTheServerBox() {
        QFETCH(QString, box);
        QFETCH(QString, host);
        QFETCH(int, port);
        const ServerLogin login = ServerDatabase(box, user(), password(), newName()).login();
        QCOMPARE(login.host, host);
        QCOMPARE(login.port, port);
    }

    // The password reaches the server programs through their environment only.
    void keepsThePasswordOffTheCommandLine() {
        const ServerLogin login{QStringLiteral("dbhost"), 5433, QStringLiteral("quoter"),
                                QStringLiteral("s3cr;et pw")};
        // An inherited PGPASSWORD is set while the runs are built, to show that each run carries
        // the login's own password.
        qputenv("PGPASSWORD", "inherited");
        const QList<ToolRun> runs = {ServerTools::dumpRun("/bin/pg_dump", login, "db1", "/tmp/a.bak"),
                                     ServerTools::restoreRun("/bin/pg_restore", login, "db1", "/tmp/a.bak"),
                                     ServerTools::scriptRun("/bin/psql", login, "db1", "/tmp/a.sql")};
        qunsetenv("PGPASSWORD");
        for (const ToolRun& run : runs) {
            for (const QString& arg : run.arguments)
                QVERIFY2(!arg.contains(QStringLiteral("s3cr")), qPrintable(run.program));
            QCOMPARE(run.environment.value(QStringLiteral("PGPASSWORD")), login.password);
            const QString args = run.arguments.join(u' ');
            // -w tells the programs never to prompt for a password.
            QVERIFY2(args.contains(QStringLiteral("-h dbhost -p 5433 -U quoter -w -d db1")),
                     qPrintable(args));
        }
        // With an empty password the run gets no PGPASSWORD entry at all.
        const ToolRun noPassword = ServerTools::dumpRun(
            "/bin/pg_dump", {QStringLiteral("dbhost"), 5433, QStringLiteral("quoter"), {}}, "db1",
            "/tmp/a.bak");
        QVERIFY(!noPassword.environment.contains(QStringLiteral("PGPASSWORD")));
    }

    void namesThePackageOfAMissingTool() {
        QTemporaryDir empty;
        try {
            // An empty folder holds no pg_dump.
            ServerTools::locate(QStringLiteral("pg_dump"), {empty.path()});
            QFAIL("found a tool in an empty folder");
        } catch (const StowError& e) {
            QVERIFY(e.message().contains(QStringLiteral("pg_dump")));
            // The error names the package that provides the tool.
            QVERIFY(e.message().contains(QStringLiteral("postgresql-client")));
        }
        // A ServerDatabase searching only the empty folder fails to back up and leaves no file.
        const ServerDatabase noTools(dataSource(), user(), password(), newName(), {empty.path()});
        QVERIFY_THROWS_EXCEPTION(StowError, noTools.backup(m_dir.filePath(QStringLiteral("x.bak"))));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("x.bak"))));
    }

    // The window: texts, the boxes filled from config.ini, the masked password, the empty path.
    void windowShowsTheSettings() {
        // Written before the window is made, so the window's boxes must come from config.ini.
        UnitRWini::WriteConnection({QStringLiteral("dbhost:5433"), QStringLiteral("报价库"),
                                    QStringLiteral("quoter"), QStringLiteral("p;w")});
        StowWindow w(m_dir.path(), QString::fromLatin1(kServerDatabaseName));
        QCOMPARE(w.windowTitle(), QStringLiteral("PostgreSQL数据库管理程序 2.0"));
        QCOMPARE(w.findChild<QLineEdit*>("edtServer")->text(), QStringLiteral("dbhost:5433"));
        QCOMPARE(w.findChild<QLineEdit*>("edtDatabase")->text(), QStringLiteral("报价库"));
        QCOMPARE(w.findChild<QLineEdit*>("edtUser")->text(), QStringLiteral("quoter"));
        QCOMPARE(w.findChild<QLineEdit*>("edtPassword")->text(), QStringLiteral("p;w"));
        QCOMPARE(w.findChild<QLineEdit*>("edtPassword")->echoMode(), QLineEdit::Password);
        // Each edit box has a label with it as buddy, which the mnemonics in
        // keyboardReachesEveryBox rely on.
        for (const char* edit : {"edtServer", "edtDatabase", "edtUser", "edtPassword", "edtPath"}) {
            bool hasBuddy = false;
            for (const QLabel* label : w.findChildren<QLabel*>())
                hasBuddy |= label->buddy() == w.findChild<QLineEdit*>(edit);
            QVERIFY2(hasBuddy, edit);
        }
        auto* tabs = w.findChild<QTabWidget*>("pcMain");
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(0), QStringLiteral("安装数据库"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("备份数据库"));
        QVERIFY(w.findChild<QLabel*>("lblInstallNote")
                    ->text()
                    .contains(QStringLiteral("5、安装数据库前，请退出当前报价软件的所有用户连接；")));
        QCOMPARE(w.findChild<QPushButton*>("btnQuit")->text(), QStringLiteral("退出 (&Q)"));

        // With the path box empty, installing a chosen backup only shows a hint.
        click(&w, "btnInstallChosen");
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].caption, QStringLiteral("提示"));
        QCOMPARE(m_boxes[0].text, QStringLiteral("请选择备份文件后，再尝试安装自选数据库。"));

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Quit hides the window.
        click(&w, "btnQuit");
        QVERIFY(!w.isVisible());
    }

    // The keyboard reaches every box: Tab in the order of the window, and the mnemonic of each
    // caption moves to its box.
    void keyboardReachesEveryBox() {
        StowWindow w(m_dir.path(), QString::fromLatin1(kServerDatabaseName));
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The focused widget's name, or its parent's when it has none, so an unnamed inner widget
        // reports the box it belongs to.
        auto focused = [] {
            QWidget* f = QApplication::focusWidget();
            return !f                          ? QString()
                   : f->objectName().isEmpty() ? f->parentWidget()->objectName()
                                               : f->objectName();
        };
        // The expected Tab order: the tab bar sits between the login boxes and the install page.
        const QStringList order = {
            "edtServer",         "edtDatabase", "edtUser", "edtPassword",      "qt_tabwidget_tabbar",
            "btnInstallDefault", "edtPath",     "btnPath", "btnInstallChosen", "btnQuit"};
        w.findChild<QLineEdit*>("edtServer")->setFocus();
        QStringList seen;
        // One Tab more than the list, so focus must wrap back to the first box.
        for (int i = 0; i <= order.size(); ++i) {
            seen << focused();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(seen, order + QStringList{order.first()});

        // Alt with each letter must move focus to its box.
        const QList<std::pair<Qt::Key, const char*>> mnemonics = {{Qt::Key_S, "edtServer"},
                                                                  {Qt::Key_D, "edtDatabase"},
                                                                  {Qt::Key_U, "edtUser"},
                                                                  {Qt::Key_P, "edtPassword"},
                                                                  {Qt::Key_F, "edtPath"}};
        for (const auto& [key, edit] : mnemonics) {
            // Each try starts from Quit, so the focus really has to move.
            w.findChild<QPushButton*>("btnQuit")->setFocus();
            QTest::keyClick(&w, key, Qt::AltModifier);
            QVERIFY2(focused() == QLatin1String(edit), edit);
        }
    }
};

QTEST_MAIN(TestStowbase)
#include "tst_stowbase.moc"
