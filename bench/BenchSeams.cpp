/*
 * Stands in for the program's message boxes and modal dialogs during benchmarks: each one adds to
 * boxes, is printed to stderr, and is answered with its default button or Rejected.
 */
#include "BenchSeams.h"

#include <QDialog>
#include <cstdio>

QMessageBox::StandardButton BenchSeams::messageBox(QWidget*, const QString&, const QString& text, Icon,
                                                   QMessageBox::StandardButtons,
                                                   QMessageBox::StandardButton def) {
    ++boxes;
    std::fprintf(stderr, "message box: %s\n", qPrintable(text));
    return def;
}

int BenchSeams::execModal(QDialog* dialog) {
    ++boxes;
    std::fprintf(stderr, "dialog: %s\n", qPrintable(dialog->objectName()));
    return QDialog::Rejected;
}
