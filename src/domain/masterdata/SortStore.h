#pragma once

#include <QString>

class DbConnection;

// The rows of the category trees (table Sort), without widgets. A code has two decimal digits per
// level: a child's code is its parent's code followed by two digits. Several stations may change one
// tree at once, so writes go by the row's ID and row version and never by what a widget last showed.

// The parent's code of a category: the code without its last two characters ("" at the top level).
QString ParentSortCode(const QString& code);

// The next free code under `parent` ("" for the top level): one more than the highest code there
// ("01" for the first), with an even number of digits; gaps are not reused. Empty when the highest
// code already ends in "99". Throws InvalidSerialError when that code is not made of digits.
QString NextChildSortCode(DbConnection& conn, const QString& type, const QString& parent);

// Whether the tree holds a category below the code: a longer code of the type that starts with it.
bool HasSubCategories(DbConnection& conn, const QString& type, const QString& code);

// How a write of a category ended.
enum class SortWrite {
    Done,
    LevelFull,   // no code is left under the parent ("99" is taken)
    ParentGone,  // the parent category no longer exists
    RowChanged,  // another station has changed or deleted the row since it was read
    HasChildren, // the category has sub-categories
};

struct SortInsert {
    SortWrite result;
    QString code; // the code stored, when Done
};

// Stores a new category under `parent` ("" for the top level), under the proposed code when that is
// still free and otherwise under the next free one: when another station takes the code first, the
// unique index refuses the row and the code is worked out again.
SortInsert InsertSortRow(DbConnection& conn, const QString& type, const QString& parent,
                         const QString& proposed, const QString& name);
// Renames the row as read (ID and row version).
SortWrite RenameSortRow(DbConnection& conn, qint64 id, qint64 version, const QString& name);
// Deletes the row as read (ID and row version) unless the tree holds categories below its code.
SortWrite DeleteSortRow(DbConnection& conn, const QString& type, qint64 id, qint64 version,
                        const QString& code);
