#include "DatabaseFiles.h"

#include "DatabaseError.h"
#include "DatabaseProblem.h"
#include "DbConnection.h"
#include "OpenHandles.h"
#include "Schema.h"
#include "SchemaUpgrade.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace DatabaseFiles {

namespace {

QAtomicInt g_checks;

DatabaseError failure(const QString& what, const QString& detail = {}) {
    return DatabaseError(DatabaseError::Kind::Other, what, detail);
}

void requireEmbedded(const DbConnection& conn) {
    const QString refusal = serverRefusal(conn);
    if (!refusal.isEmpty())
        throw failure(refusal);
    if (!conn.isOpen())
        throw failure(QStringLiteral("数据库没有打开。"));
    // VACUUM cannot run inside a transaction, and closing the connection would lose the open work.
    if (conn.transactionDepth() > 0)
        throw failure(QStringLiteral("还有未完成的数据库操作，请稍后再试。"));
}

// The file that really holds the database: where the configured path is a link to the firm's data
// folder, the new file replaces the file linked to, not the link.
QString databaseFile(const DbConnection& conn) {
    const QFileInfo info(conn.settings().filePath);
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? info.absoluteFilePath() : real;
}

// Another window of the program (or any program) that has the file open would go on writing into
// the replaced file, which no longer has a name: its rows would be lost without a word.
// `ownHandles` are the handles of this program's own connection.
void requireNoOtherUser(const QString& dbFile, int ownHandles) {
    if (OpenHandles::count(dbFile) > ownHandles)
        throw failure(QStringLiteral("数据库文件正被其他窗口或程序使用，没有替换。"
                                     "请先关闭使用它的其他程序窗口，再试一次。"));
}

// Restore and compaction replace the database file: never one the user has made read-only, nor one
// that another program has open.
void requireReplaceable(const DbConnection& conn) {
    requireEmbedded(conn);
    if (DatabaseProblem::isReadOnly(databaseFile(conn)))
        throw failure(QStringLiteral("数据库文件（或者它所在的文件夹）是只读的，没有替换。"));
    requireNoOtherUser(databaseFile(conn), 1);
}

// A file name beside target that no other file uses: the new file is made complete there first.
QString workName(const QString& target, const char* purpose) {
    const QFileInfo info(target);
    for (int n = 0;; ++n) {
        const QString candidate =
            info.absoluteDir().absoluteFilePath(QStringLiteral(".%1.%2-%3-%4")
                                                    .arg(info.fileName(), QString::fromLatin1(purpose))
                                                    .arg(QCoreApplication::applicationPid())
                                                    .arg(n));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Makes the file's contents durable before it is renamed into place.
void flushToDisk(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw failure(QStringLiteral("无法写入文件 %1。").arg(QDir::toNativeSeparators(path)),
                      f.errorString());
    if (::fsync(f.handle()) != 0)
        throw failure(QStringLiteral("无法写入文件 %1。").arg(QDir::toNativeSeparators(path)),
                      QString::fromLocal8Bit(std::strerror(errno)));
}

// Atomically replaces `to` by `from` (both in one folder): there is never a moment without a
// complete file of that name.
void renameOver(const QString& from, const QString& to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw failure(QStringLiteral("无法用新文件替换 %1。").arg(QDir::toNativeSeparators(to)),
                      QString::fromLocal8Bit(std::strerror(errno)));
}

// The database file holds every record of the firm: readable by its owner only, like the database.
void keepPrivate(const QString& path) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// A consistent copy of the open database into a new file (which must not exist yet).
void vacuumInto(DbConnection& conn, const QString& file) {
    QString literal = file;
    literal.replace(u'\'', QStringLiteral("''"));
    try {
        conn.exec(QStringLiteral("VACUUM INTO '%1'").arg(literal));
    } catch (const DatabaseError& e) {
        QFile::remove(file);
        throw failure(QStringLiteral("无法写入文件 %1。").arg(QDir::toNativeSeparators(file)), e.detail());
    }
}

// Makes `work` (a finished new file) the file `target`, after checking it; removes it on failure.
void checkAndPlace(const QString& work, const QString& target) {
    try {
        const QString fault = checkDatabaseFile(work);
        if (!fault.isEmpty())
            throw failure(QStringLiteral("新写入的文件未通过检查。"), fault);
        keepPrivate(work);
        flushToDisk(work);
        renameOver(work, target);
    } catch (...) {
        QFile::remove(work);
        throw;
    }
}

// SQLite's side files of a database; one left beside the file after the connection is closed would
// be applied to whatever file next bears the name.
bool hasSideFiles(const QString& dbFile) {
    for (const char* suffix : {"-journal", "-wal"})
        if (QFileInfo::exists(dbFile + QLatin1String(suffix)))
            return true;
    return false;
}

// Closes the connection, runs the replacement, and opens the connection again when it fails.
template <typename F> void withConnectionClosed(DbConnection& conn, F&& replace) {
    const ConnectionSettings settings = conn.settings();
    const QString dataPath = databaseFile(conn);
    conn.close();
    try {
        if (hasSideFiles(dataPath))
            throw failure(QStringLiteral("数据库文件仍在被使用（旁边有未完成的日志文件），没有替换。"));
        // Again now that this program's connection is closed: one may have opened it meanwhile.
        requireNoOtherUser(dataPath, 0);
        replace();
    } catch (...) {
        QString ignored;
        conn.open(settings, &ignored);
        throw;
    }
}

} // namespace

QString serverRefusal(const DbConnection& conn) {
    if (conn.settings().mode != ConnectionSettings::Mode::Server)
        return {};
    return QStringLiteral("本功能只适用于本地数据库。程序正在使用服务器数据库，"
                          "请在服务器上使用数据库工具 stowbase 备份、恢复和维护服务器数据库。");
}

QString backupFileName(const QDate& date) {
    return QStringLiteral("Quotation_bak_%1.db").arg(date.toString(QStringLiteral("yyyy-MM-dd")));
}

QString checkDatabaseFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("文件 %1 不存在。").arg(QDir::toNativeSeparators(path));
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(path), f.errorString());
        // Read before SQLite sees it: SQLite would take an empty file for a new database.
        if (f.read(16) != QByteArray("SQLite format 3\0", 16))
            return QStringLiteral("文件 %1 不是本程序的数据库文件。").arg(QDir::toNativeSeparators(path));
    }

    const QString name = QStringLiteral("dbcheck_%1").arg(g_checks.fetchAndAddRelaxed(1));
    QString fault;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            fault = QStringLiteral("无法打开数据库文件：%1").arg(db.lastError().text());
        } else {
            QSqlQuery q(db);
            QStringList problems;
            if (!q.exec(QStringLiteral("PRAGMA integrity_check"))) {
                fault = QStringLiteral("数据库文件已损坏：%1").arg(q.lastError().text());
            } else {
                while (q.next())
                    problems << q.value(0).toString();
                if (problems != QStringList{QStringLiteral("ok")})
                    fault = QStringLiteral("数据库文件已损坏：%1").arg(problems.mid(0, 5).join(u'\n'));
            }
            QSet<QString> tables;
            if (fault.isEmpty() &&
                q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
                while (q.next())
                    tables << q.value(0).toString().toLower();
            // The tables of every schema version; later ones are added by the upgrade at start-up.
            QStringList missing;
            for (const TableDef& t : Schema::tables())
                if (t.since == 1 && !tables.contains(t.name.toLower()))
                    missing << t.name;
            if (fault.isEmpty() && !missing.isEmpty())
                fault = QStringLiteral("文件不是本程序的数据库，缺少数据表：%1")
                            .arg(missing.join(QStringLiteral("、")));
            if (fault.isEmpty() && tables.contains(QStringLiteral("schemaversion")) &&
                q.exec(QStringLiteral("SELECT MAX(Version) FROM SchemaVersion")) && q.next() &&
                q.value(0).toInt() > SchemaUpgrade::currentVersion())
                fault = QStringLiteral("数据库的结构版本为 %1，比本程序能打开的版本 %2 新。")
                            .arg(q.value(0).toInt())
                            .arg(SchemaUpgrade::currentVersion());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return fault;
}

void backupTo(DbConnection& conn, const QString& target) {
    requireEmbedded(conn);
    const QFileInfo info(target);
    if (QFileInfo(conn.settings().filePath).canonicalFilePath() == info.canonicalFilePath())
        throw failure(QStringLiteral("备份文件不能是正在使用的数据库文件本身。"));
    if (!info.absoluteDir().exists())
        throw failure(
            QStringLiteral("文件夹 %1 不存在。").arg(QDir::toNativeSeparators(info.absolutePath())));
    const QString work = workName(target, "backup");
    vacuumInto(conn, work);
    checkAndPlace(work, info.absoluteFilePath());
}

QString restoreFrom(DbConnection& conn, const QString& source, const QDateTime& now) {
    requireReplaceable(conn);
    const QString dataPath = databaseFile(conn);
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(dataPath).canonicalFilePath())
        throw failure(QStringLiteral("选择的文件就是正在使用的数据库文件，无需恢复。"));
    // Rows still in a log beside the chosen file would not come along with a copy of the file.
    const QString fault =
        hasSideFiles(source)
            ? QStringLiteral("所选文件旁边有未完成的日志文件（-journal 或 -wal），它可能正被其他程序使用。")
            : checkDatabaseFile(source);
    if (!fault.isEmpty())
        throw failure(QStringLiteral("所选文件不能用于恢复，当前数据库没有任何改动。"), fault);

    // The current database, kept beside it before anything is replaced.
    const QDir dir = QFileInfo(dataPath).absoluteDir();
    QString safety = dir.absoluteFilePath(QStringLiteral("Quotation_before_restore_%1.db")
                                              .arg(now.toString(QStringLiteral("yyyy-MM-dd_HHmmss"))));
    for (int n = 2; QFileInfo::exists(safety); ++n)
        safety = dir.absoluteFilePath(QStringLiteral("Quotation_before_restore_%1_%2.db")
                                          .arg(now.toString(QStringLiteral("yyyy-MM-dd_HHmmss")))
                                          .arg(n));
    backupTo(conn, safety);

    const QString work = workName(dataPath, "restore");
    if (!QFile::copy(source, work)) {
        QFile::remove(work);
        throw failure(QStringLiteral("无法复制所选文件到数据库文件夹，当前数据库没有任何改动。"));
    }
    try {
        withConnectionClosed(conn, [&] { checkAndPlace(work, dataPath); });
    } catch (const DatabaseError& e) {
        QFile::remove(work);
        throw failure(QStringLiteral("恢复数据库失败，当前数据库没有任何改动。"), e.message());
    }
    return safety;
}

void compact(DbConnection& conn) {
    requireReplaceable(conn);
    const QString dataPath = databaseFile(conn);
    // A name of its own: a file the user happens to keep beside the database is never touched.
    const QString work = workName(dataPath, "compact");
    vacuumInto(conn, work);
    try {
        withConnectionClosed(conn, [&] { checkAndPlace(work, dataPath); });
    } catch (...) {
        // Refused before the copy was placed (a log beside the database, another program on it).
        QFile::remove(work);
        throw;
    }
    // The compacted file is in place whatever follows; the program restarts on it.
    QString ignored;
    conn.open(conn.settings(), &ignored);
}

} // namespace DatabaseFiles
