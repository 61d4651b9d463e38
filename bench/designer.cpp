// The designer's model on Rpt_08.fr3: opening the template into a TemplateDocument, then 100 move
// commands (one command each, cycling over the template's items) and undoing all of them. Each
// step is timed on its own; the counters give the slowest and the mean step in milliseconds (the
// target is under 50 ms a step).
//   bench_designer TEMPLATE [benchmark flags]
#include "reportcore/TemplateEdit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

QByteArray g_template;
constexpr int kMoves = 100;

void BM_OpenTemplate(benchmark::State& state) {
    for (auto _ : state) {
        TemplateDocument doc(ParseReportTemplate(g_template));
        benchmark::DoNotOptimize(doc.layout().bands.size());
    }
}
BENCHMARK(BM_OpenTemplate)->Unit(benchmark::kMillisecond);

void BM_MoveThenUndoAll(benchmark::State& state) {
    double slowestMove = 0, slowestUndo = 0, moves = 0, undos = 0;
    qint64 steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TemplateDocument doc(ParseReportTemplate(g_template));
        // A reader of every change, as the designer's scene is.
        int seen = 0;
        QObject::connect(&doc, &TemplateDocument::changed, [&] { seen += int(doc.layout().bands.size()); });
        const QList<ItemRef> items = doc.allItems();
        state.ResumeTiming();
        QElapsedTimer step;
        for (int i = 0; i < kMoves; ++i) {
            step.start();
            doc.moveItems({items[i % items.size()]}, QPointF(0.5, 0.25));
            const double ms = step.nsecsElapsed() / 1e6;
            slowestMove = std::max(slowestMove, ms);
            moves += ms;
        }
        while (doc.undoStack()->canUndo()) {
            step.start();
            doc.undoStack()->undo();
            const double ms = step.nsecsElapsed() / 1e6;
            slowestUndo = std::max(slowestUndo, ms);
            undos += ms;
        }
        steps += kMoves;
        benchmark::DoNotOptimize(seen);
    }
    state.counters["slowest_move_ms"] = slowestMove;
    state.counters["slowest_undo_ms"] = slowestUndo;
    state.counters["mean_move_ms"] = moves / double(steps);
    state.counters["mean_undo_ms"] = undos / double(steps);
}
BENCHMARK(BM_MoveThenUndoAll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv); // fonts of the items
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_designer TEMPLATE [benchmark flags]\n");
        return 2;
    }
    QFile f(QString::fromLocal8Bit(argv[1]));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    g_template = f.readAll();
    argv[1] = argv[0];
    --argc;
    ++argv;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
