/*
 * Shows a prepared report page by page in a modal dialog, with a toolbar for printing, exporting,
 * page navigation, zoom and text search. TfrmPreview owns the PreparedReport. ReportPageView holds
 * a reference to that member and repaints one page at the page and zoom it is given, so the view
 * must not outlive the dialog. Every navigation and zoom step goes through showPage, which clamps
 * the page and refreshes the status line. The three exports share exportAs, which picks a file,
 * runs a writer on a worker thread and then reports the outcome.
 */
#include "PreviewFrm.h"

#include "reportcore/ReportExport.h"
#include "widgets/BackgroundTask.h"
#include "widgets/SaveTarget.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

// One page drawn as on paper, at the preview's zoom.
class ReportPageView : public QWidget {
public:
    // The reference is to the dialog's own m_report, not owned here; it must already hold the
    // moved-in report when the view is created.
    ReportPageView(const PreparedReport& report, QWidget* parent) : QWidget(parent), m_report(report) {}
    void show(int page, double zoom) {
        m_page = page;
        m_zoom = zoom;
        // Dots per millimetre at this zoom: at 96 dpi and zoom 1 this is 96/25.4 ≈ 3.78, so a 210
        // mm page becomes int(793.7)+1 = 794 pixels wide; the +1 makes up for the fraction the int
        // cast drops.
        const double dpm = logicalDpiX() / 25.4 * zoom;
        setFixedSize(int(m_report.pageMm.width() * dpm) + 1, int(m_report.pageMm.height() * dpm) + 1);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The page is filled white so it stands out against the scroll area's dark background.
        p.fillRect(rect(), Qt::white);
        PaintReportPage(p, m_report, m_page, m_zoom);
    }

private:
    const PreparedReport& m_report;
    int m_page = 0;
    double m_zoom = 1;
};

TfrmPreview::TfrmPreview(PreparedReport report, QWidget* parent)
    : QDialog(parent), m_report(std::move(report)) {
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("报表预览"));
    resize(900, 760);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* st = style();
    connect(AddToolAction(bar, "btnPrint", QStringLiteral("打印(&P)"),
                          QIcon::fromTheme(QStringLiteral("document-print"),
                                           st->standardIcon(QStyle::SP_ComputerIcon))),
            &QAction::triggered, this, Guarded(this, &TfrmPreview::print));
    connect(
        AddToolAction(bar, "btnPdf", QStringLiteral("导出PDF(&E)"), st->standardIcon(QStyle::SP_FileIcon)),
        &QAction::triggered, this, Guarded(this, &TfrmPreview::exportPdf));
    connect(AddToolAction(bar, "btnXlsx", QStringLiteral("导出Excel(&X)")), &QAction::triggered, this,
            Guarded(this, &TfrmPreview::exportXlsx));
    connect(AddToolAction(bar, "btnRtf", QStringLiteral("导出RTF(&R)")), &QAction::triggered, this,
            Guarded(this, &TfrmPreview::exportRtf));
    bar->addSeparator();
    connect(AddToolAction(bar, "btnFirst", QStringLiteral("首页"),
                          st->standardIcon(QStyle::SP_MediaSkipBackward)),
            &QAction::triggered, this, [this] { showPage(0); });
    // Prior on the first page and Next on the last rely on showPage clamping, so they leave the
    // page unchanged.
    connect(AddToolAction(bar, "btnPrior", QStringLiteral("上页"),
                          st->standardIcon(QStyle::SP_MediaSeekBackward)),
            &QAction::triggered, this, [this] { showPage(m_page - 1); });
    connect(
        AddToolAction(bar, "btnNext", QStringLiteral("下页"), st->standardIcon(QStyle::SP_MediaSeekForward)),
        &QAction::triggered, this, [this] { showPage(m_page + 1); });
    // With no pages this asks for page -1, which showPage clamps to 0.
    connect(
        AddToolAction(bar, "btnLast", QStringLiteral("末页"), st->standardIcon(QStyle::SP_MediaSkipForward)),
        &QAction::triggered, this, [this] { showPage(int(m_report.pages.size()) - 1); });
    bar->addSeparator();
    // Each step multiplies or divides by 1.25, e.g. 1.0 → 1.25 → 1.5625; setZoom clamps to
    // 0.25–4.0, so repeated clicks stop at the limit.
    connect(AddToolAction(bar, "btnZoomIn", QStringLiteral("放大")), &QAction::triggered, this,
            [this] { setZoom(m_zoom * 1.25); });
    connect(AddToolAction(bar, "btnZoomOut", QStringLiteral("缩小")), &QAction::triggered, this,
            [this] { setZoom(m_zoom / 1.25); });
    bar->addSeparator();
    edtFind = new QLineEdit(bar);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(QStringLiteral("查找内容"));
    edtFind->setMaximumWidth(160);
    bar->addWidget(edtFind);
    connect(AddToolAction(bar, "btnFind", QStringLiteral("查找(&F)")), &QAction::triggered, this,
            Guarded(this, &TfrmPreview::findNext));
    // Return in the search box runs the same search as the Find button.
    connect(edtFind, &QLineEdit::returnPressed, this, Guarded(this, &TfrmPreview::findNext));
    bar->addSeparator();
    connect(AddToolAction(bar, "btnClose", QStringLiteral("关闭(&C)"),
                          st->standardIcon(QStyle::SP_DialogCloseButton)),
            &QAction::triggered, this, &QDialog::accept);

    m_view = new ReportPageView(m_report, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_status);
    // Draws the first page and sets the initial status line.
    showPage(0);
}

void TfrmPreview::showPage(int page) {
    // The max(0, …) keeps the upper bound from going to -1 when there are no pages; e.g. with 5
    // pages a request for 7 gives page 4 and a request for -1 gives 0.
    m_page = std::clamp(page, 0, std::max(0, int(m_report.pages.size()) - 1));
    m_view->show(m_page, m_zoom);
    updateStatus();
}

void TfrmPreview::setZoom(double zoom) {
    // Re-showing the current page resizes the view to the new zoom.
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    showPage(m_page);
}

void TfrmPreview::updateStatus() {
    // Pages are shown counting from 1, and a report with no pages still reads "of 1"; the zoom is
    // a rounded percentage, e.g. 1.5625 shows 156%.
    m_status->setText(QStringLiteral("  第 %1 页 / 共 %2 页    缩放 %3%")
                          .arg(m_page + 1)
                          .arg(std::max<qsizetype>(1, m_report.pages.size()))
                          .arg(qRound(m_zoom * 100)));
}

void TfrmPreview::findNext() {
    const QString text = edtFind->text();
    if (text.isEmpty())
        return;
    // The first hit in find's list that lies after the current page wins; a hit on the current
    // page itself is skipped, so repeated searches move on.
    for (int p : m_report.find(text))
        if (p > m_page) {
            showPage(p);
            return;
        }
    // With nothing further on, the search wraps to the list's first hit when it lies at or before
    // the current page, e.g. hits on page indexes 1 and 3 while 3 is shown go back to 1.
    const QList<int> all = m_report.find(text);
    if (!all.isEmpty() && all.first() <= m_page) {
        showPage(all.first()); // from the start again
        return;
    }
    // Reached only when find returns no page at all.
    ShowInformation(this, QStringLiteral("没有找到“%1”。").arg(text));
}

void TfrmPreview::print() {
    // The paper takes the report's own page size in millimetres; full-page mode puts the painter's
    // origin at the paper's edge rather than inside the printer margins.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(m_report.pageMm, QPageSize::Millimeter));
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    // Cancelling the print dialog prints nothing.
    if (seams().execModal(&dialog) != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    for (int p = 0; p < m_report.pages.size(); ++p) {
        // newPage goes between pages, never before the first, so no blank leading sheet is
        // produced.
        if (p > 0)
            printer.newPage();
        PaintReportPage(painter, m_report, p);
    }
}

void TfrmPreview::exportAs(const QString& caption, const QString& filter, const QString& extension,
                           const Writer& write) {
    const QString file = SaveTargetWithExtension(
        this, seams().saveFileName(this, caption, QDir::current().path(), filter, nullptr), extension);
    // An empty name means the file dialog was cancelled, and nothing is written.
    if (file.isEmpty())
        return;
    QString error, warning;
    bool written = false;
    // The pages are only read meanwhile: the preview paints from them as well.
    if (!RunInBackground(this, QStringLiteral("正在导出报表……"), [&](TaskProgress& progress) {
            // error, warning and written are captured by reference and read only after
            // RunInBackground has returned.
            written = write(m_report, file, &error, &progress, &warning);
        }))
        return; // cancelled: the file is as it was
    // A failed write shows only its error; a warning is shown only after a successful write.
    if (!written)
        ShowError(this, error);
    else if (!warning.isEmpty())
        ShowWarning(this, warning);
}

void TfrmPreview::exportPdf() {
    exportAs(QStringLiteral("导出为 PDF"), QStringLiteral("PDF 文件 (*.pdf)"), QStringLiteral(".pdf"),
             [](const PreparedReport& r, const QString& f, QString* e, TaskProgress* p, QString*) {
                 return ExportReportPdf(r, f, e, p);
             });
}

void TfrmPreview::exportXlsx() {
    exportAs(QStringLiteral("导出为 Excel"), QStringLiteral("Microsoft Excel Workbook (*.xlsx)"),
             QStringLiteral(".xlsx"), ExportReportXlsx);
}

void TfrmPreview::exportRtf() {
    exportAs(QStringLiteral("导出为 RTF"), QStringLiteral("Rich Text Format (*.rtf)"), QStringLiteral(".rtf"),
             [](const PreparedReport& r, const QString& f, QString* e, TaskProgress* p, QString*) {
                 return ExportReportRtf(r, f, e, p);
             });
}
