#pragma once

#include <QString>

class QWidget;

// The file a save writes when the save dialog returned `chosen` and the file it needs is `target`
// (`chosen` with an extension added). The dialog confirmed replacing the name typed, not the longer
// one: when that one exists, it is replaced only when the user says so. Empty when not, or when the
// dialog was cancelled.
QString ConfirmSaveTarget(QWidget* parent, const QString& chosen, const QString& target);
// The same for a file that must end in `extension` (".pdf"), added when missing.
QString SaveTargetWithExtension(QWidget* parent, const QString& chosen, const QString& extension);
