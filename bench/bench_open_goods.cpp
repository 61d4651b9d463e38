// Opening the goods table object on the embedded file or on the server.
//   bench_open_goods --make-db FILE ROWS       builds FILE with the schema and ROWS goods
//   bench_open_goods --make-server-db NAME ROWS fills the server database NAME the same way
//   bench_open_goods --open-once FILE|pg:NAME  opens the table object once (whole-process timing)
//   bench_open_goods FILE|pg:NAME [benchmark flags]  the warm open, repeated on one connection
// The server's address comes from the QUOTATION_TEST_PG* variables.
#include "GoodsDb.h"
#include "core/Clock.h"
#include "core/DatabaseBuilder.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

ConnectionSettings g_settings;

ConnectionSettings settingsFor(const QString& where) {
    if (!where.startsWith(QLatin1String("pg:")))
        return ConnectionSettings::embedded(where);
    const QString host = qEnvironmentVariable("QUOTATION_TEST_PGHOST");
    const QString port = qEnvironmentVariable("QUOTATION_TEST_PGPORT", QStringLiteral("5432"));
    return ConnectionSettings::server(host + u':' + port, where.mid(3),
                                      qEnvironmentVariable("QUOTATION_TEST_PGUSER"),
                                      qEnvironmentVariable("QUOTATION_TEST_PGPASSWORD"));
}

bool open(DbConnection& conn, const ConnectionSettings& settings) {
    QString error;
    if (conn.open(settings, &error))
        return true;
    std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(error));
    return false;
}

int makeDatabase(const ConnectionSettings& settings, int rows, bool newFile) {
    DbConnection conn;
    if (newFile ? !conn.openNewFile(settings.filePath) : !open(conn, settings))
        return 1;
    DatabaseBuilder::createSchema(conn);
    AddBenchGoods(conn, rows);
    return 0;
}

int openOnce(const ConnectionSettings& settings) {
    DbConnection conn;
    if (!open(conn, settings))
        return 1;
    TableObject goods(&conn, "T_Goods");
    goods.open();
    std::printf("%d rows\n", goods.recordCount());
    return 0;
}

void BM_OpenGoods(benchmark::State& state) {
    DbConnection conn;
    if (!open(conn, g_settings))
        return state.SkipWithError("cannot open the database");
    for (auto _ : state) {
        TableObject goods(&conn, "T_Goods");
        goods.open();
        benchmark::DoNotOptimize(goods.recordCount());
    }
}
BENCHMARK(BM_OpenGoods)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    CacheLocalTimeZone(); // as the program does
    QCoreApplication app(argc, argv);
    auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    if (argc == 4 && std::strcmp(argv[1], "--make-db") == 0)
        return makeDatabase(ConnectionSettings::embedded(arg(2)), std::atoi(argv[3]), true);
    if (argc == 4 && std::strcmp(argv[1], "--make-server-db") == 0)
        return makeDatabase(settingsFor("pg:" + arg(2)), std::atoi(argv[3]), false);
    if (argc == 3 && std::strcmp(argv[1], "--open-once") == 0)
        return openOnce(settingsFor(arg(2)));
    if (argc >= 2 && argv[1][0] == '-')
        argc = 1; // an option it does not know: the usage
    QString target;
    const int result =
        RunBenchmarksOnFile(argc, argv, target,
                            "bench_open_goods --make-db FILE ROWS | --make-server-db NAME ROWS | "
                            "--open-once FILE|pg:NAME | FILE|pg:NAME [benchmark flags]",
                            [&] { g_settings = settingsFor(target); });
    return result;
}
