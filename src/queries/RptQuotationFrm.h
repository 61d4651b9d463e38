#pragma once

#include "domain/queries/DetailQuery.h"

#include <QWidget>

class DataGrid;
class DataSource;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class SummaryView;
class TableObject;

// "询价报价查询及汇总": document lines of one type (or all) whose document is valid in a period,
// narrowed by goods name (first tab) or counterparty (second tab), in a grid and summarised by that
// name with charts. The filter group and the views move onto the tab shown.
class TfrmRptQuotation : public QWidget {
    Q_OBJECT
public:
    explicit TfrmRptQuotation(QWidget* parent = nullptr);
    ~TfrmRptQuotation() override;

    DetailQueryKind mode() const { return m_mode; }
    // The request the boxes make now.
    DetailQueryRequest request() const;
    TableObject* query() const { return m_query; }
    DataGrid* grid() const { return dbgrdhRptQuotation; }
    SummaryView* summaryView() const { return m_summary; }

    void btnShowClick();
    void btnExportClick();
    void btnObjectClick();
    void btnPictureClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void tabShown(int index);
    void viewShown(int index);
    // Sums the rows the grid shows into the summary view, when it is in sight; otherwise later.
    void refreshSummary();
    bool summaryShown() const;

    QTabWidget* pcRpt;
    QVector<QWidget*> m_pages;
    QWidget* pnlShared;
    QComboBox* cbbDJ;
    QLabel* lblObject;
    QLineEdit* edtObjField;
    QToolButton* btnObject;
    QDateEdit* edtBegin;
    QDateEdit* edtEnd;
    QPushButton* btnShow;
    QPushButton* btnExport;
    QPushButton* btnPrint;
    QTabWidget* pcView;
    DataGrid* dbgrdhRptQuotation;
    SummaryView* m_summary;
    QPushButton* btnPicture;
    TableObject* m_query;
    DataSource* m_source;
    DetailQueryKind m_mode = DetailQueryKind::Goods;
    DetailQueryRequest m_shown; // the request whose rows the grid holds
    bool m_summaryStale = true;
};
