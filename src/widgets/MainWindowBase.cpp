/*
 * Records the most recently constructed main window in one global pointer, cleared when it is
 * destroyed.
 */
#include "MainWindowBase.h"

namespace {
MainWindowBase* g_main = nullptr;
}

MainWindowBase* mainWindow() {
    return g_main;
}

MainWindowBase::MainWindowBase(QWidget* parent) : QMainWindow(parent) {
    g_main = this;
}

MainWindowBase::~MainWindowBase() {
    if (g_main == this)
        g_main = nullptr;
}
