/*
 * Ties controls to fields of a data source's table object. Each control becomes a Binding: show
 * copies the current field value into it and sets read-only, and store writes the user's change
 * back with setValue. The constructor refreshes every control when the current row or the state
 * changes, or when the current row's values change. m_updating is raised while show writes into a
 * control, so the change signals that writing fires are not stored back as edits. Text in a number
 * box that does not parse is never stored: it stays in the box until editingFinished or
 * numbersRead reports it and restores the field's value.
 */
#include "FieldBinder.h"

#include "TextLimit.h"

#include "Seams.h"
#include "ShownDateTime.h"
#include "SlotGuard.h"
#include "core/NumberText.h"
#include "core/TableObject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

#include <QPlainTextEdit>

FieldBinder::FieldBinder(DataSource* source, QObject* parent) : QObject(parent), m_source(source) {
    TableObject* t = source->dataSet();
    connect(t, &TableObject::currentChanged, this, &FieldBinder::refresh);
    connect(t, &TableObject::stateChanged, this, &FieldBinder::refresh);
    // Only a change to the row under the cursor concerns the controls; changes to other rows are
    // ignored.
    connect(t, &TableObject::rowChanged, this, [this, t](int row) {
        if (row == t->recNo())
            refresh();
    });
}

void FieldBinder::add(QWidget* w, const QString& field, Kind kind) {
    // The new control shows the current value and its read-only state at once.
    m_bindings.push_back({w, field, kind, false});
    show(m_bindings.last());
}

void FieldBinder::bind(QLineEdit* e, const QString& field) {
    add(e, field, Kind::Line);
    LimitToColumn(e, m_source->dataSet()->tableName(), field);
    // textEdited fires only for user typing, not for setText, so filling the box from the row does
    // not store anything.
    connect(e, &QLineEdit::textEdited, this, [this, e] { store(e); });
    // Text that is no number never reaches a number field: at the end of the edit the user is told
    // and the box shows the field's value again.
    connect(e, &QLineEdit::editingFinished, this, [this, e] { refuseNonNumber(e); });
}

bool FieldBinder::refuseNonNumber(QLineEdit* e) {
    QVariant number;
    // Nothing is refused while controls are being filled, while browsing, for a field that is not
    // a number, or when the text parses; false then means the box keeps its text.
    if (m_updating || !editable() || !isNumberField(e) || ParseNumber(e->text(), &number))
        return false;
    // The typed text is kept before refresh replaces it with the field's value, so the message can
    // quote its first 40 characters.
    const QString typed = e->text();
    refresh();
    ShowError(e, QStringLiteral("“%1”不是有效的数字，已恢复原来的值。").arg(typed.left(40)));
    return true;
}

bool FieldBinder::numbersRead() {
    for (const Binding& b : m_bindings) {
        auto* e = qobject_cast<QLineEdit*>(b.widget.data());
        // The loop stops at the first refused box, so the user sees one message and that box gets
        // the focus.
        if (b.kind == Kind::Line && e && refuseNonNumber(e)) {
            e->setFocus();
            return false;
        }
    }
    return true;
}

bool FieldBinder::isNumberField(QWidget* w) const {
    for (const Binding& b : m_bindings) {
        if (b.widget != w)
            continue;
        const TableObject* t = m_source->dataSet();
        const int i = t->fieldIndex(b.field);
        // A field the data set lacks (index below 0) counts as no number field.
        return i >= 0 && (t->field(i).kind == ColumnKind::Number || t->field(i).kind == ColumnKind::Integer);
    }
    return false;
}

void FieldBinder::bind(QComboBox* c, const QString& field) {
    add(c, field, Kind::Combo);
    // currentTextChanged also fires when show sets the text, but m_updating makes store drop those
    // calls.
    connect(c, &QComboBox::currentTextChanged, this, [this, c] { store(c); });
}

void FieldBinder::bind(QDateTimeEdit* d, const QString& field) {
    add(d, field, Kind::Date);
    connect(d, &QDateTimeEdit::dateTimeChanged, this, [this, d] { store(d); });
}

void FieldBinder::bind(QPlainTextEdit* m, const QString& field) {
    add(m, field, Kind::Memo);
    connect(m, &QPlainTextEdit::textChanged, this, [this, m] { store(m); });
}

void FieldBinder::bind(QCheckBox* c, const QString& field) {
    add(c, field, Kind::Check);
    connect(c, &QCheckBox::toggled, this, [this, c] { store(c); });
}

bool FieldBinder::editable() const {
    const DataState s = m_source->dataSet()->state();
    return s == DataState::Insert || s == DataState::Edit;
}

void FieldBinder::show(const Binding& b) {
    if (!b.widget)
        return;
    TableObject* t = m_source->dataSet();
    const int fi = t->fieldIndex(b.field);
    const QVariant v = fi >= 0 ? t->value(fi) : QVariant();
    // A control is read-only while browsing, when locked, when its field is missing, or when the
    // field itself is read-only.
    const bool ro = !editable() || b.locked || fi < 0 || t->field(fi).readOnly;
    m_updating = true;
    switch (b.kind) {
    case Kind::Line: {
        auto* e = static_cast<QLineEdit*>(b.widget.data());
        // A number box whose text already reads as the value keeps it, so "7." or "1,250" stay as
        // typed while the user goes on typing.
        QVariant shown;
        // With a field value of 7, a box reading "7." parses to 7 and is left as typed; a box
        // reading "8" does not match and is reset to "7". A null value matches only text that
        // parses to null.
        const bool same = isNumberField(e) ? ParseNumber(e->text(), &shown) && shown.isNull() == v.isNull() &&
                                                 (v.isNull() || shown.toDouble() == v.toDouble())
                                           : e->text() == v.toString();
        if (!same)
            e->setText(v.toString());
        e->setReadOnly(ro);
        break;
    }
    case Kind::Combo: {
        auto* c = static_cast<QComboBox*>(b.widget.data());
        if (c->isEditable())
            c->setEditText(v.toString());
        else
            c->setCurrentIndex(c->findText(v.toString()));
        c->setEnabled(!ro);
        break;
    }
    case Kind::Date: {
        auto* d = static_cast<QDateTimeEdit*>(b.widget.data());
        // A null date shows the box's minimum, which store reads back as no date when the box has
        // a special value text.
        d->setDateTime(v.isNull() ? d->minimumDateTime() : v.toDateTime());
        d->setReadOnly(ro);
        break;
    }
    case Kind::Memo: {
        auto* m = static_cast<QPlainTextEdit*>(b.widget.data());
        if (m->toPlainText() != v.toString())
            m->setPlainText(v.toString());
        m->setReadOnly(ro);
        break;
    }
    case Kind::Check: {
        auto* c = static_cast<QCheckBox*>(b.widget.data());
        // A null value reads as false and leaves the box unchecked.
        c->setChecked(v.toBool());
        c->setEnabled(!ro);
        break;
    }
    }
    m_updating = false;
}

void FieldBinder::setLocked(QWidget* control, bool locked) {
    for (Binding& b : m_bindings) {
        // Every binding of the control is changed and shown again, if the control is bound more
        // than once.
        if (b.widget == control) {
            b.locked = locked;
            show(b);
        }
    }
}

void FieldBinder::refresh() {
    for (const Binding& b : m_bindings)
        show(b);
}

void FieldBinder::store(QWidget* w) {
    // Changes made by show, and any change while browsing, are not written to the data set.
    if (m_updating || !editable())
        return;
    for (const Binding& b : m_bindings) {
        if (b.widget != w)
            continue;
        QVariant v;
        switch (b.kind) {
        case Kind::Line:
            v = static_cast<QLineEdit*>(w)->text();
            // When the text parses, v holds the parsed number in place of the text.
            if (isNumberField(w) && !ParseNumber(v.toString(), &v))
                return; // half typed or wrong: the field keeps its value until the text reads as a number
            break;
        case Kind::Combo:
            v = static_cast<QComboBox*>(w)->currentText();
            break;
        case Kind::Date: {
            // A box that shows no date (its minimum, shown as a blank special text) stores none, so an
            // empty date never becomes the minimum in the database.
            const auto* d = static_cast<QDateTimeEdit*>(w);
            // The box counts as blank only when it has a special value text and sits on its
            // minimum.
            const bool blank = !d->specialValueText().isEmpty() && d->dateTime() == d->minimumDateTime();
            v = blank ? QVariant() : QVariant(ShownDateTime(d));
            break;
        }
        case Kind::Memo:
            v = static_cast<QPlainTextEdit*>(w)->toPlainText();
            break;
        case Kind::Check:
            v = static_cast<QCheckBox*>(w)->isChecked();
            break;
        }
        // Raised around the write so a control's change signal fired during setValue is not stored
        // as a new edit.
        m_updating = true;
        RunGuarded(w, [&] { m_source->dataSet()->setValue(b.field, v); });
        m_updating = false;
        // Only the first binding of the widget is stored.
        return;
    }
}
