#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class DbConnection;
class TableObject;

// The one definition of the document line table: its name, its link to the header and its amount.
// The amount is what the line-amount module computes from the line; it is stored with the line when
// the line is saved, and every reader (editor, navigator, query, summary, reports, exports, copies,
// mail) reads the stored value. A line saved while no module is present keeps an empty amount until
// fillEmptyAmounts() runs with the module in place.
namespace LineTable {

inline const QString Name = QStringLiteral("T_BillDetail");
inline const QString Code = QStringLiteral("BillCode"); // the code of the line's document
inline const QString Amount = QStringLiteral("TMoney");
// The columns a grid of lines sums in its footer: quantity, cost, amount and gain.
inline const QString FooterSums = QStringLiteral("TNumber,Cost,TMoney,Gain");

// A table object over the lines: the amount cannot be typed, is calculated while a line is inserted
// or edited and saved with it; lines read keep what is stored.
void setUp(TableObject& lines);

// The amount of one line given as its columns' values, through the module: empty without the module.
// Throws DatabaseError when the module reports a failure (an amount beyond the currency range).
QVariant amountOf(const QStringList& columns, const QVariantList& values);

// Stores the amounts of the lines whose amount is empty, as the module computes them; of one document
// when `billCode` is given, of all lines otherwise. Nothing happens without the module. A line the
// module cannot calculate keeps its empty amount. One unit of work (a savepoint inside the caller's).
// Returns the number of lines filled.
int fillEmptyAmounts(DbConnection& conn, const QString& billCode = QString());

} // namespace LineTable
