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

namespace DatabaseBuilder {

QVariant defaultCell(const QString&, const QString&, const QJsonValue& cell) {
    // {"argon2id": "text"}: a password, stored only as its hash.
    if (cell.isObject())
        return PasswordHash::hash(cell.toObject().value(QStringLiteral("argon2id")).toString());
    return cell.toVariant();
}

void createSchema(DbConnection& conn) {
    for (const QString& sql : Schema::createStatements(conn.dialect()))
        conn.exec(sql);
    SchemaUpgrade::writeVersion(conn, SchemaUpgrade::currentVersion());
}

void loadShippedRows(DbConnection& conn, const QString& jsonPath, const CellTransform& transform) {
    QFile f(jsonPath);
    if (!f.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("cannot read %1").arg(jsonPath));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (doc.isNull())
        throw DatabaseError(QStringLiteral("%1: %2").arg(jsonPath, err.errorString()));

    const Dialect& d = conn.dialect();
    for (const QJsonValue& tv : doc.object().value(QStringLiteral("tables")).toArray()) {
        const QJsonObject t = tv.toObject();
        const TableDef* def = Schema::table(t.value(QStringLiteral("table")).toString());
        if (!def)
            throw DatabaseError(
                QStringLiteral("unknown table %1").arg(t.value(QStringLiteral("table")).toString()));
        QVector<const ColumnDef*> cols;
        QStringList quoted, marks;
        for (const QJsonValue& c : t.value(QStringLiteral("columns")).toArray()) {
            const ColumnDef* col = def->column(c.toString());
            if (!col)
                throw DatabaseError(QStringLiteral("unknown column %1.%2").arg(def->name, c.toString()));
            cols << col;
            quoted << d.quote(col->name);
            marks << QStringLiteral("?");
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(d.quote(def->name), quoted.join(u','), marks.join(u','));
        for (const QJsonValue& rv : t.value(QStringLiteral("rows")).toArray()) {
            const QJsonArray row = rv.toArray();
            if (row.size() != cols.size())
                throw DatabaseError(QStringLiteral("%1: a row has %2 values for %3 columns")
                                        .arg(def->name)
                                        .arg(row.size())
                                        .arg(cols.size()));
            QVariantList values;
            for (int i = 0; i < cols.size(); ++i) {
                const QVariant v = transform ? transform(def->name, cols[i]->name, row[i])
                                             : defaultCell(def->name, cols[i]->name, row[i]);
                values << d.toParam(cols[i]->kind, v);
            }
            conn.exec(sql, values);
        }
    }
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
        if (admin.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {settings.database})
                .next())
            throw DatabaseError(DatabaseError::Kind::Other,
                                QStringLiteral("无法打开服务器上的数据库 %1。").arg(settings.database),
                                error);
        // The name keeps its case: the connection asks for it as written.
        QString quoted = settings.database;
        quoted.replace(u'"', QStringLiteral("\"\""));
        admin.exec(QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8' TEMPLATE template0").arg(quoted));
        created = true;
        if (!conn.open(settings, &error))
            throw DatabaseError(DatabaseError::Kind::Other,
                                QStringLiteral("新建的数据库 %1 无法打开。").arg(settings.database), error);
    }
    const bool ours = conn.exec(conn.dialect().tableExistsQuery(), {QStringLiteral("T_Bill")}).next();
    if (!ours) {
        if (!created && conn.exec(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE "
                                                 "table_schema = current_schema()"))
                            .next())
            throw DatabaseError(
                QStringLiteral("服务器上的数据库 %1 已有其他程序的表，未作改动。").arg(settings.database));
        build(conn, jsonPath);
        return ServerResult::Created;
    }
    const int before = SchemaUpgrade::upgrade(conn);
    return before < SchemaUpgrade::currentVersion() ? ServerResult::Upgraded : ServerResult::UpToDate;
}

} // namespace DatabaseBuilder
