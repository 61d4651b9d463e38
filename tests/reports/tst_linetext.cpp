/*
 * Checks that one-line texts drawn by LineText through cached glyphs leave ink in the same place
 * as QPainter::drawText with TextDontClip. Each data row sets a text and alignment flags, and both
 * ways of drawing get the same font and the same 300×40 box. The ink helper draws each version
 * into its own white 400×80 image and returns the bounding box of the dark pixels. The test then
 * requires all four edges of the two boxes to agree within two pixels.
 */
#include "DataRow.h"
#include "reportcore/LineText.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

// One-line texts drawn from cached glyphs land where the painter's own unclipped text drawing puts them.
class TestLineText : public QObject {
    Q_OBJECT

    // The box around the inked pixels of a text drawn into a white image.
    static QRect ink(const std::function<void(QPainter&)>& draw) {
        QImage image(400, 80, QImage::Format_RGB32);
        // The white background keeps every pixel above the gray threshold of 128 unless the
        // callback draws on it.
        image.fill(Qt::white);
        {
            // The painter ends with this block, so painting is finished before the loop below
            // reads the pixels.
            QPainter p(&image);
            p.setPen(Qt::black);
            draw(p);
        }
        // Starts empty and grows as each dark pixel's 1×1 rectangle is joined in; if nothing is
        // drawn it stays empty.
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    box |= QRect(x, y, 1, 1);
        return box;
    }

private slots:
    void landsWhereThePainterPutsIt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        // Shared by the amount row, the Hebrew row, the two-line row and the too-wide row.
        const int right = Qt::AlignRight | Qt::AlignVCenter;
        dataRow("amount, right", "1,234,567.50", right);
        dataRow("Chinese, left", "样品货物12（个）", int(Qt::AlignLeft | Qt::AlignVCenter));
        dataRow("mixed, centred, top", "报价单 BJ-2026-12-12", int(Qt::AlignHCenter | Qt::AlignTop));
        dataRow("bottom", "¥ 99,999.99", int(Qt::AlignRight | Qt::AlignBottom));
        dataRow("Hebrew, drawn by the painter", "מחיר 12", right);
        dataRow("two lines, drawn by the painter", "第一行\n第二行", right);
        // Wider than its box: drawn whole, reaching out to the left, never cut to its last digits.
        dataRow("too wide, drawn whole", QString(60, u'9'), right);
    }
    void landsWhereThePainterPutsIt() {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFont font(QStringLiteral("DejaVu Sans"));
        // Qt tries the families in order, so characters missing from the first family come from
        // the second.
        font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
        font.setPointSizeF(11);
        const QRectF box(10, 10, 300, 40);
        // LineText is built against this separate 1×1 image, not the image it later draws into.
        QImage device(1, 1, QImage::Format_RGB32);
        LineText cached(font, &device);
        const QRect ours = ink([&](QPainter& p) {
            p.setFont(font);
            cached.draw(p, box, flags, text);
        });
        const QRect theirs = ink([&](QPainter& p) {
            p.setFont(font);
            // Without TextDontClip the reference would be cut to the box, which the too-wide row
            // must not be.
            p.drawText(box, flags | Qt::TextDontClip, text);
        });
        // Stops a row from passing when the reference draws nothing.
        QVERIFY(!theirs.isEmpty());
        // Kerning the painter applies between some Latin letters may move an edge by a pixel or two.
        for (auto [a, b] : {std::pair{ours.left(), theirs.left()},
                            {ours.right(), theirs.right()},
                            {ours.top(), theirs.top()},
                            {ours.bottom(), theirs.bottom()}})
            QVERIFY2(std::abs(a - b) <= 2, qPrintable(QStringLiteral("%1 %2 / %3 %4 %5 %6 / %7 %8 %9 %10")
                                                          .arg(a)
                                                          .arg(b)
                                                          .arg(ours.x())
                                                          .arg(ours.y())
                                                          .arg(ours.width())
                                                          .arg(ours.height())
                                                          .arg(theirs.x())
                                                          .arg(theirs.y())
                                                          .arg(theirs.width())
                                                          .arg(theirs.height())));
    }
};

// QTEST_MAIN creates the application object that QImage and QFont need, then runs every slot.
QTEST_MAIN(TestLineText)
#include "tst_linetext.moc"
