#pragma once

#include "widgets/DataGrid.h"

class QAction;

// The lines grid of the document editor: a data grid whose context menu exports the lines, switches
// the fit-columns mode and starts the calculator and the text editor.
class BillLinesGrid : public DataGrid {
    Q_OBJECT
public:
    explicit BillLinesGrid(DataSource* source, QWidget* parent = nullptr);

    QAction* mniExport;
    QAction* mniFit;
    QAction* mniCalc;
    QAction* mniNotepad;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void toggleFit();
};
