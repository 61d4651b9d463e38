#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

// The tool's message boxes and its file dialog, replaceable so that tests can answer them. The tool
// links none of the program's screens, so it keeps this small seam of its own.
namespace StowSeams {

using MessageBox =
    std::function<QMessageBox::StandardButton(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                              const QString& text, QMessageBox::StandardButtons buttons)>;
using ChooseFile = std::function<QString(QWidget* parent)>;

struct Seams {
    MessageBox messageBox;
    ChooseFile chooseFile;
};

// The seams in force: real boxes and the real file dialog until a test replaces them.
Seams& current();
// Puts the real ones back.
void reset();

QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                 const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok);

} // namespace StowSeams
