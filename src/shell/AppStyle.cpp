/*
 * Wraps the Fusion style in a proxy that widens group-box titles and answers two style hints
 * itself, passing everything else to Fusion.
 */
#include "AppStyle.h"

#include <QStyleFactory>
#include <QStyleOptionComplex>

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                               const QWidget* widget) const {
    QRect r = QProxyStyle::subControlRect(control, option, sub, widget);
    // The title rectangle grows by one line height of the option's font, roughly one full-width
    // glyph, so the last character is no longer clipped.
    if (control == CC_GroupBox && sub == SC_GroupBoxLabel)
        r.setWidth(r.width() + option->fontMetrics.height());
    return r;
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
    // The character converts to its code point as the int the hint returns.
    if (hint == SH_LineEdit_PasswordCharacter)
        return u'*';
    // Alt alone takes the keyboard to the menu bar, whose fixed captions carry no accelerators.
    if (hint == SH_MenuBar_AltKeyNavigation)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
