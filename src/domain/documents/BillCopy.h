#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class DbConnection;

// Copies a stored document into a new one of the target type ("KX", "BJ", "XG", "GB"): a new header
// with the source's counterparty, own side, terms and memo, and one new line for every source line
// marked for copying, remembering the source's code and the price it carried over (CopiedPrice). The
// new document is "处理中", has no maker, no audit and no original code, and takes its code from the
// target type's series of the business date; it and its lines are made `now` and valid
// `validityDays` days from then (0: until `now`). The source's marks stay as they are and the new
// lines are not marked.
//
// One unit of work: the header and all its lines are stored together or not at all. The code is
// worked out again when another station takes it first. Returns the new code; throws DatabaseError
// when the source document no longer exists or a row is refused (nothing is then stored).
// The stored header of the document `code`: the named columns' values, typed by the schema, with the
// row locked until the unit of work ends, so no other station changes or deletes it meanwhile. Empty
// when no document has the code.
std::optional<QVariantList> LockedBillHeader(DbConnection& conn, const QString& code,
                                             const QStringList& columns);

QString CopyBill(DbConnection& conn, const QString& sourceCode, const QString& targetType,
                 const QDate& businessDate, const QDateTime& now, int validityDays = 0);

// The header columns a copy takes over as they are: counterparty, own side, terms and memo.
QStringList copiedHeaderColumns();
// The goods texts of a line that a copy takes over as they are.
QStringList copiedLineTexts();
