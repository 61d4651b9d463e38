/*
 * Turns what a data grid shows into an export table and writes it to a file the user picks.
 * GridSnapshot walks the grid's header in visual order and keeps the visible sections. For each of
 * those cells it reads the display text from the grid's model and adds the raw number for numeric
 * fields. ExportGrid refuses a data set that is not open, asks for the file and format, writes the
 * snapshot and then clears the grid's selection, whether the write succeeded or not.
 */
#include "GridExport.h"

#include "DataGrid.h"
#include "FieldBinder.h"
#include "TableModel.h"
#include "TableObject.h"
#include "shell/Seams.h"

#include <QDir>
#include <QHeaderView>

ExportTable GridSnapshot(DataGrid* grid) {
    ExportTable out;
    TableModel* model = grid->tableModel();
    if (!model)
        return out;
    QHeaderView* header = grid->horizontalHeader();
    QVector<int> shown;
    // Visual positions are walked, not logical ones, so columns the user dragged come out in their
    // on-screen order; hidden sections are skipped.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            shown << logical;
    }
    for (int c : shown)
        out.captions << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    TableObject* t = model->table();
    // A closed data set still exports the captions, with no rows.
    const int rows = t->isActive() ? t->recordCount() : 0;
    out.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVector<ExportCell> cells;
        cells.reserve(shown.size());
        for (int c : shown) {
            ExportCell cell;
            cell.text = model->displayText(r, c);
            // A negative field index means the column has no field behind it, so the cell keeps
            // only its text.
            const int f = model->fieldOf(c);
            if (f >= 0) {
                const ColumnKind kind = t->field(f).kind;
                const QVariant v = t->valueAt(r, f);
                // A column with pick keys shows a looked-up text rather than the stored number, so
                // it stays a text cell even over a numeric field.
                if ((kind == ColumnKind::Number || kind == ColumnKind::Integer) && !v.isNull() &&
                    model->columns().value(c).pickKeys.isEmpty()) {
                    cell.numeric = true;
                    cell.number = v.toDouble();
                    cell.twoDecimals = model->columns().value(c).twoDecimals;
                }
            }
            cells << cell;
        }
        out.rows << cells;
    }
    return out;
}

void ExportGrid(DataGrid* grid, const QString& defaultFileName, bool) {
    TableObject* t = grid->dataSource() ? grid->dataSource()->dataSet() : nullptr;
    if (!t || !t->isActive()) {
        ShowError(grid, QStringLiteral("请先查询资料！"));
        return;
    }
    const QStringList filters = ExportFilters();
    QString selected = filters.first();
    const QString chosen = seams().saveFileName(grid, QStringLiteral("请选择保存数据的位置及文件格式..."),
                                                QDir::current().filePath(defaultFileName),
                                                filters.join(QStringLiteral(";;")), &selected);
    if (!chosen.isEmpty()) {
        // The format is the chosen filter's position in the filter list; a filter not found there
        // (-1) falls back to 0, the first format.
        const auto format = static_cast<ExportFormat>(std::max<qsizetype>(0, filters.indexOf(selected)));
        QString error;
        if (!WriteExport(GridSnapshot(grid), format, ExportFileName(chosen, format), &error))
            ShowError(grid, error);
    }
    grid->clearSelection();
}
