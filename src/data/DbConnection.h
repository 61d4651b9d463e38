#pragma once

#include "Dialect.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Where the one connection goes: the embedded SQLite file or a PostgreSQL server.
struct ConnectionSpec {
    enum class Mode { Embedded, Server };
    Mode mode = Mode::Embedded;
    QString filePath; // embedded: the database file
    QString host;     // server
    int port = 5432;
    QString database;
    QString user;
    QString password;

    static ConnectionSpec embedded(const QString& file);
    // dataSource is "host" or "host:port" (also "host,port").
    static ConnectionSpec server(const QString& dataSource, const QString& database, const QString& user,
                                 const QString& password);
};

// The database connection. Opening checks that the database really answers, so a file that is not a
// database or a server that refuses the login fails here and not at the first screen.
class DbConnection : public QObject {
    Q_OBJECT
public:
    explicit DbConnection(QObject* parent = nullptr);
    ~DbConnection() override;

    bool open(const ConnectionSpec& spec, QString* error = nullptr);
    // Replaces the file by a new, empty embedded database and opens it.
    bool openNewFile(const QString& file, QString* error = nullptr);
    void close();
    bool isOpen() const;
    ConnectionSpec spec() const { return m_spec; }
    const Dialect& dialect() const { return *m_dialect; }
    QSqlDatabase database() const;

    // Runs one statement with bound positional values; throws DatabaseError on failure.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {}) const;
    // Runs the function inside one transaction; rolls back and rethrows on any exception.
    template <typename F> void inTransaction(F&& f) {
        begin();
        try {
            f();
        } catch (...) {
            rollback();
            throw;
        }
        commit();
    }

private:
    void begin();
    void commit();
    void rollback();

    QString m_name;
    ConnectionSpec m_spec;
    const Dialect* m_dialect;
};
