// Builds the delivered database file: the schema and the shipped rows.
// Usage: mkdb <shipped-rows.json> <output.db>
#include "DatabaseBuilder.h"
#include "DatabaseError.h"
#include "DbConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

// Builds into a work file named after the output with ".new" added, and replaces the output only
// after the build and close succeed, so a failed build never leaves a partial database under the
// output name; on failure the work file is removed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: mkdb <shipped-rows.json> <output.db>\n");
        return 2;
    }
    const QString out = args[2];
    const QString work = out + QStringLiteral(".new");
    try {
        DbConnection conn;
        QString err;
        if (!conn.openNewFile(work, &err))
            throw DatabaseError(err);
        DatabaseBuilder::build(conn, args[1]);
        conn.close();
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "mkdb: %s\n", qPrintable(e.message()));
        QFile::remove(work);
        return 1;
    }
    // QFile::rename does not overwrite an existing file, so the old output is removed first.
    QFile::remove(out);
    if (!QFile::rename(work, out)) {
        std::fprintf(stderr, "mkdb: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
