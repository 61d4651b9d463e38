// The report designer window as a user drives it, over a quotation of many lines: Rpt_08.fr3 opened
// in the designer, 100 moves by the arrow key (each a selected item moved one grid step and the page
// redrawn), all of them undone through "撤销", then the "报表预览" tab over the document; beside it the
// engine's own preparation of the same template over the same data. Each interaction is timed up to
// the window painted. Prints "name milliseconds" lines:
//   open, move_max, move_mean, undo_max, undo_mean, preview (median of 5), engine (median of 5),
//   and "pages N".
//   bench_designer_ui PROGRAM_DIR   (PROGRAM_DIR/Database/Quotation.db made by bench_bill --make-db,
//                                    PROGRAM_DIR/Reports/Rpt_08.fr3)
#include "BenchSeams.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/TableObject.h"
#include "reports/DesignerFrm.h"
#include "reports/PreviewFrm.h"
#include "reports/ShowReport.h"
#include "shell/QuotationApp.h"
#include "widgets/DMFrm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>
#include <numeric>

namespace {

double timed(QWidget* window, const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    run();
    window->repaint();
    QApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    CacheLocalTimeZone();
    QuotationApp app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_designer_ui PROGRAM_DIR\n");
        return 2;
    }
    auto* seams = new BenchSeams;
    setSeams(seams);
    AppPaths::setProgramDir(QString::fromLocal8Bit(argv[1]));
    TfrmDM dm;
    if (dm.DataModuleCreate() != TfrmDM::OpenResult::Opened)
        return 1;
    // The document in the navigator: the quotation with its lines current.
    TableObject* headers = dm.use(dm.tblT_Bill);
    if (!headers->locate({QStringLiteral("BillCode")}, {QStringLiteral("BJ-2026-12-01-0001")}))
        return 1;
    const int lines = dm.use(dm.tblT_BillDetail)->recordCount();
    const QString file = QDir(AppPaths::programDir()).filePath(QStringLiteral("Reports/Rpt_08.fr3"));

    TfrmRPDesigner designer;
    designer.resize(1400, 880);
    designer.show();
    QApplication::processEvents();
    std::printf("open %.1f\n", timed(&designer, [&] { designer.openFile(file); }));

    DesignView* view = designer.view();
    QList<DesignRef> items = designer.document()->allItems();
    QList<double> moves;
    for (int i = 0; i < 100; ++i) {
        view->selectItems({items[i % items.size()]});
        moves << timed(&designer, [&] {
            QKeyEvent key(QEvent::KeyPress, i % 2 ? Qt::Key_Down : Qt::Key_Right, Qt::NoModifier);
            QApplication::sendEvent(view, &key);
        });
    }
    QAction* undo = designer.findChild<QAction*>(QStringLiteral("mnuUndo"));
    QList<double> undos;
    while (undo->isEnabled())
        undos << timed(&designer, [&] { undo->trigger(); });
    if (moves.size() != 100 || undos.size() != 100 || !designer.document()->undoStack()->isClean()) {
        std::fprintf(stderr, "%lld moves, %lld undone\n", qsizetype(moves.size()), qsizetype(undos.size()));
        return 1;
    }
    auto mean = [](const QList<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
    std::printf("move_max %.1f\nmove_mean %.1f\n", *std::max_element(moves.begin(), moves.end()),
                mean(moves));
    std::printf("undo_max %.1f\nundo_mean %.1f\n", *std::max_element(undos.begin(), undos.end()),
                mean(undos));

    auto* tabs = designer.findChild<QTabWidget*>(QStringLiteral("pgcDesigner"));
    QList<double> previews;
    QList<double> engine;
    int pages = 0;
    for (int round = 0; round < 5; ++round) {
        tabs->setCurrentIndex(0);
        QApplication::processEvents();
        previews << timed(&designer, [&] { tabs->setCurrentIndex(1); });
        if (!designer.preview())
            return 1;
        pages = int(designer.preview()->report().pages.size());
        // The engine alone: the same template, the same sources, copied and laid out.
        QElapsedTimer timer;
        timer.start();
        const ReportTemplate& layout = designer.document()->layout();
        const PreparedReport report =
            PrepareReport(layout, TakeReportSnapshot(layout, DataModuleSources()), AppPaths::programDir());
        engine << timer.nsecsElapsed() / 1e6;
        if (report.pages.size() != pages)
            return 1;
    }
    std::printf("preview %.1f\nengine %.1f\npages %d\nlines %d\n", median(previews), median(engine), pages,
                lines);
    if (seams->boxes > 0) {
        std::fprintf(stderr, "%d boxes came up\n", seams->boxes);
        return 1;
    }
    return 0;
}
