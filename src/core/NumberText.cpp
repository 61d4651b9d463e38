#include "NumberText.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

bool ParseNumber(const QString& text, QVariant* value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *value = QVariant(QMetaType::fromType<double>());
        return true;
    }
    bool ok = false;
    double d = QLocale().toDouble(t, &ok);
    if (!ok)
        d = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        return false;
    *value = d;
    return true;
}

QString FixedDecimals(double value, int places) {
    QString text = QString::number(value, 'f', places);
    // A value that rounds to zero shows no sign: "-0.00" would read as a debit of nothing.
    if (text.startsWith(u'-') &&
        std::all_of(text.begin() + 1, text.end(), [](QChar c) { return c == u'0' || c == u'.'; }))
        text.remove(0, 1);
    return text;
}

double RoundedAsShown(double value, int places) {
    return FixedDecimals(value, places).toDouble();
}
