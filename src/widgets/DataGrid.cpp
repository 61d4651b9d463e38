/*
 * A table view bound to a DataSource through a TableModel, with four helpers. FilterHeader draws
 * centred titles and, when the filter row is on, a band of editable drop-downs whose texts become
 * the table's column filter. GridFooter paints sums or fixed captions under the columns, and
 * GridDelegate picks cell editors by pick list and field kind and checks number input. RowKeeper
 * refuses to change the current row while the dataset is not in Browse and its row cannot be
 * saved. Row and record stay in step both ways: followDataSet moves the view to recNo with
 * m_syncing set, and rowChosen moves the dataset when the user picks a row, snapping back when
 * that move fails.
 */
#include "DataGrid.h"

#include "TextLimit.h"

#include "DropDownComboBox.h"
#include "FieldBinder.h"
#include "GridLayout.h"
#include "Seams.h"
#include "ShownDateTime.h"
#include "SlotGuard.h"
#include "TableModel.h"
#include "core/NumberText.h"
#include "core/TableObject.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>

// Column titles, centred, with the filter row's drop-downs in a second band under them.
class FilterHeader : public QHeaderView {
public:
    // The drop-downs are re-placed whenever a section is resized or moved or the header's geometry
    // changes, so each one stays under its column.
    explicit FilterHeader(DataGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {
        setSectionsClickable(true);
        setDefaultAlignment(Qt::AlignCenter);
        setHighlightSections(false);
        connect(this, &QHeaderView::sectionResized, this, &FilterHeader::placeEditors);
        connect(this, &QHeaderView::sectionMoved, this, &FilterHeader::placeEditors);
        connect(this, &QHeaderView::geometriesChanged, this, &FilterHeader::placeEditors);
    }

    bool filterOn() const { return m_on; }
    // updateGeometry is needed because sizeHint grows by the band's height while the filter row is
    // on.
    void setFilterOn(bool on) {
        m_on = on;
        rebuildEditors();
        updateGeometry();
    }
    // Returns null for a column out of range, which covers every column while the filter row is
    // off and the list is empty.
    QComboBox* editor(int column) const {
        return column >= 0 && column < m_editors.size() ? m_editors[column] : nullptr;
    }
    QList<DropDownComboBox*> editors() const { return m_editors; }

    // Deletes every drop-down and makes one per section, so any filter text typed so far is lost
    // on each rebuild (applyColumns calls this on every column change).
    void rebuildEditors() {
        qDeleteAll(m_editors);
        m_editors.clear();
        if (m_on) {
            for (int i = 0; i < count(); ++i) {
                auto* combo = new DropDownComboBox(viewport());
                combo->setObjectName(QStringLiteral("filter%1").arg(i));
                combo->setEditable(true);
                combo->setInsertPolicy(QComboBox::NoInsert);
                // The list is refilled from the grid's current values at each opening, with an
                // empty first item to clear the filter; the typed text is saved first because
                // clear() wipes it.
                connect(combo, &DropDownComboBox::dropDown, this, [this, combo, i] {
                    const QString text = combo->currentText();
                    combo->clear();
                    combo->addItem(QString());
                    combo->addItems(m_grid->filterValues(i));
                    combo->setEditText(text);
                });
                // The filter applies when an item is chosen or the text edit loses focus or gets
                // Enter.
                connect(combo, &QComboBox::activated, m_grid, [this] { m_grid->applyFilterRow(); });
                connect(combo->lineEdit(), &QLineEdit::editingFinished, m_grid,
                        [this] { m_grid->applyFilterRow(); });
                m_editors << combo;
            }
        }
        placeEditors();
    }

    QSize sizeHint() const override {
        QSize s = QHeaderView::sizeHint();
        if (m_on)
            s.setHeight(s.height() + editorHeight());
        return s;
    }

protected:
    // The title is drawn in the upper part and the band below it is filled with the window colour;
    // the drop-downs sit on top of that band.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!m_on) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        QHeaderView::paintSection(painter, rect.adjusted(0, 0, 0, -editorHeight()), logicalIndex);
        painter->fillRect(rect.adjusted(0, rect.height() - editorHeight(), 0, 0), palette().window());
    }
    void mousePressEvent(QMouseEvent* event) override {
        // The filter band is not part of the title: a click there never sorts.
        if (m_on && event->position().y() >= height() - editorHeight())
            return;
        QHeaderView::mousePressEvent(event);
    }
    // The release in the band is dropped as well, so the band never produces a sectionClicked.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (m_on && event->position().y() >= height() - editorHeight())
            return;
        QHeaderView::mouseReleaseEvent(event);
    }

private:
    // One line of text plus 10 px: with a 16 px font the band is 26 px high.
    int editorHeight() const { return fontMetrics().height() + 10; }
    // Positions come from sectionViewportPosition, so the drop-downs scroll with the header; a
    // hidden column hides its drop-down.
    void placeEditors() {
        for (int i = 0; i < m_editors.size(); ++i) {
            QComboBox* c = m_editors[i];
            if (isSectionHidden(i)) {
                c->hide();
                continue;
            }
            c->setGeometry(sectionViewportPosition(i), height() - editorHeight(), sectionSize(i),
                           editorHeight());
            c->show();
        }
    }

    DataGrid* m_grid;
    bool m_on = false;
    QList<DropDownComboBox*> m_editors;
};

// The footer row: sums and fixed texts, cell by cell under the columns.
class GridFooter : public QWidget {
public:
    explicit GridFooter(DataGrid* grid) : QWidget(grid), m_grid(grid) {}
    QColor color = Qt::white;
    // One line of text plus 8 px; the grid also reserves this height as its bottom viewport
    // margin.
    int rowHeight() const { return fontMetrics().height() + 8; }

protected:
    // Draws a top rule and a separator at the right edge of each visible section; sums are
    // right-aligned and captions centred, both inset 4 px from the cell's sides.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), color);
        QHeaderView* header = m_grid->horizontalHeader();
        p.setPen(m_grid->palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i))
                continue;
            const QRect cell(header->sectionViewportPosition(i), 0, header->sectionSize(i), height());
            p.setPen(m_grid->palette().color(QPalette::Mid));
            p.drawLine(cell.topRight(), cell.bottomRight());
            const QString text = m_grid->footerText(i);
            if (text.isEmpty())
                continue;
            p.setPen(m_grid->palette().color(QPalette::Text));
            const bool caption = m_grid->m_footerCaptions.contains(i);
            p.drawText(cell.adjusted(4, 0, -4, 0),
                       (caption ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter, text);
        }
    }

private:
    friend class DataGrid;
    DataGrid* m_grid;
};

// Cell painting and editing: the ellipsis button, pick lists, and editors by the field's kind.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // Enter or Tab in a number cell whose text is no number says so and stays in the cell (the
    // validator alone would ignore the key without a word); a blank cell is saved as empty.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* line = qobject_cast<QLineEdit*>(object);
        if (line && line->property("numberCell").toBool() && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
                key == Qt::Key_Backtab) {
                QVariant number;
                // ParseNumber returns false for text that is no number, and gives a null value for
                // blank text.
                if (!ParseNumber(line->text(), &number)) {
                    ShowError(m_grid, QStringLiteral("“%1”不是有效的数字。").arg(line->text().left(40)));
                    return true;
                }
                // A blank cell has no acceptable input for the validator, so the commit and close
                // are done here by hand; Tab and Backtab still move to the next or previous cell.
                if (number.isNull()) {
                    emit commitData(line);
                    emit closeEditor(line, key == Qt::Key_Tab       ? EditNextItem
                                           : key == Qt::Key_Backtab ? EditPreviousItem
                                                                    : SubmitModelCache);
                    return true;
                }
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!hasButton(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The text keeps clear of the button.
        QStyleOptionViewItem text(option);
        // The text's rectangle stops one pixel left of the button.
        text.rect.setRight(buttonRect(option.rect).left() - 1);
        QStyledItemDelegate::paint(painter, text, index);
        QStyleOptionButton b;
        b.rect = buttonRect(option.rect);
        b.text = QStringLiteral("…");
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        m_grid->style()->drawControl(QStyle::CE_PushButton, &b, painter, m_grid);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // A release inside the button makes the cell current and emits editButtonClicked with the
        // column's field; the event is consumed.
        if (hasButton(index) && event->type() == QEvent::MouseButtonRelease &&
            buttonRect(option.rect).contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            m_grid->setCurrentIndex(index);
            emit m_grid->editButtonClicked(m_grid->columns().value(index.column()).field);
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The editor is remembered on the grid, so canLeaveRow can commit what it holds before
        // saving the row.
        QWidget* editor = makeEditor(parent, option, index);
        m_grid->m_editor = editor;
        return editor;
    }

    // A pick list takes precedence over the field's kind; only columns without one get editors by
    // kind.
    QWidget* makeEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
        const GridColumn c = m_grid->columns().value(index.column());
        if (!c.pickKeys.isEmpty()) {
            auto* combo = new QComboBox(parent);
            // Items are shown and keys stored as data; an item without a matching key gets an
            // empty string as its data.
            for (int i = 0; i < c.pickItems.size(); ++i)
                combo->addItem(c.pickItems[i], c.pickKeys.value(i));
            // A list of the texts stored themselves only suggests: typed text is stored as typed.
            if (freeText(index)) {
                combo->setEditable(true);
                combo->setInsertPolicy(QComboBox::NoInsert);
                limit(combo->lineEdit(), index);
            }
            return combo;
        }
        switch (kind(index)) {
        case ColumnKind::Number:
        case ColumnKind::Integer: {
            // Number cells are plain line edits with a validator (no decimals for Integer); the
            // numberCell property is what eventFilter looks for.
            auto* edit = new QLineEdit(parent);
            auto* v = new QDoubleValidator(edit);
            v->setNotation(QDoubleValidator::StandardNotation);
            if (kind(index) == ColumnKind::Integer)
                v->setDecimals(0);
            edit->setValidator(v);
            edit->setAlignment(Qt::AlignRight);
            edit->setProperty("numberCell", true);
            return edit;
        }
        case ColumnKind::Date: {
            // Dates are edited without a time of day; setModelData keeps a stored time when the
            // date is left unchanged.
            auto* edit = new QDateTimeEdit(parent);
            edit->setCalendarPopup(true);
            edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            return edit;
        }
        default: {
            // Any other kind gets the standard editor; a text edit is limited to its column's
            // size.
            QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
            if (auto* line = qobject_cast<QLineEdit*>(editor))
                limit(line, index);
            return editor;
        }
        }
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QVariant v = index.data(Qt::EditRole);
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Lookup is by stored key, compared as text.
            const int at = combo->findData(v.toString());
            if (combo->isEditable()) {
                // An editable list shows the stored text even when no item matches (index -1).
                combo->setCurrentIndex(at);
                combo->setEditText(v.toString());
            } else if (at < 0 && !v.isNull()) {
                // A stored value the list lacks stays what an unchanged cell keeps.
                combo->insertItem(0, v.toString(), v.toString());
                combo->setCurrentIndex(0);
            } else {
                // A found item, or the first item when the value is null: with a null value and
                // items A and B, A is shown.
                combo->setCurrentIndex(std::max(0, at));
            }
        } else if (auto* date = qobject_cast<QDateTimeEdit*>(editor)) {
            // A null date opens on today at midnight.
            date->setDateTime(v.isNull() ? QDateTime(QDate::currentDate(), QTime()) : v.toDateTime());
        } else if (auto* line = qobject_cast<QLineEdit*>(editor); line && isNumeric(index)) {
            // Shows up to 15 significant digits and a blank cell for null, so 0.1 shows as 0.1 and
            // not as its longer binary expansion.
            line->setText(v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 15));
        } else {
            QStyledItemDelegate::setEditorData(editor, index);
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (!combo->isEditable()) {
                model->setData(index, combo->currentData(), Qt::EditRole);
            } else if (combo->currentText() != index.data(Qt::EditRole).toString()) {
                const QString typed = combo->currentText();
                model->setData(index, typed.isEmpty() ? QVariant() : QVariant(typed), Qt::EditRole);
            }
        } else if (auto* date = qobject_cast<QDateTimeEdit*>(editor)) {
            // A date left as it was keeps its time of day; one typed or picked is stored as shown.
            const QVariant held = index.data(Qt::EditRole);
            if (held.isNull() || date->dateTime() != held.toDateTime())
                model->setData(index, ShownDateTime(date), Qt::EditRole);
        } else if (auto* line = qobject_cast<QLineEdit*>(editor); line && isNumeric(index)) {
            // Text that is no number is refused, not stored as an empty cell.
            QVariant number;
            if (!ParseNumber(line->text(), &number)) {
                ShowError(
                    m_grid,
                    QStringLiteral("“%1”不是有效的数字，单元格保持原来的值。").arg(line->text().left(40)));
                return;
            }
            model->setData(index, number, Qt::EditRole);
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }

private:
    // A column with no field (index -1) counts as text.
    ColumnKind kind(const QModelIndex& index) const {
        const int f = m_grid->tableModel()->fieldOf(index.column());
        return f < 0 ? ColumnKind::Text : m_grid->tableModel()->table()->field(f).kind;
    }
    bool isNumeric(const QModelIndex& index) const {
        return kind(index) == ColumnKind::Number || kind(index) == ColumnKind::Integer;
    }
    bool hasButton(const QModelIndex& index) const { return m_grid->columns().value(index.column()).button; }
    // Only text fields whose shown items equal their stored keys take free text: items and keys
    // Red and Blue give an editable list, while keys 1 and 2 give a fixed one.
    bool freeText(const QModelIndex& index) const {
        const GridColumn c = m_grid->columns().value(index.column());
        return kind(index) == ColumnKind::Text && c.pickItems == c.pickKeys;
    }
    void limit(QLineEdit* line, const QModelIndex& index) const {
        const int f = m_grid->tableModel()->fieldOf(index.column());
        const TableObject* table = m_grid->tableModel()->table();
        // Columns without a field get no size limit.
        if (f >= 0)
            LimitToColumn(line, table->tableName(), table->field(f).name);
    }
    // Square up to 22 px, at the cell's right edge, inset 1 px: a cell spanning x 0..99 and 24 px
    // high gives a button at x 78, y 1, 21 wide and 22 high.
    static QRect buttonRect(const QRect& cell) {
        const int w = std::min(cell.height(), 22);
        return QRect(cell.right() - w + 1, cell.top() + 1, w - 1, cell.height() - 2);
    }

    DataGrid* m_grid;
};

// The grid's selection model: the current row changes only when the grid allows it to leave the
// row, so a row whose save failed stays current in the grid as it does in the dataset, whatever moved
// the cursor (mouse, keyboard or code).
class RowKeeper final : public QItemSelectionModel {
public:
    RowKeeper(QAbstractItemModel* model, DataGrid* grid) : QItemSelectionModel(model, grid), m_grid(grid) {}

    // Only moves between two valid indices on different rows are checked; moving within a row, or
    // to or from no index, always passes. canLeaveRow may save the row.
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        const QModelIndex cur = currentIndex();
        if (index.isValid() && cur.isValid() && index.row() != cur.row() && !m_grid->canLeaveRow())
            return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
        // The selection that follows a refused move (a click selects the clicked row) is refused too.
        if (m_grid->keepsRow() && !selection.isEmpty() && !coversCurrentRow(selection))
            return;
        QItemSelectionModel::select(selection, command);
    }
    using QItemSelectionModel::select;

private:
    // True when any range of the selection spans the current row.
    bool coversCurrentRow(const QItemSelection& selection) const {
        const int row = currentIndex().row();
        for (const QItemSelectionRange& r : selection)
            if (r.top() <= row && row <= r.bottom())
                return true;
        return false;
    }

    DataGrid* m_grid;
};

DataGrid::DataGrid(DataSource* source, QWidget* parent) : QTableView(parent) {
    // The filter header is installed before any model, so the view uses it from the start.
    m_header = new FilterHeader(this);
    setHorizontalHeader(m_header);
    m_footer = new GridFooter(this);
    m_footer->hide();
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->hide();
    // Selected rows in the shared colours.
    const GridRowColors selected = PaintGridRow(0, true);
    QPalette pal = palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::Highlight, selected.background);
        pal.setColor(g, QPalette::HighlightedText, selected.text);
    }
    setPalette(pal);
    connect(m_header, &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    // The footer's cells follow the sections, so it repaints on scrolling, resizing and moving
    // them.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_header, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    // Sets the edit triggers of an editable grid.
    setReadOnly(false);
    if (source)
        setDataSource(source);
}

DataGrid::~DataGrid() = default;

// Columns pass to the new model only once setColumns has been called; otherwise the model keeps
// its own.
void DataGrid::setDataSource(DataSource* source) {
    if (source == m_source)
        return;
    m_source = source;
    TableModel* old = m_model;
    m_model = new TableModel(source->dataSet(), this);
    if (m_layout)
        m_model->setColumns(m_columns);
    m_model->setReadOnly(m_readOnly);
    m_model->setRowColors(m_rowColors);
    setModel(m_model);
    // setModel installs a plain selection model; it is swapped for a RowKeeper, and the old model
    // and selection model are deleted only after the view no longer uses them.
    QItemSelectionModel* plain = selectionModel();
    setSelectionModel(new RowKeeper(m_model, this));
    delete plain;
    delete old;
    // Binding comes after the swap, because bindModel connects to the RowKeeper for row changes.
    bindModel();
    applyColumns();
    followDataSet();
}

void DataGrid::bindModel() {
    TableObject* t = m_source->dataSet();
    // A reopen rebuilds the sections: keep the widths and hidden columns across it.
    auto widths = std::make_shared<QVector<int>>();
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this, widths] {
        widths->clear();
        for (int i = 0; i < m_header->count(); ++i)
            *widths << m_header->sectionSize(i);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, widths] {
        for (int i = 0; i < m_columns.size(); ++i)
            setColumnHidden(i, !m_columns[i].visible);
        // In fit mode the stretch sizes the columns, so saved widths are not restored.
        if (!m_fit)
            for (int i = 0; i < widths->size() && i < m_header->count(); ++i)
                m_header->resizeSection(i, widths->at(i));
        invalidateFooter();
        followDataSet();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DataGrid::invalidateFooter);
    // A grid bound to another source later follows only that one.
    for (const QMetaObject::Connection& c : std::as_const(m_tableConnections))
        disconnect(c);
    m_tableConnections = {connect(t, &TableObject::currentChanged, this, &DataGrid::followDataSet),
                          connect(t, &TableObject::stateChanged, this, &DataGrid::invalidateFooter)};
    // A change of the current row in the view goes on to rowChosen, which moves the dataset.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowChosen(current); });
}

void DataGrid::setColumns(const QList<GridColumn>& columns) {
    m_columns = columns;
    // Marks that a layout was given, so a later setDataSource passes it to the new model.
    m_layout = true;
    if (m_model)
        m_model->setColumns(columns);
    applyColumns();
}

void DataGrid::setColumnPickList(const QString& field, const QStringList& items, const QStringList& keys) {
    for (GridColumn& c : m_columns) {
        // Field names match without regard to case, and every matching column takes the list.
        if (c.field.compare(field, Qt::CaseInsensitive) == 0) {
            c.pickItems = items;
            c.pickKeys = keys;
        }
    }
    if (m_model)
        m_model->setColumns(m_columns);
    applyColumns();
}

void DataGrid::applyColumns() {
    if (!m_model)
        return;
    for (int i = 0; i < m_header->count(); ++i) {
        // Sections beyond the configured columns stay visible at their default width; a width of 0
        // or less leaves the width as it is.
        const GridColumn* c = i < m_columns.size() ? &m_columns[i] : nullptr;
        setColumnHidden(i, c && !c->visible);
        if (c && c->width > 0)
            setColumnWidth(i, c->width);
    }
    m_header->setSectionResizeMode(m_fit ? QHeaderView::Stretch : QHeaderView::Interactive);
    // Rebuilding the drop-downs discards typed filter texts.
    m_header->rebuildEditors();
    invalidateFooter();
}

void DataGrid::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    if (m_model)
        m_model->setReadOnly(readOnly);
    // An editable grid starts editing on a double click, the edit key or any typed key.
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
}

// Leaving fit mode restores the configured widths, not widths the user dragged.
void DataGrid::setFitColumns(bool fit) {
    m_fit = fit;
    m_header->setSectionResizeMode(fit ? QHeaderView::Stretch : QHeaderView::Interactive);
    if (!fit)
        for (int i = 0; i < m_columns.size() && i < m_header->count(); ++i)
            if (m_columns[i].width > 0)
                m_header->resizeSection(i, m_columns[i].width);
}

void DataGrid::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* toggle =
        menu.addAction(m_fit ? QStringLiteral("取消网格自动填充") : QStringLiteral("自动填充网格"));
    connect(toggle, &QAction::triggered, this, [this] { setFitColumns(!m_fit); });
    menu.exec(event->globalPos());
}

void DataGrid::setFilterRow(bool on) {
    // The header grows or shrinks by the band, so updateGeometries moves the viewport to match.
    m_header->setFilterOn(on);
    updateGeometries();
}

bool DataGrid::hasFilterRow() const {
    return m_header->filterOn();
}

QComboBox* DataGrid::filterEditor(int column) const {
    return m_header->editor(column);
}

// Applies at once, as if typed; a column without a drop-down is ignored.
void DataGrid::setFilterText(int column, const QString& text) {
    if (QComboBox* c = filterEditor(column)) {
        c->setEditText(text);
        applyFilterRow();
    }
}

// Empty without a model or for a column with no field.
QStringList DataGrid::filterValues(int column) const {
    if (!m_model)
        return {};
    const int f = m_model->fieldOf(column);
    if (f < 0)
        return {};
    // The texts as the cells show them, so a listed value matches what the user sees.
    QSet<QString> seen;
    QStringList out;
    // Nulls are skipped and texts counted once; sorting is by text, so the values 3, 10 and 3 list
    // as 10, 3.
    for (const QVariant& v : m_model->table()->loadedValues(f)) {
        if (v.isNull())
            continue;
        const QString text = m_model->displayValue(v, column, f);
        if (!seen.contains(text)) {
            seen.insert(text);
            out << text;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

void DataGrid::applyFilterRow() {
    if (!m_model)
        return;
    TableObject* t = m_model->table();
    QList<FilterCondition> conditions;
    const QList<DropDownComboBox*> editors = m_header->editors();
    // Each drop-down with text and a field gives one condition, and all the conditions apply
    // together.
    for (int i = 0; i < editors.size(); ++i) {
        const QString text = editors[i]->currentText();
        const int f = m_model->fieldOf(i);
        if (text.isEmpty() || f < 0)
            continue;
        const GridColumn c = m_columns.value(i);
        FilterCondition cond;
        cond.field = t->field(f).name;
        const QStringList values = filterValues(i);
        // Text that matches a listed value filters for equality, mapped to its key on a pick-list
        // column: with items Open and Closed and keys 0 and 1, Closed filters for 1. Other text
        // filters for a substring.
        if (values.contains(text)) {
            cond.op = FilterCondition::Op::Equal;
            const qsizetype k = c.pickItems.indexOf(text);
            cond.value = k >= 0 && !c.pickKeys.isEmpty() ? QVariant(c.pickKeys.value(k)) : QVariant(text);
        } else {
            cond.op = FilterCondition::Op::Contains;
            cond.value = text;
        }
        conditions << cond;
    }
    // Unchanged conditions do not filter again; outside Browse the typed texts stay but are not
    // applied.
    if (conditions == t->columnFilter() || t->state() != DataState::Browse)
        return;
    t->setColumnFilter(conditions);
}

void DataGrid::setFooter(const QStringList& upperCaseFields, const QColor& color) {
    m_footerOn = true;
    // Kept in upper case: footerText compares each column's field in upper case, so fields match
    // without regard to case.
    m_sumFields = QSet<QString>(upperCaseFields.begin(), upperCaseFields.end());
    m_footer->color = color;
    invalidateFooter();
    updateGeometries();
}

void DataGrid::setFooterCaption(int column, const QString& text) {
    m_footerCaptions.insert(column, text);
    invalidateFooter();
}

// Called on data changes, state changes and resets; the sums are recomputed when the footer next
// paints.
void DataGrid::invalidateFooter() {
    m_footerValid = false;
    m_footer->update();
}

QString DataGrid::footerText(int column) const {
    if (!m_footerOn)
        return {};
    // A caption wins over a sum in the same column.
    if (m_footerCaptions.contains(column))
        return m_footerCaptions.value(column);
    if (!m_footerValid) {
        // One invalidation rebuilds the sums of every summed column at once.
        m_footerCache.clear();
        if (m_model) {
            TableObject* t = m_model->table();
            for (int i = 0; i < m_columns.size(); ++i) {
                const int f = m_model->fieldOf(i);
                if (f < 0 || !m_sumFields.contains(m_columns[i].field.toUpper()))
                    continue;
                double sum = 0;
                // Sums every record of the table, with null and non-numeric values adding 0.
                for (int r = 0; r < t->recordCount(); ++r)
                    sum += t->valueAt(r, f).toDouble();
                // Two decimals give 12.5 as 12.50; otherwise up to 15 significant digits give
                // 12.5.
                m_footerCache.insert(i, m_columns[i].twoDecimals ? QString::number(sum, 'f', 2)
                                                                 : QString::number(sum, 'g', 15));
            }
        }
        m_footerValid = true;
    }
    return m_footerCache.value(column);
}

void DataGrid::updateGeometries() {
    QTableView::updateGeometries();
    if (!m_footerOn) {
        m_footer->hide();
        return;
    }
    const int h = m_footer->rowHeight();
    const QMargins m = viewportMargins();
    // The bottom margin keeps the footer's height free under the rows.
    if (m.bottom() != h)
        setViewportMargins(m.left(), m.top(), m.right(), h);
    const QRect vg = viewport()->geometry();
    // The footer sits just below the viewport, inside that margin.
    m_footer->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), h);
    m_footer->show();
}

void DataGrid::setRowColors(bool on) {
    m_rowColors = on;
    if (m_model)
        m_model->setRowColors(on);
    viewport()->update();
}

void DataGrid::setShowRowNumbers(bool on) {
    verticalHeader()->setVisible(on);
}

// The action is made once and answers the standard Find key within the grid and its children;
// turning it off only disables it.
void DataGrid::setFindEnabled(bool on) {
    if (on && !m_findAction) {
        m_findAction = new QAction(this);
        m_findAction->setShortcut(QKeySequence::Find);
        m_findAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(m_findAction, &QAction::triggered, this, &DataGrid::showFindDialog);
        addAction(m_findAction);
    }
    if (m_findAction)
        m_findAction->setEnabled(on);
}

bool DataGrid::findNext(const QString& text, int column) {
    if (!m_model || text.isEmpty())
        return false;
    TableObject* t = m_model->table();
    // Searches from the record after the current one, down to the end, without wrapping, in the
    // given column's shown text, ignoring case.
    for (int r = t->recNo() + 1; r < t->recordCount(); ++r) {
        if (m_model->displayText(r, column).contains(text, Qt::CaseInsensitive)) {
            // The record moves only in Browse; the result says whether it landed on the match:
            // with recNo 4 and a match at 7 the call returns true, but if only rows before 4 match
            // it returns false.
            if (t->state() == DataState::Browse)
                t->moveTo(r);
            return t->recNo() == r;
        }
    }
    return false;
}

void DataGrid::showFindDialog() {
    // Non-modal and deleted on close.
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("查找"));
    auto* label = new QLabel(QStringLiteral("查找内容(&N)："), dialog);
    auto* edit = new QLineEdit(dialog);
    label->setBuddy(edit);
    auto* result = new QLabel(dialog);
    auto* next = new QPushButton(QStringLiteral("查找下一个(&F)"), dialog);
    next->setDefault(true);
    // The column is fixed when the dialog opens: the current column, or 0 when there is none.
    const int column = std::max(0, currentIndex().column());
    connect(next, &QPushButton::clicked, dialog, [this, edit, result, column] {
        result->setText(findNext(edit->text(), column) ? QString() : QStringLiteral("没有找到更多的内容。"));
    });
    auto* row = new QHBoxLayout(dialog);
    row->addWidget(label);
    row->addWidget(edit, 1);
    row->addWidget(next);
    row->addWidget(result);
    dialog->show();
}

void DataGrid::followDataSet() {
    if (!m_model)
        return;
    TableObject* t = m_source->dataSet();
    const int row = t->isActive() ? t->recNo() : -1;
    if (row == currentIndex().row())
        return;
    // m_syncing makes rowChosen and keepsRow ignore the selection change made here.
    m_syncing = true;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        // The row is brought into view, the columns stay as they are: after a filter typed under a
        // column that needed scrolling, that column and its filter text stay in view.
        const int left = columnAt(0) >= 0 ? columnAt(0) : m_header->logicalIndex(0);
        const int column = currentIndex().isValid() ? currentIndex().column() : left;
        const QModelIndex idx = m_model->index(row, std::max(0, column));
        selectionModel()->setCurrentIndex(idx,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // scrollTo may scroll sideways as well; the horizontal position is put back after it.
        const int x = horizontalScrollBar()->value();
        scrollTo(idx);
        horizontalScrollBar()->setValue(x);
    }
    m_syncing = false;
}

// False while the grid itself is following the dataset, and in Browse: only a row in edit or
// insert is kept.
bool DataGrid::keepsRow() const {
    if (m_syncing || !m_model)
        return false;
    const TableObject* t = m_source->dataSet();
    return t->isActive() && t->state() != DataState::Browse;
}

bool DataGrid::canLeaveRow() {
    if (!keepsRow())
        return true;
    // A read-only grid keeps a row that bound fields are editing until it is saved or cancelled; an
    // editable one saves the changed row first, and stays on it when the save is refused.
    if (m_readOnly)
        return false;
    // What the open cell editor holds belongs to the row being left: it is saved with it.
    QWidget* editor = state() == QAbstractItemView::EditingState ? m_editor.data() : nullptr;
    TableObject* t = m_source->dataSet();
    // commitData writes the editor's text into the row before the post.
    const bool saved = RunGuarded(this, [this, t, editor] {
        if (editor)
            commitData(editor);
        t->post();
    });
    // The editor closes only after a successful save, so on failure the user's text stays open in
    // the cell.
    if (saved && editor)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    return saved;
}

void DataGrid::rowChosen(const QModelIndex& current) {
    if (m_syncing || !current.isValid())
        return;
    TableObject* t = m_source->dataSet();
    // When the dataset refuses the move, followDataSet puts the view back on its record.
    if (!RunGuarded(this, [t, &current] { t->moveTo(current.row()); }))
        followDataSet();
}

void DataGrid::titleClicked(int column) {
    if (!m_model)
        return;
    TableObject* t = m_model->table();
    const int f = m_model->fieldOf(column);
    // Sorting works only on columns with a field and only in Browse.
    if (f < 0 || t->state() != DataState::Browse)
        return;
    const QString field = t->field(f).name;
    // The first click on a field sorts ascending, a second descending, and a third ascending
    // again.
    const Qt::SortOrder order =
        t->sortField().compare(field, Qt::CaseInsensitive) == 0 && t->sortOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    t->sortBy(field, order);
    m_header->setSortIndicatorShown(true);
    m_header->setSortIndicator(column, order);
}

// A read-only grid with Name and TMemo columns, stretched to its width.
DataGrid* NameRemarkGrid(DataSource* source, QWidget* parent, const char* objectName) {
    auto* grid = new DataGrid(source, parent);
    grid->setObjectName(QString::fromLatin1(objectName));
    grid->setColumns({GridColumn::titled(QStringLiteral("Name"), QStringLiteral("名称")),
                      GridColumn::titled(QStringLiteral("TMemo"), QStringLiteral("备注"))});
    grid->setReadOnly(true);
    grid->setFitColumns(true);
    return grid;
}
