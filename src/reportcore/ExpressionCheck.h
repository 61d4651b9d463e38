#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The verdict on a text with [expressions] as the report would run it.
struct ExpressionProblem {
    bool ok = true;
    int position = -1; // in the text: where the first broken expression or its refused sign starts
    QString message;   // why, in the words the report would stop with
};

// One data source the templates may read, with its fields.
struct ReportSourceFields {
    QString name; // as templates write it: "Bill", "BillDetail", ...
    QString table;
    QStringList fields;
};

// The sources the program offers its templates, with the fields of their tables.
const QList<ReportSourceFields>& ReportSources();

// Checks every [expression] of the text with the report engine's own rules and parser over the
// program's sources (empty rows), without running it. The variables (Page, Line, ...) and the
// registered functions (RegisteredReportFunctions) are known names.
ExpressionProblem CheckReportExpression(const QString& textWithBrackets);
