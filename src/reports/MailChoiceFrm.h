#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

// Asks which print entry a mail sends: the entries' captions in a list, the first chosen. Enter or a
// double click on an entry takes it.
class TfrmMailChoice : public QDialog {
    Q_OBJECT

public:
    TfrmMailChoice(const QStringList& captions, QWidget* parent = nullptr);
    int chosen() const; // the row chosen; -1 when none is

private:
    QListWidget* lstReports;
};
