/*
 * Implements the import dialog. It reads a workbook's sheet off the window thread and shows one
 * grid row per mapping row of the target table, each with a drop-down of the sheet's headings.
 * Each chosen heading is stored at once. Importing runs as a background task with a database
 * connection of its own. The flow goes OpenFor or LoadWorkbook, then showSheet and showSheetData,
 * which fill m_sheet and the mapping grid, then btnImportClick, which checks the stored mapping
 * and the sheet's headings again before importing. m_sheet, m_rows and m_imported are the state
 * these steps share.
 */
#include "ImportFrm.h"

#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "widgets/BackgroundTask.h"
#include "widgets/DMFrm.h"
#include "widgets/DialogButtons.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>

namespace {

// Cells of the result grids are for reading only: the editable flag is cleared and every other
// flag is kept.
QTableWidgetItem* readOnlyItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Compares only id, field, name and remark, row by row in order, so the same rows in another order
// count as a change.
bool sameMapping(const QList<MappingRow>& a, const QList<MappingRow>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].field != b[i].field || a[i].name != b[i].name ||
            a[i].remark != b[i].remark)
            return false;
    return true;
}

} // namespace

TfrmImport::TfrmImport(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmImport"));
    setWindowTitle(QStringLiteral("设置字段映射"));
    resize(560, 600);

    auto* top = new QGroupBox(this);
    top->setObjectName(QStringLiteral("grpTop"));
    lblCount = new QLabel(QStringLiteral("Excel中共有 50 条记录。"), top);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    auto* lblNote = new QLabel(QStringLiteral("注意：如有疑问，请查看帮助文件。"), top);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    cbbSheet = new QComboBox(top);
    cbbSheet->setObjectName(QStringLiteral("cbbSheet"));
    auto* lblSheet = new QLabel(QStringLiteral("工作表(&W)："), top);
    lblSheet->setObjectName(QStringLiteral("lblSheet"));
    lblSheet->setBuddy(cbbSheet);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->addWidget(lblCount);
    topLayout->addWidget(lblNote);
    auto* sheetRow = new QHBoxLayout;
    sheetRow->addWidget(lblSheet);
    sheetRow->addWidget(cbbSheet, 1);
    topLayout->addLayout(sheetRow);

    grdMapping = new QTableWidget(0, 2, this);
    grdMapping->setObjectName(QStringLiteral("grdMapping"));
    grdMapping->setHorizontalHeaderLabels({QStringLiteral("程序字段"), QStringLiteral("Excel字段")});
    grdMapping->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdMapping->verticalHeader()->hide();
    // Tab walks through the drop-downs instead of the cells.
    grdMapping->setTabKeyNavigation(false);
    auto* lblMapping = new QLabel(QStringLiteral("字段映射(&M)："), this);
    lblMapping->setBuddy(grdMapping);

    chkMakeCode = new QCheckBox(QStringLiteral("编码为空时自动生成编码(&G)"), this);
    chkMakeCode->setObjectName(QStringLiteral("chkMakeCode"));

    auto* bottom = new QGroupBox(this);
    bottom->setObjectName(QStringLiteral("grpBottom"));
    auto* lblSheetNote =
        new QLabel(QStringLiteral("目标工作表默认为Sheet1；没有Sheet1时，请在上方选择工作表。"), bottom);
    lblSheetNote->setObjectName(QStringLiteral("lblSheetNote"));
    btnHelp = NamedButton(bottom, "btnHelp", QStringLiteral("帮助文件 (&H)"));
    btnImport = NamedButton(bottom, "btnImport", QStringLiteral("导入 (&I)"));
    btnExit = NamedButton(bottom, "btnExit", QStringLiteral("退出 (&Q)"));
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->addWidget(lblSheetNote);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnImport);
    buttons->addWidget(btnExit);
    bottomLayout->addLayout(buttons);

    pbImport = new QProgressBar(this);
    pbImport->setObjectName(QStringLiteral("pbImport"));
    pbImport->setTextVisible(true);

    grdFailures = new QTableWidget(0, 3, this);
    grdFailures->setObjectName(QStringLiteral("grdFailures"));
    grdFailures->setHorizontalHeaderLabels(
        {QStringLiteral("Excel行号"), QStringLiteral("程序字段"), QStringLiteral("原因")});
    grdFailures->horizontalHeader()->setStretchLastSection(true);
    grdFailures->verticalHeader()->hide();
    grdFailures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFailures->setTabKeyNavigation(false); // a list to read: Tab goes on to the buttons
    lblFailures = new QLabel(QStringLiteral("无法导入的行(&F)："), this);
    lblFailures->setObjectName(QStringLiteral("lblFailures"));
    lblFailures->setBuddy(grdFailures);
    grdFailures->setVisible(false);
    lblFailures->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(lblMapping);
    layout->addWidget(grdMapping, 2);
    layout->addWidget(chkMakeCode);
    layout->addWidget(lblFailures);
    layout->addWidget(grdFailures, 1);
    layout->addWidget(bottom);
    layout->addWidget(pbImport);

    // Tab follows the layout; the grid's drop-downs join the chain after the grid when it is filled.
    const QList<QWidget*> chain{cbbSheet, grdMapping, chkMakeCode, grdFailures, btnHelp, btnImport, btnExit};
    // Each pair links one widget to the next, so Tab runs from the sheet combo to the Exit button.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    connect(cbbSheet, &QComboBox::currentTextChanged, this, Guarded(this, [this](const QString& name) {
                // A reading cancelled or failed leaves the sheet shown, and the combo names it.
                bool shown = false;
                // The guard runs on every way out, including an exception from showSheet. It puts
                // the combo back on m_sheet.name with its signal blocked, so the restore does not
                // start another reading.
                const auto keep = qScopeGuard([&] {
                    if (!shown) {
                        const QSignalBlocker block(cbbSheet);
                        cbbSheet->setCurrentText(m_sheet.name);
                    }
                });
                shown = showSheet(name);
            }));
    connect(btnImport, &QPushButton::clicked, this, Guarded(this, &TfrmImport::btnImportClick));
    connect(btnHelp, &QPushButton::clicked, this, Guarded(this, [this] {
                // openHelp may be left empty, and then the button does nothing.
                if (openHelp)
                    openHelp();
            }));
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // With no sheet yet, the bar's range is 0 to 1 and it shows zero rows read and stored.
    showProgress(0, 0);
}

DbConnection& TfrmImport::conn() const {
    return *frmDM()->conQ;
}

void TfrmImport::OpenFor(const QString& table) {
    const QString file =
        seams().openFileName(parentWidget(), QStringLiteral("打开"), QString(),
                             QStringLiteral("Microsoft Excel 工作簿 (*.xls *.xlsx *.XLS *.XLSX)"));
    // An empty name means the file dialog was cancelled; a workbook that cannot be read has
    // already been reported by LoadWorkbook.
    if (file.isEmpty() || !LoadWorkbook(file, table))
        return;
    seams().execModal(this);
}

bool TfrmImport::LoadWorkbook(const QString& file, const QString& table) {
    WorkbookInfo info;
    try {
        info = ReadWorkbookInfo(file);
    } catch (const WorkbookError&) {
        ShowInformation(parentWidget(), QStringLiteral("打开Excel文件失败，导入数据的工作将无法完成！"));
        return false;
    }
    m_file = file;
    ImportType = table;
    // State from any earlier workbook is dropped before the new sheet is read, so a cancelled
    // reading leaves no old sheet or failures behind.
    m_sheet = SheetData();
    showFailures({});
    showProgress(0, 0);
    // The match is exact, case included. For example, sheets {Data, Sheet1} select index 1; with
    // no Sheet1, the workbook's active sheet index is used.
    const int sheet1 = int(info.sheetNames.indexOf(QStringLiteral("Sheet1")));
    {
        // Blocked so that filling the combo does not fire its slot and read the sheet twice; the
        // reading follows explicitly below.
        const QSignalBlocker block(cbbSheet);
        cbbSheet->clear();
        cbbSheet->addItems(info.sheetNames);
        cbbSheet->setCurrentIndex(sheet1 >= 0 ? sheet1 : info.activeSheet);
    }
    try {
        if (!showSheet(cbbSheet->currentText()))
            return false; // the user cancelled the reading
    } catch (const WorkbookError&) {
        ShowInformation(parentWidget(), QStringLiteral("打开Excel文件失败，导入数据的工作将无法完成！"));
        return false;
    }
    return true;
}

bool TfrmImport::showSheet(const QString& name) {
    // A sheet of many rows takes a while: it is read off the window thread, behind a box that cancels.
    SheetData sheet;
    const QString file = m_file;
    // Before the dialog is shown, as when called from LoadWorkbook, the wait box is parented to
    // the opener. The sheet is read into a local and moved into m_sheet only after success, so a
    // cancel or an exception leaves the shown sheet untouched.
    if (!RunInBackground(isVisible() ? this : parentWidget(), QStringLiteral("正在读取工作表，请稍候……"),
                         [&](TaskProgress& progress) {
                             // Each progress callback checks for cancellation, so a cancel takes
                             // effect between callbacks rather than only at the end.
                             sheet = ReadSheet(file, name, [&](int) { ThrowIfCancelled(&progress); });
                         }))
        return false;
    showSheetData(std::move(sheet));
    return true;
}

void TfrmImport::showSheetData(SheetData sheet) {
    m_sheet = std::move(sheet);
    // A newly read sheet has not been imported, so the repeat-import question is off again.
    m_imported = false;
    lblCount->setText(QStringLiteral("Excel中共有 %1 条数据。").arg(m_sheet.dataRowCount()));
    showFailures({});
    showProgress(0, 0);
    fillMapping();
}

void TfrmImport::fillMapping() {
    m_rows = LoadMappingRows(conn(), ImportType);
    // The leading empty choice lets a field map to no column; empty headings are skipped and
    // repeated ones listed once.
    QStringList choices{QString()};
    for (const QString& h : m_sheet.headings())
        if (!h.isEmpty() && !choices.contains(h))
            choices << h;
    // Resetting to zero first drops the old rows' items and drop-downs before the new count is
    // set.
    grdMapping->setRowCount(0);
    grdMapping->setRowCount(int(m_rows.size()));
    QWidget* previous = grdMapping;
    for (int r = 0; r < m_rows.size(); ++r) {
        const MappingRow& row = m_rows[r];
        grdMapping->setItem(r, 0, readOnlyItem(row.name));
        auto* box = new QComboBox(grdMapping);
        box->setObjectName(QStringLiteral("cbbHeading_") + row.field);
        box->setAccessibleName(row.name);
        box->addItems(choices);
        // A heading kept from an earlier workbook stays shown as it is stored, though it matches no
        // column of this sheet.
        if (!choices.contains(row.remark))
            box->addItem(row.remark);
        box->setCurrentText(row.remark);
        // Connected after setCurrentText, so showing the stored heading does not save it again.
        // The grid and m_rows are rebuilt together only here, so drop-down r always matches
        // m_rows[r].
        connect(box, &QComboBox::currentTextChanged, this,
                Guarded(this, [this, r](const QString& heading) { headingChosen(r, heading); }));
        grdMapping->setCellWidget(r, 1, box);
        setTabOrder(previous, box);
        previous = box;
    }
    setTabOrder(previous, chkMakeCode);
}

void TfrmImport::headingChosen(int row, const QString& heading) {
    // Saved to the database first; m_rows follows only when the save returns, so it keeps
    // mirroring what is stored, which btnImportClick compares against.
    SaveMappingHeading(conn(), m_rows[row].id, heading);
    m_rows[row].remark = heading;
}

void TfrmImport::showFailures(const QList<RowFailure>& failures) {
    grdFailures->setRowCount(0);
    grdFailures->setRowCount(int(failures.size()));
    for (int i = 0; i < failures.size(); ++i) {
        const RowFailure& f = failures[i];
        // A row number of 0 or below leaves the first cell blank; btnImportClick uses 0 for a
        // failure of the whole import.
        grdFailures->setItem(i, 0, readOnlyItem(f.row > 0 ? QString::number(f.row) : QString()));
        grdFailures->setItem(i, 1, readOnlyItem(f.column));
        grdFailures->setItem(i, 2, readOnlyItem(f.reason));
    }
    grdFailures->setVisible(!failures.isEmpty());
    lblFailures->setVisible(!failures.isEmpty());
}

void TfrmImport::showProgress(int read, int stored) {
    // The range is the data row count but at least 1, and stored is clamped to it. For example, an
    // empty sheet gives a 0–1 bar instead of 0–0.
    pbImport->setRange(0, std::max(1, m_sheet.dataRowCount()));
    pbImport->setValue(std::min(stored, pbImport->maximum()));
    pbImport->setFormat(QStringLiteral("已读取 %1 行，已保存 %2 行").arg(read).arg(stored));
}

void TfrmImport::btnImportClick() {
    // A second click after a success would store every row again (with generated codes nothing stops it).
    if (m_imported &&
        !AskQuestion(this,
                     QStringLiteral(
                         "这张工作表的数据刚才已经导入。再次导入会把这些数据再保存一次，确定要再次导入吗？")))
        return;
    // Nothing is imported with a mapping the grid does not show.
    if (!sameMapping(LoadMappingRows(conn(), ImportType), m_rows)) {
        fillMapping();
        ShowInformation(this, QStringLiteral("字段映射已在其他工作站上修改，现已重新显示。请检查后再导入。"));
        return;
    }
    // Everything the worker needs is copied into locals here, so the task reads no widget or
    // member of the dialog.
    const QList<MappingRow> mapping = m_rows;
    const QStringList headings = m_sheet.headings();
    ImportRequest request{ImportType, {}, chkMakeCode->isChecked()};
    const ConnectionSettings settings = conn().settings();
    const QString file = m_file;
    const QString sheetName = m_sheet.name;
    // The number of all sheet rows plus the number of data rows make the bar's first total. The
    // worker replaces it with the real counts once the sheet has been read again.
    const int sheetRows = std::max(1, int(m_sheet.rows.size()));
    const int dataRows = m_sheet.dataRowCount();
    showFailures({});
    showProgress(0, 0);

    // The worker writes these counters, and the timer on the window thread polls them every 100 ms
    // to move the bar.
    std::atomic<int> read{0};
    std::atomic<int> stored{0};
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] { showProgress(read.load(), stored.load()); });
    poll.start(100);
    ImportOutcome outcome;
    QString error;
    bool finished = false;
    bool headingsChanged = false;
    SheetData changed; // the sheet read again, when its headings are no longer the ones shown
    try {
        // The worker has a connection of its own: a connection serves only the thread that opened it.
        finished =
            RunInBackground(this, QStringLiteral("正在导入数据，请稍候……"), [&](TaskProgress& progress) {
                DbConnection worker;
                QString openError;
                if (!worker.open(settings, &openError))
                    throw DatabaseError(openError);
                // One bar over both steps: the sheet rows read, then the records stored.
                progress.total = sheetRows + dataRows;
                const SheetData rows = ReadSheet(file, sheetName, [&](int n) {
                    // The count includes the heading row, so 11 rows read show as 10, and 0 stays
                    // 0 rather than going negative.
                    read = std::max(0, n - 1);
                    progress.done = n;
                    ThrowIfCancelled(&progress);
                });
                // The workbook may have been saved again since it was shown: the map is only sound
                // for the headings the user mapped.
                if (rows.headings() != headings) {
                    changed = rows;
                    headingsChanged = true;
                    return;
                }
                request.map = BuildImportMap(mapping, headings);
                // The total is reset from the sheet just read. For example, 101 rows with 100 data
                // rows give 201, and storing record n puts the bar at 101 + n.
                progress.total = int(rows.rows.size()) + rows.dataRowCount();
                outcome = RunImport(worker, request, rows, &progress, [&](int n) {
                    stored = n;
                    progress.done = int(rows.rows.size()) + n;
                });
            });
    } catch (const ImportError& e) {
        error = e.message();
    } catch (const WorkbookError& e) {
        error = e.message();
    } catch (const DatabaseError& e) {
        error = e.message();
    }
    poll.stop();
    // The changed sheet replaces the one shown, which also clears m_imported and refills the
    // mapping grid for the new headings.
    if (headingsChanged) {
        showSheetData(std::move(changed));
        ShowInformation(this, QStringLiteral("Excel文件已经改变，已重新读取。请检查字段映射后再导入。"));
        return;
    }
    // The bar shows what was actually stored, taken from the outcome rather than the last polled
    // counter.
    showProgress(read.load(), outcome.stored);
    if (!error.isEmpty()) {
        showFailures({RowFailure{0, QString(), error}});
        ShowInformation(this, ImportFailedMessage());
    } else if (!finished) {
        ShowInformation(this, QStringLiteral("导入已取消，没有保存任何数据。"));
    } else if (!outcome.succeeded()) {
        showFailures(outcome.failures);
        ShowInformation(this, ImportFailedMessage());
    } else {
        // Set only on full success, so the next click asks before the same sheet is imported
        // again.
        m_imported = true;
        refreshSharedTable();
        ShowInformation(this, QStringLiteral("导入数据：%1条").arg(outcome.stored));
    }
}

void TfrmImport::refreshSharedTable() {
    // The screens share the data module's table: the new rows show there without a restart.
    TfrmDM* dm = frmDM();
    TableObject* shared =
        ImportType.compare(QStringLiteral("T_Goods"), Qt::CaseInsensitive) == 0  ? dm->tblT_Goods
        : ImportType.compare(QStringLiteral("T_Cout"), Qt::CaseInsensitive) == 0 ? dm->tblT_Cout
                                                                                 : nullptr;
    // Refreshed only when open and browsing, so a row being edited on another screen is not
    // disturbed; other import types have no shared table.
    if (shared && shared->isActive() && shared->state() == DataState::Browse)
        shared->refresh();
}
