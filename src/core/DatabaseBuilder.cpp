/*
 * Parses the shipped-rows JSON in readShippedRows, which checks each table and column against the
 * schema, turns each cell through the transform (or defaultCell) and then the dialect, and hands
 * each row to a sink. The sink of loadShippedRows executes bound INSERTs on a connection; the sink
 * of postgresScript writes literal INSERTs into a psql script after the create and version
 * statements. build runs schema creation and loading in one transaction, and installServer decides
 * whether a server database must be created and built, or only upgraded.
 */
#include "DatabaseBuilder.h"

#include "DatabaseError.h"
#include "DbConnection.h"
#include "Schema.h"
#include "SchemaUpgrade.h"
#include "core/PasswordHash.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace DatabaseBuilder {

// The table and column names go unused here; they are there so that a custom transform can treat
// single columns differently.
QVariant defaultCell(const QString&, const QString&, const QJsonValue& cell) {
    // {"argon2id": "text"}: a password, stored only as its hash.
    if (cell.isObject())
        return PasswordHash::hash(cell.toObject().value(QStringLiteral("argon2id")).toString());
    return cell.toVariant();
}

void createSchema(DbConnection& conn) {
    for (const QString& sql : Schema::createStatements(conn.dialect()))
        conn.exec(sql);
    // The version row is written after the tables, in the same unit of work when called from
    // build.
    SchemaUpgrade::writeVersion(conn, SchemaUpgrade::currentVersion());
}

void readShippedRows(const Dialect& d, const QString& jsonPath, const CellTransform& transform,
                     const RowSink& sink) {
    QFile f(jsonPath);
    if (!f.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("cannot read %1").arg(jsonPath));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    // A parse failure gives a null document, and err then tells what went wrong.
    if (doc.isNull())
        throw DatabaseError(QStringLiteral("%1: %2").arg(jsonPath, err.errorString()));

    for (const QJsonValue& tv : doc.object().value(QStringLiteral("tables")).toArray()) {
        const QJsonObject t = tv.toObject();
        // An unknown table stops the read; rows of earlier tables have already gone to the sink.
        const TableDef* def = Schema::table(t.value(QStringLiteral("table")).toString());
        if (!def)
            throw DatabaseError(
                QStringLiteral("unknown table %1").arg(t.value(QStringLiteral("table")).toString()));
        QVector<const ColumnDef*> cols;
        for (const QJsonValue& c : t.value(QStringLiteral("columns")).toArray()) {
            const ColumnDef* col = def->column(c.toString());
            if (!col)
                throw DatabaseError(QStringLiteral("unknown column %1.%2").arg(def->name, c.toString()));
            cols << col;
        }
        for (const QJsonValue& rv : t.value(QStringLiteral("rows")).toArray()) {
            const QJsonArray row = rv.toArray();
            // Every row must have exactly as many values as the columns: with [Code, Name] and the
            // row ["A"], the error reads "a row has 1 values for 2 columns".
            if (row.size() != cols.size())
                throw DatabaseError(QStringLiteral("%1: a row has %2 values for %3 columns")
                                        .arg(def->name)
                                        .arg(row.size())
                                        .arg(cols.size()));
            QVariantList values;
            for (int i = 0; i < cols.size(); ++i) {
                const QVariant v = transform ? transform(def->name, cols[i]->name, row[i])
                                             : defaultCell(def->name, cols[i]->name, row[i]);
                // Converted by the column's kind after the transform, so both sinks receive the
                // same values a bound query would take.
                values << d.toParam(cols[i]->kind, v);
            }
            sink(*def, cols, values);
        }
    }
}

namespace {

QString insertStatement(const Dialect& d, const TableDef& table, const QVector<const ColumnDef*>& columns,
                        const QStringList& values) {
    QStringList quoted;
    for (const ColumnDef* col : columns)
        quoted << d.quote(col->name);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(d.quote(table.name), quoted.join(u','), values.join(u','));
}

// A bound value of the PostgreSQL dialect written as a literal; text with standard_conforming_strings
// on, so only the single quote needs doubling.
QString postgresLiteral(const QVariant& v) {
    // An invalid value and a null value both become NULL.
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::LongLong:
    // Int and LongLong are both written through toLongLong.
    case QMetaType::Int:
        return QString::number(v.toLongLong());
    case QMetaType::Double: {
        const double x = v.toDouble();
        if (!std::isfinite(x))
            throw DatabaseError(QStringLiteral("a shipped number is not finite"));
        // Seventeen significant digits bring the double back unchanged: 0.1 is written as
        // 0.10000000000000001.
        return QString::number(x, 'g', 17);
    }
    default:
        break;
    }
    // Every other type, text and dates included, is written quoted from toString: O'Neil becomes
    // 'O''Neil'.
    return u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
}

} // namespace

void loadShippedRows(DbConnection& conn, const QString& jsonPath, const CellTransform& transform) {
    const Dialect& d = conn.dialect();
    QString sql;
    const TableDef* lastTable = nullptr;
    QVector<const ColumnDef*> lastColumns;
    readShippedRows(
        d, jsonPath, transform,
        [&](const TableDef& table, const QVector<const ColumnDef*>& cols, const QVariantList& values) {
            // The statement is rebuilt only when the table or its column list changes; consecutive
            // rows of one table reuse the same text.
            if (&table != lastTable || cols != lastColumns) {
                sql = insertStatement(d, table, cols, QStringList(cols.size(), QStringLiteral("?")));
                lastTable = &table;
                lastColumns = cols;
            }
            conn.exec(sql, values);
        });
}

QByteArray postgresScript(const QString& jsonPath) {
    const Dialect& d = Dialect::postgres();
    QStringList out;
    out << QStringLiteral("-- The delivered server database: every table and the rows a new installation "
                          "ships with.")
        << QStringLiteral("-- Restore into a new, empty database: psql -v ON_ERROR_STOP=1 -f <this file> "
                          "-d <database>")
        << QStringLiteral("SET client_encoding = 'UTF8';")
        << QStringLiteral("SET standard_conforming_strings = on;") << QStringLiteral("BEGIN;");
    for (const QString& sql : Schema::createStatements(d))
        out << sql + u';';
    for (const QString& sql : SchemaUpgrade::versionStatements(d, SchemaUpgrade::currentVersion()))
        out << sql + u';';
    readShippedRows(
        d, jsonPath, {},
        [&](const TableDef& table, const QVector<const ColumnDef*>& cols, const QVariantList& values) {
            QStringList literals;
            for (const QVariant& v : values)
                literals << postgresLiteral(v);
            out << insertStatement(d, table, cols, literals) + u';';
        });
    // The empty last entry makes join end the script with a newline.
    out << QStringLiteral("COMMIT;") << QString();
    return out.join(u'\n').toUtf8();
}

void build(DbConnection& conn, const QString& jsonPath, const CellTransform& transform) {
    conn.inTransaction([&] {
        createSchema(conn);
        loadShippedRows(conn, jsonPath, transform);
    });
}

ServerResult installServer(const ConnectionSettings& settings, const QString& jsonPath) {
    DbConnection conn;
    QString error;
    bool created = false;
    // Opening the database itself failed; the rest of this block tells a missing database from
    // other failures.
    if (!conn.open(settings, &error)) {
        // Perhaps only the database is missing: ask the server's maintenance database.
        ConnectionSettings maintenance = settings;
        maintenance.database = QStringLiteral("postgres");
        DbConnection admin;
        QString adminError;
        if (!admin.open(maintenance, &adminError))
            throw DatabaseError(
                DatabaseError::Kind::ConnectionLost,
                QStringLiteral("无法连接数据库服务器 %1:%2。").arg(settings.host).arg(settings.port), error);
        // The database exists, so the first failure had another cause; the original error is
        // reported as the detail.
        if (admin.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {settings.database})
                .next())
            throw DatabaseError(DatabaseError::Kind::Other,
                                QStringLiteral("无法打开服务器上的数据库 %1。").arg(settings.database),
                                error);
        // The name keeps its case: the connection asks for it as written.
        QString quoted = settings.database;
        // Quotes in the name are doubled: my"db is created as "my""db".
        quoted.replace(u'"', QStringLiteral("\"\""));
        // template0 lets the UTF8 encoding be chosen whatever the encoding of the default template
        // is.
        admin.exec(QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8' TEMPLATE template0").arg(quoted));
        created = true;
        if (!conn.open(settings, &error))
            throw DatabaseError(DatabaseError::Kind::Other,
                                QStringLiteral("新建的数据库 %1 无法打开。").arg(settings.database), error);
    }
    // A T_Bill table marks a database that already holds the program's tables.
    const bool ours = conn.exec(conn.dialect().tableExistsQuery(), {QStringLiteral("T_Bill")}).next();
    if (!ours) {
        // This check is made only for a database that existed before: any table in its current
        // schema belongs to another program. A database created just now skips it.
        if (!created && conn.exec(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE "
                                                 "table_schema = current_schema()"))
                            .next())
            throw DatabaseError(
                QStringLiteral("服务器上的数据库 %1 已有其他程序的表，未作改动。").arg(settings.database));
        build(conn, jsonPath);
        return ServerResult::Created;
    }
    const int before = SchemaUpgrade::upgrade(conn);
    // upgrade returns the version found before upgrading: with 3 found and 5 current the result is
    // Upgraded, and with 5 found it is UpToDate.
    return before < SchemaUpgrade::currentVersion() ? ServerResult::Upgraded : ServerResult::UpToDate;
}

} // namespace DatabaseBuilder
