#pragma once

#include "widgets/RecordScreen.h"

#include <memory>

namespace Ui {
class ModelForm;
}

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

    void btnClientClick();
    void btnDemandSortClick();
    // A plus button: the lookup list of the combo's type, to keep its values.
    void openLookup(const QString& type);
    void print(const QString& report);

protected:
    void newRecord() override;
    void editCurrent() override;
    void deleteCurrent() override;
    void saveCurrent() override;

private:
    QMenu* buildPrintMenu();
    // Fills the combos from their lookup lists whenever they are entered; the plus buttons beside
    // them open those lists in every state.
    void connectLookups();

    std::unique_ptr<Ui::ModelForm> ui;
};

// The run's sample demand screen; null before it exists.
TfrmModel* frmModel();
