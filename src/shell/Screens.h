#pragma once

class TfrmMain;

// Tells the main window how each screen that exists so far is opened.
void RegisterScreens(TfrmMain& main);
