/*
 * Provides the tests' database helpers: fixed paths from build-time macros, SQLite files and
 * PostgreSQL databases made with or without the schema and shipped rows, and whole-file byte I/O.
 * Server access comes from the QUOTATION_TEST_PG* environment variables. An admin connection to
 * the postgres database creates and drops the per-test databases. Fresh ties these together: it
 * creates and opens a database for the chosen engine and content, and on destruction closes it and
 * drops any server database it made.
 */
#include "TestDb.h"

#include "core/DatabaseBuilder.h"
#include "core/DatabaseError.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace TestDb {

QString shippedRowsPath() {
    return QStringLiteral(QUOTATION_SHIPPED_ROWS);
}

QString fixturePath(const QString& relative) {
    return QStringLiteral(QUOTATION_TEST_FIXTURES "/") + relative;
}

QString deliveredDatabase() {
    return QStringLiteral(QUOTATION_DELIVERED_DB);
}

QString appDir() {
    return QStringLiteral(QUOTATION_APP_DIR);
}

namespace {

void fill(DbConnection& conn, bool withRows) {
    // With rows, the builder gets the shipped rows file; without them only the schema is created,
    // inside one transaction.
    if (withRows)
        DatabaseBuilder::build(conn, shippedRowsPath());
    else
        conn.inTransaction([&] { DatabaseBuilder::createSchema(conn); });
}

QString env(const char* name) {
    return qEnvironmentVariable(name);
}

} // namespace

void buildSqlite(const QString& file, bool withRows) {
    DbConnection conn;
    QString err;
    if (!conn.openNewFile(file, &err))
        throw DatabaseError(err);
    fill(conn, withRows);
}

bool serverConfigured() {
    return !env("QUOTATION_TEST_PGHOST").isEmpty();
}

bool serverRequired() {
    return env("QUOTATION_REQUIRE_PG") == QLatin1String("1");
}

ConnectionSettings serverSettings(const QString& database) {
    return ConnectionSettings::server(env("QUOTATION_TEST_PGHOST") + u':' + env("QUOTATION_TEST_PGPORT"),
                                      database, env("QUOTATION_TEST_PGUSER"),
                                      env("QUOTATION_TEST_PGPASSWORD"));
}

QString createServerDatabase(bool withSchema, bool withRows) {
    static QAtomicInt counter;
    // The process id plus a per-process counter keeps names apart between test processes running
    // at once and within one process, e.g. t_4242_0 then t_4242_1.
    const QString name =
        QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
    {
        DbConnection admin;
        QString err;
        if (!admin.open(serverSettings(QStringLiteral("postgres")), &err))
            throw DatabaseError(err);
        admin.exec(QStringLiteral("CREATE DATABASE ") + name +
                   QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
    }
    if (withSchema) {
        DbConnection conn;
        QString err;
        if (!conn.open(serverSettings(name), &err))
            throw DatabaseError(err);
        fill(conn, withRows);
    }
    return name;
}

void dropServerDatabase(const QString& name) {
    DbConnection admin;
    // When the admin connection cannot be opened, nothing is dropped and no error is raised.
    if (admin.open(serverSettings(QStringLiteral("postgres"))))
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
}

void addEngineRows() {
    QTest::addColumn<bool>("server");
    QTest::newRow("sqlite") << false;
    QTest::newRow("postgres") << true;
}

Fresh::Fresh(bool server, Content content) : m_conn(std::make_unique<DbConnection>()) {
    // One temporary folder serves every Fresh in the process, and the counter gives each SQLite
    // database its own file: fresh0.db, fresh1.db and so on.
    static QTemporaryDir dir;
    static int fileNo = 0;
    QString err;
    const bool withRows = content == Content::Rows;
    if (server) {
        m_serverDb = createServerDatabase(content != Content::Empty, withRows);
        if (!m_conn->open(serverSettings(m_serverDb), &err))
            throw DatabaseError(err);
    } else {
        const QString file = dir.filePath(QStringLiteral("fresh%1.db").arg(fileNo++));
        // An empty database is only created as a new file and left open; other contents are built
        // through a separate connection and then reopened here.
        if (content == Content::Empty) {
            if (!m_conn->openNewFile(file, &err))
                throw DatabaseError(err);
            return;
        }
        buildSqlite(file, withRows);
        if (!m_conn->open(ConnectionSettings::embedded(file), &err))
            throw DatabaseError(err);
    }
}

Fresh::~Fresh() {
    // The connection is closed before its server database is dropped.
    m_conn.reset();
    if (!m_serverDb.isEmpty())
        dropServerDatabase(m_serverDb);
}

void createPreviousBuildSchema(DbConnection& conn) {
    const bool server = conn.settings().mode == ConnectionSettings::Mode::Server;
    const QString path =
        fixturePath(QStringLiteral("core/fixtures/schema-v1.%1.sql").arg(server ? "postgres" : "sqlite"));
    const QString text = QString::fromUtf8(readBytes(path));
    if (text.isEmpty())
        throw DatabaseError(QStringLiteral("cannot read %1").arg(path));
    conn.inTransaction([&] {
        // Statements are split on a semicolon at a line end and lines starting with "--" are
        // removed, so a chunk holding only comments or blank space runs nothing.
        for (const QString& statement : text.split(QStringLiteral(";\n"))) {
            QStringList lines = statement.split(u'\n');
            lines.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("--")); });
            const QString sql = lines.join(u'\n').trimmed();
            if (!sql.isEmpty())
                conn.exec(sql);
        }
    });
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace TestDb
