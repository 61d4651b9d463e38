#pragma once

#include <QString>
#include <functional>

// The ties between the document screens: the navigator, the editor, the goods picker and the copy.
// Each side registers its half here, so none needs another's class and each is built and tested alone.
namespace BillLinks {

// The editor tells how it is opened on a document type ("KX", "BJ", "XG", "GB") with a mode caption
// ("新增" or "浏览"); an empty function when it goes away.
void setEditor(std::function<void(const QString& type, const QString& caption)> open);
// Opens the editor modally; false when no editor is registered.
bool openEditor(const QString& type, const QString& caption);

// The navigator tells how the steps of one of its tabs are run without showing the tab: its shared
// grids move onto the tab and the header table is filtered to the type.
void setTabSteps(std::function<void(const QString& type)> steps);
// Runs them; false when no navigator is registered (the header table is then filtered by the caller).
bool runTabSteps(const QString& type);

// The goods picker tells how it is opened over the editor's current line.
void setGoodsPicker(std::function<void()> open);
// Opens it modally; false when no picker is registered.
bool openGoodsPicker();

} // namespace BillLinks
