#pragma once

#include "core/ExportWriters.h"
#include "domain/queries/DetailQuery.h"

#include <QDate>
#include <QList>
#include <QString>

class TableObject;

// The lines of one goods name or one counterparty in a detail query's result.
struct SummaryGroup {
    QString name; // as stored; empty for lines without one
    int lines = 0;
    double quantity = 0; // TNumber
    double amount = 0;   // TMoney
    int priced = 0;      // lines with a price; the price figures below are over these
    double lowPrice = 0;
    double highPrice = 0;
    // The amounts and quantities of the priced lines whose amount is stored: the average price
    // weighs each line by its quantity, as the amounts do.
    double pricedAmount = 0;
    double pricedQuantity = 0;
    bool hasAveragePrice() const { return pricedQuantity != 0; }
    double averagePrice() const { return hasAveragePrice() ? pricedAmount / pricedQuantity : 0; }
};

struct MonthAmount {
    QDate month; // its first day
    double amount = 0;
};

struct DetailSummary {
    DetailQueryKind kind = DetailQueryKind::Goods;
    QList<SummaryGroup> groups; // by amount, largest first; equal amounts by name
    SummaryGroup total;         // every line together (its name empty)
    // The amounts by month of the documents' validity date, every month of the period in order
    // (months without lines too); empty for a period of a month or less. A period longer than
    // kMaxSummaryMonths (such as one running to the date box's last day) lists only the months from
    // the first to the last that holds lines, so the chart stays readable and quick.
    QList<MonthAmount> months;
};

inline constexpr int kMaxSummaryMonths = 120;

// Whether the period is longer than a month, so the amounts by month are worth showing.
bool SummaryShowsMonths(const QDate& begin, const QDate& end);
// Sums the rows the table shows (after its filters) by goods name or by counterparty.
DetailSummary SummariseDetail(const TableObject& table, DetailQueryKind kind, const QDate& begin,
                              const QDate& end);
// The figures as an export table: one row per group and a last row of totals.
ExportTable SummaryExportTable(const DetailSummary& summary);
// What each column of that table holds, where its caption does not say it all (empty otherwise).
QStringList SummaryColumnTips();
// The caption of a group's name column and the text shown for an empty name.
QString SummaryNameCaption(DetailQueryKind kind);
QString SummaryNameText(const QString& name);
