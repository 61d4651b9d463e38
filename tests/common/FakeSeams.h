#pragma once

#include "widgets/Seams.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <functional>

// Seams for tests: records every box, launch and end, answers from scripted lists, fixed clock.
class FakeSeams : public Seams {
public:
    struct Message {
        QString caption;
        QString text;
        Icon icon;
    };

    // Installs a new FakeSeams as the seams in force and returns it (owned by the seams holder).
    static FakeSeams* install();

    QList<Message> messages;
    QStringList messageTexts() const;              // the texts of `messages`, in order
    QStringList captionedMessages() const;         // "caption:text" of each of `messages`, in order
    QList<QMessageBox::StandardButton> answers;    // taken in order; when empty the default button
    std::function<int(QDialog*)> onModal;          // when unset, a modal dialog is cancelled
    std::function<void(const Message&)> onMessage; // called as each box is shown
    QStringList modalShown;                        // object names of the dialogs shown modally
    QStringList launched;
    QStringList opened;
    QList<int> ended;
    QDateTime clock = QDateTime(QDate(2026, 12, 12), QTime(9, 30));
    QString nextFileName;
    QString nextDirectory;
    QColor nextColor;
    QString nextFilter;     // the file type chosen in a save dialog
    QStringList lastDialog; // caption, folder and filter of the last save dialog

    QMessageBox::StandardButton messageBox(QWidget*, const QString& caption, const QString& text, Icon icon,
                                           QMessageBox::StandardButtons,
                                           QMessageBox::StandardButton def) override;
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return nextFileName;
    }
    QString saveFileName(QWidget*, const QString& caption, const QString& dir, const QString& filter,
                         QString* selectedFilter) override {
        lastDialog = {caption, dir, filter};
        if (selectedFilter && !nextFilter.isEmpty())
            *selectedFilter = nextFilter;
        return nextFileName;
    }
    QString existingDirectory(QWidget*, const QString&, const QString&) override { return nextDirectory; }
    QColor color(QWidget*, const QColor&, const QString&) override { return nextColor; }
    int execModal(QDialog* dialog) override;
    bool launchWorks = true; // what launchProgram and openDocument report
    bool openWorks = true;
    bool launchProgram(const QString& path) override {
        launched << path;
        return launchWorks;
    }
    bool openDocument(const QString& target) override {
        opened << target;
        return openWorks;
    }
    void endProgram(int code) override { ended << code; }
    QDateTime now() override { return clock; }
};
