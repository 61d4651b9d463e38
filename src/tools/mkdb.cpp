// Builds the delivered database: the embedded file, or the server database of a config.ini.
// Usage: mkdb <shipped-rows.json> <output.db>
//        mkdb --server <config.ini> <shipped-rows.json>
//        mkdb --pg-script <output.sql> <shipped-rows.json>   (the server database as a psql script)
#include "core/DatabaseBuilder.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/UnitRWini.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

namespace {

// The build goes into out plus ".new", and out is replaced only after the whole build succeeds. A
// failed build removes its half-built file and leaves any earlier out untouched.
int buildFile(const QString& rows, const QString& out) {
    const QString work = out + QStringLiteral(".new");
    try {
        DbConnection conn;
        QString err;
        // openNewFile gives its reason through err. It is thrown as a DatabaseError, so the one
        // catch below handles open and build failures alike.
        if (!conn.openNewFile(work, &err))
            throw DatabaseError(err);
        DatabaseBuilder::build(conn, rows);
        // The connection is closed before the file is moved into place.
        conn.close();
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "mkdb: %s\n", qPrintable(e.message()));
        QFile::remove(work);
        return 1;
    }
    // The old output is removed first because QFile::rename does not overwrite an existing file.
    // If the rename still fails, the new build stays on disk under the ".new" name.
    QFile::remove(out);
    if (!QFile::rename(work, out)) {
        std::fprintf(stderr, "mkdb: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

int writeScript(const QString& out, const QString& rows) {
    QByteArray script;
    try {
        script = DatabaseBuilder::postgresScript(rows);
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "mkdb: %s\n", qPrintable(e.message()));
        return 1;
    }
    // Written whole under another name first, so a failed build leaves no half script behind.
    QSaveFile f(out);
    // A failed open, a short write and a failed commit all give the same message. An uncommitted
    // QSaveFile throws its temporary file away.
    if (!f.open(QIODevice::WriteOnly) || f.write(script) != script.size() || !f.commit()) {
        std::fprintf(stderr, "mkdb: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

// Exit code 2 means the config.ini path does not exist, 1 means a database failure, and 0 means
// success, with one of three outcomes printed.
int installServer(const QString& ini, const QString& rows) {
    if (!QFile::exists(ini)) {
        std::fprintf(stderr, "mkdb: %s not found\n", qPrintable(ini));
        return 2;
    }
    // Init points the ini reader at the given file before ReadConnection, so the connection comes
    // from that file and not the default one.
    UnitRWini::Init(ini);
    const UnitRWini::ConnectionValues v = UnitRWini::ReadConnection();
    const ConnectionSettings settings =
        ConnectionSettings::server(v.dataSource, v.initialCatalog, v.userId, v.password);
    try {
        switch (DatabaseBuilder::installServer(settings, rows)) {
        case DatabaseBuilder::ServerResult::Created:
            std::printf("mkdb: created the database %s on %s:%d\n", qPrintable(settings.database),
                        qPrintable(settings.host), settings.port);
            break;
        case DatabaseBuilder::ServerResult::Upgraded:
            std::printf("mkdb: brought the database %s up to date; its rows are kept\n",
                        qPrintable(settings.database));
            break;
        case DatabaseBuilder::ServerResult::UpToDate:
            std::printf("mkdb: the database %s is ready; nothing to do\n", qPrintable(settings.database));
            break;
        }
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "mkdb: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

} // namespace

// The arguments include the program name, so both flag forms have four entries and the plain form
// has three. For example, "mkdb rows.json out.db" builds out.db. Anything else prints the usage
// and exits with 2.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--server"))
        return installServer(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("--pg-script"))
        return writeScript(args[2], args[3]);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: mkdb <shipped-rows.json> <output.db>\n"
                             "       mkdb --server <config.ini> <shipped-rows.json>\n"
                             "       mkdb --pg-script <output.sql> <shipped-rows.json>\n");
        return 2;
    }
    return buildFile(args[1], args[2]);
}
