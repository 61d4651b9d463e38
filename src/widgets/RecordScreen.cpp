/*
 * Runs a modal single-record dialog over the dataset of a data source and keeps its mode in the
 * window title. Open or the opener sets the title, showEvent reads it back through mode() and runs
 * the matching opening command, and setMode rewrites it as editing starts or ends. A FieldBinder
 * made with the dialog ties the created or form-designed controls to table fields.
 * EditStateActions switches the toolbar actions by the table's state, and done() settles any
 * pending row before closing. The record bar needs the layout to exist already, and
 * insertBarAction needs the record bar.
 */
#include "RecordScreen.h"

#include "AuthorityCheck.h"
#include "DMFrm.h"

#include "EditStateActions.h"
#include "FieldBinder.h"
#include "Seams.h"
#include "SlotGuard.h"
#include "ToolActions.h"
#include "core/TableObject.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {
// Sets the "required" property as well as the red colour, so the label carries the same mark that
// bindForm reads from designed labels.
void markRequired(QLabel* label) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(p);
    label->setProperty("required", true);
}
} // namespace

RecordScreen::RecordScreen(DataSource* source, const Captions& captions, QWidget* parent)
    : QDialog(parent), m_source(source), m_captions(captions), m_binder(new FieldBinder(source, this)) {
    setWindowTitle(captions.browse);
}

int RecordScreen::Open(const QString& caption) {
    setWindowTitle(caption);
    return seams().execModal(this);
}

RecordScreen::Mode RecordScreen::mode() const {
    const QString t = windowTitle();
    // Add is checked first, so if the add and edit captions are equal the screen reads as adding.
    if (t == m_captions.add)
        return Mode::Add;
    if (t == m_captions.edit)
        return Mode::Edit;
    return Mode::Browse;
}

QString RecordScreen::caption(Mode mode) const {
    switch (mode) {
    case Mode::Add:
        return m_captions.add;
    case Mode::Edit:
        return m_captions.edit;
    case Mode::Browse:
        break;
    }
    return m_captions.browse;
}

void RecordScreen::setMode(Mode mode) {
    if (!caption(mode).isEmpty())
        setWindowTitle(caption(mode));
}

TableObject* RecordScreen::table() const {
    return m_source->dataSet();
}

bool RecordScreen::pending() const {
    const DataState s = table()->state();
    return s == DataState::Insert || s == DataState::Edit;
}

void RecordScreen::priorRecord() {
    TableObject* t = table();
    // recNo counts from 0; at the first row, or with a negative recNo, nothing moves.
    if (t->state() == DataState::Browse && t->recNo() > 0)
        t->prior();
}

void RecordScreen::nextRecord() {
    TableObject* t = table();
    // With 5 records, stepping stops at recNo 4, the last one; a negative recNo never steps.
    if (t->state() == DataState::Browse && t->recNo() >= 0 && t->recNo() < t->recordCount() - 1)
        t->next();
}

void RecordScreen::setStateActions(const QList<QAction*>& browse, const QList<QAction*>& edit) {
    // The earlier helper is deleted first, so two of them never drive the same actions.
    delete m_states;
    m_states = new EditStateActions(table(), browse, edit, this);
}

void RecordScreen::updateStateActions() {
    if (m_states)
        m_states->update();
}

void RecordScreen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring a minimised window, skip the opening steps, so those
    // steps run only when the program shows the screen.
    if (event->spontaneous())
        return;
    // The shared table is read on the first opening, not at start-up.
    RunGuarded(this, [this] { frmDM()->use(table()); });
    // Opened as a browser, a row left pending by an earlier failure is not carried into this opening.
    if (mode() == Mode::Browse)
        RecordCommands::discard(*table());
    // The binder reloads after the dataset is in use and any stale row is dropped, and before the
    // opening command runs, so the controls start from the current row.
    m_binder->refresh();
    RunGuarded(this, [this] { showing(mode()); });
}

void RecordScreen::showing(Mode mode) {
    if (mode == Mode::Add && m_add)
        m_add();
    else if (mode == Mode::Edit && m_edit)
        m_edit();
    // If the opening command was refused or failed, the table is still browsing, and the caption
    // is set back so that mode() agrees with the table.
    if (table()->state() == DataState::Browse)
        setMode(Mode::Browse);
}

void RecordScreen::setOpeningCommands(std::function<void()> add, std::function<void()> edit) {
    m_add = std::move(add);
    m_edit = std::move(edit);
}

void RecordScreen::addPriorNext(QToolBar* bar, QAction*& prior, QAction*& next) {
    prior =
        AddToolAction(bar, "btnPrior", QStringLiteral("前单&B"), style()->standardIcon(QStyle::SP_ArrowBack));
    next = AddToolAction(bar, "btnNext", QStringLiteral("后单&R"),
                         style()->standardIcon(QStyle::SP_ArrowForward));
    connect(prior, &QAction::triggered, this, Guarded(this, [this] { priorRecord(); }));
    connect(next, &QAction::triggered, this, Guarded(this, [this] { nextRecord(); }));
}

bool RecordScreen::editRecord(Right right, QWidget* first) {
    if (!right.isNone() && NoAuthority(frmDM()->UserAuthority, right, this))
        return false;
    if (!RecordCommands::edit(*table()))
        return false;
    setMode(Mode::Edit);
    first->setFocus();
    return true;
}

void RecordScreen::cancelRecord() {
    setMode(Mode::Browse);
    RecordCommands::discard(*table());
}

void RecordScreen::done(int result) {
    // A screen with the record toolbar saves through it: the user says what becomes of the pending row
    // (the document editor asks in its own words before this).
    if (m_bar.toolBar && pending()) {
        // Cancel is the default button, so pressing Enter keeps the row and leaves the screen
        // open.
        const auto answer = seams().messageBox(
            this, QStringLiteral("询问"), QStringLiteral("当前记录尚未保存，是否保存修改？"),
            Seams::Icon::Question, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
            QMessageBox::Cancel);
        if (answer == QMessageBox::Save)
            RunGuarded(this, [this] { saveCurrent(); });
        else if (answer == QMessageBox::Discard)
            RunGuarded(this, [this] { cancelCurrent(); });
        if (pending())
            return; // going back, or the save or the discard did not go through
    }
    // Every close reaches this point, including one on a screen without the toolbar, so any
    // pending row is dropped here before the dialog closes and closed() runs.
    setMode(Mode::Browse);
    RecordCommands::discard(*table());
    QDialog::done(result);
    RunGuarded(this, [this] { closed(); });
}

QLineEdit* RecordScreen::lineField(const char* objectName, const QString& field) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(objectName));
    m_binder->bind(e, field);
    return e;
}

QPlainTextEdit* RecordScreen::memoField(const char* objectName, const QString& field) {
    auto* m = new QPlainTextEdit(this);
    m->setObjectName(QString::fromLatin1(objectName));
    m->setTabChangesFocus(true);
    m_binder->bind(m, field);
    return m;
}

QDateTimeEdit* RecordScreen::dateField(const char* objectName, const QString& field, const QString& format) {
    auto* d = new QDateTimeEdit(this);
    d->setObjectName(QString::fromLatin1(objectName));
    d->setDisplayFormat(format);
    d->setCalendarPopup(true);
    // The binder shows a missing date as the minimum, which the blank special text hides.
    d->setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    d->setSpecialValueText(QStringLiteral(" "));
    m_binder->bind(d, field);
    return d;
}

QComboBox* RecordScreen::comboField(const char* objectName, const QString& field) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(objectName));
    c->setEditable(true);
    // The user may type freely, but typed text is never added to the item list.
    c->setInsertPolicy(QComboBox::NoInsert);
    m_binder->bind(c, field);
    return c;
}

QLabel* RecordScreen::fieldLabel(const QString& text, QWidget* field, bool required) {
    auto* l = new QLabel(text, this);
    // As the field's buddy, the label passes its mnemonic shortcut on to the field.
    l->setBuddy(field);
    if (required)
        markRequired(l);
    return l;
}

QToolButton* RecordScreen::pickButton(const char* objectName, const std::function<void()>& pick) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setText(QStringLiteral("…"));
    onPick(b, pick);
    return b;
}

const RecordScreen::RecordBar& RecordScreen::addRecordBar(QMenu* print, bool steps) {
    RecordBar& b = m_bar;
    // AddRecordToolBar fills the five record actions through their references into m_bar.
    QToolBar* bar = AddRecordToolBar(this, b.btnNew, b.btnEdit, b.btnDel, b.btnSave, b.btnCancel);
    b.toolBar = bar;
    QList<QAction*> browse{b.btnNew, b.btnEdit, b.btnDel};
    if (steps) {
        bar->addSeparator();
        addPriorNext(bar, b.btnPrior, b.btnNext);
        browse << b.btnPrior << b.btnNext;
    }
    if (print) {
        b.btnPrint = AddToolAction(bar, "btnPrint", QStringLiteral("打印&P"),
                                   style()->standardIcon(QStyle::SP_FileDialogContentsView));
        SetDropDownMenu(bar, b.btnPrint, print);
        browse << b.btnPrint;
    }
    bar->addSeparator();
    b.btnQuit = AddQuitButton(bar);
    // While a row is pending the screen is left through 保存 or 取消; closing the window asks.
    browse << b.btnQuit;
    // layout() must already exist, which is why the form is set up before the bar.
    layout()->setMenuBar(bar);

    setStateActions(browse, {b.btnSave, b.btnCancel});
    // Showing the screen in add or edit mode then runs the same overridable commands as the
    // toolbar buttons.
    setOpeningCommands([this] { newRecord(); }, [this] { editCurrent(); });
    connect(b.btnNew, &QAction::triggered, this, Guarded(this, [this] { newRecord(); }));
    connect(b.btnEdit, &QAction::triggered, this, Guarded(this, [this] { editCurrent(); }));
    connect(b.btnDel, &QAction::triggered, this, Guarded(this, [this] { deleteCurrent(); }));
    connect(b.btnSave, &QAction::triggered, this, Guarded(this, [this] { saveCurrent(); }));
    connect(b.btnCancel, &QAction::triggered, this, Guarded(this, [this] { cancelCurrent(); }));
    // The quit action goes through accept and therefore through done(), which asks about a pending
    // row.
    connect(b.btnQuit, &QAction::triggered, this, &QDialog::accept);
    return b;
}

QAction* RecordScreen::insertBarAction(const char* objectName, const QString& caption,
                                       QStyle::StandardPixmap icon, QAction** separator) {
    // Needs addRecordBar first. AddToolAction appends the action, which is then moved in front of
    // btnQuit with a new separator between the two. After two calls the bar ends with: separator,
    // A, separator, B, separator, quit.
    QAction* action = AddToolAction(m_bar.toolBar, objectName, caption, style()->standardIcon(icon));
    m_bar.toolBar->removeAction(action);
    m_bar.toolBar->insertAction(m_bar.btnQuit, action);
    QAction* sep = m_bar.toolBar->insertSeparator(m_bar.btnQuit);
    if (separator)
        *separator = sep;
    return action;
}

void RecordScreen::bindForm() {
    // Controls are matched by type in this order; a control that has a field property but is of
    // another type is skipped, and its locked property is ignored.
    for (QWidget* w : findChildren<QWidget*>()) {
        const QString field = w->property("field").toString();
        if (field.isEmpty())
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            m_binder->bind(e, field);
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            m_binder->bind(m, field);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            m_binder->bind(c, field);
        } else if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
            // The binder shows a missing date as the minimum, which the blank special text hides.
            d->setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
            d->setSpecialValueText(QStringLiteral(" "));
            m_binder->bind(d, field);
        } else {
            continue;
        }
        if (w->property("locked").toBool())
            m_binder->setLocked(w, true);
    }
    // Labels are scanned in a separate pass because they carry no field and are marked by their
    // required property alone.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->property("required").toBool())
            markRequired(l);
}

void RecordScreen::onPick(QToolButton* button, const std::function<void()>& pick) {
    connect(button, &QToolButton::clicked, this, Guarded(this, [this, pick] {
                // pending() is checked when the button is clicked, not when it is connected.
                if (pending())
                    pick();
            }));
}

bool RecordScreen::takeChoice(const QString& field, const QVariant& value, QWidget* next) {
    if (!pending())
        return false;
    // The value goes into the table row, not into a control.
    table()->setValue(field, value);
    next->setFocus();
    return true;
}

void RecordScreen::fillOnEntry(QComboBox* combo, std::function<void()> fill) {
    // A second call for the same combo replaces its earlier fill in the hash.
    m_fills.insert(combo, std::move(fill));
    combo->installEventFilter(this);
}

bool RecordScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const auto it = m_fills.constFind(watched);
        if (it != m_fills.constEnd())
            RunGuarded(this, it.value());
    }
    return QDialog::eventFilter(watched, event);
}

void RecordScreen::connectNavigator(QToolButton* first, QToolButton* prior, QToolButton* next,
                                    QToolButton* last) {
    first->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    prior->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    next->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    last->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    connect(first, &QToolButton::clicked, this, Guarded(this, [this] {
                // First and last, like prior and next, move only while browsing, so navigation
                // never leaves a pending row.
                if (table()->state() == DataState::Browse)
                    table()->first();
            }));
    connect(prior, &QToolButton::clicked, this, Guarded(this, [this] { priorRecord(); }));
    connect(next, &QToolButton::clicked, this, Guarded(this, [this] { nextRecord(); }));
    connect(last, &QToolButton::clicked, this, Guarded(this, [this] {
                if (table()->state() == DataState::Browse)
                    table()->last();
            }));
}
