/*
 * Turns wall-clock dates and times into one integer: the Julian day times the milliseconds in a
 * day, plus the milliseconds since midnight, so keys compare in the order of time. toDateTime
 * inverts this with floor division. fromStoredText reads the fixed-width stored text by position,
 * and fromValue chooses a path by the variant's type, falling back to the dialect's conversion.
 */
#include "DateKey.h"

#include "Dialect.h"

namespace {

constexpr qint64 kMsPerDay = 86400000;

// Only ever sets *ok to false, so callers start it at true and share one flag across several
// calls. Any non-digit then fails the whole parse.
int digits(QStringView s, int from, int count, bool* ok) {
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        n = n * 10 + (c - u'0');
    }
    return n;
}

} // namespace

qint64 DateKey::of(const QDate& date, const QTime& time) {
    // An invalid time counts as midnight.
    return date.toJulianDay() * kMsPerDay + (time.isValid() ? time.msecsSinceStartOfDay() : 0);
}

qint64 DateKey::of(const QDateTime& value) {
    return of(value.date(), value.time());
}

QDateTime DateKey::toDateTime(qint64 key) {
    qint64 day = key / kMsPerDay;
    qint64 ms = key % kMsPerDay;
    // Makes the remainder non-negative. For a key of -1, day 0 and ms -1 become day -1 and ms
    // 86399999.
    if (ms < 0) {
        ms += kMsPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

bool DateKey::fromStoredText(QStringView s, qint64* key) {
    // Exactly 19 characters, with the separators at fixed positions and either a space or "T"
    // between date and time.
    if (s.size() != 19 || s[4] != u'-' || s[7] != u'-' || (s[10] != u' ' && s[10] != u'T') || s[13] != u':' ||
        s[16] != u':')
        return false;
    bool ok = true;
    const QDate date(digits(s, 0, 4, &ok), digits(s, 5, 2, &ok), digits(s, 8, 2, &ok));
    const QTime time(digits(s, 11, 2, &ok), digits(s, 14, 2, &ok), digits(s, 17, 2, &ok));
    // Digits can still form an impossible value, such as month 13 or hour 24, and QDate or QTime
    // then reports it invalid.
    if (!ok || !date.isValid() || !time.isValid())
        return false;
    *key = of(date, time);
    return true;
}

bool DateKey::fromValue(const QVariant& v, qint64* key) {
    if (v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        if (!d.isValid())
            return false;
        *key = of(d);
        return true;
    }
    case QMetaType::QDate:
        if (!v.toDate().isValid())
            return false;
        *key = of(v.toDate(), QTime(0, 0));
        return true;
    case QMetaType::QString:
        if (fromStoredText(*static_cast<const QString*>(v.constData()), key))
            return true;
        break;
    default:
        break;
    }
    // Other types, and text that is not in the stored form, go through the engine's date
    // conversion; a null result means no date.
    const QVariant d = Dialect::fromEngine(ColumnKind::Date, v);
    if (d.isNull())
        return false;
    *key = of(d.toDateTime());
    return true;
}
