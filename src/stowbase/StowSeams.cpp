/*
 * Holds the one set of message-box and file-dialog functions the tool calls through. current()
 * builds it from real() on first use, tests assign over it, and reset() puts the Qt dialogs back.
 */
#include "StowSeams.h"

#include <QFileDialog>

namespace StowSeams {

namespace {

Seams real() {
    Seams s;
    s.messageBox = [](QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                      QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, caption, text, buttons, parent);
        // exec() returns the value of the pressed button, which is cast back to the StandardButton
        // enum.
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    s.chooseFile = [](QWidget* parent) { return QFileDialog::getOpenFileName(parent); };
    return s;
}

} // namespace

Seams& current() {
    static Seams seams = real();
    return seams;
}

void reset() {
    current() = real();
}

QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                 const QString& text, QMessageBox::StandardButtons buttons) {
    return current().messageBox(parent, icon, caption, text, buttons);
}

} // namespace StowSeams
