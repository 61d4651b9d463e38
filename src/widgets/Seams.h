#pragma once

#include "core/Clock.h"

#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

// Everything a screen does with the world outside its own widgets goes through here, so that a test
// can answer message boxes and dialogs, see what was launched, and fix the clock (the seams in
// force are also the program's clock).
class Seams : public Clock {
public:
    enum class Icon { Information, Warning, Error, Question };

    // Returns the button chosen.
    virtual QMessageBox::StandardButton messageBox(QWidget* parent, const QString& caption,
                                                   const QString& text, Icon icon,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton) = 0;
    // Empty when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter, QString* selectedFilter) = 0;
    virtual QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) = 0;
    // Invalid when cancelled.
    virtual QColor color(QWidget* parent, const QColor& initial, const QString& caption) = 0;
    // Shows a dialog modally and returns its result.
    virtual int execModal(QDialog* dialog) = 0;
    // Starts a program; false when it could not be started or it gave up at once (a launcher that
    // found nothing to start).
    virtual bool launchProgram(const QString& path) = 0;
    // Opens a file or address with the desktop's handler; false when the file is missing or no
    // handler could be started.
    virtual bool openDocument(const QString& pathOrUrl) = 0;
    // Ends the running program with the exit code.
    virtual void endProgram(int code) = 0;
};

// The seams in force: the desktop's unless a test has put its own in place.
Seams& seams();
// Takes ownership; nullptr restores the desktop's.
void setSeams(Seams* replacement);

// The standard boxes of the program: caption "提示", "警告", "错误" or "询问".
void ShowInformation(QWidget* parent, const QString& text);
void ShowWarning(QWidget* parent, const QString& text);
void ShowError(QWidget* parent, const QString& text);
// An information box under another caption ("查询请求无效" and the like).
void ShowInformation(QWidget* parent, const QString& caption, const QString& text);
// An error box under another caption ("警告", "敬告..." and the like).
void ShowError(QWidget* parent, const QString& caption, const QString& text);
// Yes/No question captioned "询问"; true for Yes.
bool AskQuestion(QWidget* parent, const QString& text);

// The restart step: launch ./quotation from the current directory and end this program.
void RestartProgram();
