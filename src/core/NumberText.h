#pragma once

#include <QString>
#include <QVariant>

// Reads a number typed by the user: in the station's locale first, then with a plain decimal point.
// Blank text is a valid empty value (null); anything else that is not a finite number is refused.
bool ParseNumber(const QString& text, QVariant* value);

// A number with a fixed count of decimals, as a grid shows it. Every place that shows or writes such a
// number goes through these two, so a grid and its exported files round alike (-2.675 shows -2.67).
QString FixedDecimals(double value, int places);
// The value that text stands for: what a workbook stores so its own format shows the same digits.
double RoundedAsShown(double value, int places);

// Whether the text around a number names its currency and nothing else: spaces and currency signs (¥,
// $, €, …), with a three-letter code ("RMB ", "USD") or up to three capital letters before a sign
// ("US$", "HK$"). Such a number is still an amount: a report sets it like one and its workbook keeps it
// a number.
bool IsCurrencyMark(const QString& text);
