#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class DbConnection;
class TableObject;

// Rules shared by the record screens (goods, contacts and the documents after them), callable without
// a window.

// Whether a row of `table` has `value` in `field`. Table and field are the program's own fixed names;
// the value is bound, so nothing typed reaches the statement's text.
bool ValueExists(DbConnection& conn, const QString& table, const QString& field, const QString& value);

// The fields of the current row (pending or stored) that are empty or blank, in the order asked.
QStringList MissingFields(const TableObject& table, const QStringList& fields);

enum class CodeSave { Saved, Duplicate };

// Saves the pending row of `table` (inserted or edited), whose `codeField` must be unique.
// With `nextCode` the code was generated: when another station has taken it in the meantime, a fresh
// one is worked out and the save retried, so the row always ends under a code nobody else has. Without
// it the code was typed: a code the unique index refuses answers Duplicate and leaves the row pending
// as typed. Any other database error is passed on, the row still pending.
CodeSave PostUniqueCode(TableObject& table, const QString& codeField,
                        const std::function<QString()>& nextCode = {});
