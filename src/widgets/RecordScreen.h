#pragma once

#include "core/Authority.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStyle>
#include <functional>

class DataSource;
class EditStateActions;
class FieldBinder;
class QAction;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolBar;
class QToolButton;
class TableObject;

// A modal screen that shows one record of a shared table object at a time (goods, contacts, company,
// postal areas, documents, samples). Its mode is carried by the window caption, which the opener sets
// before opening and the screen changes as it goes; the fields are bound to the current row, read-only
// while the row is browsed; every way of closing drops a pending row.
class RecordScreen : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Browse, Add, Edit };
    struct Captions {
        QString browse;
        QString add;
        QString edit;
    };

    RecordScreen(DataSource* source, const Captions& captions, QWidget* parent = nullptr);

    // Sets the caption of the mode the screen is to start in and shows it modally.
    int Open(const QString& caption);

    // The mode the caption names; any other caption counts as browsing. A screen without captions of
    // its own keeps the one its opener gives it.
    Mode mode() const;
    void setMode(Mode mode);
    QString caption(Mode mode) const;
    // For a screen whose captions change with what it shows (the document type).
    void setCaptions(const Captions& captions) { m_captions = captions; }

    TableObject* table() const;
    // Whether a row is being added or edited.
    bool pending() const;
    FieldBinder* binder() const { return m_binder; }

    // Moves to the previous / next row; nothing at either end or while a row is pending.
    void priorRecord();
    void nextRecord();

    void done(int result) override;

    // The toolbar of a screen edited through it: "新增&A" to "取消&C", "前单&B" / "后单&R", "打印&P"
    // (btnPrint) when the screen prints, and "退出&Q".
    struct RecordBar {
        QToolBar* toolBar = nullptr;
        QAction* btnNew = nullptr;
        QAction* btnEdit = nullptr;
        QAction* btnDel = nullptr;
        QAction* btnSave = nullptr;
        QAction* btnCancel = nullptr;
        QAction* btnPrior = nullptr;
        QAction* btnNext = nullptr;
        QAction* btnPrint = nullptr;
        QAction* btnQuit = nullptr;
    };

protected:
    // What the screen does when it is shown in a mode (the opener's caption): by default the opening
    // command of the mode; a refused or impossible one leaves the record browsed, the caption too.
    virtual void showing(Mode mode);
    // The commands run when the screen is opened to add or to edit.
    void setOpeningCommands(std::function<void()> add, std::function<void()> edit);
    // After every close, once the pending row is dropped (refreshing a list's count and the like).
    virtual void closed() {}

    // "前单&B" and "后单&R" (btnPrior, btnNext) on the toolbar, stepping through the records.
    void addPriorNext(QToolBar* bar, QAction*& prior, QAction*& next);
    // Puts the shown record into editing once the right is granted (none: no check) and moves the
    // focus to `first`; false when refused or there is nothing to edit.
    bool editRecord(Right right, QWidget* first);
    // Drops the pending record and browses again.
    void cancelRecord();

    // Enables `browse` while the row is browsed and `edit` while it is pending.
    void setStateActions(const QList<QAction*>& browse, const QList<QAction*>& edit);
    // Enables them again by the table's state, after it is reopened behind their back.
    void updateStateActions();

    // Puts the record toolbar over the screen's layout (set up from its form first), with "前单&B" /
    // "后单&R" when `steps`, and `print` dropping down from its print button. Its commands and the opening
    // commands run the overrides below; the record and print buttons work while browsing, save and cancel
    // while a row is pending.
    const RecordBar& addRecordBar(QMenu* print = nullptr, bool steps = true);
    // An action of the screen's own on the record toolbar, before "退出&Q" and after a separator of its
    // own (handed back through `separator`).
    QAction* insertBarAction(const char* objectName, const QString& caption, QStyle::StandardPixmap icon,
                             QAction** separator = nullptr);
    virtual void newRecord() {}
    virtual void editCurrent() {}
    virtual void deleteCurrent() {}
    virtual void saveCurrent() {}
    virtual void cancelCurrent() { cancelRecord(); }

    // Binds every control of the form whose "field" property names a column; a "locked" one stays
    // read-only (filled by the program or through its pick button). Date boxes get the calendar and
    // show a missing date blank; captions marked "required" are red.
    void bindForm();
    // Lets a pick button of the form run `pick` while a row is pending; it does nothing while browsing.
    void onPick(QToolButton* button, const std::function<void()>& pick);
    // A value chosen elsewhere for `field` lands in the pending row and the focus moves to `next`;
    // false (nothing written) while browsing.
    bool takeChoice(const QString& field, const QVariant& value, QWidget* next);
    // Runs `fill` each time the combo is entered, so that its list reads what is stored at that moment.
    void fillOnEntry(QComboBox* combo, std::function<void()> fill);
    // Icons and commands for a navigator's first / prior / next / last buttons (browsing only).
    void connectNavigator(QToolButton* first, QToolButton* prior, QToolButton* next, QToolButton* last);

    // A line edit, memo or editable combo bound to `field`, with its object name.
    QLineEdit* lineField(const char* objectName, const QString& field);
    QPlainTextEdit* memoField(const char* objectName, const QString& field);
    QComboBox* comboField(const char* objectName, const QString& field);
    // A date box with a calendar, bound to `field`: a missing date shows blank and stays missing.
    QDateTimeEdit* dateField(const char* objectName, const QString& field,
                             const QString& format = QStringLiteral("yyyy-MM-dd"));
    // The caption label of a field, as its buddy; a required field's caption is red.
    QLabel* fieldLabel(const QString& text, QWidget* field, bool required = false);
    // A small button beside a field that runs `pick` while a row is pending and does nothing while
    // browsing.
    QToolButton* pickButton(const char* objectName, const std::function<void()>& pick);

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DataSource* m_source;
    Captions m_captions;
    FieldBinder* m_binder;
    EditStateActions* m_states = nullptr;
    RecordBar m_bar;
    QHash<QObject*, std::function<void()>> m_fills;
    std::function<void()> m_add;
    std::function<void()> m_edit;
};
