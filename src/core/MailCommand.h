#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Handing a file to the desktop's mail program through xdg-email (xdg-utils): the pieces of the command
// line, and running it. No widgets: the screens show what comes back.

// The plausible single addresses of a contact's e-mail field, in order: several may be separated by ';'
// or ',' (or their full-width forms and '、'). An address is plausible with exactly one '@' and text on both
// sides, no leading '-' (it would read as an option), no white space or control characters and none of the
// quoting characters \ ' " ` % < > ( ) [ ] : that the mail programs' hand-over reads; the others are left
// out.
QStringList MailAddresses(const QString& field);
bool IsPlausibleMailAddress(const QString& address);

// The code as the stem of a file name: path separators, control characters and the characters other
// desktops refuse become '_', and a name made of dots only (".", "..") or nothing at all is "document".
QString MailFileStem(const QString& code);

// xdg-email's arguments: the subject in UTF-8, the attachment, then each address as an argument of its
// own (none: the mail program asks for one).
QStringList MailCommandArguments(const QString& subject, const QString& attachment,
                                 const QStringList& addresses);

// xdg-email's path on PATH; empty when it is not there.
QString FindMailProgram();

struct MailRun {
    enum class Result {
        Done,       // finished with exit code 0
        Failed,     // finished with another exit code, or crashed
        NotStarted, // could not be started at all
    };
    Result result = Result::NotStarted;
    int exitCode = -1; // -1 when it did not end by itself
    QString output;    // what it wrote to standard output and error, together
};

// Starts the program with the arguments (no shell) and returns at once, so the windows stay usable
// while it works. When it ends (or cannot start) within `timeoutMs`, `ended` is called on this thread
// with what happened. A program still running at the limit is left to run and no longer watched:
// some mail programs keep xdg-email waiting until they are closed, and they are on the screen by then.
void StartMailProgram(const QString& program, const QStringList& arguments,
                      std::function<void(const MailRun&)> ended, int timeoutMs = 30000);
