/*
 * Creates the small pieces that dialogs reuse: a push button with an object name, a right-aligned
 * row of one or two buttons, and a line edit added to a form under a caption label, each returned
 * for the caller to place.
 */
#include "DialogButtons.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QPushButton* NamedButton(QWidget* parent, const char* objectName, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(objectName));
    return b;
}

QHBoxLayout* ButtonRow(QPushButton* first, QPushButton* second) {
    auto* row = new QHBoxLayout;
    // The stretch before the buttons pushes them to the right edge; a null second button leaves a
    // row of one.
    row->addStretch();
    row->addWidget(first);
    if (second)
        row->addWidget(second);
    return row;
}

QLineEdit* AddEditRow(QFormLayout* form, QWidget* parent, const char* objectName, const QString& caption) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    auto* label = new QLabel(caption, parent);
    // The buddy link lets the label's mnemonic move the focus to the edit.
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}
