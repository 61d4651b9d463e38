/*
 * Builds the validity-warning dialog: one tab lists documents and the other lists document lines,
 * each in a read-only grid over its own result table. One filter group (type, period, buttons) is
 * moved onto whichever tab is shown. Switching tabs closes both results, resets the period and
 * sets the mode, and the mode decides which result and which grid the buttons act on. Query builds
 * a statement for the period and refuses an unknown type, All lists every warning of the type
 * whatever the period, and Export writes the current grid under a file name chosen for its mode.
 */
#include "AwokeFrm.h"

#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "domain/documents/BillTypeFilter.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogButtons.h"
#include "widgets/GridExport.h"
#include "widgets/GridLayout.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Each result grid is read-only, numbers its rows, can be searched, colours its rows and lets the
// user drag columns into another order.
DataGrid* resultGrid(DataSource* source, QWidget* parent, const char* name) {
    auto* grid = new DataGrid(source, parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setReadOnly(true);
    grid->setShowRowNumbers(true);
    grid->setFindEnabled(true);
    grid->setRowColors(true);
    grid->horizontalHeader()->setSectionsMovable(true);
    return grid;
}

// The layout's column of the field, shown; one titled and sized as given when the layout lacks it.
GridColumn shownColumn(const QList<GridColumn>& layout, const QString& field, const QString& title,
                       int width) {
    // Starts from a column with the given title and width. A layout column with the same field,
    // compared without case, replaces it; when several match, the last one wins. The result is
    // always made visible, even when the layout hides it.
    GridColumn c = GridColumn::titled(field, title);
    c.width = width;
    for (const GridColumn& l : layout)
        if (l.field.compare(field, Qt::CaseInsensitive) == 0)
            c = l;
    c.visible = true;
    return c;
}

// The leading columns, then the layout's others in their order.
QList<GridColumn> leadWith(const QList<GridColumn>& leading, const QList<GridColumn>& layout) {
    // Layout columns whose field is already among the leading ones, compared without case, are
    // dropped so that no field appears twice. Example: leading BillCode and CoutName with a layout
    // of billcode and Tmemo gives BillCode, CoutName, Tmemo.
    QList<GridColumn> out = leading;
    for (const GridColumn& c : layout)
        if (std::none_of(leading.begin(), leading.end(), [&](const GridColumn& l) {
                return l.field.compare(c.field, Qt::CaseInsensitive) == 0;
            }))
            out << c;
    return out;
}

QDateTimeEdit* dateBox(QWidget* parent, const char* name) {
    auto* box = new QDateTimeEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Only the date is shown and edited; the query receives only the boxes' dates.
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setCalendarPopup(true);
    return box;
}

} // namespace

TfrmAwoke::TfrmAwoke(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAwoke"));
    setWindowTitle(QStringLiteral("时效预警"));
    resize(960, 600);
    TfrmDM* dm = frmDM();

    // The banner sits in the window's layout, so it spans the window at every size.
    lblTitle = new QLabel(QStringLiteral("时　效　预　警"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont = lblTitle->font();
    titleFont.setPointSize(titleFont.pointSize() + 8);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);

    pcAwoke = new QTabWidget(this);
    pcAwoke->setObjectName(QStringLiteral("pcAwoke"));
    // Each page gets a vertical layout so that the filter group can later be inserted above its
    // grid.
    auto page = [this](const char* name, const QString& caption) {
        auto* p = new QWidget(pcAwoke);
        p->setObjectName(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(p);
        l->setContentsMargins(4, 4, 4, 4);
        pcAwoke->addTab(p, caption);
        return p;
    };
    tsBT = page("tsBT", QStringLiteral("按单据表头预警"));
    tsMx = page("tsMx", QStringLiteral("按单价明细预警"));

    gbFilter = new QGroupBox(this);
    gbFilter->setObjectName(QStringLiteral("gbFilter"));
    cbbAwoke = new QComboBox(gbFilter);
    cbbAwoke->setObjectName(QStringLiteral("cbbAwoke"));
    // The type box accepts typing but never adds the typed text to its list; a text that matches
    // no choice is refused when Query is pressed.
    cbbAwoke->setEditable(true);
    cbbAwoke->setInsertPolicy(QComboBox::NoInsert);
    cbbAwoke->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbbAwoke->setMinimumContentsLength(6);
    for (const BillTypeChoice& c : BillTypeChoices())
        cbbAwoke->addItem(c.text);
    cbbAwoke->setCurrentIndex(0);
    edtBegin = dateBox(gbFilter, "edtBegin");
    edtEnd = dateBox(gbFilter, "edtEnd");
    auto* lblType = new QLabel(QStringLiteral("单据类型："), gbFilter);
    lblType->setObjectName(QStringLiteral("lblType"));
    lblType->setBuddy(cbbAwoke);
    auto* lblPeriod = new QLabel(QStringLiteral("期间："), gbFilter);
    lblPeriod->setObjectName(QStringLiteral("lblPeriod"));
    lblPeriod->setBuddy(edtBegin);
    auto* lblTo = new QLabel(QStringLiteral("~"), gbFilter);
    lblTo->setObjectName(QStringLiteral("lblTo"));
    lblTo->setBuddy(edtEnd);
    btnQuery = NamedButton(gbFilter, "btnQuery", QStringLiteral("查询 (&F)"));
    btnAll = NamedButton(gbFilter, "btnAll", QStringLiteral("全部 (&A)"));
    btnExport = NamedButton(gbFilter, "btnExport", QStringLiteral("导出 (&E)"));
    // Printing the warnings has no template yet; the button is there and does nothing.
    btnPrint = NamedButton(gbFilter, "btnPrint", QStringLiteral("打印 (&P)"));
    auto* filter = new QHBoxLayout(gbFilter);
    filter->addWidget(lblType);
    filter->addWidget(cbbAwoke);
    filter->addSpacing(12);
    filter->addWidget(lblPeriod);
    filter->addWidget(edtBegin);
    filter->addWidget(lblTo);
    filter->addWidget(edtEnd);
    filter->addStretch(1);
    for (QPushButton* b : {btnQuery, btnAll, btnExport, btnPrint})
        filter->addWidget(b);

    // Both results get the same function, which reads the date from the application clock each
    // time it is called.
    auto today = [] { return appClock().now().date(); };
    m_headers = NewAwokeResult(dm->conQ, AwokeMode::Headers, today, this);
    m_lines = NewAwokeResult(dm->conQ, AwokeMode::Lines, today, this);
    // Each grid has its own data source over its own result, so the two tabs keep separate rows.
    dbgrdhBT = resultGrid(new DataSource(m_headers, this), tsBT, "dbgrdhBT");
    dbgrdhMx = resultGrid(new DataSource(m_lines, this), tsMx, "dbgrdhMx");
    // What a warning is about comes first, in view without scrolling: the document, its counterparty,
    // the end of validity and the days left; then the headers' layout, or the editor's line columns
    // (lines of many documents are listed together, and a warning is acted on in its document).
    const QList<GridColumn> headers = ReadGridLayout(*dm->conQ, QStringLiteral("T_Bill"));
    const QList<GridColumn> lines = ReadGridLayout(*dm->conQ, QStringLiteral("T_BillDetail"));
    // The days-left column is built from an empty layout, so it always has this title and a width
    // of 70.
    const GridColumn daysLeft = shownColumn({}, kAwokeDaysLeft, QStringLiteral("剩余天数"), 70);
    const GridColumn counterparty =
        shownColumn(headers, QStringLiteral("CoutName"), QStringLiteral("往来单位"), 200);
    GridColumn lineCounterparty = counterparty; // captioned and sized as the headers' is
    // Only the field differs: the lines' result carries the counterparty under its own field name.
    lineCounterparty.field = kAwokeLineCounterparty;
    // A leading field found in the layout keeps the layout's title and width but is forced
    // visible. The layout's other columns follow in their layout order.
    dbgrdhBT->setColumns(leadWith(
        {shownColumn(headers, QStringLiteral("BillCode"), QStringLiteral("单据号码"), 150), counterparty,
         shownColumn(headers, QStringLiteral("ValidityDate"), QStringLiteral("有效期至"), 90), daysLeft},
        headers));
    dbgrdhMx->setColumns(leadWith(
        {shownColumn(lines, QStringLiteral("BillCode"), QStringLiteral("单据编号"), 150), lineCounterparty,
         shownColumn(lines, QStringLiteral("ValidityDate"), QStringLiteral("有效期"), 90), daysLeft},
        lines));
    tsBT->layout()->addWidget(dbgrdhBT);
    tsMx->layout()->addWidget(dbgrdhMx);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(pcAwoke, 1);

    // The keyboard moves from the tabs through the filter boxes and buttons, then to the header
    // grid and the line grid.
    setTabOrder(pcAwoke, cbbAwoke);
    setTabOrder(cbbAwoke, edtBegin);
    setTabOrder(edtBegin, edtEnd);
    setTabOrder(edtEnd, btnQuery);
    setTabOrder(btnQuery, btnAll);
    setTabOrder(btnAll, btnExport);
    setTabOrder(btnExport, btnPrint);
    setTabOrder(btnPrint, dbgrdhBT);
    setTabOrder(dbgrdhBT, dbgrdhMx);

    // Called once before the signal is connected, so the filter group starts on the first tab and
    // the mode starts as Headers.
    tabShown(0);
    connect(pcAwoke, &QTabWidget::currentChanged, this, Guarded(this, &TfrmAwoke::tabShown));
    connect(btnQuery, &QPushButton::clicked, this, Guarded(this, &TfrmAwoke::btnQueryClick));
    connect(btnAll, &QPushButton::clicked, this, Guarded(this, &TfrmAwoke::btnAllClick));
    connect(btnExport, &QPushButton::clicked, this, Guarded(this, &TfrmAwoke::btnExportClick));
}

void TfrmAwoke::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show requested by the program resets the period; a spontaneous one from the window
    // system, such as restoring a minimised window, keeps the dates the user entered.
    if (!event->spontaneous())
        resetPeriod();
}

void TfrmAwoke::resetPeriod() {
    const QDateTime now = appClock().now();
    edtBegin->setDateTime(now);
    edtEnd->setDateTime(now);
}

void TfrmAwoke::tabShown(int index) {
    QWidget* page = index == 1 ? tsMx : tsBT;
    // Inserting the group into the other page's layout moves it off the page it was on; show()
    // makes sure it is visible on its new page.
    static_cast<QVBoxLayout*>(page->layout())->insertWidget(0, gbFilter);
    gbFilter->show();
    // Both results are closed, so neither tab shows rows from an earlier query until Query or All
    // is pressed again.
    m_headers->close();
    m_lines->close();
    resetPeriod();
    m_mode = index == 1 ? AwokeMode::Lines : AwokeMode::Headers;
}

// The mode picks which result the buttons fill and which grid they export.
TableObject* TfrmAwoke::result() const {
    return m_mode == AwokeMode::Lines ? m_lines : m_headers;
}

DataGrid* TfrmAwoke::grid() const {
    return m_mode == AwokeMode::Lines ? dbgrdhMx : dbgrdhBT;
}

void TfrmAwoke::list(const AwokeStatement& statement) {
    OpenAwoke(*result(), statement);
}

void TfrmAwoke::btnQueryClick() {
    const QString type = cbbAwoke->currentText();
    const std::optional<AwokeStatement> statement =
        AwokeInPeriod(frmDM()->conQ->dialect(), m_mode, type, edtBegin->date(), edtEnd->date());
    // No statement means the type text is not one of the choices: the shown rows are cleared and
    // the valid texts are listed, joined with 、.
    if (!statement) {
        result()->close();
        QStringList offered;
        for (const BillTypeChoice& c : BillTypeChoices())
            offered << c.text;
        ShowWarning(this, QStringLiteral("单据类型“%1”无效，请从列表中选择：%2。")
                              .arg(type, offered.join(QStringLiteral("、"))));
        return;
    }
    list(*statement);
}

void TfrmAwoke::btnAllClick() {
    // All passes the type but no period.
    list(AwokeAll(frmDM()->conQ->dialect(), m_mode, cbbAwoke->currentText()));
}

void TfrmAwoke::btnExportClick() {
    // The suggested file name follows the tab: the line list for Lines, the header list otherwise.
    ExportGrid(grid(), m_mode == AwokeMode::Lines ? QStringLiteral("单据明细预警列表")
                                                  : QStringLiteral("单据表头预警列表"));
}
