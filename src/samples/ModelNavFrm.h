#pragma once

#include <QWidget>

class DataGrid;
class QAction;
class QTabWidget;
class QToolBar;

// The samples navigator: the sample demands (T_Model) and the sample shipments (T_Send) in two
// read-only grids on tabs at its left side, with one toolbar that moves onto the tab shown. The
// grids show the data module's shared tables, the ones the demand and shipment screens edit; those
// screens are opened through SampleLinks.
class TfrmModelNav : public QWidget {
    Q_OBJECT
public:
    explicit TfrmModelNav(QWidget* parent = nullptr);

    // "Model" while the demand tab is shown, "Send" while the shipment tab is.
    QString NavType;

    DataGrid* modelGrid() const { return grdModel; }
    DataGrid* sendGrid() const { return grdSend; }

    void btnNewClick();
    void btnViewClick();
    void btnRefreshClick();
    void btnExportClick();

private:
    void tabShown(int index);
    DataGrid* shownGrid() const;

    QTabWidget* pcNav;
    QToolBar* tbNav;
    QAction* btnNew;
    QAction* btnView;
    QAction* btnRefresh;
    QAction* btnExport;
    DataGrid* grdModel;
    DataGrid* grdSend;
};
