/*
 * Compares the suppliers' quotations for one customer inquiry in a grid over QuoteCompareModel and
 * turns the user's picks into a quotation. CompareCurrentInquiry checks that the shown stored
 * document is an inquiry ("KX") and loads its comparison. It then runs the dialog modally and,
 * when a code comes back, shows the new quotation ("BJ"). The dialog sizes its columns from the
 * model's texts. A supplier is picked through the pick column's combo, by double-click, or by
 * Space on a supplier cell. btnGenerateClick confirms a negative markup and lines without quantity
 * before storing the quotation and recording its code. A two-line header draws each supplier's
 * caption across its group of four columns.
 */
#include "CompareFrm.h"

#include "BillCopyAction.h"
#include "QuoteCompareModel.h"
#include "core/Session.h"
#include "core/TableObject.h"
#include "widgets/DMFrm.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A header of two lines: the supplier quotation's caption spans its four columns above their own
// captions; the goods and pick columns take both lines.
class GroupHeaderView : public QHeaderView {
public:
    // With sections not clickable, a click on the header neither selects a column nor sorts.
    explicit GroupHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        setSectionsClickable(false);
        setDefaultAlignment(Qt::AlignCenter);
    }

protected:
    // Every section is twice the normal height. Grouped columns split it into caption and own
    // caption; the others paint across the whole rect, so their caption takes both lines.
    QSize sectionSizeFromContents(int logicalIndex) const override {
        QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        size.setHeight(size.height() * 2);
        return size;
    }
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        const QString group =
            model()->headerData(logicalIndex, Qt::Horizontal, QuoteCompareModel::kGroupRole).toString();
        // An empty group role marks a column outside any supplier group, such as the goods or pick
        // columns.
        if (group.isEmpty()) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        // The top half takes the group caption and the bottom starts one pixel below it. For a
        // 40-pixel rect, top covers rows 0–19 (bottom() is 19) and bottom starts at 20.
        QRect top = rect;
        top.setHeight(rect.height() / 2);
        QRect bottom = rect;
        bottom.setTop(top.bottom() + 1);
        // Saving and restoring around the base painter keeps its pen and brush changes out of the
        // caption drawing that follows.
        painter->save();
        QHeaderView::paintSection(painter, bottom, logicalIndex);
        painter->restore();

        // The caption is drawn over the whole group and clipped to this column, so it reads as one.
        const int first = logicalIndex - (logicalIndex - QuoteCompareModel::kFirstGroupColumn) %
                                             QuoteCompareModel::kGroupColumns;
        // first is the group's first column: were kFirstGroupColumn 5 with groups of 4, column 10
        // gives 10 − (5 % 4) = 9. The widths of the group's four columns are then summed.
        int width = 0;
        for (int i = first; i < first + QuoteCompareModel::kGroupColumns; ++i)
            width += sectionSize(i);
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        // The rect starts at the group's first column and spans the whole group. Clipped to this
        // column's top half, each column paints only its slice, and the slices join into one
        // centred caption.
        opt.rect = QRect(sectionViewportPosition(first), top.top(), width, top.height());
        opt.text = group;
        opt.textAlignment = Qt::AlignCenter;
        opt.section = logicalIndex;
        opt.position = QStyleOptionHeader::Middle;
        painter->save();
        painter->setClipRect(top);
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        painter->restore();
    }
};

// The pick column's editor: the suppliers that quoted the line, with their prices, and "不选用".
class PickDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Columns other than the pick column, or a model that is not a QuoteCompareModel, get the
        // default editor.
        const auto* model = qobject_cast<const QuoteCompareModel*>(index.model());
        if (!model || index.column() != model->pickColumn())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("cbbPick"));
        // "不选用" carries -1 as its data and each supplier item carries its index s; setModelData
        // writes that data into the model.
        combo->addItem(QStringLiteral("（不选用）"), -1);
        for (int s : model->quotedBy(index.row()))
            combo->addItem(
                QStringLiteral("%1  %2").arg(model->supplierCaption(s)).arg(model->offerText(index.row(), s)),
                s);
        // A choice counts at once, also from the keyboard.
        connect(combo, &QComboBox::activated, this,
                [this, combo] { emit const_cast<PickDelegate*>(this)->commitData(combo); });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // findData gives -1 when the cell's value matches no item; qMax then puts the combo on
            // index 0, "不选用".
            combo->setCurrentIndex(qMax(0, combo->findData(index.data(Qt::EditRole))));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // The stored value is the current item's data: -1 for no pick or the supplier's index.
            model->setData(index, combo->currentData(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

TfrmCompare::TfrmCompare(QuoteComparison comparison, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCompare"));
    setWindowTitle(QStringLiteral("供应报价比较"));
    setSizeGripEnabled(true);
    resize(1000, 650);
    // The model is parented to the dialog and owns the comparison, so cmp refers into the model
    // and is read from there.
    m_model = new QuoteCompareModel(std::move(comparison), this);
    const QuoteComparison& cmp = m_model->comparison();

    // The two-argument arg fills %1 and %2, and the second arg fills %3 with the supplier count.
    lblInquiry = new QLabel(QStringLiteral("询价单：%1　　客户：%2　　供应商报价：%3 份")
                                .arg(cmp.inquiryCode, cmp.customer)
                                .arg(cmp.suppliers.size()),
                            this);
    lblInquiry->setObjectName(QStringLiteral("lblInquiry"));
    lblUnmatched =
        new QLabel(QStringLiteral("另有 %1 行报价未能对应询价明细。").arg(cmp.unmatchedLines), this);
    lblUnmatched->setObjectName(QStringLiteral("lblUnmatched"));
    // The label appears only when some quotation lines matched no inquiry line.
    lblUnmatched->setVisible(cmp.unmatchedLines > 0);
    auto* hint =
        new QLabel(QStringLiteral("★ 本行最低价　✔ 已选用（选中价格按空格或双击即选用该供应商）"), this);
    hint->setObjectName(QStringLiteral("lblHint"));

    grdCompare = new QTableView(this);
    grdCompare->setObjectName(QStringLiteral("grdCompare"));
    grdCompare->setHorizontalHeader(new GroupHeaderView(grdCompare));
    grdCompare->setModel(m_model);
    grdCompare->setItemDelegate(new PickDelegate(grdCompare));
    grdCompare->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdCompare->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCompare->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::SelectedClicked);
    grdCompare->setAlternatingRowColors(true);
    grdCompare->verticalHeader()->setDefaultSectionSize(grdCompare->fontMetrics().height() + 8);
    // Widths from the first lines only: a long inquiry opens as fast as a short one.
    grdCompare->horizontalHeader()->setResizeContentsPrecision(100);
    grdCompare->resizeColumnsToContents();
    // The goods stay readable however short the inquiry's texts are, and a text column stops at twenty
    // characters however long they are (the whole text is in the cell's tip), so the suppliers stay in
    // sight.
    const QFontMetrics metrics = grdCompare->fontMetrics();
    const int widest = metrics.horizontalAdvance(QString(20, QChar(0x65e0))) + 12; // "无" × 20
    // Every column except column 3 that belongs to no supplier, or that is the fourth of a
    // supplier's group, is capped at twenty characters' width. Columns already narrower stay as
    // they are.
    for (int column = 0; column < m_model->columnCount(); ++column)
        if (column != 3 &&
            (m_model->supplierOfColumn(column) < 0 ||
             (column - QuoteCompareModel::kFirstGroupColumn) % QuoteCompareModel::kGroupColumns == 3))
            grdCompare->setColumnWidth(column, qMin(grdCompare->columnWidth(column), widest));
    // Applied after the cap, these sample widths are minimums for the first three columns, so
    // short texts cannot leave them too narrow.
    for (const auto& [column, sample] : {std::pair{0, "无缝钢管无缝钢管"}, {1, "型号型号"}, {2, "规格规格"}})
        grdCompare->setColumnWidth(column, qMax(grdCompare->columnWidth(column),
                                                metrics.horizontalAdvance(QString::fromUtf8(sample)) + 12));
    // The pick column fits the longest supplier caption, each capped at the twenty-character
    // width, plus 36 pixels for the combo's arrow.
    int pickWidth = grdCompare->columnWidth(QuoteCompareModel::kPickColumn);
    for (int s = 0; s < cmp.suppliers.size(); ++s) // with room for the combo's arrow
        pickWidth =
            qMax(pickWidth, qMin(metrics.horizontalAdvance(m_model->supplierCaption(s)), widest) + 36);
    grdCompare->setColumnWidth(QuoteCompareModel::kPickColumn, pickWidth);
    // A price column holds its widest price with both marks ("★ 9.00 ✔", bold when lowest), and its
    // unit where the row's units differ: a pick adds the tick, and a column sized to the prices alone
    // would cut the picked one short.
    QFont bold = grdCompare->font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    // Both sides' focus-frame margin plus one, and 4 more. A margin of 2 gives 2 × 3 + 4 = 10
    // pixels.
    const int cellMargin =
        2 * (grdCompare->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grdCompare) + 1) + 4;
    for (int s = 0; s < cmp.suppliers.size(); ++s) {
        // A group's first column is its price column, the one that shows the marks.
        const int column = QuoteCompareModel::kFirstGroupColumn + s * QuoteCompareModel::kGroupColumns;
        int width = grdCompare->columnWidth(column);
        // Only offers the supplier actually quoted are measured; a column with none keeps the
        // width it already had.
        for (int row = 0; row < cmp.rows.size(); ++row)
            if (cmp.rows[row].offers[s].quoted)
                width = qMax(width, boldMetrics.horizontalAdvance(
                                        QStringLiteral("★ %1 ✔").arg(m_model->offerText(row, s))) +
                                        cellMargin);
        grdCompare->setColumnWidth(column, width);
    }
    // A group's caption fits over its four columns.
    for (int s = 0; s < cmp.suppliers.size(); ++s) {
        const int first = QuoteCompareModel::kFirstGroupColumn + s * QuoteCompareModel::kGroupColumns;
        // A caption needs at most two capped widths plus 24 pixels. If the group's four columns
        // sum to less, the fourth column takes the shortfall: needed 300 against 260 adds 40.
        const int needed = qMin(metrics.horizontalAdvance(m_model->supplierCaption(s)), 2 * widest) + 24;
        int width = 0;
        for (int i = 0; i < QuoteCompareModel::kGroupColumns; ++i)
            width += grdCompare->columnWidth(first + i);
        if (width < needed)
            grdCompare->setColumnWidth(first + 3, grdCompare->columnWidth(first + 3) + needed - width);
    }
    // Wide enough for every supplier; a screen with less room shrinks the window when it opens.
    int content = grdCompare->verticalHeader()->sizeHint().width() + 2 * grdCompare->frameWidth() +
                  grdCompare->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * 12;
    // The content width is every column plus the row header, frames, a scroll bar and 12 pixels on
    // each side. The window only grows from its set width, never shrinks.
    for (int column = 0; column < m_model->columnCount(); ++column)
        content += grdCompare->columnWidth(column);
    resize(qMax(width(), content), height());
    // The grid's caption, so a mnemonic brings the focus back from the markup and the buttons.
    auto* lblCompare = new QLabel(QStringLiteral("比较明细(&L)："), this);
    lblCompare->setObjectName(QStringLiteral("lblCompare"));
    lblCompare->setBuddy(grdCompare);
    // The filter catches Space on the grid to pick the current cell (see eventFilter).
    grdCompare->installEventFilter(this);
    connect(grdCompare, &QAbstractItemView::doubleClicked, this,
            Guarded(this, [this](const QModelIndex& index) { pickCell(index); }));

    edtMarkup = new QDoubleSpinBox(this);
    edtMarkup->setObjectName(QStringLiteral("edtMarkup"));
    edtMarkup->setDecimals(2);
    // At -100 every price comes out as zero; btnGenerateClick asks before using any negative
    // value.
    edtMarkup->setRange(-100, 100000);
    edtMarkup->setValue(0);
    auto* lblMarkup = new QLabel(QStringLiteral("加价率(%)(&M)："), this);
    lblMarkup->setObjectName(QStringLiteral("lblMarkup"));
    lblMarkup->setBuddy(edtMarkup);
    btnGenerate = new QPushButton(QStringLiteral("生成报价 (&G)"), this);
    btnGenerate->setObjectName(QStringLiteral("btnGenerate"));
    btnClose = new QPushButton(QStringLiteral("关闭 (&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Without auto-default, Enter in the grid or the markup box presses neither Generate nor
    // Close.
    btnGenerate->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    connect(btnGenerate, &QPushButton::clicked, this, Guarded(this, &TfrmCompare::btnGenerateClick));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblMarkup);
    bottom->addWidget(edtMarkup);
    bottom->addStretch(1);
    bottom->addWidget(btnGenerate);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblInquiry);
    layout->addWidget(lblUnmatched);
    layout->addWidget(lblCompare);
    layout->addWidget(grdCompare, 1);
    layout->addWidget(hint);
    layout->addLayout(bottom);

    setTabOrder(grdCompare, edtMarkup);
    setTabOrder(edtMarkup, btnGenerate);
    setTabOrder(btnGenerate, btnClose);
    grdCompare->setFocus();
    // An empty comparison leaves the grid with no current cell.
    if (m_model->rowCount() > 0)
        grdCompare->setCurrentIndex(m_model->index(0, 0));
}

// An invalid index, or a column that belongs to no supplier (supplierOfColumn below 0), is
// ignored. A double-click on the goods columns therefore picks nothing.
void TfrmCompare::pickCell(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const int supplier = m_model->supplierOfColumn(index.column());
    if (supplier >= 0)
        m_model->pick(index.row(), supplier);
}

// Space is consumed only on a supplier column; anywhere else, and for every other key, the event
// goes on to the default handling.
bool TfrmCompare::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grdCompare && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        m_model->supplierOfColumn(grdCompare->currentIndex().column()) >= 0) {
        pickCell(grdCompare->currentIndex());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmCompare::btnGenerateClick() {
    // A markup below zero is easily typed by mistake (and the box stops at -100, a quotation for
    // nothing): it is asked for before anything is stored.
    const double markup = edtMarkup->value();
    // QLocale::c() formats with a dot and two decimals whatever the user's locale, so -5 shows as
    // "-5.00". At -100 or below the question adds that every unit price will be zero.
    if (markup < 0 &&
        !AskQuestion(this, QStringLiteral("加价率为 %1%，报价将低于供应商的报价%2。仍要生成报价吗？")
                               .arg(QLocale::c().toString(markup, 'f', 2))
                               .arg(markup <= -100 ? QStringLiteral("（单价全部为零）") : QString())))
        return;
    // A line the customer asked no quantity for is quoted at 0: the user says whether that is meant.
    const QVector<int> withoutQuantity = PickedRowsWithoutQuantity(m_model->comparison(), m_model->picks());
    // Rows are reported counted from 1: rows 0 and 3 read "1、4".
    if (!withoutQuantity.isEmpty()) {
        QStringList rows;
        for (int row : withoutQuantity)
            rows << QString::number(row + 1);
        if (!AskQuestion(
                this, QStringLiteral("第 %1 行的询价没有数量，报价单上这些行的数量将为 0。仍要生成报价吗？")
                          .arg(rows.join(QStringLiteral("、")))))
            return;
    }
    const Session& session = CurrentSession();
    // m_code is set only after the quotation is stored, so a dialog closed or cancelled leaves it
    // empty.
    m_code =
        GenerateQuotationFromComparison(*frmDM()->conQ, m_model->comparison(), m_model->picks(), markup,
                                        session.businessDate.date(), seams().now(), session.operatorName);
    accept();
}

QString CompareCurrentInquiry(QWidget* parent) {
    const QString chooseInquiry = QStringLiteral("请先选择一张客户询价单，再比较供应报价。");
    // StoredShownBill gives an empty code after showing its own refusal, which ends the
    // comparison.
    const QString inquiry = StoredShownBill(parent, QStringLiteral("比较供应报价"), chooseInquiry);
    if (inquiry.isEmpty())
        return {};
    TfrmDM* dm = frmDM();
    // Any document other than an inquiry gets the same request to choose an inquiry first.
    if (dm->tblT_Bill->value(QStringLiteral("Identifier")).toString() != QLatin1String("KX")) {
        ShowInformation(parent, chooseInquiry);
        return {};
    }
    QuoteComparison comparison;
    if (!RunGuarded(parent, [&] { comparison = LoadQuoteComparison(*dm->conQ, inquiry); }))
        return {};
    // An inquiry with no supplier quotations is refused before the dialog is built.
    if (comparison.suppliers.isEmpty()) {
        ShowInformation(parent, QStringLiteral("该询价单还没有供应商报价。"));
        return {};
    }
    // The dialog lives on the stack, so it is destroyed when the function returns, after its code
    // has been read.
    TfrmCompare dialog(std::move(comparison), parent);
    seams().execModal(&dialog);
    const QString code = dialog.generatedCode();
    // An empty code means the user closed the dialog without generating a quotation.
    if (code.isEmpty())
        return {};
    // The quotation is already stored when this runs; if it cannot be shown, the user is still
    // told its code.
    if (!ShowStoredBill(parent, QStringLiteral("BJ"), code)) {
        ShowInformation(parent, QStringLiteral("已生成报价单“%1”，但没能显示它，请刷新后再查看。").arg(code));
        return {};
    }
    return code;
}
