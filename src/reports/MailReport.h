#pragma once

#include "core/Authority.h"
#include "domain/documents/MailDocument.h"

#include <QString>
#include <functional>

class DbConnection;
class QAction;
class QMenu;
class QWidget;
class TableObject;

// What the mail entry of a record screen sends: the current row of the screen's table object, as
// `describe` words it, behind the right the screen's print entries check (Rights::None: none).
struct MailSource {
    TableObject* table = nullptr;
    Right right;
    MailDocument (*describe)(DbConnection&, const TableObject&) = nullptr;
};

// Marks a print entry with the template it prints (under the program folder, as ShowReport takes it),
// so the mail entry of its menu can offer it.
void SetPrintTemplate(QAction* entry, const QString& relativePath);
// A print entry under an object name, marked with its template, running `print` with that template.
QAction* AddPrintEntry(QMenu* menu, QWidget* screen, const QString& caption, const QString& objectName,
                       const QString& relativePath, const std::function<void(const QString&)>& print);
// An entry for each caption and template (`caption`, `report`) of `entries`, named `prefix` and its
// number ("mniSend01"); a caption "-" draws a separator.
template <class Entries>
void AddPrintEntries(QMenu* menu, QWidget* screen, const QString& prefix, const Entries& entries,
                     const std::function<void(const QString&)>& print) {
    int n = 0;
    for (const auto& e : entries)
        AddPrintEntry(menu, screen, e.caption,
                      prefix + QStringLiteral("%1").arg(++n, 2, 10, QLatin1Char('0')), e.report, print);
}

// Appends a separator and "发送邮件…" (mniMail) to a print menu. Choosing it checks the right, refuses
// a record being added or edited, asks which of the menu's marked entries to send (no question with
// one), prepares that template over the current data as printing does and hands it to SendReportByMail.
QAction* AddMailEntry(QMenu* printMenu, QWidget* screen, const MailSource& source);

// Writes the prepared template as "<code>.pdf" into a private folder of this run and opens the
// desktop's mail program on it through xdg-email, with the subject and addresses of `mail`. Without
// xdg-email, when it fails, or when no private folder can be made, offers to save the PDF elsewhere
// instead. A missing template sends nothing.
void SendReportByMail(QWidget* screen, const QString& relativeTemplate, const MailDocument& mail);
