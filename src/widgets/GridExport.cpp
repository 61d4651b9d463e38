/*
 * Turns a data grid into an export table and writes that table to a file the user picks.
 * GridSnapshot fixes the shown columns and their captions at once. It hands back a row function
 * that reads and formats each record from the live table only when the writer asks for it.
 * ExportTableTo runs the save dialog, maps the chosen filter to a format and calls WriteExport in
 * a background task, then reports any error or warning. ExportGrid checks that the grid's dataset
 * is open, chains the two and then clears the selection.
 */
#include "GridExport.h"

#include "SaveTarget.h"

#include "DataGrid.h"
#include "FieldBinder.h"
#include "TableModel.h"
#include "core/TableObject.h"
#include "widgets/BackgroundTask.h"
#include "widgets/Seams.h"

#include <QDir>
#include <QHeaderView>

ExportTable GridSnapshot(DataGrid* grid) {
    ExportTable out;
    TableModel* model = grid->tableModel();
    if (!model)
        return out;
    QHeaderView* header = grid->horizontalHeader();
    QVector<int> shown;
    // Walks visual positions and maps each one to its logical column, so a column the user dragged
    // to the front (visual 0, logical 2) is exported first; hidden sections are dropped.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            shown << logical;
    }
    for (int c : shown)
        out.captions << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    TableObject* t = model->table();
    // An inactive table exports its captions with zero rows.
    out.rowCount = t->isActive() ? t->recordCount() : 0;
    // What each shown column needs, worked out once rather than per cell.
    struct Column {
        int column;
        int field;
        bool number;
        bool twoDecimals;
        bool pick;
    };
    QVector<Column> columns;
    for (int c : shown) {
        const int f = model->fieldOf(c);
        const GridColumn layout = model->columns().value(c);
        // A pick-list column never counts as a number, even over a numeric field, so the writer
        // gets its display text rather than the stored value.
        const bool number =
            f >= 0 && layout.pickKeys.isEmpty() &&
            (t->field(f).kind == ColumnKind::Number || t->field(f).kind == ColumnKind::Integer);
        columns.append({c, f, number, layout.twoDecimals, !layout.pickKeys.isEmpty()});
    }
    // The lambda copies columns by value but holds model and t as raw pointers, so both must
    // outlive every call to the row function.
    out.row = [model, t, columns](int r) {
        QVector<ExportCell> cells(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
            // A column with no field leaves its cell default-constructed.
            if (c.field < 0)
                continue;
            const QVariant v = t->valueAt(r, c.field);
            ExportCell& cell = cells[i];
            cell.text = model->displayValue(v, c.column, c.field);
            if (c.number && !v.isNull()) {
                cell.numeric = true;
                cell.number = v.toDouble();
                cell.twoDecimals = c.twoDecimals;
            } else if (c.pick || v.isNull()) {
                continue; // a pick list shows its text
            } else if (v.typeId() == QMetaType::QDateTime) {
                cell.date = v.toDateTime();
            } else if (v.typeId() == QMetaType::QDate) {
                // A plain date is written as a timestamp at midnight of that day.
                cell.date = v.toDate().startOfDay();
            }
        }
        return cells;
    };
    return out;
}

// A workbook of 100,000 rows takes about a second to write: the writing runs on a worker thread
// behind a modal progress box, so the windows keep painting. Nothing can change the rows meanwhile,
// because input waits until the box is up and the box then takes it all.
void ExportTableTo(QWidget* parent, const ExportTable& table, const QString& defaultFileName) {
    const QStringList filters = ExportFilters();
    QString selected = filters.first();
    const QString chosen = seams().saveFileName(parent, QStringLiteral("请选择保存数据的位置及文件格式..."),
                                                QDir::current().filePath(defaultFileName),
                                                filters.join(QStringLiteral(";;")), &selected);
    if (chosen.isEmpty())
        return;
    // indexOf gives -1 when the returned filter is not in the list, and max turns that into format
    // 0; the mapping relies on ExportFilters listing the formats in ExportFormat order.
    const auto format = static_cast<ExportFormat>(std::max<qsizetype>(0, filters.indexOf(selected)));
    const QString file = ConfirmSaveTarget(parent, chosen, ExportFileName(chosen, format));
    if (file.isEmpty())
        return;
    QString error;
    QString warning;
    bool ok = false;
    RunInBackground(
        parent, QStringLiteral("正在导出数据，请稍候……"),
        [&](TaskProgress&) { ok = WriteExport(table, format, file, &error, &warning); }, false);
    if (!ok)
        ShowError(parent, error);
    else if (!warning.isEmpty())
        ShowWarning(parent, warning);
}

void ExportGrid(DataGrid* grid, const QString& defaultFileName, bool) {
    TableObject* t = grid->dataSource() ? grid->dataSource()->dataSet() : nullptr;
    if (!t || !t->isActive()) {
        ShowError(grid, QStringLiteral("请先查询资料！"));
        return;
    }
    ExportTableTo(grid, GridSnapshot(grid), defaultFileName);
    grid->clearSelection();
}
