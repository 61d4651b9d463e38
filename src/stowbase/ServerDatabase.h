#pragma once

#include "ServerTools.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The name of the program's server database; the window always works on it.
inline constexpr const char* kServerDatabaseName = "Vuzidadur200";

// What the tool does to the server database, without a window: install a backup in its place and
// back it up. Every statement runs on a connection to the server's maintenance database "postgres";
// the database names in statements are the tool's own, quoted.
class ServerDatabase {
public:
    // dataSource is "host" or "host:port", as in config.ini.
    ServerDatabase(const QString& dataSource, const QString& user, const QString& password,
                   const QString& database = QString::fromLatin1(kServerDatabaseName),
                   const QStringList& toolDirs = ServerTools::defaultSearchDirs());

    const ServerLogin& login() const { return m_login; }
    QString database() const { return m_database; }

    // What the database holds now: whether it exists and how many documents (T_Bill rows) it has.
    struct Contents {
        bool exists = false;
        qint64 documents = 0;
    };
    Contents contents() const;

    // Restores the backup (a custom-format dump of this tool or a plain SQL script such as the
    // delivered default) into a new database and, only when that is complete, puts it in place of
    // the database; the one there before is kept under another name, which is returned (empty when
    // there was none). On any failure the database is as it was and the new one is dropped.
    QString install(const QString& backupFile, const QDateTime& now) const;
    // Throws StowError when the file cannot be installed at all (missing, not a file, unreadable, or a
    // plain script that would reach beyond the new database), before anything is asked or done.
    static void checkBackup(const QString& backupFile);

    // Backs the database up into the file, written under another name first and renamed when
    // complete; a file already there is kept and the backup takes the next free name, which is
    // returned.
    QString backup(const QString& file) const;
    // <folder>/Backup/<database>-<yyyy-MM-dd>.bak
    static QString backupPath(const QString& toolDir, const QString& database, const QDate& day);

    // Whether the file is a dump in pg_dump's custom format (otherwise it is taken as plain SQL).
    static bool isCustomFormat(const QString& file);
    // What in a plain SQL backup would reach beyond the new database (a psql command such as
    // \connect, or CREATE/ALTER/DROP DATABASE, as pg_dumpall and pg_dump --create write them);
    // empty when there is none. See PlainScript.
    static QString reachBeyondDatabase(const QString& file);

private:
    int otherSessions(class DbConnection& admin, const QString& database) const;
    bool exists(DbConnection& admin, const QString& database) const;
    QString freeName(DbConnection& admin, const QString& base) const;
    void openAdmin(DbConnection& admin) const;

    ServerLogin m_login;
    QString m_database;
    QStringList m_toolDirs;
};
