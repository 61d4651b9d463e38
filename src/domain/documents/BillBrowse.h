#pragma once

#include "core/TableObject.h"

#include <QList>
#include <QString>

// How the document navigator shows the four document types: its tabs, the header filter of a type
// and the re-reading of headers and lines. Kept apart from the window so tests call it directly.

struct BillTab {
    QString type;    // "KX", "XG", "GB", "BJ"
    QString caption; // the tab's caption
};
// The tabs in the order they are shown; the first is shown when the navigator opens.
const QList<BillTab>& BillTabs();
// The tab of a document type; -1 for any other text.
int BillTabIndex(const QString& type);

// The header filter of a type: Identifier equals the type.
QList<FilterCondition> BillTypeFilter(const QString& type);
// Filters the header table to the type and switches the filter on. A header being inserted or
// edited is refused (a database error) and the filter is left as it was.
void FilterBillsByType(TableObject& headers, const QString& type);

// Whether either table holds an insert or an edit not yet saved.
bool BillChangePending(const TableObject& headers, const TableObject& lines);
// Reads headers and lines again from the database: the filter in force stays and the first header
// it lets through becomes current. Returns false and touches nothing while a change is pending, so
// a refresh never throws away what the user typed. A database error is thrown; the tables may then
// be left closed, showing nothing until a refresh succeeds.
bool RereadBills(TableObject& headers, TableObject& lines);
