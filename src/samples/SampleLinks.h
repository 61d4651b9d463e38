#pragma once

#include <QString>
#include <functional>

// The ties between the sample screens: the navigator opens the demand and shipment editors through
// here, so neither side needs the other's class and each is built and tested alone.
namespace SampleLinks {

// The demand editor tells how it is opened with a mode caption ("新增" or "浏览"); an empty
// function when it goes away.
void setModelEditor(std::function<void(const QString& caption)> open);
// Opens it; false when no demand editor is registered.
bool openModelEditor(const QString& caption);
bool hasModelEditor();

// The same for the shipment editor.
void setSendEditor(std::function<void(const QString& caption)> open);
bool openSendEditor(const QString& caption);
bool hasSendEditor();

} // namespace SampleLinks
