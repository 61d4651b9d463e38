// Loading a category tree of 10,000 nodes (99 top-level categories with 99 children each, and 100
// nodes on a third level) into the tree view.
//   bench_tree [benchmark flags]
#include "core/DatabaseBuilder.h"
#include "core/DbConnection.h"
#include "masterdata/SortTree.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

// Set by main once the tree rows exist; the benchmark reads the tree through it.
DbConnection* g_conn = nullptr;

// Inserts the 10,000 'Bench' rows in one transaction, with codes of two digits per level. The
// first loop writes the third level: grand 1..99 gives "010101".."010199" under "0101", and grand
// 100 gives "010201" under "0102". That leaves n = 100. Each top level then adds itself plus 99
// children ("01".."99", "0101".."0199"), 100 rows each. 100 + 99×100 = 10000, so the n < 10000
// guards end exactly at the last child.
void makeTree(DbConnection& conn) {
    conn.inTransaction([&] {
        int n = 0;
        for (int grand = 1; grand <= 100; ++grand, ++n) {
            const QString c = QStringLiteral("01%1%2")
                                  .arg(grand <= 99 ? 1 : 2, 2, 10, QChar(u'0'))
                                  .arg(grand <= 99 ? grand : 1, 2, 10, QChar(u'0'));
            conn.exec("INSERT INTO Sort (Code, Name, Type) VALUES (?, ?, 'Bench')",
                      {c, QStringLiteral("类别%1").arg(c)});
        }
        for (int top = 1; top <= 99 && n < 10000; ++top) {
            const QString code = QStringLiteral("%1").arg(top, 2, 10, QChar(u'0'));
            conn.exec("INSERT INTO Sort (Code, Name, Type) VALUES (?, ?, 'Bench')",
                      {code, QStringLiteral("类别%1").arg(code)});
            ++n;
            for (int child = 1; child <= 99 && n < 10000; ++child, ++n) {
                const QString c = code + QStringLiteral("%1").arg(child, 2, 10, QChar(u'0'));
                conn.exec("INSERT INTO Sort (Code, Name, Type) VALUES (?, ?, 'Bench')",
                          {c, QStringLiteral("类别%1").arg(c)});
            }
        }
    });
}

// The same tree is reloaded on each iteration into one shown widget. processEvents lets the view
// handle the change inside the timed region. The node count is taken once, after the loop.
void BM_LoadSortTree(benchmark::State& state) {
    QTreeWidget tree;
    tree.resize(400, 600);
    tree.show();
    const QVector<QIcon> icons{QIcon(), QIcon()};
    for (auto _ : state) {
        LoadSortTree(*g_conn, &tree, "Bench", icons, "货物类别");
        QApplication::processEvents();
    }
    int nodes = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        ++nodes;
    state.counters["nodes"] = nodes - 1; // without the root
}
BENCHMARK(BM_LoadSortTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    DbConnection conn;
    if (!conn.openNewFile(dir.filePath("tree.db")))
        return 1;
    // The schema must exist before makeTree inserts into Sort.
    DatabaseBuilder::createSchema(conn);
    makeTree(conn);
    g_conn = &conn;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
