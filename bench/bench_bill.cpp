// One document of many lines in the editor, step by step as a user goes: the editor shown on the
// document, "编辑&E", "增行&U", a price typed into a line (its amount and the footer sums follow) and
// "保存&S". Each step is timed inside the process, up to the screen painted, and printed as
// "step milliseconds lines".
//   bench_bill --make-db FILE SHIPPED_ROWS LINES   builds FILE with the shipped rows, a few documents
//                                                  and one quotation of LINES lines
//   bench_bill PROGRAM_DIR                         runs the steps on PROGRAM_DIR/Database/Quotation.db
#include "BenchSeams.h"
#include "GoodsDb.h"
#include "core/AppPaths.h"
#include "core/BulkInsert.h"
#include "core/Clock.h"
#include "core/DatabaseBuilder.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "documents/BillFrm.h"
#include "shell/QuotationApp.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/TableModel.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

const QString kCode = QStringLiteral("BJ-2026-12-01-0001");

TfrmBill* g_bill = nullptr;
BenchSeams* g_seams = nullptr;

int makeDatabase(const char* file, const char* shippedRows, int lines) {
    if (int failed = MakeBenchGoodsDatabase(file, shippedRows, 1000))
        return failed;
    DbConnection conn;
    if (!conn.open(ConnectionSettings::embedded(QString::fromLocal8Bit(file))))
        return 1;
    AddBenchBills(conn, 400);
    AddBenchLines(conn, 8000);
    const QDateTime added(QDate(2026, 12, 1), QTime(9, 0));
    BulkInsert header(conn, "T_Bill", {"BillCode", "Identifier", "CoutName", "addDate", "ValidityDate"});
    header.append({kCode, QStringLiteral("BJ"), QStringLiteral("示例客户"), added, added.addDays(30)});
    header.commit();
    BulkInsert bulk(conn, "T_BillDetail",
                    {"BillCode", "GoodsName", "GoodsModel", "Units", "AddDate", "ValidityDate", "SendDate",
                     "Price", "TNumber", "Estate"});
    for (int i = 0; i < lines; ++i)
        bulk.append({kCode, QStringLiteral("无缝钢管 %1 号").arg(i), QStringLiteral("M-%1").arg(i % 500),
                     QStringLiteral("支"), added, added.addDays(30), added.addDays(8), 10.0 + i % 1000 * 0.25,
                     1 + i % 17, QStringLiteral("处理中")});
    bulk.commit();
    return 0;
}

DataGrid* grid() {
    return g_bill->findChild<DataGrid*>(QStringLiteral("grdDetail"));
}

QAction* action(const char* name) {
    return g_bill->findChild<QAction*>(QString::fromLatin1(name));
}

// Runs the step, lets the screen paint, prints its time and the lines; false when the lines differ
// from the expected count or a box came up.
bool step(const char* name, int expected, const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    run();
    g_bill->repaint();
    QApplication::processEvents();
    const qint64 ms = timer.elapsed();
    const int rows = frmDM()->tblT_BillDetail->recordCount();
    std::printf("%s %lld %d\n", name, static_cast<long long>(ms), rows);
    if (rows != expected || g_seams->boxes > 0) {
        std::fprintf(stderr, "%s: %d lines shown, %d expected, %d boxes\n", name, rows, expected,
                     g_seams->boxes);
        return false;
    }
    return true;
}

int fieldColumn(const QString& field) {
    const QList<GridColumn>& columns = grid()->columns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    CacheLocalTimeZone();
    QuotationApp app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--make-db") == 0)
        return makeDatabase(argv[2], argv[3], std::atoi(argv[4]));
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_bill --make-db FILE SHIPPED_ROWS LINES | PROGRAM_DIR\n");
        return 2;
    }
    g_seams = new BenchSeams;
    setSeams(g_seams);
    AppPaths::setProgramDir(QString::fromLocal8Bit(argv[1]));
    TfrmDM dm;
    if (dm.DataModuleCreate() != TfrmDM::OpenResult::Opened)
        return 1;
    QLabel mainWindow(QStringLiteral("询价报价 样品寄送 货物资料 往来资料 时效预警"));
    mainWindow.show();
    QApplication::processEvents();

    // The editor is made at start-up; the navigator has the quotations listed and the document
    // selected before it opens the editor on it.
    g_bill = new TfrmBill(&mainWindow);
    TableObject* headers = dm.use(dm.tblT_Bill);
    headers->setFilter({{QStringLiteral("Identifier"), FilterCondition::Op::Equal, QStringLiteral("BJ")}});
    headers->setFiltered(true);
    if (!headers->locate({QStringLiteral("BillCode")}, {kCode}))
        return 1;
    const int lines = dm.use(dm.tblT_BillDetail)->recordCount();
    if (!step("open", lines, [] {
            g_bill->BillIdentifier = QStringLiteral("BJ");
            g_bill->BillFrmCaption = QStringLiteral("浏览");
            g_bill->setWindowTitle(QStringLiteral("浏览"));
            g_bill->show();
        }))
        return 1;
    if (!step("edit", lines, [] { action("btnEdit")->trigger(); }))
        return 1;
    if (!step("addline", lines + 1, [] { action("btnAddLine")->trigger(); }))
        return 1;
    const int price = fieldColumn(QStringLiteral("Price"));
    const int amount = fieldColumn(QStringLiteral("TMoney"));
    if (price < 0 || amount < 0)
        return 1;
    const QString sumBefore = grid()->footerText(amount);
    if (!step("price", lines + 1, [&] {
            const QModelIndex cell = grid()->model()->index(dm.tblT_BillDetail->recNo(), price);
            grid()->model()->setData(cell, 12.5);
            dm.tblT_BillDetail->setValue(QStringLiteral("TNumber"), 4);
        }))
        return 1;
    // The amount of the line and the footer sum follow the typed price.
    if (dm.tblT_BillDetail->value(QStringLiteral("TMoney")).toDouble() != 50.0 ||
        grid()->footerText(amount) == sumBefore) {
        std::fprintf(stderr, "price: the amount or the footer sum did not follow\n");
        return 1;
    }
    if (!step("save", lines + 1, [] { action("btnSave")->trigger(); }))
        return 1;
    return 0;
}
