// The line-amount module: the amount is the price times the quantity, rounded to four decimal places
// with exact halves to the even neighbour, computed in extended precision. It keeps no state.

#include "CalcModule.h"

#include <cfenv>
#include <cmath>

namespace {
// The currency range in ten-thousandths is that of a 64-bit integer.
constexpr long double kLimit = 9223372036854775807.0L;
} // namespace

extern "C" __attribute__((visibility("default"))) void CallModule(const DvLineAccess* a,
                                                                  void* /*appWindow*/) {
    const int price = a->findField(a->line, "Price");
    if (price < 0)
        return;
    const int number = a->findField(a->line, "Tnumber");
    if (number < 0)
        return;
    const int money = a->findField(a->line, "Tmoney");
    if (money < 0)
        return;
    const long double p = a->readFloat(a->line, price);
    const long double n = a->readFloat(a->line, number);
    const long double scaled = n * p * 10000.0L;
    if (!(std::fabs(scaled) < kLimit)) {
        a->fail(a->line, "Floating point overflow: the amount is outside the currency range");
        return;
    }
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyint(scaled);
    std::fesetround(mode);
    a->writeCurrency(a->line, money, static_cast<int64_t>(rounded));
}
