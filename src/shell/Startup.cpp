#include "Startup.h"

#include "AboutFrm.h"
#include "ConnSetFrm.h"
#include "LogoFrm.h"
#include "MainFrm.h"
#include "Screens.h"
#include "core/UnitRWini.h"
#include "users/LoginFrm.h"
#include "widgets/DMFrm.h"
#include "widgets/Seams.h"

#include <QApplication>

RunningProgram::~RunningProgram() = default;

std::unique_ptr<RunningProgram> StartProgram() {
    QApplication::setApplicationName(QStringLiteral("Dovrel报价管理软件"));
    UnitRWini::Init(UnitRWini::DefaultPath());

    auto splash = std::make_unique<TfrmLogo>();
    splash->show();
    QApplication::processEvents();

    auto program = std::make_unique<RunningProgram>();
    program->dm = std::make_unique<TfrmDM>();
    switch (program->dm->DataModuleCreate()) {
    case TfrmDM::OpenResult::Opened:
        break;
    case TfrmDM::OpenResult::ConnectionFailed: {
        TfrmConnSet dialog;
        seams().execModal(&dialog);
        return nullptr;
    }
    case TfrmDM::OpenResult::Refused:
        return nullptr;
    }

    program->main = std::make_unique<TfrmMain>();
    RegisterScreens(*program->main);
    splash->hide();
    splash.reset();

    program->about = std::make_unique<TfrmAbout>();
    // The main window stays hidden until a login succeeds.
    program->login = std::make_unique<TfrmLogin>();
    program->about->SetProductTitle(program->main->windowTitle());
    program->login->show();
    return program;
}

int RunQuotation() {
    std::unique_ptr<RunningProgram> program = StartProgram();
    if (!program)
        return 0;
    return QApplication::exec();
}
