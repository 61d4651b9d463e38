#pragma once

#include "ReportEngine.h"

// Like the PDF export, both count pages in `progress` and throw TaskCancelled, leaving the file as it
// was, once it is cancelled.

// A workbook with every page's texts in the cells their positions fall in: one column per distinct
// left edge, one row per distinct top edge, pages one under the other.
bool ExportReportXlsx(const PreparedReport& report, const QString& file, QString* error,
                      TaskProgress* progress = nullptr);
// An RTF document with each page's texts line by line (a line per top edge, tabs between the texts)
// and a page break between pages.
bool ExportReportRtf(const PreparedReport& report, const QString& file, QString* error,
                     TaskProgress* progress = nullptr);
