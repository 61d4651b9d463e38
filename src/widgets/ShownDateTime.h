#pragma once

#include <QDateTime>

class QDateTimeEdit;

// What a date-time edit shows, as a value: the parts its display format leaves out (seconds and
// milliseconds, or the whole time of day for a date alone) are zero. A time typed or picked is
// stored as the user saw it, not with the seconds the edit held from before.
QDateTime ShownDateTime(const QDateTimeEdit* edit);
