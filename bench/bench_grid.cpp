// The goods grid over the goods of the embedded database: building its layout and showing it,
// sorting by a text column, a filter-row value, a keyword search and an export to .xlsx.
//   bench_grid --make-db FILE SHIPPED_ROWS ROWS   builds FILE with the shipped rows and ROWS goods
//   bench_grid FILE [benchmark flags]
#include "BenchSeams.h"
#include "GoodsDb.h"
#include "core/DatabaseBuilder.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinder.h"
#include "widgets/GridExport.h"
#include "widgets/GridLayout.h"
#include "widgets/GridSearch.h"
#include "widgets/Seams.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>

namespace {

// The database file the benchmarks open; main hands it by reference to RunBenchmarksOnFile, and
// build opens whatever it holds.
QString g_file;

// The rows each step must show, counted by the database.
struct Expected {
    // Filled in main with SQL counts: all goods, goods whose Type is '03', and goods whose Name
    // contains "99 号". They stay zero when no file argument is given, and a failed count leaves
    // -1.
    int all = 0, type03 = 0, keyword = 0;
};
Expected g_expected;

// Set in main before any benchmark runs; its boxes count must stay at zero for the keyword search
// to pass.
BenchSeams* g_seams = nullptr;

// One grid over the goods, built as the list browser builds it.
struct GoodsGrid {
    DbConnection conn;
    std::unique_ptr<TableObject> goods;
    std::unique_ptr<DataSource> source;
    std::unique_ptr<DataGrid> grid;

    // Opens the connection only once, so repeated builds time just the table object, layout and
    // first show. Returns false unless the loaded rows match g_expected.all.
    bool build() {
        if (!conn.isOpen() && !conn.open(ConnectionSettings::embedded(g_file)))
            return false;
        // The grid is dropped before the source, and the source before the goods are replaced,
        // because the grid holds source.get() and the source holds goods.get().
        grid.reset();
        source.reset();
        goods = std::make_unique<TableObject>(&conn, "T_Goods");
        source = std::make_unique<DataSource>(goods.get());
        grid = std::make_unique<DataGrid>();
        grid->resize(1200, 700);
        LoadGridLayout(conn, grid.get(), "T_Goods", source.get(), true);
        grid->show();
        // Lets the pending show and paint events run, so they count toward the build.
        QApplication::processEvents();
        return goods->recordCount() == g_expected.all;
    }
    // Matches the field name case-insensitively over the grid's columns in order and returns the
    // first hit, or -1 when no column shows that field.
    int column(const char* field) const {
        for (int i = 0; i < grid->columns().size(); ++i)
            if (grid->columns()[i].field.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

// Each iteration rebuilds and shows the whole grid on the one open connection.
void BM_LayoutAndShow(benchmark::State& state) {
    GoodsGrid g;
    for (auto _ : state)
        if (!g.build())
            state.SkipWithError("the goods did not load");
}
BENCHMARK(BM_LayoutAndShow)->Unit(benchmark::kMillisecond);

void BM_SortByName(benchmark::State& state) {
    GoodsGrid g;
    if (!g.build())
        return state.SkipWithError("the goods did not load");
    const int name = g.column("Name");
    for (auto _ : state) {
        emit g.grid->horizontalHeader()->sectionClicked(name); // ascending, then descending, in turn
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond);

void BM_FilterRowValue(benchmark::State& state) {
    GoodsGrid g;
    if (!g.build())
        return state.SkipWithError("the goods did not load");
    const int type = g.column("Type");
    for (auto _ : state) {
        // What the user does: drop the list down, pick a value; then clear it again.
        benchmark::DoNotOptimize(g.grid->filterValues(type));
        g.grid->setFilterText(type, "03");
        if (g.goods->recordCount() != g_expected.type03)
            state.SkipWithError("the filter row did not filter");
        QApplication::processEvents();
        // Clearing the filter is left out of the timing but still restores all rows, so every
        // iteration filters from the full set.
        state.PauseTiming();
        g.grid->setFilterText(type, "");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FilterRowValue)->Unit(benchmark::kMillisecond);

void BM_KeywordSearch(benchmark::State& state) {
    GoodsGrid g;
    if (!g.build())
        return state.SkipWithError("the goods did not load");
    QComboBox fields;
    fields.setEditable(true);
    LoadSearchFields(&fields, g.conn, "T_Goods", QStringLiteral("名称"));
    QLineEdit keyword(QStringLiteral("99 号"));
    for (auto _ : state) {
        SearchGrid(&fields, g.grid.get(), g.conn, &keyword, "T_Goods");
        // The result must equal the database's count for the same LIKE, and no box may have come
        // up.
        if (g.goods->recordCount() != g_expected.keyword || g_seams->boxes > 0)
            state.SkipWithError(qPrintable(QStringLiteral("the search showed %1 rows, not %2, and %3 boxes")
                                               .arg(g.goods->recordCount())
                                               .arg(g_expected.keyword)
                                               .arg(g_seams->boxes)));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_KeywordSearch)->Unit(benchmark::kMillisecond);

void BM_ExportXlsx(benchmark::State& state) {
    GoodsGrid g;
    if (!g.build())
        return state.SkipWithError("the goods did not load");
    QTemporaryDir dir;
    QString error;
    for (auto _ : state)
        if (!WriteExport(GridSnapshot(g.grid.get()), ExportFormat::Excel, dir.filePath("goods.xlsx"), &error))
            state.SkipWithError(qPrintable(error));
}
// Times the snapshot alone, reading every row, so it can be set against the full export that also
// writes the file.
void BM_Snapshot(benchmark::State& state) {
    GoodsGrid g;
    if (!g.build())
        return state.SkipWithError("the goods did not load");
    for (auto _ : state) {
        const ExportTable table = GridSnapshot(g.grid.get());
        for (int r = 0; r < table.rowCount; ++r)
            benchmark::DoNotOptimize(table.row(r));
    }
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

// Registered after BM_Snapshot, so the export runs after the snapshot benchmark.
BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--make-db") == 0)
        return MakeBenchGoodsDatabase(argv[2], argv[3], std::atoi(argv[4]));
    // Expected counts are read only when a file argument is present, taking argv[1] as the file.
    if (argc >= 2) {
        DbConnection conn;
        if (!conn.open(ConnectionSettings::embedded(QString::fromLocal8Bit(argv[1]))))
            return 1;
        auto count = [&](const char* where) {
            QSqlQuery q =
                conn.exec(QStringLiteral("SELECT count(*) FROM T_Goods ") + QString::fromUtf8(where));
            return q.next() ? q.value(0).toInt() : -1;
        };
        // Brace order follows the struct's fields: all, type03, keyword.
        g_expected = {count(""), count("WHERE Type = '03'"), count("WHERE Name LIKE '%99 号%'")};
    }
    g_seams = new BenchSeams;
    setSeams(g_seams);
    return RunBenchmarksOnFile(argc, argv, g_file, "bench_grid FILE | --make-db FILE SHIPPED_ROWS ROWS");
}
