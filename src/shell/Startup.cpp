#include "Startup.h"

#include "AboutFrm.h"
#include "DMFrm.h"
#include "LogoFrm.h"
#include "MainFrm.h"
#include "UnitRWini.h"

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
    if (!program->dm->DataModuleCreate())
        return nullptr;

    program->main = std::make_unique<TfrmMain>();
    splash->hide();
    splash.reset();

    program->about = std::make_unique<TfrmAbout>();
    // The login window takes over from here once it exists; until then the main window shows at once.
    program->main->showMaximized();
    return program;
}

int RunQuotation() {
    std::unique_ptr<RunningProgram> program = StartProgram();
    if (!program)
        return 0;
    return QApplication::exec();
}
