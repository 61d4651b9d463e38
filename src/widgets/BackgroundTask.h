#pragma once

#include "core/TaskProgress.h"

#include <QString>
#include <functional>

class QWidget;

// Runs `work` on a worker thread while the window thread goes on serving events, so the windows keep
// painting. A progress box ("dlgProgress", application-modal) appears when the work takes longer than a
// moment and shows how far the progress has come; its Cancel button (when `cancellable`) sets the
// progress's cancelled flag, and the work stops by throwing TaskCancelled. Until the box shows, input
// waits. Returns false when the work was cancelled; any other exception it throws is thrown again here.
// The work must not touch widgets or the window thread's table objects.
bool RunInBackground(QWidget* parent, const QString& label, const std::function<void(TaskProgress&)>& work,
                     bool cancellable = true);
