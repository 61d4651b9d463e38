/*
 * Builds permission strings of Length characters: every place gets one character, then each named
 * right's place gets the other.
 */
#include "AuthorityText.h"

namespace AuthorityText {

static QString filled(QChar rest, QChar named, std::initializer_list<Right> rights) {
    QString out(Length, rest);
    for (Right r : rights)
        out[place(r)] = named;
    return out;
}

QString allBut(std::initializer_list<Right> refused) {
    return filled(u'1', u'0', refused);
}
QString only(std::initializer_list<Right> granted) {
    return filled(u'0', u'1', granted);
}

} // namespace AuthorityText
