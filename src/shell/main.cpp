#include "QuotationApp.h"
#include "Startup.h"

int main(int argc, char** argv) {
    QuotationApp app(argc, argv);
    return RunQuotation();
}
