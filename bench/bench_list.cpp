// The list browser over the goods of an embedded database, step by step as a user goes: the first
// opening (made and shown), a click on a category node, a keyword search and "全部 (&A)". Each step is
// timed inside the process, up to the screen painted, and printed as "step milliseconds rows".
//   bench_list --make-db FILE SHIPPED_ROWS ROWS   builds FILE with the shipped rows and ROWS goods
//   bench_list PROGRAM_DIR [--linger SECONDS]     runs the steps on PROGRAM_DIR/Database/Quotation.db;
//                                                 lingering keeps the screen shown afterwards, to look at
//                                                 (with QT_QPA_PLATFORM set to a real display)
#include "BenchSeams.h"
#include "GoodsDb.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "masterdata/ListFrm.h"
#include "shell/QuotationApp.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

TfrmList* g_list = nullptr;
BenchSeams* g_seams = nullptr;

// Runs the step, lets the screen paint, prints its time and the rows shown; false when the rows
// differ from the expected count or a box came up.
bool step(const char* name, int expected, const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    run();
    g_list->repaint();
    QApplication::processEvents();
    const qint64 ms = timer.elapsed();
    const int rows =
        g_list->findChild<DataGrid*>(QStringLiteral("grdList"))->dataSource()->dataSet()->recordCount();
    std::printf("%s %lld %d\n", name, static_cast<long long>(ms), rows);
    if (rows != expected || g_seams->boxes > 0) {
        std::fprintf(stderr, "%s: %d rows shown, %d expected, %d boxes\n", name, rows, expected,
                     g_seams->boxes);
        return false;
    }
    return true;
}

int count(DbConnection& conn, const char* where) {
    QSqlQuery q = conn.exec(QStringLiteral("SELECT count(*) FROM T_Goods ") + QString::fromUtf8(where));
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    CacheLocalTimeZone();
    QuotationApp app(argc, argv); // the program's fonts and style
    if (argc == 5 && std::strcmp(argv[1], "--make-db") == 0)
        return MakeBenchGoodsDatabase(argv[2], argv[3], std::atoi(argv[4]));
    const bool linger = argc == 4 && std::strcmp(argv[2], "--linger") == 0;
    if (argc != 2 && !linger) {
        std::fprintf(stderr,
                     "usage: bench_list --make-db FILE SHIPPED_ROWS ROWS | PROGRAM_DIR [--linger SECONDS]\n");
        return 2;
    }
    g_seams = new BenchSeams;
    setSeams(g_seams);
    AppPaths::setProgramDir(QString::fromLocal8Bit(argv[1]));
    TfrmDM dm;
    if (dm.DataModuleCreate() != TfrmDM::OpenResult::Opened)
        return 1;
    const int all = count(*dm.conQ, "");
    const int category = count(*dm.conQ, "WHERE Type LIKE '01%'");
    const int keyword = count(*dm.conQ, "WHERE Name LIKE '%99 号%'");

    // The first opening from the main window: made (with the goods prepared) and shown.
    // In the program the main window is up before the list opens: its fonts are loaded by then.
    QLabel mainWindow(QStringLiteral("询价报价 样品寄送 货物资料 往来资料 时效预警"));
    mainWindow.show();
    QApplication::processEvents();
    const bool opened = step("open", all, [] {
        g_list = EnsureFrmList(nullptr);
        g_list->listMark = QStringLiteral("Goods");
        g_list->show();
    });
    if (!opened)
        return 1;
    auto* tree = g_list->findChild<QTreeWidget*>(QStringLiteral("tvSort"));
    QTreeWidgetItem* node =
        tree->findItems(QStringLiteral("01-"), Qt::MatchStartsWith | Qt::MatchRecursive).value(0);
    if (!node)
        return 1;
    if (!step("category", category, [&] { tree->setCurrentItem(node); }))
        return 1;
    g_list->findChild<QLineEdit*>(QStringLiteral("edtKeyword"))->setText(QStringLiteral("99 号"));
    if (!step("search", keyword,
              [&] { g_list->findChild<QPushButton*>(QStringLiteral("btnFind"))->click(); }))
        return 1;
    if (!step("all", all, [&] { g_list->findChild<QPushButton*>(QStringLiteral("btnAll"))->click(); }))
        return 1;
    if (linger) {
        QTimer::singleShot(std::atoi(argv[3]) * 1000, &app, &QApplication::quit);
        app.exec();
    }
    delete g_list;
    return 0;
}
