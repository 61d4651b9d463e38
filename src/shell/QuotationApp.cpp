#include "QuotationApp.h"

#include "AppStyle.h"
#include "IniFile.h"
#include "Seams.h"
#include "data/DatabaseError.h"

QuotationApp::QuotationApp(int& argc, char** argv) : QApplication(argc, argv) {
    // A font that has the Chinese glyphs itself, so that text is measured with the font it is drawn in.
    QFont f = font();
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"), f.family()});
    setFont(f);
    setStyle(new AppStyle);
}

bool QuotationApp::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const DatabaseError& e) {
        ShowError(activeWindow(), e.message());
    } catch (const IniWriteError& e) {
        ShowError(activeWindow(), e.message());
    } catch (const std::exception& e) {
        ShowError(activeWindow(), QString::fromUtf8(e.what()));
    }
    return false;
}
