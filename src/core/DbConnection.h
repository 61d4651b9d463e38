#pragma once

#include "DatabaseError.h"
#include "Dialect.h"
#include "TransactionGuard.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <utility>
#include <vector>

// Where the one connection goes: the embedded SQLite file or a PostgreSQL server.
struct ConnectionSettings {
    enum class Mode { Embedded, Server };
    Mode mode = Mode::Embedded;
    QString filePath; // embedded: the database file
    QString host;     // server
    int port = 5432;
    QString database;
    QString user;
    QString password;

    static ConnectionSettings embedded(const QString& file);
    // dataSource is "host" or "host:port" (also "host,port"); an IPv6 address bare or as "[addr]:port".
    static ConnectionSettings server(const QString& dataSource, const QString& database, const QString& user,
                                     const QString& password);
};

// The database connection. Opening checks that the database really answers, so a file that is not a
// database or a server that refuses the login fails here and not at the first screen.
class DbConnection : public QObject {
    Q_OBJECT
public:
    explicit DbConnection(QObject* parent = nullptr);
    ~DbConnection() override;

    bool open(const ConnectionSettings& settings, QString* error = nullptr);
    // Replaces the file by a new, empty embedded database and opens it.
    bool openNewFile(const QString& file, QString* error = nullptr);
    void close();
    bool isOpen() const;
    ConnectionSettings settings() const { return m_settings; }
    const Dialect& dialect() const { return *m_dialect; }
    QSqlDatabase database() const;

    // Runs one statement with bound positional values; throws DatabaseError on failure. When the
    // server has gone away, the connection is made again by itself: a read is then run again, a
    // write fails with isConnectionLost() and can be repeated once the server answers.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {}) const;
    // The same with values bound by name as well (":name").
    QSqlQuery exec(const QString& sql, const QVariantList& positional,
                   const QVector<std::pair<QString, QVariant>>& named) const;
    // A statement prepared once, for running many times with execPrepared(); throws DatabaseError when
    // the engine refuses it.
    QSqlQuery prepare(const QString& sql) const;
    // Runs a statement made by prepare() with the values now bound to it; fails as exec() does, but is
    // never run again after a lost connection, since it may be a write.
    void execPrepared(QSqlQuery& query) const;
    // Runs the function as one unit of work (a TransactionGuard): committed when it returns, rolled
    // back when it throws. Inside another unit of work it runs at a savepoint.
    template <typename F> void inTransaction(F&& f) {
        TransactionGuard work(*this);
        f();
        work.commit();
    }
    // How many units of work are open: 0 outside a transaction.
    int transactionDepth() const { return m_depth; }
    // Undoes in memory what the open unit of work did in the database, should that unit or one around
    // it roll back: a dataset that posted a row shows it as saved only once the outermost unit has
    // committed. Forgotten when the outermost unit commits; nothing is kept outside a unit of work.
    // Runs after the rollback, latest first; it must not throw.
    void onRollback(std::function<void()> undo);

private:
    friend class TransactionGuard;
    static bool run(QSqlQuery& q, const QString& sql, const QVariantList& positional,
                    const QVector<std::pair<QString, QVariant>>& named);
    bool connectionLost(const QSqlError& error) const;
    // The error for a statement the engine refused; marks the open unit of work as failed.
    DatabaseError refused(const QSqlError& error) const;
    bool tryReconnect() const;
    void reconnect() const;
    DatabaseError lostError(const QString& detail) const;
    // Opens a transaction (level 1) or a savepoint inside it; returns the new level.
    int beginLevel();
    void commitLevel(int level);
    void rollbackLevel(int level);

    QString m_name;
    int m_depth = 0;
    mutable int m_abortedAt = 0; // the level of a unit of work whose statement failed; 0 for none
    mutable bool m_lost = false; // the server went away; the next statement connects again
    std::vector<std::pair<int, std::function<void()>>> m_undo; // by the level that registered it
    ConnectionSettings m_settings;
    const Dialect* m_dialect;
};
