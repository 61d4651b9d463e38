#pragma once

#include <QString>
#include <QVariant>

// Reads a number typed by the user: in the station's locale first, then with a plain decimal point.
// Blank text is a valid empty value (null); anything else that is not a finite number is refused.
bool ParseNumber(const QString& text, QVariant* value);
