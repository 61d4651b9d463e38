#include "QuotationApp.h"

#include "AppStyle.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

QuotationApp::QuotationApp(int& argc, char** argv) : QApplication(argc, argv) {
    // A font that has the Chinese glyphs itself, so that text is measured with the font it is drawn in.
    QFont f = font();
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"), f.family()});
    setFont(f);
    setStyle(new AppStyle);
}

bool QuotationApp::notify(QObject* receiver, QEvent* event) {
    // The last line of defence: slots run inside RunGuarded, and an event handler that still lets an
    // error out gets the same box instead of ending the program.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException(activeWindow());
    }
    return false;
}
