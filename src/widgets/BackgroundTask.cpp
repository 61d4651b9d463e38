#include "BackgroundTask.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <thread>

bool RunInBackground(QWidget* parent, const QString& label, const std::function<void(TaskProgress&)>& work,
                     bool cancellable) {
    TaskProgress progress;
    QProgressDialog box(label, cancellable ? QStringLiteral("取消") : QString(), 0, 0, parent);
    box.setObjectName(QStringLiteral("dlgProgress"));
    box.setWindowTitle(QStringLiteral("请稍候"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setAutoReset(false);
    box.setAutoClose(false);
    box.setMinimumDuration(300);
    // Starts the clock that shows the box: without it the box waits for a value, which a task that
    // cannot tell its total never gives, and it would run without a box or a way to cancel.
    box.setValue(0);
    if (cancellable)
        QObject::connect(&box, &QProgressDialog::canceled, &box, [&] {
            progress.cancelled = true;
            box.setLabelText(QStringLiteral("正在取消……"));
        });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        const int total = progress.total.load();
        if (total > 0 && !box.wasCanceled()) {
            box.setMaximum(total);
            box.setValue(std::clamp(progress.done.load(), 0, total));
        }
    });
    poll.start(50);

    bool finished = false;
    std::exception_ptr failure;
    QObject context;
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            &context, [&finished] { finished = true; }, Qt::QueuedConnection);
    });
    // Input goes nowhere until the modal box is up: the windows must not change under the work.
    while (!finished)
        QCoreApplication::processEvents(
            (box.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) |
            QEventLoop::WaitForMoreEvents);
    worker.join();
    poll.stop();
    box.hide();
    if (!failure)
        return true; // done, even when Cancel came too late to stop it
    try {
        std::rethrow_exception(failure);
    } catch (const TaskCancelled&) {
        return false;
    }
}
