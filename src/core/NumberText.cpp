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

bool IsCurrencyMark(const QString& text) {
    int letters = 0, signs = 0;
    for (const QChar c : text) {
        if (c >= u'A' && c <= u'Z')
            ++letters;
        else if (c.category() == QChar::Symbol_Currency)
            ++signs;
        else if (!c.isSpace())
            return false;
    }
    // Letters alone are a currency's code (RMB, USD); with a sign they say whose dollar it is (US$).
    return letters == 0 || (signs == 0 ? letters == 3 : letters <= 3);
}
