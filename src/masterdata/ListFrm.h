#pragma once

#include "domain/masterdata/ChoiceCopy.h"

#include <QDialog>
#include <functional>
#include <optional>

class DataGrid;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct ListSet;

// The list browser: one screen for the goods and the contacts, configured by its opener with listMark
// (and ChoiceMark in a selection mode) before each opening. The grid shows the data module's shared
// table, so the goods and contact screens edit the record it shows. The record screens and the
// openers that select register themselves here; the browser knows none of them.
class TfrmList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmList(QWidget* parent = nullptr);
    ~TfrmList() override;

    QString listMark;   // "Goods" or "Cout"
    QString ChoiceMark; // the selection mode; only "选择&S" reads it

    // Shows "选择&S" and its separator for the next opening (a selection mode).
    void ShowSelectButton();
    // What "选择&S" does in a selection mode: the opener copies what it needs from the chosen row; an
    // empty function withdraws a registration. (The record screens of the sets register through
    // ListLinks and are opened with "新增…", "编辑…" or "浏览…" as their caption.)
    static void RegisterChoiceTarget(const QString& choiceMark,
                                     std::function<void(const ListRow& row)> target);

    // The category a new record takes from the tree: none when no node is selected (or no tree is
    // loaded), empty for the root, the node's code otherwise.
    std::optional<QString> SelectedCategory() const;
    // The count text: "当前共有" + the rows the grid shows + suffix.
    void RefreshCount(const QString& suffix);

    void FormShow();
    void btnNewClick();
    void btnEditClick();
    void btnDelClick();
    void btnSelectClick();
    void btnRefreshClick();
    void btnExportClick();
    void btnPrintClick();
    void btnFindClick();
    void btnAllClick();
    void grdListDblClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override; // every closing ends a selection mode

private:
    // Shows the set: its grid (laid out and read again when asked), tree, search fields, count and
    // caption.
    void prepare(const ListSet& set, bool layOutGrid);
    void nodeChosen();
    void openEditor(const QString& caption);
    const ListSet& set() const;

    QAction* btnNew;
    QAction* btnEdit;
    QAction* btnDel;
    QAction* sepSelect;
    QAction* btnSelect;
    QAction* btnRefresh;
    QAction* btnExport;
    QAction* btnPrint;
    QAction* btnQuit;
    QTreeWidget* tvSort;
    DataGrid* grdList;
    QComboBox* cbbField;
    QLineEdit* edtKeyword;
    QPushButton* btnFind;
    QPushButton* btnAll;
    QLabel* lblCount;
    QString m_shownMark;                     // the set the screen shows
    bool m_fresh = true;                     // prepared by the constructor, not yet shown
    QTreeWidgetItem* m_filteredBy = nullptr; // the node whose filter is in force
};

// The run's list browser; null before it exists.
TfrmList* frmList();
// The run's list browser, created (with the goods prepared) if it does not exist yet.
TfrmList* EnsureFrmList(QWidget* parent);
