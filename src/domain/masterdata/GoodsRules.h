#pragma once

#include <QString>

class TableObject;

// The save rule of a goods record, callable without a window.
enum class GoodsSave { Saved, Missing, Duplicate };

// Saves the pending goods row of `goods`. A row without category or name is refused as Missing. A new
// row whose code is still `generatedCode` (the one the automatic coding proposed) is stored under that
// code or, when another station has taken it meanwhile, under a fresh one of the row's category. A
// typed code of a new row, and the code of an edited row, are refused as Duplicate when another row
// has it. A refused row stays pending as it is.
GoodsSave SaveGoods(TableObject& goods, const QString& generatedCode);
