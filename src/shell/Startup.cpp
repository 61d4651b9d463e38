/*
 * Starts the program in a fixed order: application name, Qt translations, ini settings, splash,
 * data module, then the main window, About and the login window, which it hands to the message
 * loop. A database that does not open ends start-up with null before the main window is made; the
 * only window shown after that is the connection dialog, and only for a failed connection or file.
 */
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
#include <QLibraryInfo>
#include <QTranslator>

RunningProgram::~RunningProgram() = default;

namespace {

// Qt's own texts (the buttons of message boxes, the edit boxes' context menu) in Chinese. Installed
// once per process; a missing translation leaves them in English and is no reason to stop.
void InstallQtTranslations() {
    // Set only after a successful load and install, so a failed attempt leaves it null and a later
    // call tries again.
    static QTranslator* installed = nullptr;
    if (installed)
        return;
    auto* translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator)) {
        installed = translator;
    } else {
        delete translator;
    }
}

} // namespace

std::unique_ptr<RunningProgram> StartProgram() {
    QApplication::setApplicationName(QStringLiteral("Dovrel报价管理软件"));
    InstallQtTranslations();
    UnitRWini::Init(UnitRWini::DefaultPath());

    auto splash = std::make_unique<TfrmLogo>();
    splash->show();
    // Lets the splash paint before the database open below keeps the loop from running.
    QApplication::processEvents();

    auto program = std::make_unique<RunningProgram>();
    program->dm = std::make_unique<TfrmDM>();
    const TfrmDM::OpenResult result = program->dm->DataModuleCreate();
    switch (result) {
    case TfrmDM::OpenResult::Opened:
        break;
    case TfrmDM::OpenResult::ConnectionFailed:
    case TfrmDM::OpenResult::FileFailed: {
        TfrmConnSet dialog;
        // Only a file failure passes the data module's error to the dialog; a connection failure
        // opens it as it is.
        if (result == TfrmDM::OpenResult::FileFailed)
            dialog.SetLocalFileUnusable(program->dm->OpenError);
        seams().execModal(&dialog);
        // The splash, the data module and the dialog are destroyed on return, and RunQuotation
        // then ends with 0.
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
    // Takes the title from the main window, so the main window must exist before this line.
    program->about->SetProductTitle(program->main->windowTitle());
    program->login->show();
    return program;
}

int RunQuotation() {
    std::unique_ptr<RunningProgram> program = StartProgram();
    if (!program)
        return 0;
    // The program object lives until exec returns, so every window it owns stays alive for the
    // whole loop.
    return QApplication::exec();
}
