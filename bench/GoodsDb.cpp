/*
 * Fills benchmark databases with rows computed from each row's index, so every run writes the same
 * data, and opens them as files or as "pg:NAME" server databases. Each Add function streams its
 * rows through one BulkInsert that is committed once. AddBenchLines gives line i the code and
 * dates of bill i / 20 from AddBenchBills, so the lines come twenty to a bill.
 */
#include "GoodsDb.h"

#include "core/AppPaths.h"
#include "core/BulkInsert.h"
#include "core/DatabaseBuilder.h"
#include "core/DbConnection.h"
#include "domain/documents/LineTable.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantList>
#include <benchmark/benchmark.h>
#include <cstdio>

void AddBenchGoods(DbConnection& conn, int count) {
    // Ten named columns plus Text01 to Text17, 27 in all, in the order BenchGoodsRow yields its
    // values.
    QStringList cols{"Code",  "Name",    "Type",    "Model",    "Spec",
                     "Units", "Product", "InPrice", "OutPrice", "TMemo"};
    for (int i = 1; i <= 17; ++i)
        cols << QStringLiteral("Text%1").arg(i, 2, 10, QChar(u'0'));
    BulkInsert bulk(conn, "T_Goods", cols);
    for (int n = 0; n < count; ++n)
        bulk.append(BenchGoodsRow(n, count));
    bulk.commit();
}

QVariantList BenchGoodsRow(int n, int count) {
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
    return v;
}

namespace {

// Four kinds in turn and ten serials per kind make 40 distinct codes a day before the date moves
// on. For bill 45: kind BJ, day 2020-01-02, serial 45 / 4 % 10 + 1 = 2, giving
// "BJ-2020-01-02-0002".
QString billCode(int n) {
    static const char* const kinds[] = {"KX", "BJ", "XG", "GB"};
    const QDate day = QDate(2020, 1, 1).addDays(n / 40);
    return QStringLiteral("%1-%2-%3")
        .arg(QLatin1String(kinds[n % 4]), day.toString(QStringLiteral("yyyy-MM-dd")))
        .arg(n / 4 % 10 + 1, 4, 10, QChar(u'0'));
}

} // namespace

void AddBenchBills(DbConnection& conn, int count) {
    BulkInsert bulk(conn, "T_Bill",
                    {"BillCode", "Identifier", "CoutName", "OurName", "Coin", "Maker", "addDate",
                     "ValidityDate", "AuditOrNot", "Tmemo"});
    for (int n = 0; n < count; ++n) {
        const QDateTime added(QDate(2020, 1, 1).addDays(n / 40), QTime(9, n % 60));
        bulk.append({billCode(n), billCode(n).left(2), QStringLiteral("客户 %1").arg(n % 3000),
                     QStringLiteral("示例贸易公司"), QStringLiteral("人民币"), QStringLiteral("admin"), added,
                     added.addDays(30), n % 3 == 0, QStringLiteral("备注 %1").arg(n)});
    }
    bulk.commit();
}

void AddBenchLines(DbConnection& conn, int count) {
    // The amounts are the build's line-amount module's, as the program stores them.
    const QString programDir = AppPaths::programDir();
    AppPaths::setProgramDir(QStringLiteral(QUOTATION_APP_DIR));
    const QStringList columns{"BillCode",     "GoodsName", "GoodsModel", "AddDate",
                              "ValidityDate", "SendDate",  "Price",      "TNumber"};
    BulkInsert bulk(conn, LineTable::Name, columns + QStringList{LineTable::Amount});
    for (int i = 0; i < count; ++i) {
        const QDateTime added(QDate(2020, 1, 1).addDays(i / 20 / 40), QTime(9, i % 60));
        const QVariantList values{billCode(i / 20),
                                  QStringLiteral("货物 %1").arg(i),
                                  QStringLiteral("型号-%1").arg(i % 97),
                                  added,
                                  added.addDays(30),
                                  added.addDays(8),
                                  i * 1.5,
                                  i % 17};
        // The stored amount comes from the same column names and values, and is appended last to
        // match the column list above.
        bulk.append(values + QVariantList{LineTable::amountOf(columns, values)});
    }
    bulk.commit();
    AppPaths::setProgramDir(programDir);
}

// argv[1] is taken as the file and overwritten with the program name, then argv advances one
// place. So "b db --benchmark_filter=x" reaches the library as "b --benchmark_filter=x" with argc
// 2.
int RunBenchmarksOnFile(int argc, char** argv, QString& file, const char* usage,
                        const std::function<void()>& before) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    file = QString::fromLocal8Bit(argv[1]);
    argv[1] = argv[0];
    --argc;
    ++argv;
    if (before)
        before();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

int MakeBenchGoodsDatabase(const char* file, const char* shippedRows, int rows) {
    DbConnection conn;
    if (!conn.openNewFile(QString::fromLocal8Bit(file)))
        return 1;
    DatabaseBuilder::build(conn, QString::fromLocal8Bit(shippedRows));
    AddBenchGoods(conn, rows);
    return 0;
}

// pg:NAME takes host, user and password from the environment, port 5432 unless
// QUOTATION_TEST_PGPORT is set, and NAME as the database; anything else is a file path.
bool OpenBenchDb(DbConnection& conn, const QString& where) {
    ConnectionSettings settings = ConnectionSettings::embedded(where);
    if (where.startsWith(QLatin1String("pg:")))
        settings = ConnectionSettings::server(
            qEnvironmentVariable("QUOTATION_TEST_PGHOST") + u':' +
                qEnvironmentVariable("QUOTATION_TEST_PGPORT", QStringLiteral("5432")),
            where.mid(3), qEnvironmentVariable("QUOTATION_TEST_PGUSER"),
            qEnvironmentVariable("QUOTATION_TEST_PGPASSWORD"));
    QString error;
    if (conn.open(settings, &error))
        return true;
    std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(error));
    return false;
}

int OpenNewBenchDb(DbConnection& conn, const char* where, const char* shippedRows) {
    const QString name = QString::fromLocal8Bit(where);
    // A server database only gets the schema and shipped rows. A file is made with 1,000 goods on
    // MakeBenchGoodsDatabase's own connection, then opened again on conn.
    if (name.startsWith(QLatin1String("pg:"))) {
        if (!OpenBenchDb(conn, name))
            return 1;
        DatabaseBuilder::build(conn, QString::fromLocal8Bit(shippedRows));
        return 0;
    }
    if (int failed = MakeBenchGoodsDatabase(where, shippedRows, 1000))
        return failed;
    return OpenBenchDb(conn, name) ? 0 : 1;
}
