// A stand-in line-amount module of the same name and entry point: price plus quantity, to show that
// the program takes its amounts from whichever module is in place.

#include "calcmodule/CalcModule.h"

extern "C" __attribute__((visibility("default"))) void CallModule(const DvLineAccess* a, void*) {
    const int p = a->findField(a->line, "PRICE");
    const int n = a->findField(a->line, "tnumber");
    const int m = a->findField(a->line, "TMoney");
    if (p >= 0 && n >= 0 && m >= 0)
        a->writeCurrency(a->line, m, int64_t((a->readFloat(a->line, p) + a->readFloat(a->line, n)) * 10000));
}
