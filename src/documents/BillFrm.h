#pragma once

#include "widgets/RecordScreen.h"

#include <QStringList>

class BillLinesGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class RevisionPanel;
class SupersededError;
class TableObject;

// The document editor: one quotation document of the current type (header fields above, its lines
// below) over the data module's shared header and line tables, the ones the navigator shows. The
// opener sets BillIdentifier and BillFrmCaption ("新增" or "浏览") and opens it modally; one instance
// for the whole run.
class TfrmBill : public RecordScreen {
    Q_OBJECT
public:
    explicit TfrmBill(QWidget* parent = nullptr);
    ~TfrmBill() override;

    QString BillIdentifier; // KX, BJ, XG or GB
    QString BillFrmCaption; // "新增", "编辑" or "浏览"
    QString SourceCopyCode; // the document being copied

    // The drop-down of "复制&O": one entry per target type and the help.
    QMenu* pmCopy;

    void btnNewClick();
    void btnEditClick();
    void btnDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnAddLineClick();
    void btnDelLineClick();
    // "选择货物&G" (F3, or the "…" of the goods name): goods from the catalogue into the lines.
    void pickGoodsClick();
    void btnAuditClick();
    void printEntry(int number);
    // "供应报价比较": the supplier quotations of the shown inquiry; a quotation made there is shown.
    void btnCompareClick();
    // Copies the shown document with its marked lines into a new document of the type and shows it
    // in "新增"; the shown document stays when the copy is refused or fails.
    void copyTo(const QString& type);
    // Revises the shown document into a new one of the same type and browses the revision.
    void btnReviseClick();
    void done(int result) override;

protected:
    void showing(Mode mode) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildIdentity();
    QWidget* buildDelivery();
    QWidget* buildWork();
    QWidget* buildRemark();
    QWidget* buildRevisions();
    // The history of the current document; browsing, an entry of it is shown on activation.
    void showRevisions();
    void showRevision(const QString& code);
    // Tells that the shown version is superseded and opens the current one on request.
    void offerCurrentVersion(const SupersededError& refusal);
    void buildToolBar();
    // The state text, the caption and what may be typed into.
    void enterState(Mode mode);
    void updateAuditCaption();
    // Takes the document type, its captions and its code prefix; returns the type's name.
    QString takeType(const QString& type);
    void updateLinesEditable();
    void showCass();
    void fillPickLists();
    void move(void (TableObject::*step)());
    void openLookup(const QString& type, const QString& caption);
    void chooseParty(const QString& choiceMark);
    bool editing() const;
    TableObject* lines() const;

    QString BillPrefix;

    QAction* btnNew;
    QAction* btnEdit;
    QAction* btnCopy;
    QAction* btnRevise;
    QAction* btnCompare;
    QAction* btnDel;
    QAction* btnSave;
    QAction* btnCancel;
    QAction* btnAddLine;
    QAction* btnDelLine;
    QAction* btnPickGoods;
    QAction* btnFirst;
    QAction* btnPrior;
    QAction* btnNext;
    QAction* btnLast;
    QAction* btnAudit;
    QAction* btnPrint;
    QAction* btnQuit;
    QMenu* pmPrint;

    QLineEdit* edtBillCode;
    QLineEdit* edtSourceBill;
    QDateTimeEdit* dtpValidityDate;
    QDateTimeEdit* dtpAddDate;
    QLineEdit* edtCoutName;
    QLineEdit* edtCoutPrincipal;
    QLineEdit* edtCoutTel;
    QLineEdit* edtCoutFax;
    QLineEdit* edtOurName;
    QLineEdit* edtOurPrincipal;
    QLineEdit* edtOurTel;
    QLineEdit* edtOurFax;
    QComboBox* cbbDeliverMode;
    QLineEdit* edtCass;
    QComboBox* cbbEstate;
    QDateTimeEdit* dtpAuditDate;
    QLineEdit* edtMaker;
    QLineEdit* edtAuditName;
    QPlainTextEdit* memTmemo;
    QCheckBox* chkAuditOrNot;
    // The lookup type each reloading combo lists.
    QList<std::pair<QComboBox*, QString>> m_lookupCombos;
    BillLinesGrid* grdDetail;
    RevisionPanel* m_revisions;
    QList<QWidget*> m_tabOrder; // the fields and their buttons as laid out
};

// The run's document editor; null before it exists.
TfrmBill* frmBill();
