/*
 * Shows a DetailSummary as a totals line, a read-only table and two charts: the top groups by
 * amount as horizontal bars, and amounts per month as vertical bars. setSummary keeps the summary
 * and refills all three from it; clear returns to the empty state. The month chart is hidden
 * whenever there are no months. saveCharts grabs the chart panel as shown on screen and writes it
 * as a PDF page or a PNG, depending on the file name.
 */
#include "SummaryView.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

QString money(double v) {
    // Two fixed decimals: 1234.5 becomes "1234.50".
    return QString::number(v, 'f', 2);
}

// A chart without animation, so a picture saved right after filling shows the final bars.
QChart* plainChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    return chart;
}

// A name short enough for an axis label.
QString axisLabel(const QString& name) {
    const QString shown = SummaryNameText(name);
    // Longer than 16 characters becomes 15 plus an ellipsis, so a 20-character name shows 16
    // characters; a name of exactly 16 stays whole.
    return shown.size() > 16 ? shown.left(15) + u'…' : shown;
}

} // namespace

SummaryView::SummaryView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("summaryView"));
    lblTotals = new QLabel(this);
    lblTotals->setObjectName(QStringLiteral("lblTotals"));

    tblSummary = new QTableWidget(this);
    tblSummary->setObjectName(QStringLiteral("tblSummary"));
    tblSummary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblSummary->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblSummary->verticalHeader()->hide();
    lblTotals->setBuddy(tblSummary);

    pnlCharts = new QWidget(this);
    pnlCharts->setObjectName(QStringLiteral("pnlCharts"));
    chvTop = new QChartView(plainChart(QString()), pnlCharts);
    chvTop->setObjectName(QStringLiteral("chvTop"));
    chvTop->setRenderHint(QPainter::Antialiasing);
    chvTop->setMinimumHeight(220);
    chvMonths = new QChartView(plainChart(QString()), pnlCharts);
    chvMonths->setObjectName(QStringLiteral("chvMonths"));
    chvMonths->setRenderHint(QPainter::Antialiasing);
    chvMonths->setMinimumHeight(220);
    chvMonths->hide();
    auto* charts = new QHBoxLayout(pnlCharts);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->addWidget(chvTop, 1);
    charts->addWidget(chvMonths, 1);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(tblSummary);
    split->addWidget(pnlCharts);
    split->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblTotals);
    layout->addWidget(split, 1);
    // Starts in the empty state, with the month chart hidden.
    clear();
}

void SummaryView::clear() {
    m_summary = DetailSummary();
    m_has = false;
    lblTotals->setText(QStringLiteral("汇总（请先查询）："));
    tblSummary->clear();
    tblSummary->setRowCount(0);
    tblSummary->setColumnCount(0);
    // Only the series are removed here; the fill methods remove the axes before adding new ones.
    chvTop->chart()->removeAllSeries();
    chvMonths->hide();
}

void SummaryView::setSummary(const DetailSummary& summary) {
    m_summary = summary;
    m_has = true;
    const SummaryGroup& t = summary.total;
    lblTotals->setText(QStringLiteral("汇总：共 %1 个%2，%3 行明细，数量合计 %4，金额合计 %5：")
                           .arg(summary.groups.size())
                           .arg(SummaryNameCaption(summary.kind).left(2))
                           .arg(t.lines)
                           .arg(money(t.quantity), money(t.amount)));
    fillTable();
    fillTopChart();
    fillMonthChart();
}

void SummaryView::fillTable() {
    // The same rows and texts as the export of the summary.
    const ExportTable rows = SummaryExportTable(m_summary);
    // Sorting stays off while items are set, so rows cannot move between setItem calls.
    tblSummary->setSortingEnabled(false);
    tblSummary->clear();
    tblSummary->setColumnCount(int(rows.captions.size()));
    tblSummary->setHorizontalHeaderLabels(rows.captions);
    const QStringList tips = SummaryColumnTips();
    // Tips beyond the column count are ignored.
    for (int c = 0; c < tips.size() && c < tblSummary->columnCount(); ++c)
        tblSummary->horizontalHeaderItem(c)->setToolTip(tips[c]);
    tblSummary->setRowCount(rows.rowCount);
    for (int r = 0; r < rows.rowCount; ++r) {
        const QVector<ExportCell> cells = rows.row(r);
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c].text);
            if (cells[c].numeric)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tblSummary->setItem(r, c, item);
        }
    }
    tblSummary->resizeColumnsToContents();
}

void SummaryView::fillTopChart() {
    QChart* chart = chvTop->chart();
    chart->removeAllSeries();
    // Old axes are removed, so refills do not stack axes on the chart.
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    // The first kTopGroups groups in their stored order, or all of them when there are fewer.
    const int shown = std::min<int>(kTopGroups, int(m_summary.groups.size()));
    chart->setTitle(
        QStringLiteral("金额前 %1 名（按%2）").arg(shown).arg(SummaryNameCaption(m_summary.kind)));
    auto* set = new QBarSet(QStringLiteral("金额"));
    QStringList names;
    // The largest at the top: a horizontal bar chart draws its first category at the bottom.
    for (int i = shown - 1; i >= 0; --i) {
        *set << m_summary.groups[i].amount;
        names << axisLabel(m_summary.groups[i].name);
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* categories = new QBarCategoryAxis;
    categories->append(names);
    // The chart would cut every name to a bare ellipsis once a name is higher than its bar's share
    // of the height; the names are short already, and the view grows with the bars instead.
    categories->setTruncateLabels(false);
    // Each bar gets a font line plus 6 pixels, plus 120 for title and axis. With a 16-pixel font,
    // 10 bars need 340 pixels; a few bars keep the 220 floor.
    chvTop->setMinimumHeight(std::max(220, shown * (chvTop->fontMetrics().height() + 6) + 120));
    chart->addAxis(categories, Qt::AlignLeft);
    series->attachAxis(categories);
    auto* values = new QValueAxis;
    // Amount labels are shown as whole numbers.
    values->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);
    values->applyNiceNumbers(); // round steps, not the largest amount split in four
}

void SummaryView::fillMonthChart() {
    QChart* chart = chvMonths->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    // The chart is cleared before it is hidden, so a hidden chart holds nothing old.
    chvMonths->setVisible(!m_summary.months.isEmpty());
    if (m_summary.months.isEmpty())
        return;
    chart->setTitle(QStringLiteral("各月金额"));
    auto* set = new QBarSet(QStringLiteral("金额"));
    QStringList months;
    for (const MonthAmount& m : m_summary.months) {
        *set << m.amount;
        // One category per month, labelled year and month, in the order the summary lists them.
        months << m.month.toString(QStringLiteral("yyyy-MM"));
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* categories = new QBarCategoryAxis;
    categories->append(months);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    auto* values = new QValueAxis;
    values->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    values->applyNiceNumbers();
}

bool SummaryView::saveCharts(const QString& file, QString* error) const {
    // Grabs the panel as shown, so a hidden month chart is left out of the picture.
    const QPixmap picture = pnlCharts->grab();
    return WriteFileByName(
        file,
        [&picture](const QString& path, QString* why) {
            // The suffix check ignores case; any other name is written as PNG whatever its
            // extension.
            if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
                QPdfWriter pdf(path);
                pdf.setTitle(QStringLiteral("单据汇总图表"));
                pdf.setPageOrientation(QPageLayout::Landscape);
                QPainter painter;
                if (!painter.begin(&pdf)) {
                    *why = QStringLiteral("无法写入 PDF 文件。");
                    return false;
                }
                const QRect page = painter.viewport();
                // Scaled to the page's viewport with its aspect ratio kept, anchored at the top
                // left.
                const QSize size = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
                painter.drawPixmap(QRect(page.topLeft(), size), picture);
                // The painter's end result decides success, so a failure while finishing the PDF
                // is reported.
                return painter.end();
            }
            if (!picture.save(path, "PNG")) {
                *why = QStringLiteral("无法写入图片文件。");
                return false;
            }
            return true;
        },
        error);
}
