// The goods grid exported to .xlsx in a fresh process, for timing whole processes and their peak
// memory.
//   bench_export_xlsx --make-db FILE SHIPPED_ROWS ROWS   builds FILE with the shipped rows and ROWS goods
//   bench_export_xlsx FILE OUT.xlsx                      opens the goods grid and writes it to OUT.xlsx
//   bench_export_xlsx FILE --load-only                   opens the goods grid only (the memory it holds)
#include "GoodsDb.h"
#include "core/DatabaseBuilder.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinder.h"
#include "widgets/GridExport.h"
#include "widgets/GridLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--make-db") == 0)
        return MakeBenchGoodsDatabase(argv[2], argv[3], std::atoi(argv[4]));
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_export_xlsx --make-db FILE SHIPPED_ROWS ROWS | FILE OUT.xlsx | "
                             "FILE --load-only\n");
        return 2;
    }
    DbConnection conn;
    if (!conn.open(ConnectionSettings::embedded(QString::fromLocal8Bit(argv[1]))))
        return 1;
    QElapsedTimer clock;
    clock.start();
    TableObject goods(&conn, "T_Goods");
    DataSource source(&goods);
    DataGrid grid;
    LoadGridLayout(conn, &grid, "T_Goods", &source, true);
    const qint64 loadMs = clock.restart();
    if (std::strcmp(argv[2], "--load-only") == 0) {
        std::printf("%d rows loaded in %lld ms\n", goods.recordCount(), loadMs);
        return 0;
    }
    QString error;
    if (!WriteExport(GridSnapshot(&grid), ExportFormat::Excel, QString::fromLocal8Bit(argv[2]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%d rows loaded in %lld ms, written in %lld ms\n", goods.recordCount(), loadMs,
                clock.elapsed());
    return 0;
}
