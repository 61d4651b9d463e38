/*
 * Query window for document lines: two top tabs, goods name or counterparty, share one filter
 * block and one view area, which move onto whichever tab is shown. Show runs the request on a
 * TableObject, and the grid reads the result through a DataSource. The summary tab is recomputed
 * from the same rows only while it is visible and marked stale; the table object's reset signal
 * and tab switches set that mark. The list window fills the name box through callbacks registered
 * under two marks, which the destructor removes.
 */
#include "RptQuotationFrm.h"

#include "SummaryView.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "domain/documents/BillTypeFilter.h"
#include "domain/masterdata/ChoiceCopy.h"
#include "domain/queries/DetailSummary.h"
#include "masterdata/ListFrm.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinder.h"
#include "widgets/GridExport.h"
#include "widgets/GridLayout.h"
#include "widgets/SaveTarget.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kGoodsMark = QStringLiteral("货物汇总");
const QString kCoutMark = QStringLiteral("客户汇总");
const QString kExportName = QStringLiteral("单据明细汇总及查询表");

// Sets the label's buddy, so the label's mnemonic moves focus to the field.
QLabel* captionFor(QWidget* field, const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(field);
    return label;
}

} // namespace

TfrmRptQuotation::TfrmRptQuotation(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmRptQuotation"));
    setWindowTitle(QStringLiteral("询价报价查询及汇总"));
    resize(1100, 700);
    setMinimumSize(640, 420);
    // Supplies the query connection conQ for the table object and the grid layout.
    TfrmDM* dm = frmDM();

    pcRpt = new QTabWidget(this);
    pcRpt->setObjectName(QStringLiteral("pcRpt"));
    const std::pair<const char*, QString> tabs[] = {{"tsGoods", QStringLiteral("按货物名称汇总")},
                                                    {"tsCout", QStringLiteral("按往来名称汇总")}};
    for (const auto& [name, caption] : tabs) {
        auto* page = new QWidget(pcRpt);
        page->setObjectName(QString::fromLatin1(name));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pcRpt->addTab(page, caption);
        // Page indexes match pcRpt's tab indexes; tabShown relies on this to find the page.
        m_pages << page;
    }

    // The block both tabs share, created in the order the keyboard walks it.
    pnlShared = new QWidget(this);
    pnlShared->setObjectName(QStringLiteral("pnlShared"));
    auto* filter = new QGroupBox(QStringLiteral("查询条件"), pnlShared);
    filter->setObjectName(QStringLiteral("gbFilter"));
    cbbDJ = new QComboBox(filter);
    cbbDJ->setObjectName(QStringLiteral("cbbDJ"));
    // Editable with NoInsert: typed text is not added to the list but still becomes currentText,
    // which request() sends.
    cbbDJ->setEditable(true);
    cbbDJ->setInsertPolicy(QComboBox::NoInsert);
    for (const BillTypeChoice& c : BillTypeChoices())
        cbbDJ->addItem(c.text);
    cbbDJ->setCurrentIndex(0);
    edtObjField = new QLineEdit(filter);
    edtObjField->setObjectName(QStringLiteral("edtObjField"));
    edtObjField->setMinimumWidth(160);
    btnObject = new QToolButton(filter);
    btnObject->setObjectName(QStringLiteral("btnObject"));
    btnObject->setText(QStringLiteral("…"));
    btnObject->setToolTip(QStringLiteral("从列表中选择"));
    btnObject->setFocusPolicy(Qt::StrongFocus);
    edtBegin = new QDateEdit(filter);
    edtBegin->setObjectName(QStringLiteral("edtBegin"));
    edtBegin->setCalendarPopup(true);
    edtBegin->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtEnd = new QDateEdit(filter);
    edtEnd->setObjectName(QStringLiteral("edtEnd"));
    edtEnd->setCalendarPopup(true);
    edtEnd->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    btnShow = new QPushButton(QStringLiteral("显示 (&V)"), filter);
    btnShow->setObjectName(QStringLiteral("btnShow"));
    btnExport = new QPushButton(QStringLiteral("导出 (&E)"), filter);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnPrint = new QPushButton(QStringLiteral("打印 (&P)"), filter);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    // Kept as a member so tabShown can retitle it for goods or counterparty.
    lblObject = captionFor(edtObjField, QStringLiteral("货物名称："), "lblObject", filter);
    auto* row = new QHBoxLayout(filter);
    row->addWidget(captionFor(cbbDJ, QStringLiteral("单据类型："), "lblDJ", filter));
    row->addWidget(cbbDJ);
    row->addSpacing(8);
    row->addWidget(lblObject);
    row->addWidget(edtObjField);
    row->addWidget(btnObject);
    row->addSpacing(8);
    row->addWidget(captionFor(edtBegin, QStringLiteral("期间："), "lblPeriod", filter));
    row->addWidget(edtBegin);
    row->addWidget(captionFor(edtEnd, QStringLiteral("~"), "lblTo", filter));
    row->addWidget(edtEnd);
    row->addSpacing(8);
    row->addWidget(btnShow);
    row->addWidget(btnExport);
    row->addWidget(btnPrint);
    row->addStretch(1);

    // The window's own query: the lines read straight into the compact store of a table object.
    m_query = new TableObject(dm->conQ, QStringLiteral("T_BillDetail"), this);
    m_source = new DataSource(m_query, this);

    pcView = new QTabWidget(pnlShared);
    pcView->setObjectName(QStringLiteral("pcView"));
    dbgrdhRptQuotation = new DataGrid(nullptr, pcView);
    dbgrdhRptQuotation->setObjectName(QStringLiteral("dbgrdhRptQuotation"));
    dbgrdhRptQuotation->setReadOnly(true);
    // The editor's line columns, after the document's code and the counterparty the second tab
    // filters on: lines of many documents are listed together.
    QList<GridColumn> columns{GridColumn::titled(kDetailBillCode, QStringLiteral("单据编号")),
                              GridColumn::titled(kDetailCounterparty, QStringLiteral("往来名称"))};
    columns[0].width = 150;
    columns[1].width = 160;
    columns += ReadGridLayout(*dm->conQ, QStringLiteral("T_BillDetail"));
    for (GridColumn& c : columns)
        c.button = false; // nothing here to pick
    dbgrdhRptQuotation->setColumns(columns);
    dbgrdhRptQuotation->setDataSource(m_source);
    dbgrdhRptQuotation->setFilterRow(true);
    dbgrdhRptQuotation->setFindEnabled(true);
    dbgrdhRptQuotation->horizontalHeader()->setSectionsMovable(true);
    // Titles in two lines' height above the filter row.
    const int line = dbgrdhRptQuotation->horizontalHeader()->fontMetrics().height();
    // Three font lines plus 18 pixels of margin; with a 16-pixel font the header is at least 66
    // pixels high.
    dbgrdhRptQuotation->horizontalHeader()->setMinimumHeight(3 * line + 18);
    pcView->addTab(dbgrdhRptQuotation, QStringLiteral("明细"));

    auto* summaryPage = new QWidget(pcView);
    summaryPage->setObjectName(QStringLiteral("tsSummary"));
    m_summary = new SummaryView(summaryPage);
    btnPicture = new QPushButton(QStringLiteral("导出图表 (&G)"), summaryPage);
    btnPicture->setObjectName(QStringLiteral("btnPicture"));
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addStretch(1);
    pictureRow->addWidget(btnPicture);
    auto* summaryLayout = new QVBoxLayout(summaryPage);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->addWidget(m_summary, 1);
    summaryLayout->addLayout(pictureRow);
    pcView->addTab(summaryPage, QStringLiteral("汇总图表"));

    auto* block = new QVBoxLayout(pnlShared);
    block->setContentsMargins(0, 0, 0, 0);
    block->addWidget(filter);
    block->addWidget(pcView, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcRpt);

    // Called before the connections, so the shared block lands on the first page and the goods
    // mode is set without any guarded slot running.
    tabShown(0);

    connect(pcRpt, &QTabWidget::currentChanged, this, Guarded(this, &TfrmRptQuotation::tabShown));
    connect(pcView, &QTabWidget::currentChanged, this, Guarded(this, &TfrmRptQuotation::viewShown));
    connect(btnShow, &QPushButton::clicked, this, Guarded(this, &TfrmRptQuotation::btnShowClick));
    connect(btnExport, &QPushButton::clicked, this, Guarded(this, &TfrmRptQuotation::btnExportClick));
    connect(btnObject, &QToolButton::clicked, this, Guarded(this, &TfrmRptQuotation::btnObjectClick));
    connect(btnPicture, &QPushButton::clicked, this, Guarded(this, &TfrmRptQuotation::btnPictureClick));
    // New rows, a local sort or the filter row change what the summary sums.
    connect(m_query, &TableObject::reset, this, [this] {
        m_summaryStale = true;
        RunGuarded(this, [this] { refreshSummary(); });
    });

    // The callbacks outlive nothing by design, but the guard makes a call after the box is gone do
    // nothing.
    QPointer<QLineEdit> box(edtObjField);
    for (const QString& mark : {kGoodsMark, kCoutMark})
        TfrmList::RegisterChoiceTarget(mark, [box, mark](const ListRow& chosen) {
            if (!box)
                return;
            if (const std::optional<ChoiceCopy> copy = ChoiceCopyFor(mark))
                for (const auto& [target, text] : copy->values(chosen))
                    box->setText(text);
        });
}

TfrmRptQuotation::~TfrmRptQuotation() {
    // Registering an empty function for each mark drops the callbacks that capture this window's
    // box.
    TfrmList::RegisterChoiceTarget(kGoodsMark, {});
    TfrmList::RegisterChoiceTarget(kCoutMark, {});
}

void TfrmRptQuotation::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows, such as one coming from the window system, keep the dates the user set;
    // only a show triggered by the program resets them.
    if (event->spontaneous())
        return;
    // Each showing starts on the current month up to today.
    const QDate today = seams().now().date();
    // For example, on the 17th of a month the period runs from that month's 1st up to the 17th.
    edtBegin->setDate(QDate(today.year(), today.month(), 1));
    edtEnd->setDate(today);
}

void TfrmRptQuotation::tabShown(int index) {
    if (index < 0 || index >= m_pages.size())
        return;
    // Adding the block to the new page's layout reparents it off the other page; the show is
    // needed because reparenting hides a widget.
    m_pages[index]->layout()->addWidget(pnlShared);
    pnlShared->show();
    m_mode = index == 0 ? DetailQueryKind::Goods : DetailQueryKind::Counterparty;
    lblObject->setText(index == 0 ? QStringLiteral("货物名称：") : QStringLiteral("往来名称："));
    // The name typed for one tab means nothing on the other.
    edtObjField->clear();
    // The summary groups by the tab's name.
    m_summaryStale = true;
    refreshSummary();
}

DetailQueryRequest TfrmRptQuotation::request() const {
    DetailQueryRequest r;
    r.typeText = cbbDJ->currentText();
    r.name = edtObjField->text();
    r.begin = edtBegin->date();
    r.end = edtEnd->date();
    r.kind = m_mode;
    return r;
}

void TfrmRptQuotation::btnShowClick() {
    // The summary made as the rows arrive takes its months from the request being run.
    const DetailQueryRequest previous = m_shown;
    m_shown = request();
    QString refusal;
    try {
        // A non-empty answer is a refusal to run the request, shown as a warning; a database
        // failure is reported and leaves the grid as it was.
        refusal = RunDetailQuery(*m_query, m_shown);
    } catch (const DatabaseError& e) {
        ShowError(this, QStringLiteral("查询失败：\n\n%1").arg(e.message()));
        return;
    }
    if (!refusal.isEmpty()) {
        m_shown = previous; // nothing was run: the rows shown are still the previous ones
        ShowWarning(this, refusal);
    }
}

void TfrmRptQuotation::btnExportClick() {
    // On the grid tab the grid exports itself; the summary export needs rows that have been
    // queried.
    if (!summaryShown()) {
        ExportGrid(dbgrdhRptQuotation, kExportName);
        return;
    }
    if (!m_query->isActive()) {
        ShowError(this, QStringLiteral("请先查询资料！"));
        return;
    }
    // Recomputes a stale summary before export, so the file matches the current rows.
    refreshSummary();
    ExportTableTo(this, SummaryExportTable(m_summary->summary()), kExportName + QStringLiteral("（汇总）"));
}

void TfrmRptQuotation::btnPictureClick() {
    if (!m_query->isActive()) {
        ShowError(this, QStringLiteral("请先查询资料！"));
        return;
    }
    refreshSummary();
    // Preselects the PNG filter; the dialog writes the filter the user picked back into this
    // variable.
    QString filter = QStringLiteral("PNG 图片 (*.png)");
    const QString chosen =
        seams().saveFileName(this, QStringLiteral("请选择保存图表的位置及文件格式..."),
                             QDir::current().filePath(QStringLiteral("单据汇总图表")),
                             QStringLiteral("PNG 图片 (*.png);;PDF 文件 (*.pdf)"), &filter);
    if (chosen.isEmpty())
        return;
    // The extension follows the chosen filter, not the typed name.
    const QString extension =
        filter.contains(QStringLiteral("pdf")) ? QStringLiteral(".pdf") : QStringLiteral(".png");
    // An empty answer means the user backed out, so nothing is written.
    const QString file = SaveTargetWithExtension(this, chosen, extension);
    if (file.isEmpty())
        return;
    QString error;
    if (!m_summary->saveCharts(file, &error))
        ShowError(this, error);
}

void TfrmRptQuotation::btnObjectClick() {
    // The list is parented to this window's parent when there is one.
    TfrmList* list = EnsureFrmList(parentWidget() ? parentWidget() : this);
    const bool goods = m_mode == DetailQueryKind::Goods;
    list->listMark = goods ? QStringLiteral("Goods") : QStringLiteral("Cout");
    // These are the same marks the constructor registered its callbacks under, so the chosen row
    // lands in edtObjField.
    list->ChoiceMark = goods ? kGoodsMark : kCoutMark;
    list->ShowSelectButton();
    seams().execModal(list);
}

void TfrmRptQuotation::viewShown(int) {
    // Switching to the summary tab is what finally computes a summary that was marked stale while
    // hidden.
    refreshSummary();
}

bool TfrmRptQuotation::summaryShown() const {
    return pcView->currentIndex() == 1;
}

void TfrmRptQuotation::refreshSummary() {
    // Without queried rows, the summary shows its empty state, whatever tab is shown.
    if (!m_query->isActive()) {
        m_summary->clear();
        return;
    }
    if (!m_summaryStale || !summaryShown())
        return;
    // Groups by the current mode and takes the months from the request that produced the rows.
    m_summary->setSummary(SummariseDetail(*m_query, m_mode, m_shown.begin, m_shown.end));
    m_summaryStale = false;
}
