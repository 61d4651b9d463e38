/*
 * Gives the validity days of each document type, taken from the station setting or a per-type
 * default, and the end date those days give.
 */
#include "domain/documents/BillValidity.h"

#include "core/UnitRWini.h"

int DefaultValidityDays(const QString& type) {
    return type == QLatin1String("BJ") || type == QLatin1String("GB") ? 30 : 0;
}

int ValidityDays(const QString& type) {
    bool ok = false;
    // For example, " 45 " gives 45, while "abc", "-1" or "4000" give the type's default.
    const int days = UnitRWini::ReadValidityDays(type).trimmed().toInt(&ok);
    return ok && days >= 0 && days <= kMaxValidityDays ? days : DefaultValidityDays(type);
}

QDateTime ValidUntil(const QDateTime& made, int days) {
    return made.addDays(days);
}
