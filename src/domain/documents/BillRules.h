#pragma once

#include "core/DatabaseError.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

class DbConnection;
class TableObject;

// The caption a screen shows for a stored field, for messages; empty where it has none.
using FieldCaption = std::function<QString(const QString& field)>;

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
// deleted takes no line (RecordChangedError), nor one another station has revised (DatabaseError).
void AddBillLine(TableObject& lines, const TableObject& header);

// Deletes the header's current document: its lines and its header row in one unit of work, so no
// line is left to turn up under a later document that gets the same code. Pending rows are dropped
// first. A header changed by another station deletes nothing (RecordChangedError). A superseded
// version is kept (SupersededError); deleting the latest revision makes the version it revised
// current again ("处理中"), so a chain always has one current version.
void DeleteBillWithLines(TableObject& header, TableObject& lines);

// A superseded version of a document: read-only, its current version named.
class SupersededError : public DatabaseError {
public:
    SupersededError(const QString& code, const QString& current)
        : DatabaseError(
              QStringLiteral("单据“%1”已修订，当前的版本是“%2”。已修订的版本不能再修改，只能打印和复制。")
                  .arg(code, current)),
          m_current(current) {}
    QString current() const { return m_current; }

private:
    QString m_current;
};

// The current version of the document when it has been revised (SupersededError); nothing else.
void RefuseSuperseded(DbConnection& conn, const QString& code);

// Starts editing the header's current document and its first line (a new empty line when it has
// none), from the document as it is stored now. One another station has deleted is dropped from the
// list (RecordChangedError); a superseded version stays as it is (SupersededError).
void EditBill(TableObject& header, TableObject& lines);

// Drops the pending line and the pending header change; the same document stays current.
void DiscardBillChanges(TableObject& header, TableObject& lines);

enum class BillSave { MissingCounterparty, Failed, Saved };
// Saves the document being edited, the pending line and the header in one unit of work: all of it or
// nothing. Refused with an empty counterparty name. Whatever stops the save leaves the header and the
// line pending as typed, to be saved again:
// - a line the database refuses, or a text too long for its column: DatabaseError naming the line and
//   the field (by `caption`);
// - a header the database refuses: Failed;
// - a header or line another station changed meanwhile: RecordChangedError, with the input kept over
//   the row as it is now, so that the next save stores it; a line another station deleted is dropped;
// - a cut-off connection: the DatabaseError passed on.
// A document another station deleted is dropped, pending input with it (RecordChangedError). One that
// another station revised meanwhile stores nothing: its changes belong in the revision (DatabaseError
// naming it).
BillSave SaveBill(TableObject& header, TableObject& lines, const QString& counterparty,
                  const FieldCaption& caption = {});

// Audits or un-audits the header's current document; a header being browsed is stored at once, one
// being edited keeps the change pending until it is saved or cancelled. Returns the new audit state.
bool ToggleAudit(TableObject& header, const QString& operatorName, const QDateTime& now);
