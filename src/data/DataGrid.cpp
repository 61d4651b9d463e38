/*
 * A table view over a DataSource's TableObject, selecting single whole rows, which keeps the
 * grid's current row and the dataset's record in step both ways. followDataSet moves the selection
 * to recNo under m_syncing, so the currentRowChanged it causes does not move the dataset back;
 * rowChosen moves the dataset when the user picks a row. applyColumns shows, orders, titles and
 * sizes the configured columns and runs again after every model reset.
 */
#include "DataGrid.h"

#include "FieldBinder.h"
#include "TableModel.h"
#include "TableObject.h"

#include <QHeaderView>

DataGrid::DataGrid(DataSource* source, QWidget* parent)
    : QTableView(parent), m_source(source), m_model(new TableModel(source->dataSet(), this)) {
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    TableObject* t = source->dataSet();
    // A model reset drops column state, so hiding, order and titles are reapplied and the current
    // record is selected again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        followDataSet();
    });
    connect(t, &TableObject::currentChanged, this, &DataGrid::followDataSet);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowChosen(current); });
    applyColumns();
    followDataSet();
}

void DataGrid::setColumns(const QList<GridColumn>& columns) {
    m_columns = columns;
    applyColumns();
}

void DataGrid::setReadOnly(bool readOnly) {
    m_model->setReadOnly(readOnly);
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
}

void DataGrid::setFitColumns(bool fit) {
    m_fit = fit;
    applyColumns();
}

void DataGrid::applyColumns() {
    TableObject* t = m_source->dataSet();
    QHeaderView* header = horizontalHeader();
    const int count = m_model->columnCount();
    m_model->clearColumnTitles();
    // With no configured columns every field shows, under the model's own titles.
    if (m_columns.isEmpty()) {
        for (int i = 0; i < count; ++i)
            setColumnHidden(i, false);
    } else {
        for (int i = 0; i < count; ++i)
            setColumnHidden(i, true);
        int visual = 0;
        for (const GridColumn& c : m_columns) {
            const int logical = t->fieldIndex(c.field);
            // A configured field the dataset lacks is skipped without using up a visual position.
            if (logical < 0)
                continue;
            setColumnHidden(logical, false);
            // Sections move in the order of m_columns, so the first field found ends up leftmost.
            header->moveSection(header->visualIndex(logical), visual++);
            m_model->setColumnTitle(logical, c.title);
            if (c.width > 0)
                setColumnWidth(logical, c.width);
        }
    }
    header->setSectionResizeMode(m_fit ? QHeaderView::Stretch : QHeaderView::Interactive);
}

void DataGrid::followDataSet() {
    TableObject* t = m_source->dataSet();
    const int row = t->isActive() ? t->recNo() : -1;
    // Nothing changes when the grid already stands on the record, which also ends repeated calls.
    if (row == currentIndex().row())
        return;
    m_syncing = true;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        // The current column is kept; without one the leftmost visual column is used.
        int column = currentIndex().isValid() ? currentIndex().column() : horizontalHeader()->logicalIndex(0);
        const QModelIndex idx = m_model->index(row, std::max(0, column));
        selectionModel()->setCurrentIndex(idx,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    }
    m_syncing = false;
}

void DataGrid::rowChosen(const QModelIndex& current) {
    if (m_syncing || !current.isValid())
        return;
    TableObject* t = m_source->dataSet();
    if (t->state() != DataState::Browse) {
        followDataSet(); // a changed row is saved or cancelled first, never left by a click
        return;
    }
    t->moveTo(current.row());
}
