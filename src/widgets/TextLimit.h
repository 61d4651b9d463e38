#pragma once

class QLineEdit;
class QString;

// Keeps a box to what its column holds: the size the program fixes for `table`.`field` becomes the
// box's limit, and a paste (by key or by the context menu) that the limit would cut is refused with
// a message instead of being cut without a word.
void LimitToColumn(QLineEdit* edit, const QString& table, const QString& field);
