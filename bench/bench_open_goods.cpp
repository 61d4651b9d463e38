// Opening the goods table object over 100,000 rows of the embedded database.
//   bench_open_goods --make-db FILE   builds FILE with the schema and 100,000 goods rows
//   bench_open_goods --open-once FILE opens the table object once (for peak-memory measurement)
//   bench_open_goods FILE [benchmark flags]
#include "GoodsDb.h"
#include "core/DatabaseBuilder.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

QString g_file;

void makeDatabase(const QString& file) {
    DbConnection conn;
    if (!conn.openNewFile(file))
        throw std::runtime_error("cannot open the benchmark database");
    DatabaseBuilder::createSchema(conn);
    AddBenchGoods(conn);
}

void BM_OpenGoods(benchmark::State& state) {
    DbConnection conn;
    if (!conn.open(ConnectionSettings::embedded(g_file))) {
        state.SkipWithError("cannot open the database");
        return;
    }
    for (auto _ : state) {
        TableObject goods(&conn, "T_Goods");
        goods.open();
        benchmark::DoNotOptimize(goods.recordCount());
    }
}
BENCHMARK(BM_OpenGoods)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--make-db") == 0) {
        makeDatabase(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--open-once") == 0) {
        DbConnection conn;
        if (!conn.open(ConnectionSettings::embedded(QString::fromLocal8Bit(argv[2]))))
            return 1;
        TableObject goods(&conn, "T_Goods");
        goods.open();
        std::printf("%d rows\n", goods.recordCount());
        return 0;
    }
    return RunBenchmarksOnFile(argc, argv, g_file,
                               "bench_open_goods FILE | --make-db FILE | --open-once FILE");
}
