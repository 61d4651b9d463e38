#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class DbConnection;
class TableObject;

// The rules of a sample demand (table T_Model), callable without a window.

// The fields a demand cannot be saved without, as the screen marks them.
QStringList RequiredModelFields();

// The next demand code ("YP-" and the computer's date, then the day's sequence).
QString NewModelCode(DbConnection& conn);

// Appends a new demand to `table` with its code and the values a new demand starts with: `today` as
// report and making date, "制作中" as send status.
void StartNewModel(TableObject& table, DbConnection& conn, const QDate& today);

enum class ModelSave { Saved, Missing };

// Saves the pending demand. A required field left empty answers Missing and leaves it pending. A new
// demand whose code another station has taken in the meantime is stored under a fresh code, so two
// stations never store the same one.
ModelSave SaveModel(TableObject& table, DbConnection& conn);
