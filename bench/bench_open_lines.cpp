// Opening document lines (three date columns) in a fresh process, for timing whole processes.
//   bench_open_lines --make-db FILE ROWS   builds FILE with the schema and ROWS lines
//   bench_open_lines FILE                  opens the lines' table object once and reports the rows
#include "core/Clock.h"
#include "core/DatabaseBuilder.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstring>

namespace {

int makeDatabase(const QString& file, int rows) {
    QFile::remove(file);
    DbConnection conn;
    if (!conn.openNewFile(file))
        return 1;
    conn.inTransaction([&] {
        DatabaseBuilder::createSchema(conn);
        for (int i = 0; i < rows; ++i)
            conn.exec(
                "INSERT INTO T_BillDetail (BillCode, GoodsName, GoodsModel, AddDate, ValidityDate, SendDate, "
                "Price, TNumber, TMoney) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {QStringLiteral("BJ-2026-12-12-%1").arg(i / 20, 4, 10, QChar(u'0')),
                 QStringLiteral("货物 %1").arg(i), QStringLiteral("型号-%1").arg(i % 97),
                 QStringLiteral("2026-12-12 09:%1:00").arg(i % 60, 2, 10, QChar(u'0')),
                 QStringLiteral("2027-01-31 00:00:00"), QStringLiteral("2026-12-20 15:00:00"), i * 1.5,
                 i % 17, i * 1.5 * (i % 17)});
    });
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CacheLocalTimeZone(); // as the program does
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--make-db") == 0)
        return makeDatabase(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_open_lines --make-db FILE ROWS | FILE\n");
        return 2;
    }
    DbConnection conn;
    if (!conn.open(ConnectionSettings::embedded(QString::fromLocal8Bit(argv[1]))))
        return 1;
    TableObject lines(&conn, "T_BillDetail");
    lines.open();
    std::printf("%d rows\n", lines.recordCount());
    return 0;
}
