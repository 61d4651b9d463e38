#pragma once

#include "reportcore/ReportEngine.h"

#include <QString>
#include <optional>

// The data module's report datasets: "Bill", "BillDetail", "Goods", "Cout", "Company", "Model" (the
// sample demands) and "Send" (the sample shipments).
ReportData DataModuleSources();

// Every print entry goes through here: the template at the path under the program folder (such as
// "\Reports\Rpt_01.fr3"), run over the data module's sources and shown in the modal preview. The
// sources are copied first; the pages are laid out on a worker thread behind a progress box whose
// Cancel shows nothing. A missing template shows an empty page; a broken one reaches the error box
// and shows nothing.
void ShowReport(const QString& relativePath);
// The template file a print entry's path names under the program folder (an absolute path).
QString ReportTemplateFile(const QString& relativePath);
// The preparing part of ShowReport, for whatever is done with the pages afterwards (the preview, a
// mail): empty when it was cancelled or failed (the error box has said why).
std::optional<PreparedReport> PrepareReportFile(const QString& relativePath);
// The template file the last print entry ran (an absolute path), empty before the first: the report
// designer opens on it.
QString LastPrintedTemplate();
