#pragma once

#include <QDateTime>
#include <QString>

// How long a new document is valid: a number of days from its making, per document type, set for the
// station in config.ini. A printed quotation must not lapse on the day it goes out, so quotations
// (BJ to customers, GB from suppliers) are valid 30 days unless set otherwise; inquiries (KX, XG)
// are valid until the moment they are made.

// The most days a setting may give.
inline constexpr int kMaxValidityDays = 3650;

// The type's days when none are set.
int DefaultValidityDays(const QString& type);
// The type's days as set; the default when none are set or the setting is no whole number from 0 to
// kMaxValidityDays.
int ValidityDays(const QString& type);
// The end of validity of a document made at `made` and valid for `days` days.
QDateTime ValidUntil(const QDateTime& made, int days);
