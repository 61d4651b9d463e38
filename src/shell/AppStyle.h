#pragma once

#include <QProxyStyle>

// The Fusion look, with group titles wide enough for their last full-width character (Fusion measures
// them one glyph short with Chinese fonts and cuts "【...】" to "【...").
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    // Password boxes mask with "*"; Alt alone opens the menu bar to the keyboard.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};
