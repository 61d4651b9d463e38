#pragma once

#include "widgets/Seams.h"

// No dialog may wait for an answer during a benchmark: every box and dialog is counted, named on the
// error stream and answered at once.
class BenchSeams : public Seams {
public:
    int boxes = 0;
    QMessageBox::StandardButton messageBox(QWidget*, const QString&, const QString& text, Icon,
                                           QMessageBox::StandardButtons,
                                           QMessageBox::StandardButton def) override;
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&, QString*) override {
        return {};
    }
    QString existingDirectory(QWidget*, const QString&, const QString&) override { return {}; }
    QColor color(QWidget*, const QColor&, const QString&) override { return {}; }
    int execModal(QDialog* dialog) override;
    bool launchProgram(const QString&) override { return true; }
    bool openDocument(const QString&) override { return true; }
    void endProgram(int) override {}
    QDateTime now() override { return QDateTime::currentDateTime(); }
};
