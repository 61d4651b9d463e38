#pragma once

#include <QDateTime>

// Today's date and time as the program sees it; tests put a fixed clock in place.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() = 0;
};

// The clock in force: the system's unless another has been set.
Clock& appClock();
// Not owned; nullptr restores the system's clock.
void setAppClock(Clock* replacement);

// Lets the C library read the local time zone once instead of for every conversion (with TZ unset it
// looks at /etc/localtime again each time, which made loading date columns several times slower).
// The zone is the same one. Call before the first date is read; an explicit TZ is left alone.
void CacheLocalTimeZone();
