#pragma once

class QWidget;

// Shrinks a window sized for a large screen to the room its screen offers, frame included, so its
// title bar and buttons stay reachable on a small one; a window that fits keeps its size.
void FitToScreen(QWidget* window);
