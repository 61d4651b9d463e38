/*
 * Computes a document line's amount by calling an entry point in the dynamically loaded "dvCalc"
 * library from the program folder. The module gets a table of callbacks that look up fields of a
 * RecordView by name, read numbers, write a currency value and report a failure. entryPoint caches
 * the resolved entry in one function-local static Module, loads again when the program folder
 * changes, and retries a missing library at most once a second. A failure the module reports is
 * gathered in a Line and thrown as DatabaseError once the call returns.
 */
#include "domain/documents/LineAmount.h"

#include "calcmodule/CalcModule.h"
#include "core/AppPaths.h"
#include "core/DatabaseError.h"
#include "core/TableObject.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLibrary>

namespace {

// The loaded module stays loaded for the rest of the run. While it is missing the folder is looked at
// again now and then, not for every line: a document of thousands of lines calculates each of them.
struct Module {
    QString folder;
    QLibrary library;
    DvCallModule entry = nullptr;
    QElapsedTimer lastTry;
};

Module& module() {
    static Module m;
    return m;
}

// Returns the cached entry while the folder is unchanged; otherwise resets and loads the library
// afresh, leaving nullptr when loading or resolving the entry name fails.
DvCallModule entryPoint() {
    Module& m = module();
    const QString folder = AppPaths::programDir();
    if (m.entry && m.folder == folder)
        return m.entry;
    // After a failed try at 0 ms, calls at 400 ms return nullptr without touching the disk; a call
    // at 1200 ms tries again.
    if (m.folder == folder && m.lastTry.isValid() && m.lastTry.elapsed() < 1000)
        return nullptr;
    m.folder = folder;
    m.lastTry.start();
    m.entry = nullptr;
    m.library.setFileName(QDir(folder).filePath(QStringLiteral("dvCalc")));
    if (m.library.load())
        m.entry = reinterpret_cast<DvCallModule>(m.library.resolve(DV_CALL_MODULE_NAME));
    return m.entry;
}

// The context each callback receives as void*: the record being calculated and the first failure
// reported.
struct Line {
    RecordView* view;
    QByteArray failure;
};

int findField(void* line, const char* name) {
    auto* l = static_cast<Line*>(line);
    const int i = l->view->indexOf(QString::fromUtf8(name));
    // Only the first failure is kept, so a later message cannot hide its cause.
    if (i < 0 && l->failure.isEmpty())
        l->failure = "Field '" + QByteArray(name) + "' not found";
    return i;
}

double readFloat(void* line, int field) {
    return static_cast<Line*>(line)->view->value(field).toDouble(); // empty reads as 0
}

// The module writes integer ten-thousandths: 123450 is stored as 12.345.
void writeCurrency(void* line, int field, int64_t tenThousandths) {
    static_cast<Line*>(line)->view->setValue(field, double(tenThousandths) / 10000.0);
}

void fail(void* line, const char* message) {
    auto* l = static_cast<Line*>(line);
    if (l->failure.isEmpty())
        l->failure = message;
}

} // namespace

void CalcLineAmount(RecordView& line, void* appWindow) {
    const int money = line.indexOf(QStringLiteral("TMoney"));
    // Cleared before anything else, so with no module, or a module that writes nothing, no earlier
    // amount remains.
    if (money >= 0)
        line.setValue(money, QVariant());
    const DvCallModule call = entryPoint();
    if (!call)
        return;
    Line l{&line, {}};
    const DvLineAccess access{&l, findField, readFloat, writeCurrency, fail};
    call(&access, appWindow);
    // The callbacks only record a failure; the throw happens here, once control is back from the
    // module.
    if (!l.failure.isEmpty())
        throw DatabaseError(QString::fromUtf8(l.failure));
}

bool LineAmountModuleAvailable() {
    return entryPoint() != nullptr;
}

// Unlike LineAmountModuleAvailable, this never attempts a load.
bool LineAmountModuleLoaded() {
    return module().entry != nullptr;
}
