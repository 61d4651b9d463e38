#pragma once

#include "core/Authority.h"

#include <QDialog>
#include <QString>
#include <functional>

class DataSource;
class EditStateActions;
class FieldBinder;
class QAction;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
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

    // The mode the caption names; any other caption counts as browsing.
    Mode mode() const;
    void setMode(Mode mode);
    QString caption(Mode mode) const;
    // For a screen whose captions change with what it shows (the document type).
    void setCaptions(const Captions& captions) { m_captions = captions; }

    TableObject* table() const;
    FieldBinder* binder() const { return m_binder; }

    // Moves to the previous / next row; nothing at either end or while a row is pending.
    void priorRecord();
    void nextRecord();

    void done(int result) override;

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

private:
    DataSource* m_source;
    Captions m_captions;
    FieldBinder* m_binder;
    EditStateActions* m_states = nullptr;
    std::function<void()> m_add;
    std::function<void()> m_edit;
};
