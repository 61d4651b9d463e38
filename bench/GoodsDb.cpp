#include "GoodsDb.h"

#include "core/DbConnection.h"

#include <QStringList>
#include <QVariantList>
#include <benchmark/benchmark.h>
#include <cstdio>

void AddBenchGoods(DbConnection& conn, int count) {
    conn.inTransaction([&] {
        QStringList cols{"Code",  "Name",    "Type",    "Model",    "Spec",
                         "Units", "Product", "InPrice", "OutPrice", "TMemo"};
        for (int i = 1; i <= 17; ++i)
            cols << QStringLiteral("Text%1").arg(i, 2, 10, QChar(u'0'));
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << "?";
        const QString sql =
            QStringLiteral("INSERT INTO T_Goods (%1) VALUES (%2)").arg(cols.join(','), marks.join(','));
        for (int n = 0; n < count; ++n) {
            // Names in a scrambled order, so that sorting has work to do.
            const int k = int((n * 7919LL) % count);
            QVariantList v{QStringLiteral("01%1").arg(n, 7, 10, QChar(u'0')),
                           QStringLiteral("无缝钢管 %1 号").arg(k),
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

int RunBenchmarksOnFile(int argc, char** argv, QString& file, const char* usage) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    file = QString::fromLocal8Bit(argv[1]);
    argv[1] = argv[0];
    --argc;
    ++argv;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
