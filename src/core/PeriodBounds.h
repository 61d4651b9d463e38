#pragma once

#include <QDate>
#include <QDateTime>
#include <optional>

// A period of whole days as bounds on a date column: from the first moment of the start day up to,
// not including, the first moment of the day after the end day. A date box ends at 9999-12-31, whose
// next day has a five-digit year that the stored text would order before every other date, so a
// period ending on that day has no upper bound (no date can be later).
struct PeriodBounds {
    QDateTime from;
    std::optional<QDateTime> before;
};

inline PeriodBounds WholeDays(const QDate& begin, const QDate& end) {
    PeriodBounds b{begin.startOfDay(), std::nullopt};
    const QDate next = end.addDays(1);
    if (next.year() <= 9999)
        b.before = next.startOfDay();
    return b;
}
