#pragma once

#include "domain/documents/AwokeQuery.h"

#include <QDialog>

class DataGrid;
class DataSource;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QShowEvent;
class QTabWidget;
class TableObject;

// "时效预警": documents (first tab) or document lines (second tab) still in progress whose validity
// date falls in the period, or all of them. One filter group moves onto the tab shown; the rows come
// from the statements of core/AwokeQuery.
class TfrmAwoke : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAwoke(QWidget* parent = nullptr);

    AwokeMode mode() const { return m_mode; }
    DataGrid* headerGrid() const { return dbgrdhBT; }
    DataGrid* lineGrid() const { return dbgrdhMx; }

    void btnQueryClick();
    void btnAllClick();
    void btnExportClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void tabShown(int index);
    void resetPeriod();
    void list(const AwokeStatement& statement);
    TableObject* result() const;
    DataGrid* grid() const;

    QLabel* lblTitle;
    QTabWidget* pcAwoke;
    QWidget* tsBT;
    QWidget* tsMx;
    QGroupBox* gbFilter;
    QComboBox* cbbAwoke;
    QDateTimeEdit* edtBegin;
    QDateTimeEdit* edtEnd;
    QPushButton* btnQuery;
    QPushButton* btnAll;
    QPushButton* btnExport;
    QPushButton* btnPrint;
    DataGrid* dbgrdhBT;
    DataGrid* dbgrdhMx;
    TableObject* m_headers;
    TableObject* m_lines;
    AwokeMode m_mode = AwokeMode::Headers;
};
