#include "QuotationApp.h"

#include "IniFile.h"
#include "Seams.h"
#include "data/DatabaseError.h"

QuotationApp::QuotationApp(int& argc, char** argv) : QApplication(argc, argv) {}

bool QuotationApp::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const DatabaseError& e) {
        ShowError(activeWindow(), e.message());
    } catch (const IniWriteError& e) {
        ShowError(activeWindow(), e.message());
    } catch (const std::exception& e) {
        ShowError(activeWindow(), QString::fromUtf8(e.what()));
    }
    return false;
}
