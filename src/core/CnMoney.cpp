#include "CnMoney.h"

#include <cmath>

namespace {

const char16_t kDigits[] = u"零壹贰叁肆伍陆柒捌玖";
const char16_t kPlaces[] = u"拾佰仟万拾佰仟亿拾佰仟万拾佰仟";
const char16_t kSmall[] = u"分角元";

QChar unitOf(int place) {
    return place >= 3 ? QChar(kPlaces[(place - 3) % 8]) : QChar(kSmall[place % 3]);
}

} // namespace

QString FloatToCnMoney(double amount) {
    if (!(amount >= 0)) // negative, or not a number
        return {};
    // Half a fen is added in double precision, so 1.005 (held as slightly less) stays at 壹元整.
    const double fen = std::trunc((amount + 0.5 / 100) * 100);
    if (!std::isfinite(fen) || fen >= 1e18) // more than 18 digits of fen
        return {};
    const QString n = QString::number(static_cast<qint64>(fen));
    const int length = int(n.size());
    QString out;
    int zeros = 0; // zero digits met just before the current one
    for (int i = 0; i < length; ++i) {
        const int digit = n.at(i).digitValue();
        const int place = length - 1 - i; // 0 = 分, 1 = 角, 2 = 元, 3 = 拾 ...
        if (digit == 0) {
            // The 万, 亿 and 万亿 units stand for a zero digit too, unless a whole 万 section is empty.
            if ((place == 6 || place == 10 || place == 14) && (place >= 8 || zeros < 3))
                out += unitOf(place);
            ++zeros;
        } else {
            if (zeros >= 1 && place >= 2 && place != 5 && place != 9 && place != 13)
                out += QChar(kDigits[0]);
            out += QChar(kDigits[digit]);
            zeros = 0;
        }
        if (digit != 0 || place == 2)
            out += unitOf(place);
    }
    if (out.trimmed().isEmpty())
        return QStringLiteral("零元整");
    if (n.endsWith(u'0'))
        out += u'整';
    return out;
}
