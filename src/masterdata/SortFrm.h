#pragma once

#include <QDialog>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The category-tree editor: one instance for every tree, configured by its opener with SortType,
// FirstNode and the caption. In select mode ("选择&O" shown) the chosen code goes to the screen that
// registered itself for the tree type.
class TfrmSort : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSort(QWidget* parent = nullptr);
    ~TfrmSort() override;

    QString SortType;
    QString FirstNode;

    void ShowSelectButton();
    // What "选择&O" does for a tree type ("Goods", "Cout", "Model"): the screen that opens the editor in
    // select mode registers it; it receives the chosen node's code.
    static void RegisterSelectTarget(const QString& sortType,
                                     std::function<void(const QString& code)> target);

    QTreeWidget* tree() const { return tvSort; }
    bool editing() const { return m_mode != Mode::Browsing; }

    void FormShow();
    void btnNewClick();
    void btnSiblingClick();
    void btnEditClick();
    void btnDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnSelectClick();

    void done(int result) override; // closing hides "选择&O"

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Editing either makes a new node or renames the selected one: saving inserts or updates by ID.
    enum class Mode { Browsing, Creating, Renaming };

    void nodeChosen();
    void setMode(Mode mode);
    void reload();
    void proposeUnder(const QString& parentCode, bool clearName);

    QAction* btnNew;
    QAction* btnMenu;
    QAction* btnEdit;
    QAction* btnDel;
    QAction* btnSave;
    QAction* btnCancel;
    QAction* sepSelect;
    QAction* btnSelect;
    QAction* btnQuit;
    QMenu* pmSort;
    QTreeWidget* tvSort;
    QLineEdit* edtCode;
    QLineEdit* edtName;
    Mode m_mode = Mode::Browsing;
    QString m_newParent; // while creating: the code the new node goes under ("" for the top level)
};

// The run's category-tree editor; null before it exists.
TfrmSort* frmSort();
