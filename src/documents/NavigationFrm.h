#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

class DataGrid;
class FieldBinder;
class QAction;
class QLineEdit;
class QTabWidget;

// "询价报价": one tab per document type on the left; one block (toolbar, header grid above, line
// grid below) moves onto the tab shown. The grids show the data module's shared tables, so the
// document chosen here is the one the editor opens on.
class TfrmNavigation : public QWidget {
    Q_OBJECT
public:
    explicit TfrmNavigation(QWidget* parent = nullptr);
    ~TfrmNavigation() override;

    // The document type of the tab last shown, or last set through the tab steps.
    QString currentType() const { return m_type; }
    // The steps of the type's tab without showing it: the block moves onto the tab and the header
    // table is filtered to the type, which becomes the current one.
    void runTabSteps(const QString& type);

    void btnNewClick();
    void btnBrowseClick();
    // "供应报价比较" on the current inquiry of the KX tab; a quotation made there opens in the editor.
    void btnCompareClick();
    void btnRefreshClick();
    void btnExportClick();

    DataGrid* headerGrid() const { return dbgrdhBill; }
    DataGrid* lineGrid() const { return dbgrdhBillDetail; }

private:
    void tabShown(int index);
    void openEditor(const QString& caption);

    QTabWidget* pcBill;
    QVector<QWidget*> m_pages;
    QWidget* pnlShared;
    QAction* btnNew;
    QAction* btnBrowse;
    QAction* btnCompare;
    QAction* btnRefresh;
    QAction* btnExport;
    QLineEdit* edtFormula;
    DataGrid* dbgrdhBill;
    DataGrid* dbgrdhBillDetail;
    FieldBinder* m_lineFields;
    QString m_type;
};
