#pragma once

#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

// A push button under an object name, so tests and the keyboard find it.
QPushButton* NamedButton(QWidget* parent, const char* objectName, const QString& caption);
// The row of a dialog's closing buttons, right-aligned.
QHBoxLayout* ButtonRow(QPushButton* first, QPushButton* second = nullptr);
