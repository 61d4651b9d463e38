#include "ChoiceGoodsFrm.h"

#include "BillLinks.h"
#include "domain/documents/GoodsPick.h"
#include "masterdata/ListFrm.h"
#include "masterdata/ListLinks.h"
#include "masterdata/SortTree.h"
#include "widgets/AuthorityCheck.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/GridLayout.h"
#include "widgets/GridSearch.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
TfrmChoiceGoods* g_choiceGoods = nullptr;

bool editing(const TableObject* t) {
    return t->state() == DataState::Insert || t->state() == DataState::Edit;
}
} // namespace

TfrmChoiceGoods* frmChoiceGoods() {
    return g_choiceGoods;
}

TfrmChoiceGoods::TfrmChoiceGoods(QWidget* parent) : QDialog(parent) {
    g_choiceGoods = this;
    setObjectName(QStringLiteral("frmChoiceGoods"));
    setWindowTitle(QStringLiteral("选择货物资料"));
    resize(1100, 640);

    auto box = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edtCode = box("edtCode");
    edtName = box("edtName");
    edtSpec = box("edtSpec");
    edtModel = box("edtModel");
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false); // Enter in a search box must not pick or add goods
        return b;
    };
    btnSelect = button("btnSelect", QStringLiteral("选择(&S)"));
    btnNew = button("btnNew", QStringLiteral("新增(&N)"));
    btnQuit = button("btnQuit", QStringLiteral("退出(&Q)"));

    auto* search = new QGroupBox(this);
    auto* searchRow = new QHBoxLayout(search);
    const std::pair<const char*, QLineEdit*> captions[] = {
        {"货物编号：", edtCode}, {"货物名称：", edtName}, {"货物规格：", edtSpec}, {"货物型号：", edtModel}};
    for (const auto& [caption, edit] : captions) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(edit);
        searchRow->addWidget(label);
        searchRow->addWidget(edit, 1);
    }
    searchRow->addSpacing(12);
    for (QPushButton* b : {btnSelect, btnNew, btnQuit})
        searchRow->addWidget(b);

    tvSort = new QTreeWidget(this);
    tvSort->setObjectName(QStringLiteral("tvSort"));
    tvSort->setHeaderHidden(true);
    tvSort->setMinimumWidth(150);

    grdGoods = new DataGrid(nullptr, this);
    grdGoods->setObjectName(QStringLiteral("grdGoods"));
    grdGoods->setReadOnly(true);
    grdGoods->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdGoods->setRowColors(true);

    auto* split = new QSplitter(this);
    split->addWidget(tvSort);
    split->addWidget(grdGoods);
    split->setStretchFactor(1, 1);
    split->setSizes({190, 910});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search);
    layout->addWidget(split, 1);

    const QList<QWidget*> order{edtCode, edtName, edtSpec, edtModel, btnSelect,
                                btnNew,  btnQuit, tvSort,  grdGoods};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    for (QLineEdit* e : {edtCode, edtName, edtSpec, edtModel})
        connect(e, &QLineEdit::textChanged, this, Guarded(this, &TfrmChoiceGoods::FilterGoods));
    connect(btnSelect, &QPushButton::clicked, this, Guarded(this, &TfrmChoiceGoods::btnSelectClick));
    connect(btnNew, &QPushButton::clicked, this, Guarded(this, &TfrmChoiceGoods::btnNewClick));
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::accept);
    connect(grdGoods, &QAbstractItemView::doubleClicked, this,
            Guarded(this, &TfrmChoiceGoods::btnSelectClick));
    // Enter on a goods row picks it too, so the keyboard alone can choose goods.
    grdGoods->installEventFilter(this);
    // A node chosen by click or by key filters; so does a click on the node already chosen.
    connect(tvSort, &QTreeWidget::currentItemChanged, this, Guarded(this, &TfrmChoiceGoods::nodeChosen));
    connect(tvSort, &QTreeWidget::itemClicked, this, Guarded(this, &TfrmChoiceGoods::nodeChosen));

    RunGuarded(this, [this] {
        // Loading selects the root, which must not touch the goods table before the first opening.
        const QSignalBlocker quiet(tvSort);
        LoadSortTree(*frmDM()->conQ, tvSort, QStringLiteral("Goods"), frmDM()->ilSort,
                     QStringLiteral("货物类别(全部)"));
    });

    QPointer<TfrmChoiceGoods> self(this);
    BillLinks::setGoodsPicker([self] {
        if (self)
            self->Open();
    });
}

TfrmChoiceGoods::~TfrmChoiceGoods() {
    if (g_choiceGoods == this) {
        g_choiceGoods = nullptr;
        BillLinks::setGoodsPicker({});
    }
}

void TfrmChoiceGoods::Open() {
    TfrmDM* dm = frmDM();
    const bool ready = RunGuarded(parentWidget(), [&] {
        // The list is read again at every opening, so goods another station added are there.
        if (!m_laidOut) {
            LoadGridLayout(*dm->conQ, grdGoods, QStringLiteral("T_Goods"), dm->dsT_Goods, true);
            m_laidOut = true;
        } else {
            dm->tblT_Goods->close();
            dm->tblT_Goods->open();
        }
        // A filter left by the list browser would hide goods the boxes do not ask to hide.
        dm->tblT_Goods->setFiltered(false);
        m_picked.clear();
        m_firstRow = true;
        TableObject* line = dm->use(dm->tblT_BillDetail);
        if (line->state() == DataState::Browse && !line->isEmpty())
            line->edit();
    });
    if (!ready)
        return;
    grdGoods->setFocus();
    seams().execModal(this);
    RunGuarded(parentWidget(), [this] { FormClose(); });
}

bool TfrmChoiceGoods::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grdGoods && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RunGuarded(this, [this] { btnSelectClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmChoiceGoods::FormClose() {
    TfrmDM* dm = frmDM();
    dm->tblT_Goods->setFiltered(false);
    // The filter row filters the shared goods table as well; the list browser and the goods screen
    // would otherwise show part of the goods with nothing saying why.
    for (int c = 0; c < grdGoods->columns().size(); ++c)
        if (QComboBox* box = grdGoods->filterEditor(c); box && !box->currentText().isEmpty())
            grdGoods->setFilterText(c, QString());
    TableObject* line = dm->tblT_BillDetail;
    if (!line->isActive())
        return;
    if (editing(line)) {
        try {
            line->post();
        } catch (const DatabaseError& e) {
            ShowError(parentWidget(), QStringLiteral("当前业务行没有保存：\n") + e.message());
            // Re-reading the lines would drop a line still pending: it stays in the editor, which can
            // correct and save it or cancel it. (A line another station changed or deleted is shown as
            // it is now, and nothing is pending any more.)
            if (editing(line))
                return;
        }
    }
    // The lines are read again with the ones the picks added; the saved line stays current.
    line->refresh();
    if (!line->isEmpty())
        line->edit();
}

void TfrmChoiceGoods::FilterGoods() {
    TableObject* goods = frmDM()->tblT_Goods;
    goods->setFiltered(false);
    const QList<FilterCondition> filter =
        GoodsSearchFilter(edtCode->text(), edtName->text(), edtSpec->text(), edtModel->text());
    if (!filter.isEmpty()) {
        goods->setFilter(filter);
        goods->setFiltered(true);
    }
    m_picked.clear(); // the goods picked so far are offered again
}

void TfrmChoiceGoods::nodeChosen() {
    if (!m_laidOut)
        return; // the grid is not bound to the goods yet
    FilterByTreeNode(tvSort, grdGoods, QStringLiteral("Type"), 1);
}

void TfrmChoiceGoods::btnSelectClick() {
    TfrmDM* dm = frmDM();
    TableObject* goods = dm->tblT_Goods;
    if (!goods->isActive() || goods->isEmpty())
        return;
    TableObject* header = dm->use(dm->tblT_Bill);
    TableObject* line = dm->use(dm->tblT_BillDetail);
    if (m_firstRow) {
        // The line whose button was pressed; it is saved when the picker closes.
        if (line->state() == DataState::Browse) {
            if (line->isEmpty())
                line->append();
            else
                line->edit();
        }
        FillLineFromGoods(*line, *goods, *header, true);
        m_firstRow = false;
    } else {
        // Stored at once beside the pending first line, which the line table keeps in editing. A line
        // without a header code takes the document last created, as the line table's own saving does.
        QString billCode = header->value(QStringLiteral("BillCode")).toString();
        if (billCode.isEmpty())
            billCode = dm->BillCode;
        StoreGoodsLine(*dm->conQ, billCode, *goods, *header);
    }
    m_picked << goods->value(QStringLiteral("Code")).toString();
    // After a pick the list shows every goods record not yet picked, whatever filtered it before.
    // A filter already on is applied by setFilter itself; turning it on again would run the whole
    // goods list through the conditions a second time.
    goods->setFilter(GoodsExclusion(m_picked));
    if (!goods->filtered())
        goods->setFiltered(true);
}

void TfrmChoiceGoods::btnNewClick() {
    // The goods screen takes a new record's category from the list browser's tree.
    EnsureFrmList(parentWidget());
    if (!ListLinks::hasEditor(QStringLiteral("Goods")) ||
        NoAuthority(frmDM()->UserAuthority, Rights::AddGoods, this))
        return;
    ListLinks::openEditor(QStringLiteral("Goods"), QStringLiteral("新增货物资料"));
}
