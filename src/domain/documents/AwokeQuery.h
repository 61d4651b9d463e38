#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class DbConnection;
class Dialect;
class QObject;
class TableObject;

// The validity warnings: documents, or document lines, still in progress ("处理中"), whose validity
// date falls in a period or lies anywhere; the lines of a revised document ("已修订") are left out, as
// its revision offers them again. Widget-free, so tests run the statements directly.

enum class AwokeMode {
    Headers = 1, // T_Bill
    Lines = 2,   // T_BillDetail
};

// A statement with its values bound in order; no text of the user's is part of the SQL.
struct AwokeStatement {
    AwokeMode mode = AwokeMode::Headers;
    QString sql;
    QVariantList values;
};

// The table whose rows a mode lists.
QString AwokeTable(AwokeMode mode);

// A listed line's counterparty: its document's, read with it (the program writes none into a line).
inline const QString kAwokeLineCounterparty = QStringLiteral("BillCoutName");
// The days from today to the end of validity, a calculated column of the rows listed.
inline const QString kAwokeDaysLeft = QStringLiteral("DaysLeft");

// Whole days from `today` to the day of `validity`: 0 on its last day, negative once it has passed;
// empty without a validity date.
QVariant AwokeDaysLeft(const QVariant& validity, const QDate& today);

// The table object a mode's rows are listed in, with the days left counted from the day `today`
// answers as the rows are read.
TableObject* NewAwokeResult(DbConnection* conn, AwokeMode mode, std::function<QDate()> today,
                            QObject* parent);

// The rows in progress whose own ValidityDate lies from the start of `begin`'s day up to the end of
// `end`'s day, of the type the box text selects ("所有单据": every type). A line's type is its
// document's: the program never writes a line's own Identifier. None for a text the box does not offer.
std::optional<AwokeStatement> AwokeInPeriod(const Dialect& dialect, AwokeMode mode, const QString& typeText,
                                            const QDate& begin, const QDate& end);

// Every row in progress of the type, whatever its date; a text the box does not offer selects every
// type.
AwokeStatement AwokeAll(const Dialect& dialect, AwokeMode mode, const QString& typeText);

// Closes the table object and runs the statement into it, each column read with its kind in the
// mode's table. On a database error (thrown) it stays closed and empty.
void OpenAwoke(TableObject& result, const AwokeStatement& statement);
