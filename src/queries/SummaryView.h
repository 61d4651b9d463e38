#pragma once

#include "domain/queries/DetailSummary.h"

#include <QWidget>

class QChartView;
class QLabel;
class QTableWidget;

// The summary of a detail query: the figures per goods name or counterparty in a table, the largest
// groups by amount as a bar chart and, for a period longer than a month, the amounts by month.
class SummaryView : public QWidget {
    Q_OBJECT
public:
    // The bar chart shows this many groups at most.
    static constexpr int kTopGroups = 10;

    explicit SummaryView(QWidget* parent = nullptr);

    void setSummary(const DetailSummary& summary);
    void clear();
    bool hasSummary() const { return m_has; }
    const DetailSummary& summary() const { return m_summary; }
    QTableWidget* table() const { return tblSummary; }
    QChartView* topChart() const { return chvTop; }
    QChartView* monthChart() const { return chvMonths; }

    // Writes the charts as a picture: PNG, or PDF for a name ending in ".pdf" (any case). False with
    // the reason when the file cannot be written; nothing is left behind then.
    bool saveCharts(const QString& file, QString* error) const;

private:
    void fillTable();
    void fillTopChart();
    void fillMonthChart();

    DetailSummary m_summary;
    bool m_has = false;
    QLabel* lblTotals;
    QTableWidget* tblSummary;
    QWidget* pnlCharts;
    QChartView* chvTop;
    QChartView* chvMonths;
};
