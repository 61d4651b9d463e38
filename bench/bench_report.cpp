// A quotation of 2,000 lines (or LINES) rendered from Rpt_01.fr3 to PDF: preparing the pages,
// preparing and writing the file, and the same as the program does it (rows copied on the window
// thread, pages laid out and written on a worker behind the progress box) with the window thread's
// longest stall meanwhile, measured by a 10 ms timer on it (counter stall_ms).
//   bench_report SHIPPED_ROWS TEMPLATE [LINES] [benchmark flags]
#include "core/AppPaths.h"
#include "core/DatabaseBuilder.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "domain/documents/BillWrite.h"
#include "reportcore/ReportEngine.h"
#include "widgets/BackgroundTask.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Shared fixture for every benchmark, built once by setUp and reached through g_q. dir comes first
// so the temporary folder exists before conn creates q.db inside it.
struct Quotation {
    QTemporaryDir dir;
    DbConnection conn;
    std::unique_ptr<TableObject> bill, detail, goods, cout, company;
    ReportData data;
    ReportTemplate layout;
};
Quotation* g_q = nullptr;
// Replaced by main from the optional LINES argument before setUp runs; setUp stores this many
// lines and checks that exactly this many came back.
int g_lines = 2000;

// Builds a fresh database from the shipped rows, stores one quotation of g_lines lines, opens the
// tables and registers them under the names the template uses. Returns false when the file cannot
// be opened, the detail table does not show exactly g_lines rows or the template loaded empty.
bool setUp(const QString& rows, const QString& templateFile) {
    g_q = new Quotation;
    if (!g_q->conn.openNewFile(g_q->dir.filePath("q.db")))
        return false;
    DatabaseBuilder::build(g_q->conn, rows);
    AppPaths::setProgramDir(QStringLiteral(QUOTATION_APP_DIR)); // the build's line-amount module
    BillDraft quotation{QStringLiteral("BJ"),
                        QDate(2026, 12, 12),
                        QDateTime(QDate(2026, 12, 12), QTime(0, 0)),
                        QString(),
                        {{"CoutName", QStringLiteral("上海测试贸易有限公司")},
                         {"Coin", QStringLiteral("人民币")},
                         {"CoinSign", QStringLiteral("¥")}},
                        {}};
    // Each line is numbered from 1. For i = 7: GoodsCode "G00007", GoodsModel "M-7", TNumber 8.
    // TNumber cycles through 1..100 and Price is 2.5 throughout.
    for (int i = 1; i <= g_lines; ++i)
        quotation.lines << QVariantMap{{"GoodsCode", QStringLiteral("G%1").arg(i, 5, 10, QChar(u'0'))},
                                       {"GoodsName", QStringLiteral("无缝钢管 %1 号").arg(i)},
                                       {"GoodsModel", QStringLiteral("M-%1").arg(i % 50)},
                                       {"Units", QStringLiteral("个")},
                                       {"TNumber", i % 100 + 1},
                                       {"Price", 2.5}};
    StoreNewBill(g_q->conn, quotation);
    g_q->bill = std::make_unique<TableObject>(&g_q->conn, "T_Bill");
    g_q->bill->open();
    g_q->detail = std::make_unique<TableObject>(&g_q->conn, "T_BillDetail");
    // Linked on BillCode before open, so the detail rows are those of the bill the bill table is
    // on; recordCount then counts the lines of the one stored quotation.
    g_q->detail->setMasterLink(g_q->bill.get(), "BillCode", "BillCode");
    g_q->detail->open();
    g_q->goods = std::make_unique<TableObject>(&g_q->conn, "T_Goods");
    g_q->cout = std::make_unique<TableObject>(&g_q->conn, "T_Cout");
    g_q->company = std::make_unique<TableObject>(&g_q->conn, "Company");
    g_q->company->open();
    g_q->data.addSource("Bill", g_q->bill.get());
    g_q->data.addSource("BillDetail", g_q->detail.get());
    g_q->data.addSource("Goods", g_q->goods.get());
    g_q->data.addSource("Cout", g_q->cout.get());
    g_q->data.addSource("Company", g_q->company.get());
    g_q->layout = LoadReportTemplate(templateFile);
    return g_q->detail->recordCount() == g_lines && !g_q->layout.isEmpty();
}

void BM_Prepare(benchmark::State& state) {
    for (auto _ : state) {
        // pages is overwritten on each iteration, so the counter reports the last run's page
        // count.
        const PreparedReport r = PrepareReport(g_q->layout, g_q->data);
        state.counters["pages"] = double(r.pages.size());
    }
}
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PrepareAndWritePdf(benchmark::State& state) {
    QString error;
    for (auto _ : state) {
        const PreparedReport r = PrepareReport(g_q->layout, g_q->data);
        if (!ExportReportPdf(r, g_q->dir.filePath("q.pdf"), &error))
            state.SkipWithError(qPrintable(error));
        state.counters["pages"] = double(r.pages.size());
    }
    // Taken once after the loop, from the file the last iteration wrote.
    state.counters["bytes"] = double(QFile(g_q->dir.filePath("q.pdf")).size());
}
BENCHMARK(BM_PrepareAndWritePdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each iteration starts a 10 ms timer on this (window) thread. Each timeout records the time since
// the previous one, so a blocked event loop shows up as one long gap. stall keeps the largest gap
// over all iterations.
void BM_OffTheWindowThread(benchmark::State& state) {
    QString error;
    qint64 stall = 0;
    for (auto _ : state) {
        QElapsedTimer gap;
        gap.start();
        QTimer tick;
        // restart() returns the time since the last start or restart. With the loop free, ticks
        // arrive about 10 ms apart and record about 10. If the thread is blocked for 300 ms, the
        // next tick records about 300.
        QObject::connect(&tick, &QTimer::timeout, [&] { stall = std::max(stall, gap.restart()); });
        tick.start(10);
        // Rows are copied here, on the window thread, before the worker starts; the worker reads
        // only this snapshot, not g_q->data.
        const ReportSnapshot rows = TakeReportSnapshot(g_q->layout, g_q->data);
        bool written = false;
        RunInBackground(nullptr, QStringLiteral("正在生成报表……"), [&](TaskProgress& progress) {
            const PreparedReport r = PrepareReport(g_q->layout, rows, {}, {}, &progress);
            written = ExportReportPdf(r, g_q->dir.filePath("q.pdf"), &error, &progress);
        });
        // Adds the gap from the last tick to the end, which no timeout would record.
        stall = std::max(stall, gap.elapsed());
        if (!written)
            state.SkipWithError(qPrintable(error));
    }
    state.counters["stall_ms"] = double(stall);
}
BENCHMARK(BM_OffTheWindowThread)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_report SHIPPED_ROWS TEMPLATE [benchmark flags]\n");
        return 2;
    }
    // A third argument not starting with '-' is taken as LINES and removed by shifting the rest
    // down. Example: "r t 500 --benchmark_filter=X" becomes "r t --benchmark_filter=X" with argc
    // one less.
    if (argc > 3 && argv[3][0] != '-') { // the line count, taken out of the benchmark flags
        g_lines = std::atoi(argv[3]);
        for (int i = 3; i + 1 < argc; ++i)
            argv[i] = argv[i + 1];
        --argc;
    }
    if (!setUp(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "bench_report: could not set up the quotation\n");
        return 1;
    }
    // Drops the two positional arguments. The program name is copied into argv[2], and argv moves
    // past the first two entries, so benchmark::Initialize sees the name followed only by flags.
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
