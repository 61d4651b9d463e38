// Opening document lines (three date columns) of the embedded database.
//   bench_open_lines --make-db FILE ROWS   builds FILE with the schema and ROWS lines
//   bench_open_lines --open-once FILE      opens the lines' table object once (whole-process timing)
//   bench_open_lines FILE [benchmark flags] the warm open, repeated on one connection
#include "GoodsDb.h"
#include "core/Clock.h"
#include "core/DatabaseBuilder.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

QString g_file;

int makeDatabase(const QString& file, int rows) {
    DbConnection conn;
    if (!conn.openNewFile(file))
        return 1;
    DatabaseBuilder::createSchema(conn);
    AddBenchLines(conn, rows);
    return 0;
}

int openOnce(const QString& file) {
    DbConnection conn;
    if (!conn.open(ConnectionSettings::embedded(file)))
        return 1;
    TableObject lines(&conn, "T_BillDetail");
    lines.open();
    std::printf("%d rows\n", lines.recordCount());
    return 0;
}

void BM_OpenLines(benchmark::State& state) {
    DbConnection conn;
    if (!conn.open(ConnectionSettings::embedded(g_file)))
        return state.SkipWithError("cannot open the database");
    for (auto _ : state) {
        TableObject lines(&conn, "T_BillDetail");
        lines.open();
        benchmark::DoNotOptimize(lines.recordCount());
    }
}
BENCHMARK(BM_OpenLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    CacheLocalTimeZone(); // as the program does
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--make-db") == 0)
        return makeDatabase(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "--open-once") == 0)
        return openOnce(QString::fromLocal8Bit(argv[2]));
    return RunBenchmarksOnFile(
        argc, argv, g_file,
        "bench_open_lines --make-db FILE ROWS | --open-once FILE | FILE [benchmark flags]");
}
