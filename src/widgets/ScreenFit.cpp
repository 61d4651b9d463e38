#include "ScreenFit.h"

#include <QScreen>
#include <QWidget>

void FitToScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    // The frame is not known before the window is shown: room for a title bar and borders.
    const QSize room = screen->availableGeometry().size() - QSize(16, 48);
    const QSize fitted = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (fitted != window->size())
        window->resize(fitted);
}
