/*
 * Returns a date-time edit's value with each time part its display leaves out set to zero; for
 * example, 14:35:27.500 shown as HH:mm becomes 14:35:00.000.
 */
#include "ShownDateTime.h"

#include <QDateTimeEdit>

QDateTime ShownDateTime(const QDateTimeEdit* edit) {
    const QDateTime held = edit->dateTime();
    const QDateTimeEdit::Sections shown = edit->displayedSections();
    const QTime t = held.time();
    auto part = [&](QDateTimeEdit::Section section, int value) {
        return shown.testFlag(section) ? value : 0;
    };
    // The date and time spec come from the held value; only the time of day is rebuilt.
    QDateTime out = held;
    out.setTime(
        QTime(part(QDateTimeEdit::HourSection, t.hour()), part(QDateTimeEdit::MinuteSection, t.minute()),
              part(QDateTimeEdit::SecondSection, t.second()), part(QDateTimeEdit::MSecSection, t.msec())));
    return out;
}
