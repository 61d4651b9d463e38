#pragma once

#include <QList>
#include <QString>
#include <QTableView>

class DataSource;
class TableModel;

// One column of a data grid: the field it shows and its title.
struct GridColumn {
    QString field;
    QString title;
    int width = 0; // pixels; 0 leaves the view's default
};

// A grid over a data source: shows the chosen columns in order with their titles and keeps its
// current row and the data set's current row together. Rows can only be changed while the data set
// browses, so a row being edited is never left by a click in the grid.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(DataSource* source, QWidget* parent = nullptr);

    TableModel* tableModel() const { return m_model; }
    // Shows only these columns, in this order; an empty list shows every field under its name.
    void setColumns(const QList<GridColumn>& columns);
    void setReadOnly(bool readOnly);
    // Stretches the shown columns over the grid's width.
    void setFitColumns(bool fit);

private:
    void applyColumns();
    void followDataSet();
    void rowChosen(const QModelIndex& current);

    DataSource* m_source;
    TableModel* m_model;
    QList<GridColumn> m_columns;
    bool m_fit = false;
    bool m_syncing = false;
};
