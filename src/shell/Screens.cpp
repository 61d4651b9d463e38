#include "Screens.h"

#include "AboutFrm.h"
#include "ConnSetFrm.h"
#include "MainFrm.h"
#include "documents/AwokeFrm.h"
#include "documents/BillFrm.h"
#include "documents/BillSetFrm.h"
#include "documents/ChoiceGoodsFrm.h"
#include "documents/NavigationFrm.h"
#include "maintenance/BackupDataBaseFrm.h"
#include "maintenance/ClearDataFrm.h"
#include "maintenance/CompactDataBase.h"
#include "maintenance/FieldShowFrm.h"
#include "maintenance/ImportFrm.h"
#include "masterdata/CompanyFrm.h"
#include "masterdata/CoutFrm.h"
#include "masterdata/GoodsFrm.h"
#include "masterdata/ListFrm.h"
#include "masterdata/OtherFrm.h"
#include "masterdata/PostAreaFrm.h"
#include "masterdata/SortFrm.h"
#include "queries/RptQuotationFrm.h"
#include "reports/DesignerFrm.h"
#include "reports/MenuFrm.h"
#include "samples/ModelFrm.h"
#include "samples/ModelNavFrm.h"
#include "samples/SendFrm.h"
#include "users/LoginFrm.h"
#include "users/OperatorMngFrm.h"
#include "users/RewordFrm.h"
#include "widgets/Seams.h"

#include <QPointer>

namespace {

// A modal dialog created on its first opening and kept for the rest of the run.
template <class Dialog> ScreenOpener modalOnFirstUse(TfrmMain& main) {
    return [&main, dialog = QPointer<Dialog>()](const ScreenRequest&) mutable {
        if (!dialog)
            dialog = new Dialog(&main);
        seams().execModal(dialog);
    };
}

} // namespace

void RegisterScreens(TfrmMain& main) {
    main.setScreenOpener(QStringLiteral("TfrmLogin"), [](const ScreenRequest&) {
        if (TfrmLogin* login = frmLogin())
            login->show();
    });
    main.setScreenOpener(QStringLiteral("TfrmReword"), modalOnFirstUse<TfrmReword>(main));
    main.setScreenOpener(QStringLiteral("TfrmOperatorMng"), modalOnFirstUse<TfrmOperatorMng>(main));
    main.setScreenOpener(QStringLiteral("TfrmConnSet"), modalOnFirstUse<TfrmConnSet>(main));
    main.setScreenOpener(QStringLiteral("TfrmBillSet"), modalOnFirstUse<TfrmBillSet>(main));
    main.setScreenOpener(QStringLiteral("TfrmMenu"), modalOnFirstUse<TfrmMenu>(main));
    main.setScreenOpener(QStringLiteral("TfrmRPDesigner"), modalOnFirstUse<TfrmRPDesigner>(main));
    main.setScreenOpener(QStringLiteral("TfrmCompany"), modalOnFirstUse<TfrmCompany>(main));
    main.setScreenOpener(QStringLiteral("TfrmAwoke"), modalOnFirstUse<TfrmAwoke>(main));
    main.setScreenOpener(QStringLiteral("TfrmBackupDataBase"), modalOnFirstUse<TfrmBackupDataBase>(main));
    main.setScreenOpener(QStringLiteral("TfrmClearData"), modalOnFirstUse<TfrmClearData>(main));
    main.setScreenOpener(QStringLiteral("CompactDataBase"),
                         [&main](const ScreenRequest&) { CompactDataBase(&main); });
    main.setScreenOpener(QStringLiteral("TfrmFieldShow"), [&main](const ScreenRequest&) {
        main.ShowChildForm(QStringLiteral("TfrmFieldShow"), [] { return new TfrmFieldShow; });
    });
    main.setScreenOpener(QStringLiteral("TfrmNavigation"), [&main](const ScreenRequest&) {
        main.ShowChildForm(QStringLiteral("TfrmNavigation"), [] { return new TfrmNavigation; });
    });
    main.setScreenOpener(QStringLiteral("TfrmRptQuotation"), [&main](const ScreenRequest&) {
        main.ShowChildForm(QStringLiteral("TfrmRptQuotation"), [] { return new TfrmRptQuotation; });
    });
    // One lookup-values screen for every list, made at start-up: each opening names its list.
    TfrmOther* other = frmOther() ? frmOther() : new TfrmOther(&main);
    main.setScreenOpener(QStringLiteral("TfrmOther"), [other](const ScreenRequest& r) {
        other->OtherType = r.type;
        other->setWindowTitle(r.caption);
        seams().execModal(other);
    });
    TfrmSort* sort = frmSort() ? frmSort() : new TfrmSort(&main);
    main.setScreenOpener(QStringLiteral("TfrmSort"), [sort](const ScreenRequest& r) {
        sort->SortType = r.type;
        sort->FirstNode = r.firstNode;
        sort->setWindowTitle(r.caption);
        seams().execModal(sort);
    });
    // The list browser, made on first use: the main window's openings show one set and never select.
    main.setScreenOpener(QStringLiteral("TfrmList"), [&main](const ScreenRequest& r) {
        TfrmList* list = EnsureFrmList(&main);
        list->listMark = r.type;
        seams().execModal(list);
    });
    // One goods screen, made at start-up; the list browser and the goods picker open it through
    // ListLinks with a mode caption.
    if (!frmGoods())
        new TfrmGoods(&main);
    // The document editor is made at start-up and opened through BillLinks by the navigator.
    if (!frmBill())
        new TfrmBill(&main);
    // One goods picker, made at start-up; the document editor opens it through BillLinks.
    if (!frmChoiceGoods())
        new TfrmChoiceGoods(&main);
    // The contact screen is made at start-up and opened only by the list browser, through ListLinks.
    if (!frmCout())
        new TfrmCout(&main);
    // The sample demand screen is made at start-up and opened only by the samples navigator, through
    // SampleLinks.
    if (!frmModel())
        new TfrmModel(&main);
    // The shipment screen is made at start-up and opened only by the samples navigator, through
    // SampleLinks; the navigator is a child window kept for the run.
    if (!frmSend())
        new TfrmSend(&main);
    main.setScreenOpener(QStringLiteral("TfrmModelNav"), [&main](const ScreenRequest&) {
        main.ShowChildForm(QStringLiteral("TfrmModelNav"), [] { return new TfrmModelNav; });
    });
    // The import window, made on first use: each opening names the target table and asks for the
    // workbook first.
    main.setScreenOpener(QStringLiteral("TfrmImport"),
                         [&main, form = QPointer<TfrmImport>()](const ScreenRequest& r) mutable {
                             if (!form) {
                                 form = new TfrmImport(&main);
                                 form->openHelp = [&main] { main.OpenHelp(); };
                             }
                             form->OpenFor(r.type);
                         });
    main.setScreenOpener(QStringLiteral("TfrmPost_Area"),
                         [&main](const ScreenRequest&) { TfrmPost_Area::OpenShared(&main); });
    main.setScreenOpener(QStringLiteral("TfrmAbout"), [&main](const ScreenRequest&) {
        TfrmAbout* about = frmAbout();
        if (!about)
            about = new TfrmAbout(&main);
        seams().execModal(about);
    });
}
