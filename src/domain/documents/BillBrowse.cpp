/*
 * Supplies the document navigator's fixed tab list and maps a type code to its tab. It also builds
 * the header filter on Identifier and applies it. RereadBills checks BillChangePending first, so
 * both tables are reread only when neither holds an insert or edit.
 */
#include "domain/documents/BillBrowse.h"

const QList<BillTab>& BillTabs() {
    static const QList<BillTab> tabs = {
        {QStringLiteral("KX"), QStringLiteral("客户询价")},
        {QStringLiteral("XG"), QStringLiteral("问询供应")},
        {QStringLiteral("GB"), QStringLiteral("供应报价")},
        {QStringLiteral("BJ"), QStringLiteral("报价客户")},
    };
    return tabs;
}

// A linear search over the four tabs: "XG" gives 1, while an empty or unknown type gives -1.
int BillTabIndex(const QString& type) {
    const QList<BillTab>& tabs = BillTabs();
    for (int i = 0; i < tabs.size(); ++i)
        if (tabs[i].type == type)
            return i;
    return -1;
}

QList<FilterCondition> BillTypeFilter(const QString& type) {
    return {FilterCondition{QStringLiteral("Identifier"), FilterCondition::Op::Equal, type}};
}

void FilterBillsByType(TableObject& headers, const QString& type) {
    headers.setFilter(BillTypeFilter(type));
    headers.setFiltered(true);
}

bool BillChangePending(const TableObject& headers, const TableObject& lines) {
    for (const TableObject* t : {&headers, &lines})
        if (t->state() == DataState::Insert || t->state() == DataState::Edit)
            return true;
    return false;
}

bool RereadBills(TableObject& headers, TableObject& lines) {
    if (BillChangePending(headers, lines))
        return false;
    // Closed and opened anew rather than refreshed in place: the first header of the type becomes
    // current, and the lines are read for it.
    lines.close();
    // Lines close first and open last, so they are read only after the reopened headers have their
    // new current row.
    headers.close();
    headers.open();
    lines.open();
    return true;
}
