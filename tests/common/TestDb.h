#pragma once

#include "core/DbConnection.h"

#include <QString>
#include <QTest>
#include <memory>

// Databases for tests: a fresh SQLite file, or a fresh database on the PostgreSQL server that
// ./test.sh starts (its address comes in QUOTATION_TEST_PG* variables).
namespace TestDb {

QString shippedRowsPath();
QString appDir(); // the built installation folder
// The delivered database as the build makes it (the installed one may hold a user's rows).
QString deliveredDatabase();
// A file of the tests' own fixtures, by its path under tests/.
QString fixturePath(const QString& relative);

// Creates the file with every table; with the shipped rows when asked.
void buildSqlite(const QString& file, bool withRows);

bool serverConfigured();
// Whether a test must fail instead of skipping when no server is configured (set by ./test.sh).
bool serverRequired();
ConnectionSettings serverSettings(const QString& database);
// Creates a new empty database on the server, with the tables (and shipped rows) when asked.
QString createServerDatabase(bool withSchema, bool withRows);
void dropServerDatabase(const QString& name);

// The global data rows "sqlite" and "postgres" (column "server") for tests that run on both engines.
void addEngineRows();

// What a fresh database holds: nothing, every table, or every table with the shipped rows.
enum class Content { Empty, Schema, Rows };

// A fresh database on the chosen engine, opened; the server database is dropped again at the end.
class Fresh {
public:
    Fresh(bool server, bool withRows) : Fresh(server, withRows ? Content::Rows : Content::Schema) {}
    Fresh(bool server, Content content);
    ~Fresh();
    DbConnection& conn() { return *m_conn; }

private:
    std::unique_ptr<DbConnection> m_conn;
    QString m_serverDb;
};

// Creates the tables and indexes of a database made by the build before schema versions were stored
// (tests/core/fixtures/schema-v1.<engine>.sql), in one transaction.
void createPreviousBuildSchema(DbConnection& conn);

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
