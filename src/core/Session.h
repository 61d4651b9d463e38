#pragma once

#include <QDateTime>
#include <QString>

// Who is logged in and the business date (with its time) chosen at login, which new documents take
// their codes from; set by a successful login and replaced by the next one.
struct Session {
    QString operatorName;
    QDateTime businessDate;
};

Session& CurrentSession();
