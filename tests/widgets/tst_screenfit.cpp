/*
 * Checks that FitToScreen keeps a widget that fits the screen's available area and shrinks only
 * the dimension that is too large.
 */
#include "DataRow.h"
#include "widgets/ScreenFit.h"

#include <QScreen>
#include <QTest>
#include <QWidget>

// Windows sized for a large screen shrink to a small one; those that fit keep their size.
class TestScreenFit : public QObject {
    Q_OBJECT

private slots:
    void fitsTheScreen_data() {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<bool>("kept");
        dataRow("small", QSize(300, 200), true);
        dataRow("too wide", QSize(5000, 200), false);
        dataRow("too tall", QSize(300, 5000), false);
        dataRow("both", QSize(5000, 5000), false);
    }
    void fitsTheScreen() {
        QFETCH(QSize, wanted);
        QFETCH(bool, kept);
        QWidget w;
        w.resize(wanted);
        FitToScreen(&w);
        const QSize room = w.screen()->availableGeometry().size();
        // The data rows assume a room larger than the 300 by 200 case, so a tiny screen would make
        // "small" meaningless.
        QVERIFY2(room.width() > 400 && room.height() > 300, "a screen of some size");
        if (kept)
            QCOMPARE(w.size(), wanted);
        // Every row, kept or shrunk, must end strictly inside the available area.
        QVERIFY(w.width() < room.width() && w.height() < room.height());
        // Only what is too large shrinks.
        QCOMPARE(w.width() == wanted.width(), wanted.width() < room.width() - 16);
        // A size survives only below the room less 16 in width and 48 in height; 5000 always
        // shrinks.
        QCOMPARE(w.height() == wanted.height(), wanted.height() < room.height() - 48);
    }
};

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
