#pragma once

#include <QString>
#include <functional>
#include <optional>

// The ties between the list browser and the record screens it opens (goods, contacts). Each side
// registers its half here, so either builds and is tested without the other.
namespace ListLinks {

// A record screen tells how it is opened with a mode caption, for its record set ("Goods", "Cout").
void setEditor(const QString& listMark, std::function<void(const QString& caption)> open);
// Whether a screen is registered for the record set.
bool hasEditor(const QString& listMark);
// Opens the record set's screen with the caption; false when no screen is registered for the set.
bool openEditor(const QString& listMark, const QString& caption);

// The list browser tells what its category tree has selected and how its count text is refreshed;
// empty functions when it goes away.
void setBrowser(std::function<std::optional<QString>(const QString& listMark)> selectedCategory,
                std::function<void(const QString& suffix)> refreshCount);
// The category selected in the browser's tree of the record set ("Goods", "Cout"): no value when no
// node is selected, the browser shows another set or was never opened; an empty text for the root;
// the category's code otherwise.
std::optional<QString> selectedCategory(const QString& listMark);
// Shows "当前共有" N and the suffix in the browser's status pane; nothing without a browser.
void refreshCount(const QString& suffix);

} // namespace ListLinks
