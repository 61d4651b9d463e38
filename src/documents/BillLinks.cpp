/*
 * Keeps one registered callback for each link in a function-local static, set by the registering
 * side and called on demand. Registering replaces the callback held before, and an empty function
 * unregisters it. Each call returns false when nothing is registered; otherwise it runs a copy of
 * the callback and returns true.
 */
#include "BillLinks.h"

namespace {
// A function-local static is built on first use, so registration works whatever the order in which
// other statics start up.
std::function<void(const QString&, const QString&)>& editor() {
    static std::function<void(const QString&, const QString&)> f;
    return f;
}
std::function<void(const QString&)>& tabSteps() {
    static std::function<void(const QString&)> f;
    return f;
}
std::function<void()>& goodsPicker() {
    static std::function<void()> f;
    return f;
}
} // namespace

namespace BillLinks {

void setEditor(std::function<void(const QString& type, const QString& caption)> open) {
    editor() = std::move(open);
}

bool openEditor(const QString& type, const QString& caption) {
    if (!editor())
        return false;
    // A copy: the editor may register anew while it runs.
    const auto open = editor();
    open(type, caption);
    return true;
}

void setTabSteps(std::function<void(const QString& type)> steps) {
    tabSteps() = std::move(steps);
}

bool runTabSteps(const QString& type) {
    if (!tabSteps())
        return false;
    const auto steps = tabSteps();
    steps(type);
    return true;
}

void setGoodsPicker(std::function<void()> open) {
    goodsPicker() = std::move(open);
}

bool openGoodsPicker() {
    if (!goodsPicker())
        return false;
    const auto open = goodsPicker();
    open();
    return true;
}

} // namespace BillLinks
