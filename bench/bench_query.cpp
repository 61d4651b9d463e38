// The detail query of document lines and its summary on 50,000 documents with 1,000,000 lines.
//   bench_query --make-db FILE SHIPPED_ROWS   builds FILE: the shipped rows, the documents and lines
//   bench_query --sql FILE CASE               prints the statement of CASE with its values written in,
//                                             and the grouping statement of the summary after a line
//                                             "--", for the sqlite3 tool
//   bench_query FILE CASE                     runs CASE: the query into a grid set up as the screen sets
//                                             it up, timed until the grid has painted its first rows, then
//                                             the summary; prints "query MS ROWS", "shown MS" and
//                                             "summary MS GROUPS"
// CASE "year": customer inquiries valid in 2021 whose goods name contains "货物 3"; "all": every line.
// With QUOTATION_TEST_PG* set and FILE "pg:DATABASE", the same runs on that server database.
#include "BenchSeams.h"
#include "GoodsDb.h"
#include "core/Clock.h"
#include "core/DatabaseBuilder.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "domain/queries/DetailQuery.h"
#include "domain/queries/DetailSummary.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinder.h"
#include "widgets/GridLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <cstdio>
#include <cstring>

namespace {

DetailQueryRequest request(const char* which) {
    if (std::strcmp(which, "all") == 0)
        return {QStringLiteral("所有单据"), QString(), QDate(2019, 1, 1), QDate(2030, 12, 31),
                DetailQueryKind::Goods};
    return {QStringLiteral("客户询价单"), QStringLiteral("货物 3"), QDate(2021, 1, 1), QDate(2021, 12, 31),
            DetailQueryKind::Goods};
}

// The statement with its values written in, as the tools take it.
QString inlined(const DetailQueryStatement& s) {
    QString sql;
    int next = 0;
    for (QChar c : s.sql) {
        if (c == u'?' && next < s.values.size()) {
            sql += u'\'' + s.values[next++].toString().replace(u'\'', QStringLiteral("''")) + u'\'';
            continue;
        }
        sql += c;
    }
    return sql;
}

int makeDatabase(const char* file, const char* shippedRows) {
    DbConnection conn;
    if (int failed = OpenNewBenchDb(conn, file, shippedRows))
        return failed;
    AddBenchBills(conn, 50000);
    AddBenchLines(conn, 1000000);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CacheLocalTimeZone();
    QApplication app(argc, argv);
    setSeams(new BenchSeams);
    if (argc == 4 && std::strcmp(argv[1], "--make-db") == 0)
        return makeDatabase(argv[2], argv[3]);
    const bool printSql = argc == 4 && std::strcmp(argv[1], "--sql") == 0;
    if (argc != 3 && !printSql) {
        std::fprintf(stderr,
                     "usage: bench_query --make-db FILE SHIPPED_ROWS | --sql FILE CASE | FILE CASE\n");
        return 2;
    }
    DbConnection conn;
    if (!OpenBenchDb(conn, QString::fromLocal8Bit(argv[argc - 2])))
        return 1;
    const DetailQueryRequest r = request(argv[argc - 1]);
    if (printSql) {
        const DetailQueryStatement s = BuildDetailQuery(conn, r);
        const QString sql = inlined(s);
        std::printf("%s;\n--\n", qPrintable(sql));
        const Dialect& d = conn.dialect();
        std::printf(
            "SELECT %s, count(*), sum(%s), sum(%s), min(%s), avg(%s), max(%s) FROM (%s) t GROUP BY %s;\n",
            qPrintable(d.quote(QStringLiteral("GoodsName"))), qPrintable(d.quote(QStringLiteral("TNumber"))),
            qPrintable(d.quote(QStringLiteral("TMoney"))), qPrintable(d.quote(QStringLiteral("Price"))),
            qPrintable(d.quote(QStringLiteral("Price"))), qPrintable(d.quote(QStringLiteral("Price"))),
            qPrintable(sql), qPrintable(d.quote(QStringLiteral("GoodsName"))));
        return 0;
    }
    try {
        TableObject table(&conn, QStringLiteral("T_BillDetail"));
        DataSource source(&table);
        DataGrid grid;
        QList<GridColumn> columns{GridColumn::titled(kDetailBillCode, QStringLiteral("单据编号")),
                                  GridColumn::titled(kDetailCounterparty, QStringLiteral("往来名称"))};
        columns += ReadGridLayout(conn, QStringLiteral("T_BillDetail"));
        grid.setColumns(columns);
        grid.setDataSource(&source);
        grid.setReadOnly(true);
        grid.setFilterRow(true);
        grid.resize(1200, 700);
        grid.show();
        QApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        const QString refusal = RunDetailQuery(table, r);
        const qint64 queryMs = timer.elapsed();
        if (!refusal.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(refusal));
            return 1;
        }
        // The first rows are on the screen once the grid has painted after the reset.
        grid.viewport()->repaint();
        QApplication::processEvents();
        const qint64 shownMs = timer.elapsed();
        timer.restart();
        const DetailSummary summary = SummariseDetail(table, r.kind, r.begin, r.end);
        const qint64 summaryMs = timer.elapsed();
        std::printf("query %lld %d\nshown %lld\nsummary %lld %d\n", static_cast<long long>(queryMs),
                    table.recordCount(), static_cast<long long>(shownMs), static_cast<long long>(summaryMs),
                    int(summary.groups.size()));
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
