#pragma once

#include <QDateTime>
#include <QStringView>
#include <QVariant>

// A date and time of the wall clock as one integer (milliseconds from a fixed day), in the order of
// time. No time zone is involved, so keys are made and compared without the C library's local-time
// conversion; a date-time is made only when a value is shown or handed out.
namespace DateKey {
qint64 of(const QDate& date, const QTime& time);
qint64 of(const QDateTime& value);
QDateTime toDateTime(qint64 key);
// The stored text "yyyy-MM-dd HH:mm:ss" (or with "T"), read digit by digit; false for other text.
bool fromStoredText(QStringView text, qint64* key);
// The key of a value read from the engine or typed by a user; false when it is no date.
bool fromValue(const QVariant& value, qint64* key);
} // namespace DateKey
