// Opening the goods table object over 100,000 rows of the embedded database.
//   bench_open_goods --make-db FILE   builds FILE with the schema and 100,000 goods rows
//   bench_open_goods --open-once FILE opens the table object once (for peak-memory measurement)
//   bench_open_goods FILE [benchmark flags]
#include "data/DatabaseBuilder.h"
#include "data/DbConnection.h"
#include "data/TableObject.h"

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
    conn.inTransaction([&] {
        DatabaseBuilder::createSchema(conn);
        QStringList cols{"Code",  "Name",    "Type",    "Model",    "Spec",
                         "Units", "Product", "InPrice", "OutPrice", "TMemo"};
        for (int i = 1; i <= 17; ++i)
            cols << QStringLiteral("Text%1").arg(i, 2, 10, QChar(u'0'));
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << "?";
        const QString sql =
            QStringLiteral("INSERT INTO T_Goods (%1) VALUES (%2)").arg(cols.join(','), marks.join(','));
        for (int n = 0; n < 100000; ++n) {
            QVariantList v{QStringLiteral("01%1").arg(n, 7, 10, QChar(u'0')),
                           QStringLiteral("无缝钢管 %1 号").arg(n),
                           QStringLiteral("0%1").arg(1 + n % 9),
                           QStringLiteral("M-%1").arg(n % 500),
                           QStringLiteral("Φ%1×%2").arg(20 + n % 300).arg(2 + n % 12),
                           QStringLiteral("支"),
                           QStringLiteral("示例钢厂"),
                           10.0 + n % 1000 * 0.25,
                           12.0 + n % 1000 * 0.3,
                           QStringLiteral("备注 %1").arg(n)};
            for (int i = 1; i <= 17; ++i)
                v << QStringLiteral("属性%1-%2").arg(i).arg(n % 97);
            conn.exec(sql, v);
        }
    });
}

void BM_OpenGoods(benchmark::State& state) {
    DbConnection conn;
    if (!conn.open(ConnectionSpec::embedded(g_file))) {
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
        if (!conn.open(ConnectionSpec::embedded(QString::fromLocal8Bit(argv[2]))))
            return 1;
        TableObject goods(&conn, "T_Goods");
        goods.open();
        std::printf("%d rows\n", goods.recordCount());
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_open_goods FILE | --make-db FILE | --open-once FILE\n");
        return 2;
    }
    g_file = QString::fromLocal8Bit(argv[1]);
    argv[1] = argv[0];
    --argc;
    ++argv;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
