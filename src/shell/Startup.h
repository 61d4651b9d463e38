#pragma once

#include <memory>

class TfrmAbout;
class TfrmDM;
class TfrmMain;

// What start-up creates and the message loop runs on; destroyed when the program ends.
struct RunningProgram {
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmAbout> about;
    ~RunningProgram();
};

// The start-up steps up to the message loop: title, splash, data module, main window, About. Returns
// null when the database could not be opened (the error box and the connection dialog have been
// shown): the program then ends.
std::unique_ptr<RunningProgram> StartProgram();

// StartProgram, then the message loop; the process's exit code.
int RunQuotation();
