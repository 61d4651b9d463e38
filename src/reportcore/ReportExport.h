#pragma once

#include "ReportEngine.h"

// Like the PDF export, both count pages in `progress` and throw TaskCancelled, leaving the file as it
// was, once it is cancelled.

// A workbook with every page's texts in the cells their positions fall in: one column between each
// two edges of the texts in the table bands, a right-aligned text in the column its right edge closes
// (a total under its amounts), one row per distinct top edge, pages one under the other. Texts of
// number items go in as numbers in the format they show, after a currency sign or code as well. A
// text longer than a cell holds is cut to the cell limit, and `warning` names the sheet's rows.
bool ExportReportXlsx(const PreparedReport& report, const QString& file, QString* error,
                      TaskProgress* progress = nullptr, QString* warning = nullptr);
// An RTF document on the template's paper with each band laid out as a table row (a row per top edge
// of its texts), each text in a cell as wide as its box, and a page break between pages.
bool ExportReportRtf(const PreparedReport& report, const QString& file, QString* error,
                     TaskProgress* progress = nullptr);
