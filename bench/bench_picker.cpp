// The goods picker over many goods, step by step as a user goes in a document's line: the picker made
// (as at start-up), opened over the line and shown, a goods name typed into "货物名称：" key by key,
// "选择(&S)" pressed on ten different rows, and "退出(&Q)" (the line saved, the lines read again). Each
// step is timed inside the process, up to the picker painted, and printed as "step milliseconds rows";
// a last line "picked CODE,CODE,..." names the goods picked.
//   bench_picker --make-db FILE SHIPPED_ROWS ROWS   builds FILE with the shipped rows, ROWS goods and a
//                                                   quotation of one line
//   bench_picker PROGRAM_DIR KEYWORD                runs the steps on PROGRAM_DIR/Database/Quotation.db
#include "BenchSeams.h"
#include "GoodsDb.h"
#include "core/AppPaths.h"
#include "core/BulkInsert.h"
#include "core/Clock.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "documents/BillLinks.h"
#include "documents/ChoiceGoodsFrm.h"
#include "shell/QuotationApp.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

const QString kCode = QStringLiteral("BJ-2026-12-01-0001");
const int kPicks = 10;

// Answers the picker's modal showing by showing it and running the steps while it is up.
class PickerSeams : public BenchSeams {
public:
    std::function<void(QDialog*)> whileShown;
    int execModal(QDialog* dialog) override {
        if (!whileShown || dialog != frmChoiceGoods())
            return BenchSeams::execModal(dialog);
        dialog->show();
        whileShown(dialog);
        dialog->hide();
        return dialog->result();
    }
};

PickerSeams* g_seams = nullptr;
bool g_failed = false;

int makeDatabase(const char* file, const char* shippedRows, int rows) {
    if (int failed = MakeBenchGoodsDatabase(file, shippedRows, rows))
        return failed;
    DbConnection conn;
    if (!conn.open(ConnectionSettings::embedded(QString::fromLocal8Bit(file))))
        return 1;
    const QDateTime added(QDate(2026, 12, 1), QTime(9, 0));
    BulkInsert header(conn, "T_Bill", {"BillCode", "Identifier", "CoutName", "addDate", "ValidityDate"});
    header.append({kCode, QStringLiteral("BJ"), QStringLiteral("示例客户"), added, added.addDays(30)});
    header.commit();
    BulkInsert line(conn, "T_BillDetail", {"BillCode", "AddDate", "ValidityDate", "SendDate", "TNumber"});
    line.append({kCode, added, added.addDays(30), added.addDays(8), 2});
    line.commit();
    return 0;
}

DataGrid* grid() {
    return frmChoiceGoods()->findChild<DataGrid*>(QStringLiteral("grdGoods"));
}
int shownRows() {
    return grid()->dataSource()->dataSet()->recordCount();
}

// Prints the time since the timer started and the rows shown; false (and the run failed) when the
// rows differ from the expected count or a box came up.
bool report(const char* name, const QElapsedTimer& timer, int expected) {
    const qint64 ms = timer.elapsed();
    const int rows = shownRows();
    std::printf("%s %lld %d\n", name, static_cast<long long>(ms), rows);
    if (rows != expected || g_seams->boxes > 0) {
        std::fprintf(stderr, "%s: %d rows shown, %d expected, %d boxes\n", name, rows, expected,
                     g_seams->boxes);
        g_failed = true;
        return false;
    }
    return true;
}

// Runs the step, lets the picker paint and reports it.
bool step(const char* name, int expected, const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    run();
    frmChoiceGoods()->repaint();
    QApplication::processEvents();
    return report(name, timer, expected);
}

int count(DbConnection& conn, const QString& where, const QVariantList& values = {}) {
    QSqlQuery q = conn.exec(QStringLiteral("SELECT count(*) FROM T_Goods ") + where, values);
    return q.next() ? q.value(0).toInt() : -1;
}

int firstShownColumn() {
    int column = 0;
    while (grid()->isColumnHidden(column))
        ++column;
    return column;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    CacheLocalTimeZone();
    QuotationApp app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--make-db") == 0)
        return makeDatabase(argv[2], argv[3], std::atoi(argv[4]));
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_picker --make-db FILE SHIPPED_ROWS ROWS | PROGRAM_DIR KEYWORD\n");
        return 2;
    }
    const QString keyword = QString::fromLocal8Bit(argv[2]);
    g_seams = new PickerSeams;
    setSeams(g_seams);
    AppPaths::setProgramDir(QString::fromLocal8Bit(argv[1]));
    TfrmDM dm;
    if (dm.DataModuleCreate() != TfrmDM::OpenResult::Opened)
        return 1;
    const int all = count(*dm.conQ, {});
    QList<int> typedRows;
    for (int n = 1; n <= keyword.size(); ++n)
        typedRows << count(*dm.conQ, QStringLiteral("WHERE Name LIKE ?"),
                           {QStringLiteral("%") + keyword.left(n) + QStringLiteral("%")});

    QLabel mainWindow(QStringLiteral("询价报价 样品寄送 货物资料 往来资料 时效预警"));
    mainWindow.show();
    QApplication::processEvents();
    // The document is shown in the editor with its line current, as when the line's ellipsis is pressed.
    TableObject* headers = dm.use(dm.tblT_Bill);
    headers->setFilter({{QStringLiteral("Identifier"), FilterCondition::Op::Equal, QStringLiteral("BJ")}});
    headers->setFiltered(true);
    if (!headers->locate({QStringLiteral("BillCode")}, {kCode}) ||
        dm.use(dm.tblT_BillDetail)->recordCount() != 1)
        return 1;

    // Made at start-up in the program: timed apart from the opening.
    {
        QElapsedTimer timer;
        timer.start();
        new TfrmChoiceGoods(&mainWindow);
        QApplication::processEvents();
        std::printf("made %lld 0\n", static_cast<long long>(timer.elapsed()));
    }

    QElapsedTimer opening;
    QElapsedTimer closing;
    QStringList picked;
    g_seams->whileShown = [&](QDialog* picker) {
        picker->repaint();
        QApplication::processEvents();
        if (!report("open", opening, all))
            return;
        auto* name = picker->findChild<QLineEdit*>(QStringLiteral("edtName"));
        name->setFocus();
        // Key by key, as typed: every key filters the list.
        for (int n = 1; n <= keyword.size(); ++n)
            if (!step(qPrintable(QStringLiteral("type%1").arg(n)), typedRows[n - 1],
                      [&] { name->setText(keyword.left(n)); }))
                return;
        auto* select = picker->findChild<QPushButton*>(QStringLiteral("btnSelect"));
        const int column = firstShownColumn();
        TableObject* goods = grid()->dataSource()->dataSet();
        for (int i = 0; i < kPicks; ++i) {
            // A row among the first screenful, a different one each time, chosen and then picked.
            const int row = 1 + i * 3;
            grid()->setCurrentIndex(grid()->model()->index(row, column));
            if (goods->recNo() != row) {
                std::fprintf(stderr, "pick %d: row %d not current\n", i + 1, row);
                g_failed = true;
                return;
            }
            picked << goods->value(QStringLiteral("Code")).toString();
            if (!step(qPrintable(QStringLiteral("pick%1").arg(i + 1)), all - (i + 1),
                      [&] { select->click(); }))
                return;
        }
        closing.start();
        picker->findChild<QPushButton*>(QStringLiteral("btnQuit"))->click();
    };
    opening.start();
    if (!BillLinks::openGoodsPicker() || g_failed)
        return 1;
    mainWindow.repaint();
    QApplication::processEvents();
    const qint64 closed = closing.elapsed();
    const int lines = dm.tblT_BillDetail->recordCount();
    std::printf("close %lld %d\n", static_cast<long long>(closed), lines);
    std::printf("picked %s\n", qPrintable(picked.join(u',')));
    if (lines != kPicks || g_seams->boxes > 0) {
        std::fprintf(stderr, "close: %d lines, %d expected, %d boxes\n", lines, kPicks, g_seams->boxes);
        return 1;
    }
    return 0;
}
