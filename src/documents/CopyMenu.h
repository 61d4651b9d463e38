#pragma once

#include <QString>
#include <functional>

class QMenu;
class QWidget;

// The text of the copy help, one line each, with an empty line before the note.
QString CopyStepsText();

// The editor's "复制&O" drop-down: one entry per target type (mniCopyKX, mniCopyXG, mniCopyGB,
// mniCopyBJ) calling copyTo with the type, a separator, and mniCopySteps showing the help. Each entry
// runs guarded, so an error is shown and goes no further. The menu belongs to parent.
QMenu* MakeCopyMenu(QWidget* parent, std::function<void(const QString& targetType)> copyTo);
