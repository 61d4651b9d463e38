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
