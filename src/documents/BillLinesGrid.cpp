/*
 * Builds the four context-menu actions of the lines grid once, in the constructor, and wires each
 * one through Guarded: export, fit-columns toggling, and launching the calculator or the text
 * editor. Each right-click builds a fresh menu that only borrows these actions. Export runs only
 * when NoAuthority reports the export right present. The fit item's caption is kept in step with
 * the grid's current mode.
 */
#include "BillLinesGrid.h"

#include "widgets/AuthorityCheck.h"
#include "widgets/DMFrm.h"
#include "widgets/GridExport.h"
#include "widgets/MainWindowBase.h"
#include "widgets/SlotGuard.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

namespace {
// The action is parented to the given object, so the grid deletes it with itself; the object name
// lets tests and lookups find it.
QAction* menuAction(QObject* parent, const char* objectName, const QString& caption) {
    auto* a = new QAction(caption, parent);
    a->setObjectName(QString::fromLatin1(objectName));
    return a;
}

// With no main window, mainWindow() gives null and the tool item does nothing.
void openTool(const QString& fileName) {
    if (MainWindowBase* main = mainWindow())
        main->dvOpenToolsExe(fileName);
}
} // namespace

BillLinesGrid::BillLinesGrid(DataSource* source, QWidget* parent) : DataGrid(source, parent) {
    mniExport = menuAction(this, "mniExportLines", QStringLiteral("导出单据明细"));
    mniFit = menuAction(this, "mniFitColumns", QStringLiteral("自动填充网格"));
    mniCalc = menuAction(this, "mniCalc", QStringLiteral("计算器"));
    mniNotepad = menuAction(this, "mniNotepad", QStringLiteral("记事本"));
    // The lines leave the program as the navigator's list does, under the same permission.
    connect(mniExport, &QAction::triggered, this, Guarded(this, [this] {
                if (!NoAuthority(frmDM()->UserAuthority, Rights::ExportBills, this))
                    ExportGrid(this, QStringLiteral("单据明细表"));
            }));
    connect(mniFit, &QAction::triggered, this, Guarded(this, &BillLinesGrid::toggleFit));
    connect(mniCalc, &QAction::triggered, this, Guarded(this, [] { openTool(QStringLiteral("Calc.exe")); }));
    connect(mniNotepad, &QAction::triggered, this,
            Guarded(this, [] { openTool(QStringLiteral("Notepad.exe")); }));
}

// Reading fitColumns() again after setting it makes the caption follow the mode actually in force:
// switched on, the item offers "取消网格自动填充"; switched off, it is back to the constructor's "自动填充网格".
void BillLinesGrid::toggleFit() {
    setFitColumns(!fitColumns());
    mniFit->setText(fitColumns() ? QStringLiteral("取消网格自动填充") : QStringLiteral("自动填充网格"));
}

void BillLinesGrid::contextMenuEvent(QContextMenuEvent* event) {
    // A stack menu built at every right-click; addAction does not take ownership, so the actions
    // survive the menu's deletion on return.
    QMenu menu(this);
    menu.addAction(mniExport);
    menu.addAction(mniFit);
    menu.addSeparator();
    menu.addAction(mniCalc);
    menu.addAction(mniNotepad);
    // exec blocks until the menu closes and runs any chosen action's slot before returning.
    menu.exec(event->globalPos());
}
