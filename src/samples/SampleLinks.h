#pragma once

#include <QString>
#include <functional>

// The ties between the sample screens: the navigator opens the demand and shipment screens only
// through here, so none needs another's class and each is built and tested alone.
namespace SampleLinks {

// The demand screen tells how it is opened with a mode caption; an empty function when it goes away.
void setModelEditor(std::function<void(const QString& caption)> open);
// Opens it modally; false when none is registered.
bool openModelEditor(const QString& caption);
bool hasModelEditor();

// The same for the shipment screen.
void setSendEditor(std::function<void(const QString& caption)> open);
bool openSendEditor(const QString& caption);
bool hasSendEditor();

} // namespace SampleLinks
