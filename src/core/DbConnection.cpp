#include "DbConnection.h"

#include "DatabaseError.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace {

QAtomicInt g_counter;

QString errorText(const QSqlError& e) {
    const QString t = e.text().trimmed();
    return t.isEmpty() ? QStringLiteral("unknown database error") : t;
}

// SQLite reports SQLITE_CONSTRAINT_UNIQUE (2067), PostgreSQL the SQLSTATE unique_violation.
bool isUniqueViolation(const QSqlError& e) {
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("2067") || code == QLatin1String("1555") || code == QLatin1String("23505");
}

DatabaseError statementError(const QSqlError& e) {
    return DatabaseError(errorText(e), isUniqueViolation(e));
}

} // namespace

ConnectionSettings ConnectionSettings::embedded(const QString& file) {
    ConnectionSettings s;
    s.mode = Mode::Embedded;
    s.filePath = file;
    return s;
}

ConnectionSettings ConnectionSettings::server(const QString& dataSource, const QString& database,
                                              const QString& user, const QString& password) {
    ConnectionSettings s;
    s.mode = Mode::Server;
    s.database = database;
    s.user = user;
    s.password = password;
    QString host = dataSource.trimmed();
    const qsizetype sep = std::max(host.lastIndexOf(u':'), host.lastIndexOf(u','));
    if (sep > 0) {
        bool ok = false;
        const int port = host.mid(sep + 1).trimmed().toInt(&ok);
        if (ok) {
            s.port = port;
            host = host.left(sep).trimmed();
        }
    }
    s.host = host;
    return s;
}

DbConnection::DbConnection(QObject* parent)
    : QObject(parent), m_name(QStringLiteral("conQ_%1").arg(g_counter.fetchAndAddRelaxed(1))),
      m_dialect(&Dialect::sqlite()) {}

DbConnection::~DbConnection() {
    close();
}

QSqlDatabase DbConnection::database() const {
    return QSqlDatabase::database(m_name, false);
}

bool DbConnection::isOpen() const {
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

bool DbConnection::open(const ConnectionSettings& settings, QString* error) {
    close();
    m_settings = settings;
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        close();
        return false;
    };

    if (settings.mode == ConnectionSettings::Mode::Embedded) {
        m_dialect = &Dialect::sqlite();
        // SQLite would quietly create a missing file; a missing database is an error here.
        if (!QFileInfo(settings.filePath).isFile())
            return fail(QStringLiteral("database file not found: %1").arg(settings.filePath));
        QSqlDatabase db = QSqlDatabase::addDatabase(m_dialect->driver(), m_name);
        db.setDatabaseName(settings.filePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            return fail(errorText(db.lastError()));
    } else {
        m_dialect = &Dialect::postgres();
        QSqlDatabase db = QSqlDatabase::addDatabase(m_dialect->driver(), m_name);
        db.setHostName(settings.host);
        db.setPort(settings.port);
        db.setDatabaseName(settings.database);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        if (!db.open())
            return fail(errorText(db.lastError()));
    }

    // Opening a file that is not a database succeeds in SQLite; the first read tells.
    QSqlQuery probe(database());
    const QString check = settings.mode == ConnectionSettings::Mode::Embedded
                              ? QStringLiteral("SELECT count(*) FROM sqlite_master")
                              : QStringLiteral("SELECT 1");
    if (!probe.exec(check))
        return fail(errorText(probe.lastError()));
    return true;
}

bool DbConnection::openNewFile(const QString& file, QString* error) {
    close();
    QFile::remove(file);
    QFile f(file); // an empty file is a valid new SQLite database
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(file);
        return false;
    }
    f.close();
    return open(ConnectionSettings::embedded(file), error);
}

void DbConnection::close() {
    m_depth = 0;
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery DbConnection::exec(const QString& sql, const QVariantList& values) const {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // Statements without values run unprepared: the server cannot prepare DDL.
    if (values.isEmpty()) {
        if (!q.exec(sql))
            throw statementError(q.lastError());
        return q;
    }
    if (!q.prepare(sql))
        throw statementError(q.lastError());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw statementError(q.lastError());
    return q;
}

namespace {

QString savepoint(int level) {
    return QStringLiteral("unit_%1").arg(level);
}

} // namespace

int DbConnection::beginLevel() {
    if (m_depth == 0)
        exec(m_dialect->beginStatement());
    else
        exec(QStringLiteral("SAVEPOINT ") + savepoint(m_depth + 1));
    return ++m_depth;
}

void DbConnection::commitLevel(int level) {
    if (level != m_depth)
        throw DatabaseError(
            QStringLiteral("unit of work %1 committed while %2 is open").arg(level).arg(m_depth));
    if (level == 1)
        exec(QStringLiteral("COMMIT"));
    else
        exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint(level));
    --m_depth;
}

void DbConnection::rollbackLevel(int level) {
    // Runs from destructors: a failure is reported on the error stream and the level counted as closed.
    if (level != m_depth) {
        qWarning("unit of work %d rolled back while %d is open", level, m_depth);
        if (level > m_depth)
            return;
    }
    QSqlQuery q(database());
    if (level == 1) {
        if (!q.exec(QStringLiteral("ROLLBACK")))
            qWarning("rollback failed: %s", qPrintable(errorText(q.lastError())));
    } else if (!q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint(level)) ||
               !q.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint(level))) {
        qWarning("rollback to savepoint failed: %s", qPrintable(errorText(q.lastError())));
    }
    m_depth = level - 1;
}
