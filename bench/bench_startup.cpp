// The program's start-up up to the login window, for timing whole processes.
//   bench_startup --add-documents FILE BILLS LINES  adds documents and their lines to the database FILE
//   bench_startup PROGRAM_DIR   starts the program on PROGRAM_DIR/Database/Quotation.db (config.ini
//                               and Images/ in the current directory) and ends once the login window
//                               is shown; fails when a box or dialog came up instead
#include "BenchSeams.h"
#include "GoodsDb.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/DbConnection.h"
#include "shell/QuotationApp.h"
#include "shell/Startup.h"
#include "users/LoginFrm.h"

#include <QElapsedTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int addDocuments(const QString& file, int bills, int lines) {
    DbConnection conn;
    QString error;
    if (!conn.open(ConnectionSettings::embedded(file), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    conn.inTransaction([&] {
        AddBenchBills(conn, bills);
        AddBenchLines(conn, lines);
    });
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--add-documents") == 0) {
        QCoreApplication app(argc, argv);
        return addDocuments(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_startup --add-documents FILE BILLS LINES | PROGRAM_DIR\n");
        return 2;
    }
    // As main() does, with the program folder named and the dialogs answered.
    CacheLocalTimeZone();
    QuotationApp app(argc, argv);
    AppPaths::setProgramDir(QString::fromLocal8Bit(argv[1]));
    auto* answers = new BenchSeams;
    setSeams(answers);
    std::unique_ptr<RunningProgram> program = StartProgram();
    if (!program)
        return 1;
    QElapsedTimer waited;
    waited.start();
    QWindow* window = program->login->windowHandle();
    while (!(window && window->isExposed()) && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents(); // the first paint
    if (!window || !window->isExposed() || answers->boxes > 0)
        return 1;
    std::printf("login window shown\n");
    std::fflush(stdout);
    std::_Exit(0); // start-up is measured, not the teardown
}
