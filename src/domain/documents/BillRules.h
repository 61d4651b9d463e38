#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class TableObject;

// The rules of one quotation document (a T_Bill header with its T_BillDetail lines) that the editor
// runs on the data module's shared table objects; the lines follow the header by BillCode.

// Whether the header's current row is audited.
bool IsAudited(const TableObject& header);

// Keeps the header table to the documents of one type, unless a filter to that type is already in
// force (the navigator's, which must keep its current row).
void KeepToType(TableObject& header, const QString& type);

struct NewBill {
    QString type;         // KX, BJ, XG or GB
    QString prefix;       // the type's code prefix
    QDate businessDate;   // the date the code carries
    QDateTime now;        // the dates of the document
    QString operatorName; // the maker
    int validityDays = 0; // valid this many days from `now` (0: until the moment it is made)
};
// Creates a document: a header under the next free code of its type and business date, stored at
// once (two stations adding at once get distinct codes), then put back into editing with the own
// party from `company`'s current row pending (nothing when it has no row), and one first line.
// Returns the code. When the code cannot be worked out or the header cannot be stored, the new row
// is dropped and the error passed on.
QString CreateBill(TableObject& header, TableObject& lines, const TableObject* company, const NewBill& bill);

// Adds a line to the header being edited: Estate "处理中", its dates from the header's, stored at once
// and then put into editing, so the new line is the one being edited. A header another station has
// deleted takes no line (RecordChangedError).
void AddBillLine(TableObject& lines, const TableObject& header);

// Deletes the header's current document: its lines and its header row in one unit of work, so no
// line is left to turn up under a later document that gets the same code. Pending rows are dropped
// first. A header changed by another station deletes nothing (RecordChangedError).
void DeleteBillWithLines(TableObject& header, TableObject& lines);

// Drops the pending line and the pending header change; the same document stays current.
void DiscardBillChanges(TableObject& header, TableObject& lines);

enum class BillSave { MissingCounterparty, Failed, Saved };
// Saves the document being edited: refused with an empty counterparty name; the pending line first
// (a line that cannot be stored is dropped, the header is saved all the same), then the header. A
// header that cannot be stored stays pending as typed (Failed); one changed or deleted by another
// station is shown as it is now (the line is kept with a changed header, dropped with a deleted one),
// and the error passed on. A document another station revised meanwhile stores nothing: its changes
// belong in the revision (DatabaseError naming it).
BillSave SaveBill(TableObject& header, TableObject& lines, const QString& counterparty);

// Audits or un-audits the header's current document; a header being browsed is stored at once, one
// being edited keeps the change pending until it is saved or cancelled. Returns the new audit state.
bool ToggleAudit(TableObject& header, const QString& operatorName, const QDateTime& now);
