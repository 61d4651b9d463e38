/*
 * Turns any exception that escapes a slot body into an error box: RunGuarded catches everything
 * and calls ShowCurrentException, which rethrows the exception to choose the message by its type.
 */
#include "SlotGuard.h"

#include "Seams.h"
#include "core/DatabaseError.h"
#include "core/IniFile.h"

#include <exception>

void ShowCurrentException(QWidget* parent) {
    try {
        // Rethrows the exception being handled; with no exception active, the language calls
        // std::terminate.
        throw;
    } catch (const DatabaseError& e) {
        ShowError(parent, e.message());
    } catch (const IniWriteError& e) {
        ShowError(parent, e.message());
    } catch (const std::exception& e) {
        ShowError(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(parent, QStringLiteral("程序内部错误，操作未完成。"));
    }
}

bool RunGuarded(QWidget* parent, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (...) {
        ShowCurrentException(parent);
        return false;
    }
}
