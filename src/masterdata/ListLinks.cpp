/*
 * Keeps, in one process-wide store, the callbacks each record screen registers per list mark and
 * the pair the list browser registers, and forwards calls to them. Every lookup tolerates a
 * missing or empty callback: opening then reports false, the category comes back with no value and
 * the count refresh does nothing.
 */
#include "ListLinks.h"

#include <QHash>

namespace {
struct Links {
    QHash<QString, std::function<void(const QString&)>> editors;
    std::function<std::optional<QString>(const QString&)> category;
    std::function<void(const QString&)> count;
};
// A function-local static, so the store is built on first use, whatever order the registering code
// runs in.
Links& links() {
    static Links l;
    return l;
}
} // namespace

namespace ListLinks {

void setEditor(const QString& listMark, std::function<void(const QString& caption)> open) {
    links().editors.insert(listMark, std::move(open));
}

bool hasEditor(const QString& listMark) {
    return bool(links().editors.value(listMark));
}

bool openEditor(const QString& listMark, const QString& caption) {
    const auto it = links().editors.constFind(listMark);
    if (it == links().editors.constEnd() || !it.value())
        return false;
    it.value()(caption);
    return true;
}

void setBrowser(std::function<std::optional<QString>(const QString& listMark)> selectedCategory,
                std::function<void(const QString& suffix)> refreshCount) {
    links().category = std::move(selectedCategory);
    links().count = std::move(refreshCount);
}

std::optional<QString> selectedCategory(const QString& listMark) {
    return links().category ? links().category(listMark) : std::nullopt;
}

void refreshCount(const QString& suffix) {
    if (links().count)
        links().count(suffix);
}

} // namespace ListLinks
