#include "NumberText.h"

#include <QLocale>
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
    return QString::number(value, 'f', places);
}

double RoundedAsShown(double value, int places) {
    return FixedDecimals(value, places).toDouble();
}
