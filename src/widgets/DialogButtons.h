#pragma once

// Small builders shared by the dialogs.

#include <QString>

class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// A push button under an object name, so tests and the keyboard find it.
QPushButton* NamedButton(QWidget* parent, const char* objectName, const QString& caption);
// A line edit under an object name in a form row, with its caption label as buddy.
QLineEdit* AddEditRow(QFormLayout* form, QWidget* parent, const char* objectName, const QString& caption);
// The row of a dialog's closing buttons, right-aligned.
QHBoxLayout* ButtonRow(QPushButton* first, QPushButton* second = nullptr);
