/*
 * Runs the report designer window. A design tab holds the data tree, the report tree, the
 * DesignView page and a property inspector, and a preview tab builds a report from the current
 * template. The template lives in a TemplateDocument. Changes go through its methods, its changed
 * signal redraws the view, report tree and inspector, and its undo stack's clean state drives the
 * caption and the prompt to save. View gestures arrive as signals and become document calls, while
 * m_syncing keeps the report tree and the view from echoing each other's selection. The opened
 * file's bytes are kept so that a save can tell whether the file was saved elsewhere in between.
 */
#include "DesignerFrm.h"

#include "DesignNames.h"
#include "DesignProperties.h"
#include "DesignerDialogs.h"
#include "PreviewFrm.h"
#include "ShowReport.h"
#include "core/AppPaths.h"
#include "reportcore/ExpressionCheck.h"
#include "reportcore/TemplateWriter.h"
#include "widgets/BackgroundTask.h"
#include "widgets/SaveTarget.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// Returns the whole file, or an empty array when it cannot be opened.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString kFilter = QStringLiteral("报表模板 (*.fr3)");
// The report tree stores a QPoint(band, item) here: (-1, -1) on the page row and (b, -1) on a band
// row.
constexpr int kRefRole = Qt::UserRole;     // report tree: band, item
// Column 0 holds the property key under this role, and column 1 holds the target, "item", "band"
// or "page", that onInspectorEdit applies the edit to.
constexpr int kKeyRole = Qt::UserRole + 2; // inspector: property key

// The data tree hands out the expression of a field or function as the dragged text.
class DataTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Only the first selected row counts. Heading rows carry no expression, and returning null for
    // them means no drag starts.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
        if (items.isEmpty() || items.first()->data(0, Qt::UserRole).toString().isEmpty())
            return nullptr;
        auto* mime = new QMimeData;
        mime->setText(items.first()->data(0, Qt::UserRole).toString());
        return mime;
    }
};

// An empty key sequence leaves the action without a shortcut.
QAction* menuAction(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {}) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

} // namespace

// m_doc is created in the initializer list because buildMenus takes the undo and redo actions from
// its stack.
TfrmRPDesigner::TfrmRPDesigner(QWidget* parent) : QDialog(parent), m_doc(new TemplateDocument(this)) {
    setObjectName(QStringLiteral("frmRPDesigner"));
    setWindowTitle(QStringLiteral("内置报表设计器"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1280, 860);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pgcDesigner"));
    auto* design = new QWidget(m_tabs);
    design->setObjectName(QStringLiteral("tabDesign"));
    m_view = new DesignView(design);

    m_reportTree = new QTreeWidget(design);
    m_reportTree->setObjectName(QStringLiteral("tvReport"));
    m_reportTree->setHeaderLabel(QStringLiteral("报表结构"));
    m_reportTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_inspector = new QTreeWidget(design);
    m_inspector->setObjectName(QStringLiteral("tvInspector"));
    m_inspector->setColumnCount(2);
    m_inspector->setHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
    m_inspector->setRootIsDecorated(false);
    m_inspector->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_inspector->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    auto* left = new QSplitter(Qt::Vertical, design);
    auto* treeBox = new QWidget(left);
    auto* treeLayout = new QVBoxLayout(treeBox);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    auto* dataLabel = new QLabel(QStringLiteral("数据(&T)："), treeBox);
    // buildDataTree also sets m_dataTree, so it must run before the buddy below and before the
    // itemActivated connection further down.
    QWidget* data = buildDataTree();
    dataLabel->setBuddy(m_dataTree);
    treeLayout->addWidget(dataLabel);
    treeLayout->addWidget(data);
    auto* reportBox = new QWidget(left);
    auto* reportLayout = new QVBoxLayout(reportBox);
    reportLayout->setContentsMargins(0, 0, 0, 0);
    auto* reportLabel = new QLabel(QStringLiteral("报表树(&J)："), reportBox);
    reportLabel->setBuddy(m_reportTree);
    reportLayout->addWidget(reportLabel);
    reportLayout->addWidget(m_reportTree);
    left->addWidget(treeBox);
    left->addWidget(reportBox);
    auto* right = new QWidget(design);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* inspectorLabel = new QLabel(QStringLiteral("对象属性(&I)："), right);
    inspectorLabel->setBuddy(m_inspector);
    rightLayout->addWidget(inspectorLabel);
    rightLayout->addWidget(m_inspector);

    auto* split = new QSplitter(Qt::Horizontal, design);
    split->addWidget(left);
    split->addWidget(m_view);
    split->addWidget(right);
    // Only the page view takes extra width when the window grows. The side panes keep theirs.
    split->setStretchFactor(1, 1);
    split->setSizes({240, 760, 280});
    auto* designLayout = new QVBoxLayout(design);
    designLayout->setContentsMargins(0, 0, 0, 0);
    designLayout->addWidget(buildToolBar());
    designLayout->addWidget(split, 1);

    m_previewPage = new QWidget(m_tabs);
    m_previewPage->setObjectName(QStringLiteral("tabPreview"));
    m_previewLayout = new QVBoxLayout(m_previewPage);
    m_previewLayout->setContentsMargins(0, 0, 0, 0);
    // The design tab is index 0 and the preview index 1. onTab, the preview menu entry and the
    // fallbacks in showPreview rely on that order.
    m_tabs->addTab(design, QStringLiteral("报表设计"));
    m_tabs->addTab(m_previewPage, QStringLiteral("报表预览"));

    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("mnuDesigner"));
    buildMenus(menuBar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menuBar);
    layout->addWidget(m_tabs);

    // Any document change rebuilds the view, tree and inspector from the document's template.
    connect(m_doc, &TemplateDocument::changed, this, &TfrmRPDesigner::refresh);
    // The caption's unsaved-changes star follows the undo stack's clean state.
    connect(m_doc->undoStack(), &QUndoStack::cleanChanged, this, &TfrmRPDesigner::updateCaption);
    connect(m_view, &DesignView::selectionChanged, this, [this] {
        // An item of a group brings the rest of its group into the selection, so they move together.
        QList<DesignRef> sel = selection();
        // The count is fixed first, so only the originally selected items have their groups added.
        // When the selection grew, it is handed back to the view and this pass stops before
        // syncing the tree and the inspector.
        const int count = sel.size();
        for (int i = 0; i < count; ++i)
            for (const DesignRef& r : m_doc->groupOf(sel[i]))
                if (!sel.contains(r))
                    sel << r;
        if (sel.size() != count) {
            m_view->selectItems(sel);
            return;
        }
        syncTreeSelection();
        refreshInspector();
    });
    connect(
        m_view, &DesignView::itemsMoved, this,
        Guarded(this, [this](const QList<DesignRef>& refs, const QPointF& d) { m_doc->moveItems(refs, d); }));
    connect(m_view, &DesignView::itemsResized, this,
            Guarded(this, [this](const QList<DesignRef>& refs, const QSizeF& d) {
                // Every item gets the same size change. Items other than lines are kept at least
                // 0.5 mm each way, so a 3 × 5 mm box shrunk by (-4, 0) becomes 0.5 × 5. Lines are
                // left free so a horizontal line keeps its zero height.
                QList<QRectF> rects;
                for (const DesignRef& r : refs) {
                    QRectF mm = m_doc->item(r).mm;
                    mm.setSize(mm.size() + d);
                    if (m_doc->item(r).kind != ReportItem::Kind::Line)
                        mm.setSize(mm.size().expandedTo(QSizeF(0.5, 0.5)));
                    rects << mm;
                }
                // One call for the whole gesture, with the refs and rects in the same order.
                m_doc->setItemGeometry(refs, rects);
            }));
    connect(m_view, &DesignView::itemResized, this,
            Guarded(this,
                    [this](const DesignRef& ref, const QRectF& mm) { m_doc->setItemGeometry({ref}, {mm}); }));
    connect(m_view, &DesignView::itemsTransferred, this,
            Guarded(this, [this](const QList<DesignRef>& refs, int band, const QPointF& d) {
                // Items that move to another band get new refs. The selection is emptied before
                // the transfer and then set to the refs transferItems returns.
                m_view->selectItems({});
                m_view->selectItems(m_doc->transferItems(refs, band, d));
            }));
    connect(m_view, &DesignView::bandResized, this,
            Guarded(this, [this](int band, double h) { m_doc->setBandHeight(band, h); }));
    connect(m_view, &DesignView::textDropped, this, Guarded(this, &TfrmRPDesigner::dropText));
    connect(m_view, &DesignView::itemActivated, this,
            Guarded(this, [this](const DesignRef&) { editExpression(); }));
    // Enter or a double click on a field puts it into the selected band, for the keyboard's sake.
    connect(m_dataTree, &QTreeWidget::itemActivated, this, Guarded(this, [this](QTreeWidgetItem* row, int) {
                // Heading rows carry no text and are ignored, as is the case of a template with no
                // bands. With no band selected, the text goes into band 0 at its top left corner.
                const QString text = row->data(0, Qt::UserRole).toString();
                if (!text.isEmpty() && !m_doc->layout().bands.isEmpty())
                    dropText(std::max(0, m_view->selectedBand()), QPointF(0, 0), text);
            }));
    // The report tree's selection drives the view's; onReportTreeSelection uses m_syncing so the
    // change does not come back.
    connect(m_reportTree, &QTreeWidget::itemSelectionChanged, this, &TfrmRPDesigner::onReportTreeSelection);
    connect(m_inspector, &QTreeWidget::itemChanged, this, Guarded(this, &TfrmRPDesigner::onInspectorEdit));
    connect(m_tabs, &QTabWidget::currentChanged, this, Guarded(this, &TfrmRPDesigner::onTab));

    // The window starts on a new template. showEvent may replace it with the template printed
    // last.
    m_doc->reset(NewReportTemplate());
}

TfrmRPDesigner::~TfrmRPDesigner() = default;

void TfrmRPDesigner::buildMenus(QMenuBar* bar) {
    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    connect(menuAction(file, "mnuNew", QStringLiteral("新建(&N)"), QKeySequence::New), &QAction::triggered,
            this, Guarded(this, [this] {
                // Declining the prompt with Cancel keeps the current design as it is.
                if (confirmDiscard())
                    newReport();
            }));
    connect(menuAction(file, "mnuOpen", QStringLiteral("打开(&O)..."), QKeySequence::Open),
            &QAction::triggered, this, Guarded(this, &TfrmRPDesigner::open));
    connect(menuAction(file, "mnuSave", QStringLiteral("保存(&S)"), QKeySequence::Save), &QAction::triggered,
            this, Guarded(this, [this] { save(); }));
    connect(menuAction(file, "mnuSaveAs", QStringLiteral("另存为(&A)..."), QKeySequence::SaveAs),
            &QAction::triggered, this, Guarded(this, [this] { saveAs(); }));
    file->addSeparator();
    connect(menuAction(file, "mnuPageSetup", QStringLiteral("页面设置(&U)...")), &QAction::triggered, this,
            Guarded(this, &TfrmRPDesigner::pageSettings));
    connect(menuAction(file, "mnuPreview", QStringLiteral("预览(&V)"), QKeySequence(Qt::CTRL | Qt::Key_P)),
            &QAction::triggered, this, [this] { m_tabs->setCurrentIndex(1); });
    file->addSeparator();
    connect(menuAction(file, "mnuExit", QStringLiteral("退出(&X)")), &QAction::triggered, this,
            &QDialog::close);

    QMenu* edit = bar->addMenu(QStringLiteral("编辑(&E)"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    // The stack's undo and redo actions keep their own enabled state and text in step with the
    // stack.
    QAction* undo = m_doc->undoStack()->createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("mnuUndo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = m_doc->undoStack()->createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("mnuRedo"));
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    connect(menuAction(edit, "mnuCut", QStringLiteral("剪切(&T)"), QKeySequence::Cut), &QAction::triggered,
            this, Guarded(this, &TfrmRPDesigner::cut));
    connect(menuAction(edit, "mnuCopy", QStringLiteral("复制(&C)"), QKeySequence::Copy), &QAction::triggered,
            this, Guarded(this, &TfrmRPDesigner::copy));
    connect(menuAction(edit, "mnuPaste", QStringLiteral("粘贴(&P)"), QKeySequence::Paste),
            &QAction::triggered, this, Guarded(this, &TfrmRPDesigner::paste));
    connect(menuAction(edit, "mnuDelete", QStringLiteral("删除(&D)"), QKeySequence::Delete),
            &QAction::triggered, this, Guarded(this, &TfrmRPDesigner::deleteSelection));
    connect(menuAction(edit, "mnuSelectAll", QStringLiteral("全选(&A)"), QKeySequence::SelectAll),
            &QAction::triggered, m_view, &DesignView::selectAll);
    edit->addSeparator();
    connect(menuAction(edit, "mnuGroup", QStringLiteral("组合(&G)"), QKeySequence(Qt::CTRL | Qt::Key_G)),
            &QAction::triggered, this, Guarded(this, [this] {
                // Grouping needs at least two selected items.
                if (selection().size() > 1)
                    m_doc->groupItems(selection());
            }));
    connect(menuAction(edit, "mnuUngroup", QStringLiteral("取消组合(&U)"),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)),
            &QAction::triggered, this, Guarded(this, [this] {
                if (!selection().isEmpty())
                    m_doc->ungroupItems(selection());
            }));
    connect(menuAction(edit, "mnuBringToFront", QStringLiteral("置于顶层(&F)")), &QAction::triggered, this,
            Guarded(this, [this] {
                if (!selection().isEmpty())
                    m_view->selectItems(m_doc->bringToFront(selection()));
            }));
    connect(menuAction(edit, "mnuSendToBack", QStringLiteral("置于底层(&B)")), &QAction::triggered, this,
            Guarded(this, [this] {
                if (!selection().isEmpty())
                    m_view->selectItems(m_doc->sendToBack(selection()));
            }));
    edit->addSeparator();
    connect(menuAction(edit, "mnuReplace", QStringLiteral("查找替换(&R)..."), QKeySequence::Replace),
            &QAction::triggered, this, Guarded(this, &TfrmRPDesigner::findReplace));

    QMenu* report = bar->addMenu(QStringLiteral("报表(&R)"));
    report->setObjectName(QStringLiteral("mnuReport"));
    QMenu* addBand = report->addMenu(QStringLiteral("添加栏(&A)"));
    addBand->setObjectName(QStringLiteral("mnuAddBand"));
    for (ReportBand::Kind kind : BandKinds()) {
        QAction* a = addBand->addAction(BandKindName(kind));
        a->setObjectName(QStringLiteral("mnuAddBand%1").arg(int(kind)));
        connect(a, &QAction::triggered, this, Guarded(this, [this, kind] {
                    ReportBand band;
                    band.kind = kind;
                    band.heightMm = 10;
                    // A new band goes just after the selected band, or is passed -1 when no band
                    // is selected. The band at the returned index is selected.
                    const int at = m_view->selectedBand() >= 0 ? m_view->selectedBand() + 1 : -1;
                    m_view->selectBand(m_doc->addBand(band, at));
                }));
    }
    connect(menuAction(report, "mnuRemoveBand", QStringLiteral("删除栏(&D)")), &QAction::triggered, this,
            Guarded(this, [this] {
                if (m_view->selectedBand() >= 0)
                    m_doc->removeBand(m_view->selectedBand());
            }));
    connect(menuAction(report, "mnuBandUp", QStringLiteral("栏上移(&U)")), &QAction::triggered, this,
            Guarded(this, [this] {
                // A band moves up only from index 1 or later, and the selection follows it: band 2
                // moved up becomes band 1.
                const int b = m_view->selectedBand();
                if (b > 0) {
                    m_doc->moveBand(b, b - 1);
                    m_view->selectBand(b - 1);
                }
            }));
    connect(menuAction(report, "mnuBandDown", QStringLiteral("栏下移(&N)")), &QAction::triggered, this,
            Guarded(this, [this] {
                const int b = m_view->selectedBand();
                // A band moves down only when a band follows it.
                if (b >= 0 && b + 1 < m_doc->layout().bands.size()) {
                    m_doc->moveBand(b, b + 1);
                    m_view->selectBand(b + 1);
                }
            }));
    report->addSeparator();
    // The captions are UTF-8 literals, hence QString::fromUtf8 when the actions are made.
    const struct {
        const char* name;
        const char* caption;
        ReportItem::Kind kind;
    } inserts[] = {{"mnuInsertText", "插入文本(&T)", ReportItem::Kind::Text},
                   {"mnuInsertLine", "插入线条(&L)", ReportItem::Kind::Line},
                   {"mnuInsertRect", "插入矩形(&R)", ReportItem::Kind::Rect},
                   {"mnuInsertPicture", "插入图片(&P)", ReportItem::Kind::Picture}};
    for (const auto& ins : inserts)
        connect(menuAction(report, ins.name, QString::fromUtf8(ins.caption)), &QAction::triggered, this,
                Guarded(this, [this, kind = ins.kind] { insertItem(kind); }));
    report->addSeparator();
    connect(menuAction(report, "mnuExpression", QStringLiteral("表达式编辑器(&E)..."),
                       QKeySequence(Qt::CTRL | Qt::Key_E)),
            &QAction::triggered, this, Guarded(this, &TfrmRPDesigner::editExpression));
    QMenu* align = report->addMenu(QStringLiteral("对齐(&G)"));
    align->setObjectName(QStringLiteral("mnuAlign"));
    const struct {
        const char* name;
        const char* caption;
        AlignEdge edge;
    } aligns[] = {{"mnuAlignLeft", "左对齐", AlignEdge::Left},
                  {"mnuAlignHCenter", "水平居中", AlignEdge::HCenter},
                  {"mnuAlignRight", "右对齐", AlignEdge::Right},
                  {"mnuAlignTop", "顶端对齐", AlignEdge::Top},
                  {"mnuAlignVCenter", "垂直居中", AlignEdge::VCenter},
                  {"mnuAlignBottom", "底端对齐", AlignEdge::Bottom}};
    for (const auto& a : aligns)
        connect(menuAction(align, a.name, QString::fromUtf8(a.caption)), &QAction::triggered, this,
                Guarded(this, [this, edge = a.edge] {
                    // Aligning needs at least two items.
                    if (selection().size() > 1)
                        m_doc->alignItems(selection(), edge);
                }));
    align->addSeparator();
    connect(menuAction(align, "mnuDistributeH", QStringLiteral("水平等距")), &QAction::triggered, this,
            Guarded(this, [this] {
                // Distributing needs at least three items.
                if (selection().size() > 2)
                    m_doc->distributeItems(selection(), Distribution::Horizontal);
            }));
    connect(menuAction(align, "mnuDistributeV", QStringLiteral("垂直等距")), &QAction::triggered, this,
            Guarded(this, [this] {
                if (selection().size() > 2)
                    m_doc->distributeItems(selection(), Distribution::Vertical);
            }));

    QMenu* view = bar->addMenu(QStringLiteral("查看(&V)"));
    view->setObjectName(QStringLiteral("mnuView"));
    connect(menuAction(view, "mnuZoomIn", QStringLiteral("放大(&I)"), QKeySequence::ZoomIn),
            &QAction::triggered, this, [this] { m_view->setZoom(m_view->zoom() * 1.25); });
    connect(menuAction(view, "mnuZoomOut", QStringLiteral("缩小(&O)"), QKeySequence::ZoomOut),
            &QAction::triggered, this, [this] { m_view->setZoom(m_view->zoom() * 0.8); });
    connect(menuAction(view, "mnuZoom100", QStringLiteral("实际大小(&A)")), &QAction::triggered, this,
            [this] { m_view->setZoom(1); });
    view->addSeparator();
    QAction* grid = menuAction(view, "mnuGrid", QStringLiteral("显示网格(&G)"));
    grid->setCheckable(true);
    // Both checks start on, matching the view's defaults for grid and snapping.
    grid->setChecked(true);
    connect(grid, &QAction::toggled, m_view, &DesignView::setGridShown);
    QAction* snap = menuAction(view, "mnuSnap", QStringLiteral("对齐到网格(&S)"));
    snap->setCheckable(true);
    snap->setChecked(true);
    connect(snap, &QAction::toggled, m_view, &DesignView::setSnapping);

    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    connect(menuAction(help, "mnuDesignerHelp", QStringLiteral("设计器说明(&H)")), &QAction::triggered, this,
            [this] {
                ShowInformation(
                    this, QStringLiteral("报表设计器说明"),
                    QStringLiteral("从左侧“数据”树把字段拖到栏上即生成文本；双击文本打开表达式编辑器；"
                                   "方向键移动所选对象，Shift+方向键改变大小，Ctrl+方向键微调；"
                                   "拖动栏的下边缘改变栏高；Ctrl+滚轮缩放。"));
            });
}

// The tool bar repeats the insert commands and four of the six alignments from the menus, without
// shortcuts.
QToolBar* TfrmRPDesigner::buildToolBar() {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbDesigner"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const struct {
        const char* name;
        const char* caption;
        ReportItem::Kind kind;
    } inserts[] = {{"btnText", "文本", ReportItem::Kind::Text},
                   {"btnLine", "线条", ReportItem::Kind::Line},
                   {"btnRect", "矩形", ReportItem::Kind::Rect},
                   {"btnPicture", "图片", ReportItem::Kind::Picture}};
    for (const auto& ins : inserts)
        connect(AddToolAction(bar, ins.name, QString::fromUtf8(ins.caption)), &QAction::triggered, this,
                Guarded(this, [this, kind = ins.kind] { insertItem(kind); }));
    bar->addSeparator();
    const struct {
        const char* name;
        const char* caption;
        AlignEdge edge;
    } aligns[] = {{"btnAlignLeft", "左齐", AlignEdge::Left},
                  {"btnAlignRight", "右齐", AlignEdge::Right},
                  {"btnAlignTop", "顶齐", AlignEdge::Top},
                  {"btnAlignBottom", "底齐", AlignEdge::Bottom}};
    for (const auto& a : aligns)
        connect(AddToolAction(bar, a.name, QString::fromUtf8(a.caption)), &QAction::triggered, this,
                Guarded(this, [this, edge = a.edge] {
                    if (selection().size() > 1)
                        m_doc->alignItems(selection(), edge);
                }));
    bar->addSeparator();
    connect(AddToolAction(bar, "btnZoomIn", QStringLiteral("放大")), &QAction::triggered, this,
            [this] { m_view->setZoom(m_view->zoom() * 1.25); });
    connect(AddToolAction(bar, "btnZoomOut", QStringLiteral("缩小")), &QAction::triggered, this,
            [this] { m_view->setZoom(m_view->zoom() * 0.8); });
    return bar;
}

// Field rows carry "[source.field]" and function rows "[name()]" under Qt::UserRole. That text is
// what a drag or an activation inserts. Heading and category rows carry none.
QWidget* TfrmRPDesigner::buildDataTree() {
    auto* tree = new DataTree(this);
    m_dataTree = tree;
    tree->setObjectName(QStringLiteral("tvData"));
    tree->setHeaderHidden(true);
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::DragOnly);
    auto* sources = new QTreeWidgetItem(tree, {QStringLiteral("数据源")});
    for (const ReportSourceFields& source : ReportSources()) {
        auto* s = new QTreeWidgetItem(sources, {source.name});
        for (const QString& field : source.fields) {
            auto* f = new QTreeWidgetItem(s, {field});
            f->setData(0, Qt::UserRole, QStringLiteral("[%1.%2]").arg(source.name, field));
        }
    }
    auto* functions = new QTreeWidgetItem(tree, {QStringLiteral("函数")});
    QHash<QString, QTreeWidgetItem*> categories;
    for (const ReportFunctionInfo& f : RegisteredReportFunctions()) {
        // The reference into the hash makes an empty entry the first time a category is seen, so
        // each category row is made once, in the order of first appearance. Functions with no
        // category go under a fallback caption.
        QTreeWidgetItem*& category = categories[f.category];
        if (!category)
            category =
                new QTreeWidgetItem(functions, {f.category.isEmpty() ? QStringLiteral("其他") : f.category});
        auto* row = new QTreeWidgetItem(category, {f.declaration.isEmpty() ? f.name : f.declaration});
        row->setToolTip(0, f.description);
        row->setData(0, Qt::UserRole, QStringLiteral("[%1()]").arg(f.name));
    }
    // Only the data sources start expanded; the functions stay collapsed.
    sources->setExpanded(true);
    return tree;
}

void TfrmRPDesigner::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored, and leave the window as it is.
    if (event->spontaneous())
        return;
    m_tabs->setCurrentIndex(0);
    // Each opening starts on the template printed last, unless the one being designed has changes.
    const QString last = LastPrintedTemplate();
    // The last printed template is loaded only when there are no unsaved changes, the file exists
    // and it is not the file already open.
    if (m_doc->undoStack()->isClean() && !last.isEmpty() && QFileInfo::exists(last) &&
        QFileInfo(last).absoluteFilePath() != QFileInfo(m_file).absoluteFilePath()) {
        RunGuarded(this, [&] { openFile(last); });
    }
    m_view->setFocus();
}

// Closing goes ahead only once confirmDiscard agrees.
void TfrmRPDesigner::closeEvent(QCloseEvent* event) {
    if (confirmDiscard())
        event->accept();
    else
        event->ignore();
}

void TfrmRPDesigner::reject() {
    // Escape closes a dialog without a close event: the changes are asked about here as well.
    if (confirmDiscard())
        QDialog::reject();
}

// Returns whether the caller may go on and drop the current design.
bool TfrmRPDesigner::confirmDiscard() {
    if (m_doc->undoStack()->isClean())
        return true;
    // Cancel (and Escape) keep the window and the changes; only an explicit No drops them.
    const QMessageBox::StandardButton answer = seams().messageBox(
        this, QStringLiteral("询问"), QStringLiteral("报表已修改，是否保存？"), Seams::Icon::Question,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::No)
        return true;
    if (answer != QMessageBox::Yes)
        return false;
    // Yes saves first. A failed or cancelled save, for instance an abandoned Save As, keeps the
    // window and the changes.
    return save();
}

void TfrmRPDesigner::updateCaption() {
    // For example "内置报表设计器 - sales.fr3 *" while a file named sales.fr3 has unsaved changes.
    const QString name = m_file.isEmpty() ? QStringLiteral("新报表") : QFileInfo(m_file).fileName();
    setWindowTitle(QStringLiteral("内置报表设计器 - %1%2")
                       .arg(name, m_doc->undoStack()->isClean() ? QString() : QStringLiteral(" *")));
}

void TfrmRPDesigner::newReport() {
    m_file.clear();
    m_fileBytes.clear();
    // The selection is emptied before the reset, so no ref into the old template is carried over
    // to the new one.
    m_view->selectItems({});
    m_doc->reset(NewReportTemplate());
    m_tabs->setCurrentIndex(0);
    updateCaption();
}

bool TfrmRPDesigner::openFile(const QString& path) {
    ReportTemplate layout = LoadReportTemplate(path); // throws for a broken file, which stays closed
    if (!QFileInfo::exists(path))
        throw ReportError(QStringLiteral("报表模板“%1”不存在。").arg(QDir::toNativeSeparators(path)));
    // The template was loaded above before anything here changed, so a throw leaves the current
    // design and file untouched.
    m_file = QFileInfo(path).absoluteFilePath();
    // These bytes are what saveTo compares the file on disk with, to see whether it was saved
    // elsewhere.
    m_fileBytes = fileBytes(m_file);
    m_view->selectItems({});
    m_doc->reset(layout);
    m_tabs->setCurrentIndex(0);
    updateCaption();
    // Failures are reported by throwing, never by returning false.
    return true;
}

void TfrmRPDesigner::open() {
    if (!confirmDiscard())
        return;
    // An unsaved design starts the dialog in the Reports folder under the program directory, and
    // an opened file starts it in that file's folder.
    const QString dir = m_file.isEmpty() ? QDir(AppPaths::programDir()).filePath(QStringLiteral("Reports"))
                                         : QFileInfo(m_file).path();
    const QString path = seams().openFileName(this, QStringLiteral("打开报表模板"), dir, kFilter);
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        openFile(path);
}

bool TfrmRPDesigner::save() {
    // A design without a file asks for a name first.
    return m_file.isEmpty() ? saveAs() : saveTo(m_file);
}

bool TfrmRPDesigner::saveAs() {
    const QString dir = m_file.isEmpty() ? QDir(AppPaths::programDir()).filePath(QStringLiteral("Reports"))
                                         : QFileInfo(m_file).path();
    // The chosen name goes through SaveTargetWithExtension with ".fr3". An empty result means
    // nothing is saved.
    const QString path = SaveTargetWithExtension(
        this, seams().saveFileName(this, QStringLiteral("报表模板另存为"), dir, kFilter, nullptr),
        QStringLiteral(".fr3"));
    if (path.isEmpty())
        return false;
    return saveTo(path);
}

bool TfrmRPDesigner::saveTo(const QString& path) {
    // Another station (or the same template open twice) may have saved since it was opened here:
    // its work is overwritten only when the user says so.
    if (QFileInfo(path).absoluteFilePath() == m_file && QFileInfo::exists(m_file) &&
        fileBytes(m_file) != m_fileBytes &&
        !AskQuestion(this, QStringLiteral("报表模板“%1”在打开后已被其他站点或窗口保存过，"
                                          "保存将覆盖那些修改。是否仍然保存？")
                               .arg(QDir::toNativeSeparators(m_file))))
        return false;
    try {
        SaveReportTemplate(m_doc->layout(), path);
    } catch (const ReportError& e) {
        // The file on disk is as it was; the design stays open with its changes.
        ShowError(this, QStringLiteral("报表模板未能保存：%1").arg(e.message()));
        return false;
    }
    // The stored bytes are refreshed, so the next save of this file does not ask again. markSaved
    // makes the stack clean, which updateCaption then shows.
    m_file = QFileInfo(path).absoluteFilePath();
    m_fileBytes = fileBytes(m_file);
    m_doc->markSaved();
    updateCaption();
    return true;
}

void TfrmRPDesigner::onTab(int index) {
    // Only the preview tab needs building; returning to the design tab needs nothing.
    if (index == 1)
        showPreview();
}

void TfrmRPDesigner::showPreview() {
    // The old preview is deleted before a new one is built, so a failure below leaves the preview
    // tab empty.
    if (m_preview) {
        m_previewLayout->removeWidget(m_preview);
        delete m_preview;
        m_preview = nullptr;
    }
    // A copy of the template, so the preparation works on the design as it is at this moment.
    const ReportTemplate layout = m_doc->layout();
    const QString programDir = AppPaths::programDir();
    PreparedReport report;
    try {
        // The data rows are taken before the background task, which prepares the report from them.
        // A false result from RunInBackground returns to the design tab without a preview.
        const ReportSnapshot rows = TakeReportSnapshot(layout, DataModuleSources());
        if (!RunInBackground(this, QStringLiteral("正在生成报表……"), [&](TaskProgress& progress) {
                report = PrepareReport(layout, rows, programDir, {}, &progress);
            })) {
            m_tabs->setCurrentIndex(0);
            return;
        }
    } catch (const ReportError& e) {
        // A template the engine refuses shows its reason; the design stays as it is.
        m_tabs->setCurrentIndex(0);
        ShowError(this, e.message());
        return;
    }
    // The preview window is embedded as a plain child widget of the tab. Its own close button is
    // hidden, since the tab is left by switching tabs.
    m_preview = new TfrmPreview(std::move(report), m_previewPage);
    m_preview->setWindowFlags(Qt::Widget);
    if (QAction* close = m_preview->findChild<QAction*>(QStringLiteral("btnClose")))
        close->setVisible(false);
    m_previewLayout->addWidget(m_preview);
    m_preview->show();
}

void TfrmRPDesigner::refresh() {
    // The view is given the template first. The tree and the inspector then read the view's
    // selection, which it keeps across the redraw.
    m_view->showTemplate(m_doc->layout());
    refreshReportTree();
    refreshInspector();
    updateCaption();
}

void TfrmRPDesigner::refreshReportTree() {
    const ReportTemplate& layout = m_doc->layout();
    // A move changes no caption: the tree stays as it is.
    QStringList captions{layout.name};
    for (const ReportBand& band : layout.bands) {
        captions << BandCaption(band);
        for (const ReportItem& item : band.items)
            captions << ItemCaption(item);
        // The empty entry ends each band, so the item captions of one band cannot run on into the
        // next band's.
        captions << QString(); // the end of a band
    }
    // Unchanged captions with the tree still built mean only the selection needs updating.
    // Rebuilding would lose the tree's scroll position.
    if (captions == m_treeCaptions && m_reportTree->topLevelItemCount() == 1) {
        syncTreeSelection();
        return;
    }
    m_treeCaptions = captions;
    // Clearing the tree emits itemSelectionChanged. m_syncing stops onReportTreeSelection from
    // passing that empty selection on to the view.
    m_syncing = true;
    m_reportTree->clear();
    auto* page =
        new QTreeWidgetItem(m_reportTree, {layout.name.isEmpty() ? QStringLiteral("页面") : layout.name});
    page->setData(0, kRefRole, QPoint(-1, -1));
    for (int b = 0; b < layout.bands.size(); ++b) {
        auto* band = new QTreeWidgetItem(page, {BandCaption(layout.bands[b])});
        band->setData(0, kRefRole, QPoint(b, -1));
        for (int i = 0; i < layout.bands[b].items.size(); ++i) {
            auto* item = new QTreeWidgetItem(band, {ItemCaption(layout.bands[b].items[i])});
            item->setData(0, kRefRole, QPoint(b, i));
        }
    }
    m_reportTree->expandAll();
    m_syncing = false;
    syncTreeSelection();
}

void TfrmRPDesigner::syncTreeSelection() {
    // m_syncing also stops the selection changes made here from being sent back to the view by
    // onReportTreeSelection.
    if (m_syncing)
        return;
    m_syncing = true;
    const QList<DesignRef> sel = selection();
    QTreeWidgetItem* page = m_reportTree->topLevelItem(0);
    m_reportTree->clearSelection();
    if (page) {
        // With nothing selected the page row is marked, with only a band selected its band row is
        // marked, and otherwise each selected item's row is marked.
        if (sel.isEmpty() && m_view->selectedBand() < 0)
            page->setSelected(true);
        for (int b = 0; b < page->childCount(); ++b) {
            QTreeWidgetItem* band = page->child(b);
            if (sel.isEmpty() && b == m_view->selectedBand())
                band->setSelected(true);
            for (int i = 0; i < band->childCount(); ++i)
                if (sel.contains(DesignRef{b, i})) {
                    band->child(i)->setSelected(true);
                    m_reportTree->scrollToItem(band->child(i));
                }
        }
    }
    m_syncing = false;
}

void TfrmRPDesigner::onReportTreeSelection() {
    if (m_syncing)
        return;
    m_syncing = true;
    QList<DesignRef> refs;
    int band = -1;
    // Selected item rows win over band rows. Otherwise the band is the last selected band row, or
    // -1 when only the page row is selected.
    for (QTreeWidgetItem* row : m_reportTree->selectedItems()) {
        const QPoint r = row->data(0, kRefRole).toPoint();
        if (r.y() >= 0)
            refs << DesignRef{r.x(), r.y()};
        else if (r.x() >= 0)
            band = r.x();
    }
    if (refs.isEmpty())
        m_view->selectBand(band);
    else
        m_view->selectItems(refs);
    m_syncing = false;
    // The inspector is refreshed after m_syncing is cleared, once the view holds the new
    // selection.
    refreshInspector();
}

void TfrmRPDesigner::refreshInspector() {
    // Blocking signals keeps the rows cleared and added here from reaching onInspectorEdit as
    // edits.
    const QSignalBlocker block(m_inspector);
    m_inspector->clear();
    const QList<DesignRef> sel = selection();
    QList<DesignProperty> props;
    QString target;
    // One item shows its properties, a band alone shows the band's and nothing selected shows the
    // page's. Several items show an empty inspector.
    if (sel.size() == 1) {
        props = ItemProperties(m_doc->item(sel.first()));
        target = QStringLiteral("item");
    } else if (sel.isEmpty() && m_view->selectedBand() >= 0) {
        props = BandProperties(m_doc->band(m_view->selectedBand()));
        target = QStringLiteral("band");
    } else if (sel.isEmpty()) {
        props = PageProperties(m_doc->layout());
        target = QStringLiteral("page");
    }
    for (const DesignProperty& p : props) {
        auto* row = new QTreeWidgetItem(m_inspector, {p.caption, p.value});
        row->setData(0, kKeyRole, p.key);
        row->setData(1, kKeyRole, target);
        // The tooltip lists the allowed values, such as "a / b / c".
        row->setToolTip(1, p.choices.join(QStringLiteral(" / ")));
        // An item's kind is read-only, but a band's kind can be edited.
        if (p.key != QLatin1String("kind") || target == QLatin1String("band"))
            row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
}

void TfrmRPDesigner::onInspectorEdit(QTreeWidgetItem* row, int column) {
    if (column != 1)
        return;
    const QString key = row->data(0, kKeyRole).toString();
    const QString target = row->data(1, kKeyRole).toString();
    const QString value = row->text(1);
    QString error;
    bool ok = false;
    // The target stored on the row is checked against the current selection, so an edit whose item
    // or band is no longer selected is dropped.
    if (target == QLatin1String("item") && selection().size() == 1) {
        ReportItem item = m_doc->item(selection().first());
        ok = ApplyItemProperty(item, key, value, &error);
        if (ok)
            m_doc->replaceItems(selection(), {item});
    } else if (target == QLatin1String("band") && m_view->selectedBand() >= 0) {
        const int b = m_view->selectedBand();
        ReportBand band = m_doc->band(b);
        ok = ApplyBandProperty(band, key, value, &error);
        // The band's properties are passed field by field; its items are not passed.
        if (ok)
            m_doc->setBandProperties(b, band.kind, band.source, band.master, band.condition, band.heightMm);
    } else if (target == QLatin1String("page")) {
        ReportTemplate layout = m_doc->layout();
        ok = ApplyPageProperty(layout, key, value, &error);
        // The report name has its own document call. Every other page key is applied through
        // setPage with the page size, margins and font together.
        if (ok && key == QLatin1String("name"))
            m_doc->setReportName(layout.name);
        else if (ok)
            m_doc->setPage(layout.pageMm, layout.marginsMm, layout.font);
    }
    if (!ok) {
        // A refused value is undone by rebuilding the inspector from the document. An error is
        // shown only when the property check gave one.
        refreshInspector();
        if (!error.isEmpty())
            ShowError(this, error);
    }
}

void TfrmRPDesigner::insertItem(ReportItem::Kind kind) {
    if (m_doc->layout().bands.isEmpty()) {
        ShowInformation(this, QStringLiteral("请先在“报表”菜单中添加一个栏。"));
        return;
    }
    // Items go into the selected band, or into band 0 when none is selected.
    const int band = std::max(0, m_view->selectedBand());
    ReportItem item;
    item.kind = kind;
    item.font = m_doc->layout().font;
    // The height follows the band but stays between 1 and 6 mm: a 10 mm band gives 6, a 4 mm band
    // 4 and a 0.5 mm band 1.
    const double h = std::min(6.0, std::max(1.0, m_doc->band(band).heightMm));
    // A line starts as a horizontal 40 mm stroke of zero height; other kinds start as 40 mm wide
    // boxes.
    item.mm = kind == ReportItem::Kind::Line ? QRectF(0, 0, 40, 0) : QRectF(0, 0, 40, h);
    if (kind == ReportItem::Kind::Text)
        item.text = QStringLiteral("文本");
    m_view->selectItems(m_doc->addItems(band, {item}, QStringLiteral("插入%1").arg(ItemKindName(kind))));
}

void TfrmRPDesigner::dropText(int band, const QPointF& mm, const QString& text) {
    // Only a whole "[source.field]" counts as a field. "[orders.id]" becomes dropField(band,
    // "orders", "id", mm), while "[SUM()]" does not match and becomes a text item below.
    static const QRegularExpression field(QStringLiteral("^\\[(\\w+)\\.(\\w+)\\]$"));
    if (const QRegularExpressionMatch m = field.match(text.trimmed()); m.hasMatch()) {
        m_view->selectItems({m_doc->dropField(band, m.captured(1), m.captured(2), mm)});
        return;
    }
    // A function or any other text: a text item of the same kind.
    ReportItem item;
    item.kind = ReportItem::Kind::Text;
    item.font = m_doc->layout().font;
    item.text = text.trimmed();
    // The height fits what is left of the band below the drop point, between 1 and 6 mm: a 10 mm
    // band dropped at y = 7 gives 3 mm.
    const double h = std::min(6.0, std::max(1.0, m_doc->band(band).heightMm - mm.y()));
    item.mm = QRectF(mm, QSizeF(40, h));
    m_view->selectItems(m_doc->addItems(band, {item}, QStringLiteral("拖入字段")));
}

void TfrmRPDesigner::editExpression() {
    const QList<DesignRef> sel = selection();
    // Only a single selected text item has an expression to edit.
    if (sel.size() != 1 || m_doc->item(sel.first()).kind != ReportItem::Kind::Text) {
        ShowInformation(this, QStringLiteral("请先选择一个文本对象。"));
        return;
    }
    TdlgExpression dialog(m_doc->item(sel.first()).text, this);
    if (seams().execModal(&dialog) != QDialog::Accepted)
        return;
    // An unchanged text is not written, so accepting without edits adds nothing to the document.
    if (dialog.text() != m_doc->item(sel.first()).text)
        m_doc->setItemProperty(sel, QStringLiteral("text"), dialog.text());
}

void TfrmRPDesigner::findReplace() {
    TdlgReplace dialog(this);
    if (seams().execModal(&dialog) != QDialog::Accepted || dialog.findText().isEmpty())
        return;
    // The returned count is the number of objects changed, which the message reports.
    const int changed = m_doc->replaceText(dialog.findText(), dialog.replaceText());
    ShowInformation(this, changed ? QStringLiteral("已在 %1 个对象中替换。").arg(changed)
                                  : QStringLiteral("没有找到“%1”。").arg(dialog.findText()));
}

void TfrmRPDesigner::pageSettings() {
    TdlgPageSetup dialog(m_doc->layout(), this);
    if (seams().execModal(&dialog) != QDialog::Accepted)
        return;
    const QSizeF page = dialog.pageMm();
    const QMarginsF m = dialog.marginsMm();
    // The margins must leave room on the page: on a 210 mm wide page, left and right margins of
    // 100 and 110 mm are refused.
    if (m.left() + m.right() >= page.width() || m.top() + m.bottom() >= page.height()) {
        ShowError(this, QStringLiteral("边距超出了纸张。"));
        return;
    }
    m_doc->setPage(page, m, dialog.font());
}

void TfrmRPDesigner::copy() {
    // Copies go to a list held by this window. The system clipboard is not used.
    m_clipboard.clear();
    for (const DesignRef& r : selection())
        m_clipboard << m_doc->item(r);
}

void TfrmRPDesigner::cut() {
    // Cut copies before deleting, so the items are read while their refs still hold.
    copy();
    deleteSelection();
}

void TfrmRPDesigner::paste() {
    if (m_clipboard.isEmpty() || m_doc->layout().bands.isEmpty())
        return;
    // Pasting goes into the selected band, or into band 0 when none is selected, shifted 2 mm
    // right and down. The pasted items are selected.
    const int band = std::max(0, m_view->selectedBand());
    m_view->selectItems(m_doc->pasteItems(band, m_clipboard, QPointF(2, 2)));
}

void TfrmRPDesigner::deleteSelection() {
    const QList<DesignRef> sel = selection();
    if (sel.isEmpty())
        return;
    // The selection is emptied before the removal, since the removed items' refs no longer name
    // them afterwards.
    m_view->selectItems({});
    m_doc->removeItems(sel);
}
