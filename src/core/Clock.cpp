/*
 * Keeps the clock in force behind a pointer that starts at a file-local system clock and that
 * setAppClock swaps; the time-zone helper stands apart from it.
 */
#include "Clock.h"

#include <QtGlobal>
#include <ctime>

namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
};

SystemClock g_system;
Clock* g_clock = &g_system;

} // namespace

Clock& appClock() {
    return *g_clock;
}

void setAppClock(Clock* replacement) {
    g_clock = replacement ? replacement : &g_system;
}

void CacheLocalTimeZone() {
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    // The leading ':' makes TZ name a zone file, which tzset reads at once.
    qputenv("TZ", ":/etc/localtime");
    tzset();
}
