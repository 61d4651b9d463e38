// stowbase: installs, restores and backs up the program's PostgreSQL server database.
#include "ServerDatabase.h"
#include "StowWindow.h"
#include "core/UnitRWini.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The application's title, as the program sets its own (a display name would be appended to
    // the window's caption).
    QApplication::setApplicationName(QStringLiteral("PostgreSQL数据库管理程序"));
    // config.ini of the current directory at start, as the program reads it.
    UnitRWini::Init(UnitRWini::DefaultPath());

    StowWindow window(QApplication::applicationDirPath(), QString::fromLatin1(kServerDatabaseName));
    window.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                               screen->availableGeometry()));
    window.show();
    return QApplication::exec();
}
