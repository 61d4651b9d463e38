#pragma once

#include "widgets/RecordScreen.h"

#include <QHash>

class QAction;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QMenu;
class QToolButton;

// The sample demands (table T_Model) over the data module's shared demand table, the one the samples
// navigator lists: opened by the navigator through SampleLinks with a mode caption. One instance for
// the whole run; the list browser and the category tree write the client and the demand type into it
// in their selection modes.
class TfrmModel : public RecordScreen {
    Q_OBJECT
public:
    explicit TfrmModel(QWidget* parent = nullptr);
    ~TfrmModel() override;

    static QString addCaption() { return QStringLiteral("新建需求记录"); }
    static QString editCaption() { return QStringLiteral("编辑需求记录"); }
    static QString browseCaption() { return QStringLiteral("浏览需求记录"); }

    void btnNewClick();
    void btnEditClick();
    void btnDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnClientClick();
    void btnDemandSortClick();
    // A plus button: the lookup list of the combo's type, to keep its values.
    void openLookup(const QString& type);
    void print(const QString& report);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildSample();
    QWidget* buildMaking();
    void buildPrintMenu();
    // A combo filled from a lookup list whenever it is entered.
    QComboBox* lookupCombo(const char* objectName, const QString& field, const char* type);
    // A plus button beside a lookup combo, working in every state.
    QToolButton* plusButton(const char* objectName, const char* type);

    QAction* btnNew;
    QAction* btnEdit;
    QAction* btnDel;
    QAction* btnSave;
    QAction* btnCancel;
    QAction* btnPrior;
    QAction* btnNext;
    QAction* btnPrint;
    QAction* btnQuit;
    QMenu* pmPrint;
    QLineEdit* edtClient;
    QLineEdit* edtDemandSort;
    QLineEdit* edtName;
    QList<QWidget*> m_order;               // the fields and buttons as laid out, for the keyboard
    QHash<QObject*, QString> m_comboTypes; // combo -> its lookup type
};

// The run's sample demand screen; null before it exists.
TfrmModel* frmModel();
