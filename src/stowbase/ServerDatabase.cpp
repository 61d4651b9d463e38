#include "ServerDatabase.h"

#include "PlainScript.h"

#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/TransactionGuard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A database name as it stands in a statement; the case is kept, as the connection asks for it.
QString quoteName(const QString& name) {
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

ConnectionSettings settingsFor(const ServerLogin& login, const QString& database) {
    ConnectionSettings s;
    s.mode = ConnectionSettings::Mode::Server;
    s.host = login.host;
    s.port = login.port;
    s.user = login.user;
    s.password = login.password;
    s.database = database;
    return s;
}

QString inUseMessage(const QString& database, int sessions) {
    return QStringLiteral("服务器上的数据库 %1 还有 %2 个连接（其他工作站的报价软件或别的程序正在使用它）。"
                          "请先让所有用户退出报价软件，再安装数据库。")
        .arg(database)
        .arg(sessions);
}

// Gives the file the new name unless that name is taken (by a file, a folder or anything else):
// 0, or the errno (EEXIST when taken). Nothing there is ever replaced, even by a backup made at the
// same moment.
int renameNoReplace(const QString& from, const QString& to) {
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace rename: a hard link fails the same way on a taken name.
    if (::link(a.constData(), b.constData()) != 0)
        return errno;
    ::unlink(a.constData());
    return 0;
}

} // namespace

ServerDatabase::ServerDatabase(const QString& dataSource, const QString& user, const QString& password,
                               const QString& database, const QStringList& toolDirs)
    : m_database(database), m_toolDirs(toolDirs) {
    // The one reading of "host:port" is the connection's own.
    const ConnectionSettings s = ConnectionSettings::server(dataSource, database, user, password);
    m_login = {s.host, s.port, s.user, s.password};
}

void ServerDatabase::openAdmin(DbConnection& admin) const {
    QString error;
    if (!admin.open(settingsFor(m_login, QStringLiteral("postgres")), &error))
        throw StowError(QStringLiteral("无法连接数据库服务器 %1:%2。请检查服务器、用户名和密码。")
                            .arg(m_login.host.isEmpty() ? QStringLiteral("localhost") : m_login.host)
                            .arg(m_login.port),
                        error);
}

bool ServerDatabase::exists(DbConnection& admin, const QString& database) const {
    return admin.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {database}).next();
}

int ServerDatabase::otherSessions(DbConnection& admin, const QString& database) const {
    // A session that has just been closed (the tool's own look at the database included) leaves the
    // server a moment later: give such sessions two seconds before counting them as in use.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QSqlQuery q = admin.exec(
            QStringLiteral(
                "SELECT count(*) FROM pg_stat_activity WHERE datname = ? AND pid <> pg_backend_pid()"),
            {database});
        const int sessions = q.next() ? q.value(0).toInt() : 0;
        if (sessions == 0 || waited.elapsed() > 2000)
            return sessions;
        QThread::msleep(100);
    }
}

QString ServerDatabase::freeName(DbConnection& admin, const QString& base) const {
    QString name = base;
    for (int n = 2; exists(admin, name); ++n)
        name = QStringLiteral("%1_%2").arg(base).arg(n);
    return name;
}

ServerDatabase::Contents ServerDatabase::contents() const {
    Contents c;
    {
        DbConnection admin;
        openAdmin(admin);
        c.exists = exists(admin, m_database);
    }
    if (!c.exists)
        return c;
    DbConnection conn;
    QString error;
    if (!conn.open(settingsFor(m_login, m_database), &error))
        throw StowError(QStringLiteral("无法打开服务器上的数据库 %1。").arg(m_database), error);
    if (conn.exec(conn.dialect().tableExistsQuery(), {QStringLiteral("T_Bill")}).next()) {
        QSqlQuery q = conn.exec(
            QStringLiteral("SELECT count(*) FROM %1").arg(conn.dialect().quote(QStringLiteral("T_Bill"))));
        c.documents = q.next() ? q.value(0).toLongLong() : 0;
    }
    return c;
}

bool ServerDatabase::isCustomFormat(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "PGDMP";
}

QString ServerDatabase::reachBeyondDatabase(const QString& file) {
    return PlainScript::reachBeyondDatabase(file);
}

void ServerDatabase::checkBackup(const QString& backupFile) {
    const QFileInfo info(backupFile);
    if (!info.isFile() || !info.isReadable())
        throw StowError(
            QStringLiteral("备份文件 %1 不存在或无法读取。").arg(QDir::toNativeSeparators(backupFile)));
    // psql would carry such a line out on the server itself, beyond the new database, where it could
    // drop or change the database the user has.
    if (!isCustomFormat(backupFile)) {
        if (const QString line = reachBeyondDatabase(backupFile); !line.isEmpty())
            throw StowError(
                QStringLiteral(
                    "备份文件中有本程序不执行的命令（如 pg_dumpall 或 pg_dump --create "
                    "所写的切换或改动整个数据库的命令，或改变文字编码的设置），为保护服务器上的数据库，"
                    "本程序不安装它。请使用本程序备份的文件。"),
                line);
    }
}

QString ServerDatabase::install(const QString& backupFile, const QDateTime& now) const {
    checkBackup(backupFile);
    const bool custom = isCustomFormat(backupFile);
    const QString program =
        ServerTools::locate(custom ? QStringLiteral("pg_restore") : QStringLiteral("psql"), m_toolDirs);

    DbConnection admin;
    openAdmin(admin);
    try {
        const bool hadOne = exists(admin, m_database);
        // Renaming the database needs it unused; say so before the long restore, not after it.
        if (hadOne) {
            if (const int sessions = otherSessions(admin, m_database); sessions > 0)
                throw StowError(inUseMessage(m_database, sessions));
        }

        const QString fresh = freeName(admin, m_database + QStringLiteral("_new_") +
                                                  now.toString(QStringLiteral("yyyyMMdd_HHmmss")));
        admin.exec(
            QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(quoteName(fresh)));
        auto dropFresh = [&] {
            try {
                admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteName(fresh)));
            } catch (const DatabaseError&) {
                // The failure the user reads is the one that led here.
            }
        };

        try {
            const QString failure = QStringLiteral("备份文件无法恢复。");
            ServerTools::run(custom ? ServerTools::restoreRun(program, m_login, fresh, backupFile)
                                    : ServerTools::scriptRun(program, m_login, fresh, backupFile),
                             failure);
            // A file that restores without error may still not be this program's database.
            DbConnection check;
            QString error;
            if (!check.open(settingsFor(m_login, fresh), &error))
                throw StowError(QStringLiteral("恢复的数据库无法打开。"), error);
            if (!check.exec(check.dialect().tableExistsQuery(), {QStringLiteral("T_Bill")}).next())
                throw StowError(QStringLiteral("备份文件中没有报价软件的数据库。"));
        } catch (...) {
            dropFresh();
            throw;
        }

        // Both renames in one transaction: a station never finds the database missing between them,
        // and a refused rename undoes the other.
        QString aside;
        try {
            TransactionGuard swap(admin);
            if (hadOne) {
                aside = freeName(admin, m_database + QStringLiteral("_old_") +
                                            now.toString(QStringLiteral("yyyyMMdd_HHmm")));
                admin.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                               .arg(quoteName(m_database), quoteName(aside)));
            }
            admin.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                           .arg(quoteName(fresh), quoteName(m_database)));
            swap.commit();
        } catch (const DatabaseError& e) {
            dropFresh();
            const int sessions = hadOne ? otherSessions(admin, m_database) : 0;
            // Say the old database is untouched only where it is there to be seen.
            const QString cancelled =
                QStringLiteral("新数据库无法更名为 %1，安装已取消").arg(m_database) +
                (hadOne && exists(admin, m_database) ? QStringLiteral("，原数据库未改动。")
                                                     : QStringLiteral("。"));
            throw StowError(sessions > 0 ? inUseMessage(m_database, sessions) : cancelled, e.detail());
        }
        return aside;
    } catch (const DatabaseError& e) {
        throw StowError(e.message(), e.detail());
    }
}

QString ServerDatabase::backupPath(const QString& toolDir, const QString& database, const QDate& day) {
    return QDir::cleanPath(QDir(toolDir).absoluteFilePath(
        QStringLiteral("Backup/%1-%2.bak").arg(database, day.toString(QStringLiteral("yyyy-MM-dd")))));
}

QString ServerDatabase::backup(const QString& file) const {
    const QString program = ServerTools::locate(QStringLiteral("pg_dump"), m_toolDirs);
    const QFileInfo target(file);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder))
        throw StowError(QStringLiteral("无法建立备份文件夹 %1。").arg(QDir::toNativeSeparators(folder)));
    // A part file of its own: two backups at once never write into the same file.
    QTemporaryFile part(QDir(folder).filePath(target.completeBaseName() + QStringLiteral("-XXXXXX.part")));
    if (!part.open())
        throw StowError(QStringLiteral("备份文件夹 %1 无法写入。").arg(QDir::toNativeSeparators(folder)),
                        part.errorString());
    part.close();
    ServerTools::run(ServerTools::dumpRun(program, m_login, m_database, part.fileName()),
                     QStringLiteral("数据库 %1 无法备份。").arg(m_database));
    // The whole file takes its name in one step, and never the name of an earlier backup (or of
    // anything else there): a second backup of the day becomes <name>_2.bak, and so on.
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? target.absoluteFilePath()
                                    : QStringLiteral("%1/%2_%3.%4")
                                          .arg(folder, target.completeBaseName())
                                          .arg(n)
                                          .arg(target.suffix());
        const int error = renameNoReplace(part.fileName(), name);
        if (error == 0) {
            part.setAutoRemove(false);
            return name;
        }
        if (error != EEXIST)
            throw StowError(QStringLiteral("备份文件 %1 无法写入。").arg(QDir::toNativeSeparators(name)),
                            QString::fromLocal8Bit(std::strerror(error)));
    }
}
