#pragma once

#include "ReportTemplate.h"

#include <QByteArray>
#include <QString>

// The template in the file format the parser reads: ParseReportTemplate(WriteReportTemplate(t))
// gives t again. Attributes a file stated are written again even where they repeat a default, and
// attributes the program does not know are carried through, so a file opened and saved unchanged
// keeps its attributes.
QByteArray WriteReportTemplate(const ReportTemplate& layout);

// Writes the template into `path` through a temporary file that replaces the old one only once it is
// complete. Throws ReportError with the reason when it cannot; the old file is then left as it was.
void SaveReportTemplate(const ReportTemplate& layout, const QString& path);

// A new report: A4 portrait, 10 mm margins, the default font, no bands.
ReportTemplate NewReportTemplate();

// Whether two templates print the same: page, bands and items with all their attributes (the file
// name, and which attributes a file stated, do not count).
bool SameTemplate(const ReportTemplate& a, const ReportTemplate& b);
// The first difference, in words, for test messages; empty when the templates are the same.
QString TemplateDifference(const ReportTemplate& a, const ReportTemplate& b);
