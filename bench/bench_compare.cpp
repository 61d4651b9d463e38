// The supplier-quotation comparison of an inquiry of 500 lines against 10 supplier quotations, among
// other documents: the comparison read alone (LoadQuoteComparison) and read and shown (the window
// painted for the first time, offscreen). Prints "load MS" and "show MS" per round.
//   bench_compare --make-db WHERE SHIPPED_ROWS   fills WHERE (a file, or pg:DATABASE, an empty server
//                                                database named by QUOTATION_TEST_PG*)
//   bench_compare WHERE ROUNDS                   measures
#include "BenchSeams.h"
#include "GoodsDb.h"
#include "core/BulkInsert.h"
#include "core/Clock.h"
#include "core/DatabaseBuilder.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "documents/CompareFrm.h"
#include "domain/documents/QuoteComparison.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const QString kInquiry = QStringLiteral("KX-2026-12-01-0001");
constexpr int kLines = 500;
constexpr int kSuppliers = 10;

int makeDatabase(const char* file, const char* shippedRows) {
    DbConnection conn;
    if (int failed = OpenNewBenchDb(conn, file, shippedRows))
        return failed;
    // Other documents around it, as in a database in use.
    AddBenchBills(conn, 10000);
    // These 200,000 lines are twenty to each of the 10,000 bills above, and their 2020 codes
    // cannot clash with the 2026 codes below.
    AddBenchLines(conn, 200000);

    const QDateTime added(QDate(2026, 12, 1), QTime(9, 0));
    // One KX inquiry, two XG documents and ten GB quotations, each quotation stamped a minute
    // after the one before.
    BulkInsert headers(conn, "T_Bill", {"BillCode", "Identifier", "CoutName", "addDate", "ValidityDate"});
    headers.append({kInquiry, QStringLiteral("KX"), QStringLiteral("示例客户"), added, added.addDays(30)});
    for (int x = 1; x <= 2; ++x)
        headers.append({QStringLiteral("XG-2026-12-02-%1").arg(x, 4, 10, QChar(u'0')), QStringLiteral("XG"),
                        QStringLiteral("供应商"), added.addDays(1), added.addDays(31)});
    for (int s = 1; s <= kSuppliers; ++s)
        headers.append({QStringLiteral("GB-2026-12-03-%1").arg(s, 4, 10, QChar(u'0')), QStringLiteral("GB"),
                        QStringLiteral("供应商%1有限公司").arg(s), added.addDays(2).addSecs(s * 60),
                        added.addDays(32)});
    headers.commit();

    BulkInsert lines(conn, "T_BillDetail",
                     {"BillCode", "CorrelativeCode", "GoodsCode", "GoodsName", "GoodsModel", "GoodsSpec",
                      "Units", "Price", "TNumber", "DeliverMode"});
    auto goods = [](int i) {
        return QVariantList{i % 3 == 0 ? QVariant(QString())
                                       : QVariant(QStringLiteral("01%1").arg(i, 5, 10, QChar(u'0'))),
                            QStringLiteral("无缝钢管 %1 号").arg(i), QStringLiteral("M-%1").arg(i % 50),
                            QStringLiteral("Φ%1×%2").arg(20 + i % 300).arg(2 + i % 12), QStringLiteral("支")};
    };
    for (int i = 0; i < kLines; ++i)
        lines.append(QVariantList{kInquiry, QVariant()} + goods(i) +
                     QVariantList{QVariant(), 1 + i % 17, QVariant()});
    // Each XG document repeats all 500 lines, with the inquiry as CorrelativeCode.
    for (int x = 1; x <= 2; ++x)
        for (int i = 0; i < kLines; ++i)
            lines.append(
                QVariantList{QStringLiteral("XG-2026-12-02-%1").arg(x, 4, 10, QChar(u'0')), kInquiry} +
                goods(i) + QVariantList{QVariant(), 1 + i % 17, QVariant()});
    // Half the quotations come through an XG inquiry, half straight from the inquiry; each leaves out
    // about one line in ten.
    for (int s = 1; s <= kSuppliers; ++s) {
        const QString code = QStringLiteral("GB-2026-12-03-%1").arg(s, 4, 10, QChar(u'0'));
        // Odd suppliers link to XG 0001 or 0002 by 1 + s % 4 / 2: s = 1, 5 and 9 give 0001, while
        // s = 3 and 7 give 0002.
        const QString link =
            s % 2 ? QStringLiteral("XG-2026-12-02-%1").arg(1 + s % 4 / 2, 4, 10, QChar(u'0')) : kInquiry;
        for (int i = 0; i < kLines; ++i)
            if ((i + s) % 10 != 0)
                lines.append(QVariantList{code, link} + goods(i) +
                             QVariantList{10.0 + (i * 7 + s * 13) % 100 * 0.05, 1 + i % 17,
                                          s % 3 ? QStringLiteral("海运") : QStringLiteral("空运")});
    }
    lines.commit();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CacheLocalTimeZone();
    QApplication app(argc, argv);
    // Installed before --make-db too, so no box or dialog can wait for an answer in either mode.
    setSeams(new BenchSeams);
    if (argc == 4 && std::strcmp(argv[1], "--make-db") == 0)
        return makeDatabase(argv[2], argv[3]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_compare --make-db WHERE SHIPPED_ROWS | WHERE ROUNDS\n");
        return 2;
    }
    DbConnection conn;
    if (!OpenBenchDb(conn, QString::fromLocal8Bit(argv[1])))
        return 1;
    // A non-numeric ROUNDS reads as 0, so nothing is measured and the exit code is 0.
    const int rounds = std::atoi(argv[2]);
    try {
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            const QuoteComparison cmp = LoadQuoteComparison(conn, kInquiry);
            const qint64 load = timer.elapsed();
            // Every row and supplier must come back, or the timing would be of the wrong data.
            if (cmp.rows.size() != kLines || cmp.suppliers.size() != kSuppliers) {
                std::fprintf(stderr, "the comparison has %d lines and %d suppliers\n", int(cmp.rows.size()),
                             int(cmp.suppliers.size()));
                return 1;
            }
            timer.restart();
            // The show time loads the comparison again, so it covers reading, building the window
            // and its first paint.
            const QuoteComparison shown = LoadQuoteComparison(conn, kInquiry);
            TfrmCompare window(shown);
            QWidget* viewport = window.findChild<QTableView*>(QStringLiteral("grdCompare"))->viewport();
            // Painted once the viewport's first paint event has gone through.
            struct PaintWatch : QObject {
                bool painted = false;
                bool eventFilter(QObject*, QEvent* e) override {
                    if (e->type() == QEvent::Paint)
                        painted = true;
                    return false;
                }
            } watch;
            viewport->installEventFilter(&watch);
            window.show();
            // Each pass waits at most 50 ms for events, looping until the viewport's first paint.
            while (!watch.painted)
                app.processEvents(QEventLoop::AllEvents, 50);
            app.processEvents();
            const qint64 show = timer.elapsed();
            std::printf("load %lld\nshow %lld\n", static_cast<long long>(load), static_cast<long long>(show));
        }
    } catch (const DatabaseError& e) {
        // A DatabaseError from either load ends all rounds with its message and exit code 1.
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
