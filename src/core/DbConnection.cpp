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

// What the user reads for a refused statement; the engine's text follows as detail.
DatabaseError statementError(const QSqlError& e) {
    const QString code = e.nativeErrorCode();
    const QString detail = errorText(e);
    if (isUniqueViolation(e))
        return DatabaseError(
            DatabaseError::Kind::Unique,
            QStringLiteral("保存失败：已有相同编号或名称的记录（可能是另一个工作站刚刚保存的）。"), detail);
    // SQLite gives its result code as a number (the primary code in the low byte, also for the
    // extended codes), PostgreSQL a five-character SQLSTATE.
    bool numeric = false;
    const int sqlite = code.size() < 5 ? (code.toInt(&numeric) & 0xFF) : -1;
    // SQLITE_READONLY; PostgreSQL's read-only transaction.
    if ((numeric && sqlite == 8) || code == QLatin1String("25006"))
        return DatabaseError(DatabaseError::Kind::ReadOnly,
                             QStringLiteral("数据库是只读的，无法保存修改。请检查数据库文件的写入权限。"),
                             detail);
    // SQLITE_BUSY, SQLITE_LOCKED; PostgreSQL's lock timeout and deadlock.
    if ((numeric && (sqlite == 5 || sqlite == 6)) || code == QLatin1String("55P03") ||
        code == QLatin1String("40P01"))
        return DatabaseError(DatabaseError::Kind::Busy,
                             QStringLiteral("数据库正被其他程序或工作站占用，请稍后再试。"), detail);
    // PostgreSQL's limits, such as an indexed code or name too long for its index.
    if (code == QLatin1String("54000") || code == QLatin1String("22001"))
        return DatabaseError(DatabaseError::Kind::Other,
                             QStringLiteral("保存失败：内容太长，超出了数据库允许的长度，请缩短后再保存。"),
                             detail);
    return DatabaseError(DatabaseError::Kind::Other, QStringLiteral("数据库操作失败。"), detail);
}

// A failure that may mean the server went away: connection exceptions (08), an operator or crash
// shutdown (57P), or no SQLSTATE at all (the driver got no answer).
bool mayBeConnectionLoss(const QSqlError& e) {
    const QString code = e.nativeErrorCode();
    return code.isEmpty() || code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")) ||
           e.type() == QSqlError::ConnectionError;
}

bool isRead(const QString& sql) {
    const QString head = sql.trimmed().left(6).toUpper();
    return head == QLatin1String("SELECT");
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
    // An IPv6 address has colons of its own: written bare ("::1") it has no port, in brackets
    // ("[::1]:5433") the port follows them.
    const qsizetype close = host.startsWith(u'[') ? host.indexOf(u']') : -1;
    const qsizetype sep = close > 0              ? (host.size() > close + 1 ? close + 1 : -1)
                          : host.count(u':') > 1 ? host.lastIndexOf(u',')
                                                 : std::max(host.lastIndexOf(u':'), host.lastIndexOf(u','));
    if (sep > 0) {
        bool ok = false;
        const int port = host.mid(sep + 1).trimmed().toInt(&ok);
        if (ok) {
            s.port = port;
            host = host.left(sep).trimmed();
        }
    }
    if (close > 0 && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2).trimmed();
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
    m_abortedAt = 0;
    m_lost = false;
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery DbConnection::exec(const QString& sql, const QVariantList& values) const {
    return exec(sql, values, {});
}

QSqlQuery DbConnection::exec(const QString& sql, const QVariantList& positional,
                             const QVector<std::pair<QString, QVariant>>& named) const {
    QSqlError error;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_lost)
            reconnect(); // throws while the server cannot be reached
        QSqlQuery q(database());
        if (run(q, sql, positional, named))
            return q;
        error = q.lastError();
        if (!connectionLost(error))
            throw refused(error);
        // A read is run again on the new connection; a write is not, since it may have been done
        // before the connection broke: the caller keeps what it meant to save and may save again.
        if (attempt > 0 || !isRead(sql) || m_depth > 0 || !tryReconnect())
            break;
    }
    throw lostError(errorText(error));
}

QSqlQuery DbConnection::prepare(const QString& sql) const {
    if (m_lost)
        reconnect();
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (q.prepare(sql))
        return q;
    if (connectionLost(q.lastError()))
        throw lostError(errorText(q.lastError()));
    throw refused(q.lastError());
}

void DbConnection::execPrepared(QSqlQuery& query) const {
    if (m_lost)
        throw lostError(QString()); // the statement was prepared on the connection that is gone
    if (query.exec())
        return;
    if (connectionLost(query.lastError()))
        throw lostError(errorText(query.lastError()));
    throw refused(query.lastError());
}

DatabaseError DbConnection::refused(const QSqlError& error) const {
    // Until it is rolled back to a savepoint made before this statement, the unit of work cannot
    // commit (on the server the transaction is aborted; the file is held to the same).
    if (m_depth > 0 && (m_abortedAt == 0 || m_depth < m_abortedAt))
        m_abortedAt = m_depth;
    return statementError(error);
}

bool DbConnection::run(QSqlQuery& q, const QString& sql, const QVariantList& positional,
                       const QVector<std::pair<QString, QVariant>>& named) {
    q.setForwardOnly(true);
    // Statements without values run unprepared: the server cannot prepare DDL.
    if (positional.isEmpty() && named.isEmpty())
        return q.exec(sql);
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : positional)
        q.addBindValue(v);
    for (const auto& [name, value] : named)
        q.bindValue(name, value);
    return q.exec();
}

bool DbConnection::connectionLost(const QSqlError& error) const {
    if (m_settings.mode != ConnectionSettings::Mode::Server || !mayBeConnectionLoss(error))
        return false;
    // The server tells apart a statement it refused from a connection that is gone.
    if (!database().isOpen()) {
        m_lost = true;
        return true;
    }
    QSqlQuery probe(database());
    if (probe.exec(QStringLiteral("SELECT 1")) ||
        probe.lastError().nativeErrorCode() == QLatin1String("25P02"))
        return false;
    m_lost = true;
    return true;
}

bool DbConnection::tryReconnect() const {
    // Inside a unit of work the transaction is gone with the connection: statements of the unit keep
    // failing until it has rolled back, so nothing of it is written half outside it.
    if (m_depth > 0)
        return false;
    QSqlDatabase db = database();
    db.close();
    if (!db.open())
        return false;
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT 1")))
        return false;
    m_lost = false;
    return true;
}

void DbConnection::reconnect() const {
    if (!tryReconnect())
        throw lostError(errorText(database().lastError()));
}

DatabaseError DbConnection::lostError(const QString& detail) const {
    return DatabaseError(
        DatabaseError::Kind::ConnectionLost,
        QStringLiteral("无法连接数据库服务器 %1:%2。刚才的操作没有完成，已输入的内容仍保留在屏幕上；"
                       "服务器恢复后程序会自动重新连接，届时请再操作一次。")
            .arg(m_settings.host)
            .arg(m_settings.port),
        detail);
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
    if (m_abortedAt != 0)
        throw DatabaseError(QStringLiteral("这项工作中的一步没有完成，整项工作都没有保存。"));
    if (level != m_depth)
        throw DatabaseError(
            QStringLiteral("unit of work %1 committed while %2 is open").arg(level).arg(m_depth));
    if (level == 1)
        exec(QStringLiteral("COMMIT"));
    else
        exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint(level));
    --m_depth;
    // What the committed level did now stands or falls with the level around it.
    if (level == 1)
        m_undo.clear();
    else
        for (auto& [at, undo] : m_undo)
            if (at == level)
                at = level - 1;
}

void DbConnection::onRollback(std::function<void()> undo) {
    if (m_depth > 0)
        m_undo.emplace_back(m_depth, std::move(undo));
}

void DbConnection::rollbackLevel(int level) {
    // Runs from destructors: a failure is reported on the error stream and the level counted as closed.
    if (level != m_depth) {
        qWarning("unit of work %d rolled back while %d is open", level, m_depth);
        if (level > m_depth)
            return;
    }
    QSqlQuery q(database());
    if (!database().isOpen()) {
        // The connection is gone and its transaction with it.
    } else if (level == 1) {
        if (!q.exec(QStringLiteral("ROLLBACK")))
            qWarning("rollback failed: %s", qPrintable(errorText(q.lastError())));
    } else if (!q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint(level)) ||
               !q.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint(level))) {
        qWarning("rollback to savepoint failed: %s", qPrintable(errorText(q.lastError())));
    }
    if (m_abortedAt >= level)
        m_abortedAt = 0;
    m_depth = level - 1;
    std::vector<std::function<void()>> undone;
    while (!m_undo.empty() && m_undo.back().first >= level) {
        undone.push_back(std::move(m_undo.back().second));
        m_undo.pop_back();
    }
    for (const auto& undo : undone) {
        try {
            undo();
        } catch (const std::exception& e) {
            qWarning("undoing a rolled-back row failed: %s", e.what());
        }
    }
}
