#pragma once

#include <QDate>
#include <QString>

// Who is logged in and the business date chosen at login; valid from a successful login to the next.
struct Session {
    QString operatorName;
    QDate businessDate;
};

Session& CurrentSession();
