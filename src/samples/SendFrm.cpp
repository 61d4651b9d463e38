#include "SendFrm.h"

#include "SampleLinks.h"
#include "core/Clock.h"
#include "core/Numbering.h"
#include "core/TableObject.h"
#include "domain/masterdata/ChoiceCopy.h"
#include "domain/samples/SendRules.h"
#include "masterdata/ListFrm.h"
#include "reports/MailReport.h"
#include "reports/ShowReport.h"
#include "widgets/DMFrm.h"
#include "widgets/EditStateActions.h"
#include "widgets/FieldBinder.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
TfrmSend* g_send = nullptr;

const QString kChoiceMark = QStringLiteral("货物寄送");

// Lays out caption and field pairs two to a row, left pair first, in the order they are placed.
class PairGrid {
public:
    explicit PairGrid(QGridLayout* grid) : m_grid(grid) {
        m_grid->setColumnStretch(1, 1);
        m_grid->setColumnStretch(4, 1);
        m_grid->setColumnMinimumWidth(2, 16);
    }
    void place(QLabel* caption, QWidget* field, QWidget* button = nullptr) {
        const int column = m_count % 2 * 3;
        const int row = m_count / 2;
        m_grid->addWidget(caption, row, column, Qt::AlignRight);
        if (button) {
            auto* pair = new QHBoxLayout;
            pair->setSpacing(2);
            pair->addWidget(field, 1);
            pair->addWidget(button);
            m_grid->addLayout(pair, row, column + 1);
        } else {
            m_grid->addWidget(field, row, column + 1);
        }
        ++m_count;
    }
    // A field over the whole width, on a row of its own.
    void wide(QLabel* caption, QWidget* field) {
        const int row = (m_count + 1) / 2;
        m_grid->addWidget(caption, row, 0, Qt::AlignRight | Qt::AlignTop);
        m_grid->addWidget(field, row, 1, 1, 4);
        m_count = (row + 1) * 2;
    }

private:
    QGridLayout* m_grid;
    int m_count = 0;
};
} // namespace

TfrmSend* frmSend() {
    return g_send;
}

TfrmSend::TfrmSend(QWidget* parent)
    : RecordScreen(frmDM()->dsT_Send, {browseCaption(), addCaption(), editCaption()}, parent) {
    g_send = this;
    setObjectName(QStringLiteral("frmSend"));
    resize(820, 640);

    QToolBar* bar = AddRecordToolBar(this, btnNew, btnEdit, btnDel, btnSave, btnCancel);
    bar->addSeparator();
    addPriorNext(bar, btnPrior, btnNext);
    buildPrintMenu(bar);
    bar->addSeparator();
    btnQuit = AddQuitButton(bar);

    // Plain text fields named "edt" + their column, each under its caption.
    auto placeLines = [this](PairGrid& g, const auto& fields) {
        for (const auto& [caption, field] : fields) {
            QLineEdit* e = lineField(("edt" + QByteArray(field)).constData(), QString::fromLatin1(field));
            g.place(fieldLabel(QString::fromUtf8(caption), e), e);
        }
    };

    QGridLayout* grid = nullptr;
    QWidget* carriage = group(QStringLiteral("【承运信息】"), grid);
    {
        PairGrid g(grid);
        edtCode = lineField("edtCode", QStringLiteral("Code"));
        binder()->setLocked(edtCode, true); // generated, never typed
        g.place(fieldLabel(QStringLiteral("寄送编号："), edtCode), edtCode);
        edtSendCop = lineField("edtSendCop", QStringLiteral("SendCop"));
        g.place(fieldLabel(QStringLiteral("承运公司："), edtSendCop), edtSendCop);
        QDateTimeEdit* sendDate = dateField("dtpSendDate", QStringLiteral("SendDate"));
        sendDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        g.place(fieldLabel(QStringLiteral("寄送日期："), sendDate), sendDate);
        QLineEdit* postId = lineField("edtPostID", QStringLiteral("PostID"));
        g.place(fieldLabel(QStringLiteral("包裹编号："), postId), postId);
        QDateTimeEdit* receiptDate = dateField("dtpReceiptDate", QStringLiteral("ReceiptDate"));
        g.place(fieldLabel(QStringLiteral("签收日期："), receiptDate), receiptDate);
        QLineEdit* receipter = lineField("edtReceipter", QStringLiteral("Receipter"));
        g.place(fieldLabel(QStringLiteral("签收人："), receipter), receipter);
    }

    // The receiving unit is the contact's firm and the receiver its contact person, as the
    // shipment grid names the two columns and as the list browser's choice fills them.
    QWidget* receiver = group(QStringLiteral("【收件方信息】"), grid);
    {
        PairGrid g(grid);
        edtCoutName = lineField("edtCoutName", QStringLiteral("CoutName"));
        btnReceiver = pickButton("btnReceiver", [this] { btnReceiverClick(); });
        btnReceiver->setToolTip(QStringLiteral("选择收件方"));
        g.place(fieldLabel(QStringLiteral("收 件  单 位："), edtCoutName), edtCoutName, btnReceiver);
        const std::pair<const char*, const char*> fields[] = {{"收    件    人：", "CoutPrincipal"},
                                                              {"收件人电话：", "CoutTel"},
                                                              {"收件人传真：", "CoutFax"},
                                                              {"收件人邮编：", "CoutZip"},
                                                              {"收件人地址：", "CoutAddress"},
                                                              {"国            籍：", "Ccountry"},
                                                              {"省籍：", "Cprovince"},
                                                              {"市籍：", "Ccity"}};
        placeLines(g, fields);
    }

    QWidget* sender = group(QStringLiteral("【寄件方信息】"), grid);
    {
        PairGrid g(grid);
        const std::pair<const char*, const char*> fields[] = {{"寄    件    人：", "OurName"},
                                                              {"寄 件  单 位：", "OurPrincipal"},
                                                              {"寄件人电话：", "OurTel"},
                                                              {"寄件人传真：", "OurFax"},
                                                              {"寄件人邮编：", "OurZip"},
                                                              {"寄件人地址：", "OurAddress"},
                                                              {"国            籍：", "Ocountry"},
                                                              {"省籍：", "Oprovince"},
                                                              {"市籍：", "Ocity"}};
        placeLines(g, fields);
    }

    QWidget* goods = group(QStringLiteral("【货物信息】"), grid);
    {
        PairGrid g(grid);
        edtGoods = lineField("edtGoods", QStringLiteral("Goods"));
        g.place(fieldLabel(QStringLiteral("货物："), edtGoods), edtGoods);
        const std::pair<const char*, const char*> fields[] = {
            {"单价：", "Price"}, {"数量：", "Number"}, {"货款：", "Tmoney"}, {"保费：", "Insurance"}};
        placeLines(g, fields);
        QPlainTextEdit* memo = memoField("memTmemo", QStringLiteral("Tmemo"));
        memo->setMinimumHeight(50);
        g.wide(fieldLabel(QStringLiteral("备        注："), memo), memo);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(carriage);
    layout->addWidget(receiver);
    layout->addWidget(sender);
    layout->addWidget(goods, 1);

    setStateActions({btnNew, btnEdit, btnDel, btnPrior, btnNext, btnPrint}, {btnSave, btnCancel});
    setOpeningCommands([this] { btnNewClick(); }, [this] { btnEditClick(); });
    connect(btnNew, &QAction::triggered, this, Guarded(this, &TfrmSend::btnNewClick));
    connect(btnEdit, &QAction::triggered, this, Guarded(this, &TfrmSend::btnEditClick));
    connect(btnDel, &QAction::triggered, this, Guarded(this, &TfrmSend::btnDelClick));
    connect(btnSave, &QAction::triggered, this, Guarded(this, &TfrmSend::btnSaveClick));
    connect(btnCancel, &QAction::triggered, this, Guarded(this, &TfrmSend::btnCancelClick));
    connect(btnQuit, &QAction::triggered, this, &QDialog::accept);

    QPointer<TfrmSend> self(this);
    SampleLinks::setSendEditor([self](const QString& caption) {
        if (self)
            self->Open(caption);
    });
    TfrmList::RegisterChoiceTarget(kChoiceMark, [self](const ListRow& row) {
        if (!self)
            return;
        const DataState s = self->table()->state();
        if (s != DataState::Insert && s != DataState::Edit)
            return;
        if (const std::optional<ChoiceCopy> copy = ChoiceCopyFor(kChoiceMark)) {
            copy->writeInto(*self->table(), row);
            self->edtGoods->setFocus();
        }
    });
}

TfrmSend::~TfrmSend() {
    if (g_send == this) {
        g_send = nullptr;
        SampleLinks::setSendEditor({});
        TfrmList::RegisterChoiceTarget(kChoiceMark, {});
    }
}

QWidget* TfrmSend::group(const QString& title, QGridLayout*& grid) {
    // A heading label over a frame rather than a group box: the box's title cuts off the closing
    // bracket.
    auto* part = new QWidget(this);
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new QLabel(title, part));
    auto* frame = new QFrame(part);
    frame->setFrameShape(QFrame::StyledPanel);
    grid = new QGridLayout(frame);
    column->addWidget(frame, 1);
    return part;
}

void TfrmSend::buildPrintMenu(QToolBar* bar) {
    pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    int n = 0;
    for (const SendPrintEntry& e : SendPrintEntries()) {
        QAction* a = pmPrint->addAction(e.caption);
        a->setObjectName(QStringLiteral("mniSend%1").arg(++n, 2, 10, QLatin1Char('0')));
        SetPrintTemplate(a, e.report);
        connect(a, &QAction::triggered, this, Guarded(this, [report = e.report] { ShowReport(report); }));
    }
    AddMailEntry(pmPrint, this, {table(), Rights::None, &ShipmentMail});
    btnPrint = AddToolAction(bar, "btnPrint", QStringLiteral("打印&P"),
                             style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnPrint->setMenu(pmPrint);
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(btnPrint))) {
        button->setPopupMode(QToolButton::InstantPopup);
        // A click drops the menu down; Alt+P triggers the action, which drops it down too.
        connect(btnPrint, &QAction::triggered, button, &QToolButton::showMenu);
    }
}

void TfrmSend::btnNewClick() {
    DbConnection& conn = *frmDM()->conQ;
    QString code;
    try {
        code = NewSendCode(conn);
    } catch (const InvalidSerialError& e) {
        // No code can be worked out: no shipment without one.
        ShowError(this, QString::fromStdString(e.what()));
        return;
    }
    table()->append();
    table()->setValue(QStringLiteral("Code"), code);
    table()->setValue(QStringLiteral("SendDate"), appClock().now());
    FillSenderFromCompany(conn, *table());
    setMode(Mode::Add);
    edtSendCop->setFocus();
}

void TfrmSend::btnEditClick() {
    editRecord(Rights::None, edtSendCop);
}

void TfrmSend::btnDelClick() {
    if (table()->isEmpty())
        return;
    // A stored shipment is gone for good once deleted: a slip of the hand is asked about first.
    const QMessageBox::StandardButton answer = seams().messageBox(
        this, QStringLiteral("警告"), QStringLiteral("该操作无法恢复，您确定要删除当前的记录吗？"),
        Seams::Icon::Question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    RecordCommands::remove(*table());
}

void TfrmSend::btnSaveClick() {
    // A number box still holding text that is no number would otherwise save the field's last value.
    if (!binder()->numbersRead())
        return;
    try {
        SaveShipment(*frmDM()->conQ, *table());
    } catch (const RecordChangedError&) {
        setMode(Mode::Browse); // the row is browsed again, as another station left it
        throw;
    }
    setMode(Mode::Browse);
}

void TfrmSend::btnCancelClick() {
    cancelRecord();
}

void TfrmSend::btnReceiverClick() {
    // The browser is the run's own, kept beside the main window rather than under this screen.
    TfrmList* list = EnsureFrmList(parentWidget() ? parentWidget() : this);
    list->listMark = QStringLiteral("Cout");
    list->ChoiceMark = kChoiceMark;
    list->ShowSelectButton();
    seams().execModal(list);
}
