/*
 * Two helpers for dialog buttons: one creates a push button carrying an object name, the other
 * lays out one or two buttons pushed to the right by a leading stretch.
 */
#include "DialogButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

QPushButton* NamedButton(QWidget* parent, const char* objectName, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(objectName));
    return b;
}

QHBoxLayout* ButtonRow(QPushButton* first, QPushButton* second) {
    // The row has no parent; the layout the caller adds it to takes it over.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(first);
    // A null second button gives a row with the first button alone.
    if (second)
        row->addWidget(second);
    return row;
}
