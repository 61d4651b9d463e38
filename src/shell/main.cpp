/*
 * Caches the time zone, builds the application, then runs the program.
 */
#include "QuotationApp.h"
#include "Startup.h"
#include "core/Clock.h"

int main(int argc, char** argv) {
    CacheLocalTimeZone();
    QuotationApp app(argc, argv);
    return RunQuotation();
}
