#pragma once

#include <memory>

class TfrmAbout;
class TfrmDM;
class TfrmLogin;
class TfrmMain;

// What start-up creates and the message loop runs on; destroyed when the program ends.
struct RunningProgram {
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmAbout> about;
    std::unique_ptr<TfrmLogin> login;
    ~RunningProgram();
};

// The start-up steps up to the message loop: title, splash, data module, main window (hidden), About,
// and last the login window, which shows itself and sets the product title. Returns
// null when the database could not be opened (the error box and the connection dialog have been
// shown): the program then ends.
std::unique_ptr<RunningProgram> StartProgram();

// StartProgram, then the message loop; the process's exit code.
int RunQuotation();
