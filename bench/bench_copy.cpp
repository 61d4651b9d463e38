// Copying a document whose lines are all ticked for copying into a new document of another type with
// CopyBill, in one unit of work. The copy alone is timed inside the process and printed as
// "copy milliseconds lines"; the script also times the whole process.
//   bench_copy --make-db FILE SHIPPED_ROWS LINES   builds FILE with the shipped rows, a few documents
//                                                  and one quotation of LINES ticked lines
//   bench_copy FILE                                copies that quotation into a new contract
#include "GoodsDb.h"
#include "core/BulkInsert.h"
#include "core/Clock.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "domain/documents/BillCopy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const QString kCode = QStringLiteral("BJ-2026-12-01-0001");

int makeDatabase(const char* file, const char* shippedRows, int lines) {
    if (int failed = MakeBenchGoodsDatabase(file, shippedRows, 1000))
        return failed;
    DbConnection conn;
    if (!conn.open(ConnectionSettings::embedded(QString::fromLocal8Bit(file))))
        return 1;
    AddBenchBills(conn, 400);
    AddBenchLines(conn, 8000);
    const QDateTime added(QDate(2026, 12, 1), QTime(9, 0));
    BulkInsert header(
        conn, "T_Bill",
        {"BillCode", "Identifier", "CoutName", "OurName", "Coin", "addDate", "ValidityDate", "Tmemo"});
    header.append({kCode, QStringLiteral("BJ"), QStringLiteral("示例客户"), QStringLiteral("示例贸易公司"),
                   QStringLiteral("人民币"), added, added.addDays(30), QStringLiteral("备注")});
    header.commit();
    BulkInsert bulk(conn, "T_BillDetail",
                    {"BillCode", "GoodsName", "GoodsModel", "GoodsSpec", "Units", "Text01", "Text21",
                     "AddDate", "ValidityDate", "SendDate", "InPrice", "Price", "TNumber", "Estate", "Copy"});
    for (int i = 0; i < lines; ++i)
        bulk.append({kCode, QStringLiteral("无缝钢管 %1 号").arg(i), QStringLiteral("M-%1").arg(i % 500),
                     QStringLiteral("Φ%1×%2").arg(20 + i % 300).arg(2 + i % 12), QStringLiteral("支"),
                     QStringLiteral("属性-%1").arg(i % 97), QStringLiteral("01%1").arg(i, 7, 10, QChar(u'0')),
                     added, added.addDays(30), added.addDays(8), 8.0 + i % 1000 * 0.25,
                     10.0 + i % 1000 * 0.25, 1 + i % 17, QStringLiteral("处理中"), true});
    bulk.commit();
    return 0;
}

int count(DbConnection& conn, const QString& code) {
    QSqlQuery q = conn.exec(QStringLiteral("SELECT count(*) FROM T_BillDetail WHERE BillCode = ?"), {code});
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

int main(int argc, char** argv) {
    CacheLocalTimeZone();
    QCoreApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--make-db") == 0)
        return makeDatabase(argv[2], argv[3], std::atoi(argv[4]));
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_copy --make-db FILE SHIPPED_ROWS LINES | FILE\n");
        return 2;
    }
    DbConnection conn;
    if (!conn.open(ConnectionSettings::embedded(QString::fromLocal8Bit(argv[1]))))
        return 1;
    const int lines = count(conn, kCode);
    QString code;
    QElapsedTimer timer;
    timer.start();
    try {
        code = CopyBill(conn, kCode, QStringLiteral("XG"), QDate(2026, 12, 13),
                        QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "copy failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    const qint64 ms = timer.elapsed();
    const int copied = count(conn, code);
    std::printf("copy %lld %d\n", static_cast<long long>(ms), copied);
    if (copied != lines) {
        std::fprintf(stderr, "%d lines copied, %d ticked\n", copied, lines);
        return 1;
    }
    return 0;
}
