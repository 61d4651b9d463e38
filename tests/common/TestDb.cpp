#include "TestDb.h"

#include "data/DatabaseBuilder.h"
#include "data/DatabaseError.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace TestDb {

QString shippedRowsPath() {
    return QStringLiteral(QUOTATION_SHIPPED_ROWS);
}

QString appDir() {
    return QStringLiteral(QUOTATION_APP_DIR);
}

namespace {

void fill(DbConnection& conn, bool withRows) {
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

ConnectionSpec serverSpec(const QString& database) {
    return ConnectionSpec::server(env("QUOTATION_TEST_PGHOST") + u':' + env("QUOTATION_TEST_PGPORT"),
                                  database, env("QUOTATION_TEST_PGUSER"), env("QUOTATION_TEST_PGPASSWORD"));
}

QString createServerDatabase(bool withSchema, bool withRows) {
    static QAtomicInt counter;
    const QString name =
        QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
    {
        DbConnection admin;
        QString err;
        if (!admin.open(serverSpec(QStringLiteral("postgres")), &err))
            throw DatabaseError(err);
        admin.exec(QStringLiteral("CREATE DATABASE ") + name +
                   QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
    }
    if (withSchema) {
        DbConnection conn;
        QString err;
        if (!conn.open(serverSpec(name), &err))
            throw DatabaseError(err);
        fill(conn, withRows);
    }
    return name;
}

void dropServerDatabase(const QString& name) {
    DbConnection admin;
    if (admin.open(serverSpec(QStringLiteral("postgres"))))
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
}

void addEngineRows() {
    QTest::addColumn<bool>("server");
    QTest::newRow("sqlite") << false;
    QTest::newRow("postgres") << true;
}

Fresh::Fresh(bool server, bool withRows) : m_conn(std::make_unique<DbConnection>()) {
    static QTemporaryDir dir;
    static int fileNo = 0;
    QString err;
    if (server) {
        m_serverDb = createServerDatabase(true, withRows);
        if (!m_conn->open(serverSpec(m_serverDb), &err))
            throw DatabaseError(err);
    } else {
        const QString file = dir.filePath(QStringLiteral("fresh%1.db").arg(fileNo++));
        buildSqlite(file, withRows);
        if (!m_conn->open(ConnectionSpec::embedded(file), &err))
            throw DatabaseError(err);
    }
}

Fresh::~Fresh() {
    m_conn.reset();
    if (!m_serverDb.isEmpty())
        dropServerDatabase(m_serverDb);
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
