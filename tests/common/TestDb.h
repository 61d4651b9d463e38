#pragma once

#include "data/DbConnection.h"

#include <QString>
#include <QTest>
#include <memory>

// Databases for tests: a fresh SQLite file, or a fresh database on the PostgreSQL server that
// ./test.sh starts (its address comes in QUOTATION_TEST_PG* variables).
namespace TestDb {

QString shippedRowsPath();
QString appDir(); // the built installation folder

// Creates the file with every table; with the shipped rows when asked.
void buildSqlite(const QString& file, bool withRows);

bool serverConfigured();
// Whether a test must fail instead of skipping when no server is configured (set by ./test.sh).
bool serverRequired();
ConnectionSpec serverSpec(const QString& database);
// Creates a new empty database on the server, with the tables (and shipped rows) when asked.
QString createServerDatabase(bool withSchema, bool withRows);
void dropServerDatabase(const QString& name);

// The global data rows "sqlite" and "postgres" (column "server") for tests that run on both engines.
void addEngineRows();

// A fresh database on the chosen engine, opened; the server database is dropped again at the end.
class Fresh {
public:
    Fresh(bool server, bool withRows);
    ~Fresh();
    DbConnection& conn() { return *m_conn; }

private:
    std::unique_ptr<DbConnection> m_conn;
    QString m_serverDb;
};

// Whole-file helpers.
QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

} // namespace TestDb

// Skips (or, under ./test.sh, fails) a test that needs the PostgreSQL server.
#define REQUIRE_SERVER()                                                                                     \
    do {                                                                                                     \
        if (!TestDb::serverConfigured()) {                                                                   \
            if (TestDb::serverRequired())                                                                    \
                QFAIL("QUOTATION_TEST_PGHOST is not set but a server is required");                          \
            QSKIP("no PostgreSQL test server configured");                                                   \
        }                                                                                                    \
    } while (0)
