#include "DataRow.h"
#include "FileSizeLimit.h"
#include "TestDb.h"
#include "core/DatabaseError.h"
#include "core/DatabaseFiles.h"
#include "core/DbConnection.h"
#include "core/SchemaUpgrade.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

// Backup, restore and compaction of the embedded file, on temporary files with a real open connection.
class TestDatabaseFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db; // the program's database
    std::unique_ptr<DbConnection> m_conn;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    static int goods(DbConnection& conn) {
        QSqlQuery q = conn.exec("SELECT count(*) FROM T_Goods");
        return q.next() ? q.value(0).toInt() : -1;
    }
    static int goodsIn(const QString& file) {
        DbConnection c;
        QString error;
        if (!c.open(ConnectionSettings::embedded(file), &error))
            return -1;
        return goods(c);
    }
    void addGoods(DbConnection& conn, int from, int count, int textSize = 10) {
        TransactionGuard work(conn);
        for (int i = from; i < from + count; ++i)
            conn.exec("INSERT INTO T_Goods (Code, Name) VALUES (?, ?)",
                      {QStringLiteral("G%1").arg(i), QString(textSize, u'x')});
        work.commit();
    }
    // What the folder holds besides the files named.
    QStringList filesBeside() const {
        return QDir(m_dir->path())
            .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    template <typename F> QString refusal(F&& f) {
        try {
            f();
        } catch (const DatabaseError& e) {
            return e.message();
        }
        return {};
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = path("Quotation.db");
        TestDb::buildSqlite(m_db, true);
        m_conn = std::make_unique<DbConnection>();
        QString error;
        QVERIFY2(m_conn->open(ConnectionSettings::embedded(m_db), &error), qPrintable(error));
        addGoods(*m_conn, 0, 3);
    }
    void cleanup() {
        m_conn.reset();
        m_dir.reset();
    }

    void backupNameCanStandInAFileName() {
        QCOMPARE(DatabaseFiles::backupFileName(QDate(2026, 12, 12)), QString("Quotation_bak_2026-12-12.db"));
    }

    // Taken while another station is half-way through its work: the copy holds what was committed and
    // passes its own check; the program's connection keeps working.
    void backupIsAConsistentCopyOfTheOpenDatabase() {
        DbConnection other;
        QVERIFY(other.open(ConnectionSettings::embedded(m_db)));
        TransactionGuard pending(other);
        other.exec("INSERT INTO T_Goods (Code, Name) VALUES ('PENDING', 'x')");
        const QString target = path("Quotation_bak_2026-12-12.db");
        DatabaseFiles::backupTo(*m_conn, target);
        QCOMPARE(DatabaseFiles::checkDatabaseFile(target), QString());
        QCOMPARE(goodsIn(target), 3);
        QCOMPARE(goods(*m_conn), 3);
        pending.rollback();
        QCOMPARE(filesBeside(), (QStringList{"Quotation.db", "Quotation_bak_2026-12-12.db"}));
    }

    // A second backup of the day replaces the first once it is complete; one that fails part way
    // (a full disk) leaves the earlier backup whole and no half-written file behind.
    void sameDayBackupReplacesTheFirstOnlyWhenComplete() {
        const QString target = path(DatabaseFiles::backupFileName(QDate(2026, 12, 12)));
        DatabaseFiles::backupTo(*m_conn, target);
        addGoods(*m_conn, 100, 2);
        DatabaseFiles::backupTo(*m_conn, target);
        QCOMPARE(goodsIn(target), 5);
        const QByteArray second = TestDb::readBytes(target);

        addGoods(*m_conn, 1000, 3000, 400); // larger than the space left below
        QString why;
        {
            FileSizeLimit full(second.size() + 64 * 1024);
            why = refusal([&] { DatabaseFiles::backupTo(*m_conn, target); });
        }
        QVERIFY(!why.isEmpty());
        QCOMPARE(TestDb::readBytes(target), second);
        QCOMPARE(filesBeside(), (QStringList{"Quotation.db", "Quotation_bak_2026-12-12.db"}));
        QCOMPARE(goods(*m_conn), 3005);
    }

    void restoreRefusesAFileThatIsNotASoundDatabaseOfOurs_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        dataRow("text file", "text", "不是本程序的数据库文件");
        dataRow("empty file", "empty", "不是本程序的数据库文件");
        dataRow("corrupted", "corrupted", "已损坏");
        dataRow("another program's database", "foreign", "缺少数据表");
        dataRow("newer schema", "newer", "比本程序能打开的版本");
        dataRow("missing", "missing", "不存在");
        dataRow("log beside it", "log", "日志文件");
    }
    void restoreRefusesAFileThatIsNotASoundDatabaseOfOurs() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString chosen = path("chosen.db");
        if (kind == "text") {
            TestDb::writeBytes(chosen, "Name;Price\nscrew;1\n");
        } else if (kind == "empty") {
            TestDb::writeBytes(chosen, {});
        } else if (kind == "foreign") {
            DbConnection c;
            QVERIFY(c.openNewFile(chosen));
            c.exec("CREATE TABLE Customers (ID INTEGER PRIMARY KEY, Name TEXT)");
        } else if (kind == "log") {
            TestDb::buildSqlite(chosen, true);
            TestDb::writeBytes(chosen + "-wal", "x");
        } else if (kind == "newer" || kind == "corrupted") {
            TestDb::buildSqlite(chosen, true);
            DbConnection c;
            QVERIFY(c.open(ConnectionSettings::embedded(chosen)));
            if (kind == "newer")
                c.exec("UPDATE SchemaVersion SET Version = 99");
            else
                addGoods(c, 0, 2000, 200);
        }
        if (kind == "corrupted") {
            // Pages in the middle of the file overwritten: the header still says SQLite.
            QByteArray bytes = TestDb::readBytes(chosen);
            for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 8192; ++i)
                bytes[i] = char(0x5A);
            TestDb::writeBytes(chosen, bytes);
        }
        const QByteArray before = TestDb::readBytes(m_db);
        const QStringList filesBefore = filesBeside();

        const QString why = refusal([&] {
            DatabaseFiles::restoreFrom(*m_conn, chosen, QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
        });
        QVERIFY2(why.contains(reason), qPrintable(why));
        QVERIFY(why.contains("当前数据库没有任何改动"));
        QCOMPARE(TestDb::readBytes(m_db), before);
        QCOMPARE(filesBeside(), filesBefore); // no safety copy or work file either
        QVERIFY(m_conn->isOpen());
        QCOMPARE(goods(*m_conn), 3);
    }

    // The chosen backup takes the database's place; what was there is kept as a dated safety copy.
    void restoreKeepsASafetyCopyAndPutsTheBackupInPlace() {
        const QString backup = path("Quotation_bak_2026-12-01.db");
        DatabaseFiles::backupTo(*m_conn, backup);
        addGoods(*m_conn, 100, 4);
        QCOMPARE(goods(*m_conn), 7);

        const QString safety =
            DatabaseFiles::restoreFrom(*m_conn, backup, QDateTime(QDate(2026, 12, 12), QTime(9, 30, 5)));
        QCOMPARE(safety, path("Quotation_before_restore_2026-12-12_093005.db"));
        QVERIFY(!m_conn->isOpen());
        QCOMPARE(goodsIn(m_db), 3);
        QCOMPARE(goodsIn(safety), 7);
        QCOMPARE(goodsIn(backup), 3);
        QCOMPARE(filesBeside(), (QStringList{"Quotation.db", "Quotation_bak_2026-12-01.db",
                                             "Quotation_before_restore_2026-12-12_093005.db"}));
        QCOMPARE(QFile::permissions(m_db) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    // A backup made by an earlier version of the program is taken; the start-up that follows the
    // restore brings it up to date with every row kept.
    void restoreTakesABackupOfAnEarlierVersion() {
        const QString old = path("Quotation_bak_2025-01-01.db");
        {
            DbConnection c;
            QVERIFY(c.openNewFile(old));
            TestDb::createPreviousBuildSchema(c);
            c.exec("INSERT INTO T_Goods (Code, Name) VALUES ('OLD', 'kept')");
        }
        DatabaseFiles::restoreFrom(*m_conn, old, QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
        DbConnection restarted;
        QVERIFY(restarted.open(ConnectionSettings::embedded(m_db)));
        QCOMPARE(SchemaUpgrade::upgrade(restarted), 1);
        QCOMPARE(goods(restarted), 1);
        QVERIFY(restarted.exec("SELECT 1 FROM ClearData").next());
    }

    void restoreRefusesTheDatabaseItself() {
        const QByteArray before = TestDb::readBytes(m_db);
        QVERIFY(!refusal([&] {
                     DatabaseFiles::restoreFrom(*m_conn, m_db, QDateTime::currentDateTime());
                 }).isEmpty());
        QCOMPARE(TestDb::readBytes(m_db), before);
        QCOMPARE(goods(*m_conn), 3);
    }

    void compactionShrinksTheFileAndKeepsEveryRow() {
        addGoods(*m_conn, 100, 2000, 300);
        m_conn->exec("DELETE FROM T_Goods WHERE Code <> 'G0' AND Code <> 'G1' AND Code <> 'G2'");
        const qint64 before = QFileInfo(m_db).size();
        DatabaseFiles::compact(*m_conn);
        QVERIFY(QFileInfo(m_db).size() < before / 2);
        QVERIFY(m_conn->isOpen());
        QCOMPARE(goods(*m_conn), 3);
        QCOMPARE(DatabaseFiles::checkDatabaseFile(m_db), QString());
        QCOMPARE(filesBeside(), QStringList{"Quotation.db"});
    }

    // Whatever stops the compaction, the database is exactly as it was and the connection works.
    void failedCompactionLeavesTheDatabaseAsItWas_data() {
        QTest::addColumn<bool>("diskFull");
        dataRow("disk full", true);
        dataRow("unit of work open", false);
    }
    void failedCompactionLeavesTheDatabaseAsItWas() {
        QFETCH(bool, diskFull);
        addGoods(*m_conn, 100, 2000, 300);
        // A file of the user's own under the name the work file once had.
        TestDb::writeBytes(path("Quotation1.db"), "mine");
        const QByteArray before = TestDb::readBytes(m_db);
        QString why;
        {
            std::unique_ptr<FileSizeLimit> full;
            std::unique_ptr<TransactionGuard> work;
            if (diskFull)
                full = std::make_unique<FileSizeLimit>(64 * 1024);
            else
                work = std::make_unique<TransactionGuard>(*m_conn);
            why = refusal([&] { DatabaseFiles::compact(*m_conn); });
        }
        QVERIFY(!why.isEmpty());
        QCOMPARE(TestDb::readBytes(m_db), before);
        QVERIFY(m_conn->isOpen());
        QCOMPARE(goods(*m_conn), 2003);
        addGoods(*m_conn, 9000, 1);
        QCOMPARE(goods(*m_conn), 2004);
        QCOMPARE(filesBeside(), (QStringList{"Quotation.db", "Quotation1.db"}));
        QCOMPARE(TestDb::readBytes(path("Quotation1.db")), QByteArray("mine"));
    }

    // A second window of the program keeps the file open: replacing the file under it would send its
    // later rows into a file without a name. Both replacing actions refuse, and nothing is lost. A
    // process of its own holding the file is refused the same way.
    void replacingRefusesWhileAnotherWindowHasTheFileOpen_data() {
        QTest::addColumn<bool>("restore");
        dataRow("compaction", false);
        dataRow("restore", true);
    }
    void replacingRefusesWhileAnotherWindowHasTheFileOpen() {
        QFETCH(bool, restore);
        const QString backup = path("Quotation_bak_2026-12-01.db");
        DatabaseFiles::backupTo(*m_conn, backup);
        {
            QProcess holder; // reads the file as its input, then waits
            holder.setStandardInputFile(m_db);
            holder.start("sleep", {"30"});
            QVERIFY(holder.waitForStarted());
            QVERIFY(refusal([&] { DatabaseFiles::compact(*m_conn); }).contains("正被其他"));
            holder.kill();
            holder.waitForFinished();
        }
        DbConnection other;
        QVERIFY(other.open(ConnectionSettings::embedded(m_db)));
        QCOMPARE(goods(other), 3);
        const QByteArray before = TestDb::readBytes(m_db);

        const QString why = refusal([&] {
            if (restore)
                DatabaseFiles::restoreFrom(*m_conn, backup, QDateTime::currentDateTime());
            else
                DatabaseFiles::compact(*m_conn);
        });
        QVERIFY2(why.contains("正被其他"), qPrintable(why));
        QCOMPARE(TestDb::readBytes(m_db), before);
        QCOMPARE(filesBeside(), (QStringList{"Quotation.db", "Quotation_bak_2026-12-01.db"}));
        addGoods(other, 500, 1);
        QVERIFY(m_conn->isOpen());
        QCOMPARE(goods(*m_conn), 4);
    }

    // The database file may be a link to where the firm keeps its data: the new file takes the place
    // of the file linked to, and the link stays.
    void replacingKeepsTheLinkToTheDatabase_data() {
        QTest::addColumn<bool>("restore");
        dataRow("compaction", false);
        dataRow("restore", true);
    }
    void replacingKeepsTheLinkToTheDatabase() {
        QFETCH(bool, restore);
        QVERIFY(QDir(m_dir->path()).mkpath("data") && QDir(m_dir->path()).mkpath("app"));
        const QString real = path("data/Quotation.db"), link = path("app/Quotation.db");
        QVERIFY(QFile::rename(m_db, real));
        QVERIFY(QFile::link(real, link));
        m_conn->close();
        QVERIFY(m_conn->open(ConnectionSettings::embedded(link)));
        const QString backup = path("Quotation_bak_2026-12-01.db");
        DatabaseFiles::backupTo(*m_conn, backup);
        addGoods(*m_conn, 100, 2);

        if (restore)
            DatabaseFiles::restoreFrom(*m_conn, backup, QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
        else
            DatabaseFiles::compact(*m_conn);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).canonicalFilePath(), QFileInfo(real).canonicalFilePath());
        QCOMPARE(goodsIn(real), restore ? 3 : 5);
        QCOMPARE(QDir(path("app")).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{"Quotation.db"});
    }

    // A database the user made read-only is never replaced, not even by the superuser.
    void readOnlyDatabaseIsNotReplaced() {
        const QString backup = path("Quotation_bak_2026-12-01.db");
        DatabaseFiles::backupTo(*m_conn, backup);
        QFile::setPermissions(m_db, QFile::ReadOwner);
        const QByteArray before = TestDb::readBytes(m_db);
        QVERIFY(refusal([&] { DatabaseFiles::compact(*m_conn); }).contains("只读"));
        QVERIFY(refusal([&] {
                    DatabaseFiles::restoreFrom(*m_conn, backup, QDateTime::currentDateTime());
                }).contains("只读"));
        QCOMPARE(TestDb::readBytes(m_db), before);
        QVERIFY(m_conn->isOpen());
        QCOMPARE(filesBeside(), (QStringList{"Quotation.db", "Quotation_bak_2026-12-01.db"}));
        QFile::setPermissions(m_db, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Nothing to copy on the server: each action refuses and names the server tool.
    void serverDatabaseIsRefused() {
        REQUIRE_SERVER();
        TestDb::Fresh server(true, true);
        const QString target = path("Quotation_bak_2026-12-12.db");
        for (const auto& action : std::vector<std::function<void()>>{
                 [&] { DatabaseFiles::backupTo(server.conn(), target); },
                 [&] { DatabaseFiles::restoreFrom(server.conn(), m_db, QDateTime::currentDateTime()); },
                 [&] { DatabaseFiles::compact(server.conn()); }}) {
            const QString why = refusal(action);
            QVERIFY2(why.contains("stowbase") && why.contains("本地数据库"), qPrintable(why));
        }
        QVERIFY(server.conn().isOpen());
        QCOMPARE(filesBeside(), QStringList{"Quotation.db"});
    }
};

QTEST_GUILESS_MAIN(TestDatabaseFiles)
#include "tst_databasefiles.moc"
