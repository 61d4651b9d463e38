/*
 * Holds one registered opener for the demand editor and one for the shipment editor, each a
 * function-local static so it exists on first use whatever the static initialisation order.
 * Setting replaces the previous opener and an empty function unregisters it. Opening runs a copy
 * of the opener and reports whether one was registered.
 */
#include "SampleLinks.h"

namespace {
using Opener = std::function<void(const QString&)>;

Opener& modelEditor() {
    static Opener f;
    return f;
}
Opener& sendEditor() {
    static Opener f;
    return f;
}

bool run(const Opener& registered, const QString& caption) {
    if (!registered)
        return false;
    // A copy: the editor may register anew while it runs.
    const Opener open = registered;
    open(caption);
    return true;
}
} // namespace

namespace SampleLinks {

void setModelEditor(std::function<void(const QString& caption)> open) {
    modelEditor() = std::move(open);
}

bool openModelEditor(const QString& caption) {
    return run(modelEditor(), caption);
}

bool hasModelEditor() {
    return static_cast<bool>(modelEditor());
}

void setSendEditor(std::function<void(const QString& caption)> open) {
    sendEditor() = std::move(open);
}

bool openSendEditor(const QString& caption) {
    return run(sendEditor(), caption);
}

bool hasSendEditor() {
    return static_cast<bool>(sendEditor());
}

} // namespace SampleLinks
