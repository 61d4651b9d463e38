#include "ShowReport.h"

#include "PreviewFrm.h"
#include "core/AppPaths.h"
#include "core/TableObject.h"
#include "widgets/BackgroundTask.h"
#include "widgets/DMFrm.h"
#include "widgets/MainWindowBase.h"
#include "widgets/Seams.h"

#include <QDir>

namespace {
QString g_lastPrinted;
} // namespace

QString LastPrintedTemplate() {
    return g_lastPrinted;
}

ReportData DataModuleSources() {
    ReportData data;
    TfrmDM* dm = frmDM();
    // The documents are read on first use; the other sources show what their screens opened.
    dm->use(dm->tblT_Bill);
    // The firm's profile is one row any station may change: the letterhead shows it as stored now,
    // not as it was read at the login. A profile being edited here is left as it is.
    TableObject* company = dm->use(dm->tblCompany);
    if (company->state() == DataState::Browse)
        company->refresh();
    for (const ReportDataset* ds : {&dm->frxDsBill, &dm->frxDsBillDetail, &dm->frxDsGoods, &dm->frxDsCout,
                                    &dm->frxDsCompany, &dm->frxDsModel, &dm->frxDsSend})
        data.addSource(ds->name, ds->source->dataSet());
    return data;
}

QString ReportTemplateFile(const QString& relativePath) {
    QString relative = relativePath;
    relative.replace(u'\\', u'/');
    while (relative.startsWith(u'/'))
        relative.remove(0, 1);
    return QDir(AppPaths::programDir()).filePath(relative);
}

std::optional<PreparedReport> PrepareReportFile(const QString& relativePath) {
    const QString programDir = AppPaths::programDir();
    const QString file = ReportTemplateFile(relativePath);
    g_lastPrinted = file;
    PreparedReport report;
    try {
        const ReportTemplate layout = LoadReportTemplate(file);
        // The table objects are read here, on their own thread; the pages are laid out on a worker.
        const ReportSnapshot rows = TakeReportSnapshot(layout, DataModuleSources());
        if (!RunInBackground(mainWindow(), QStringLiteral("正在生成报表……"), [&](TaskProgress& progress) {
                report = PrepareReport(layout, rows, programDir, {}, &progress);
            }))
            return std::nullopt; // cancelled
    } catch (const ReportError& e) {
        ShowError(mainWindow(), e.message());
        return std::nullopt;
    }
    return report;
}

void ShowReport(const QString& relativePath) {
    std::optional<PreparedReport> report = PrepareReportFile(relativePath);
    if (!report)
        return;
    TfrmPreview preview(std::move(*report), mainWindow());
    seams().execModal(&preview);
}
