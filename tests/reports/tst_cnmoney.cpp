/*
 * Table-driven and randomized tests of FloatToCnMoney, which writes a double amount as Chinese
 * money words. The table fixes exact outputs: rounding at half a fen, where 零 goes around the 万
 * and 亿 groups, and empty text for negative, non-finite or too large amounts. The random test
 * checks only the form of each output. It checks the allowed characters, the ending, and that its
 * non-zero numerals match the fen count.
 */
#include "DataRow.h"
#include "core/CnMoney.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <cstring>
#include <limits>

class TestCnMoney : public QObject {
    Q_OBJECT

private slots:
    void amounts_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("words");
        dataRow("0", 0.0, "零元整");
        dataRow("0.004", 0.004, "零元整");
        dataRow("0.005 adds half a fen", 0.005, "壹分");
        dataRow("0.05", 0.05, "伍分");
        dataRow("0.5", 0.5, "伍角整");
        dataRow("1", 1.0, "壹元整");
        dataRow("1.005 held below", 1.005, "壹元整");
        dataRow("1.05 no 零 for jiao", 1.05, "壹元伍分");
        dataRow("10", 10.0, "壹拾元整");
        dataRow("101", 101.0, "壹佰零壹元整");
        dataRow("1000.10", 1000.10, "壹仟元壹角整");
        dataRow("1010", 1010.0, "壹仟零壹拾元整");
        dataRow("10001", 10001.0, "壹万零壹元整");
        dataRow("12345.67", 12345.67, "壹万贰仟叁佰肆拾伍元陆角柒分");
        dataRow("100000", 100000.0, "壹拾万元整");
        dataRow("100001", 100001.0, "壹拾万零壹元整");
        dataRow("10001000", 10001000.0, "壹仟万壹仟元整");
        dataRow("100000000", 100000000.0, "壹亿元整");
        dataRow("100010000", 100010000.0, "壹亿零壹万元整");
        dataRow("1000000000", 1000000000.0, "壹拾亿元整");
        dataRow("20 digits of fen", 9999999999999999.0, "");
        dataRow("1E15 yuan", 1e15, "壹仟万亿元整");
        dataRow("-1", -1.0, "");
        dataRow("-0.001", -0.001, "");
        dataRow("1E16: 19 digits of fen", 1e16, "");
        dataRow("NaN", std::numeric_limits<double>::quiet_NaN(), "");
        dataRow("infinity", std::numeric_limits<double>::infinity(), "");
        dataRow("-infinity", -std::numeric_limits<double>::infinity(), "");
        dataRow("largest double", std::numeric_limits<double>::max(), "");
        // The smallest denormal rounds to no fen at all, so it reads as zero, not as an error.
        dataRow("smallest positive", std::numeric_limits<double>::denorm_min(), "零元整");
    }
    void amounts() {
        QFETCH(double, amount);
        QFETCH(QString, words);
        QCOMPARE(FloatToCnMoney(amount), words);
    }

    // Any double gives either the empty text or well-formed words: only numerals and units, ending
    // in 元整, 角整, 分 or 整, and the same digits back when read again.
    void randomAmounts() {
        // A fixed seed makes every run draw the same 200000 amounts, so a failure repeats.
        QRandomGenerator rng(20261212);
        const QString allowed = QStringLiteral("零壹贰叁肆伍陆柒捌玖拾佰仟万亿元角分整");
        for (int i = 0; i < 200000; ++i) {
            double amount;
            // The four cases are: amounts up to 1e6, whole fen up to 1e11 yuan, raw 64-bit
            // patterns (NaN, infinities, denormals, huge values) and negatives.
            switch (i % 4) {
            case 0:
                amount = rng.bounded(1e6);
                break;
            case 1:
                amount = std::round(rng.bounded(1e13)) / 100.0;
                break;
            case 2: {
                quint64 bits = rng.generate64();
                std::memcpy(&amount, &bits, sizeof amount);
                break;
            }
            default:
                amount = -rng.bounded(1e9);
            }
            const QString words = FloatToCnMoney(amount);
            // NaN fails every comparison, so !(amount >= 0) catches it along with negatives.
            if (!(amount >= 0) || amount >= 1e16) { // negative, NaN, or 19 and more digits of fen
                QVERIFY2(words.isEmpty(), qPrintable(QString::number(amount)));
                continue;
            }
            QVERIFY2(!words.isEmpty(), qPrintable(QString::number(amount, 'f', 4)));
            for (QChar c : words)
                QVERIFY2(allowed.contains(c), qPrintable(words));
            QVERIFY2(words.endsWith(u'整') || words.endsWith(u'分'), qPrintable(words));
            // The numerals in order are the non-zero digits of the fen.
            const qint64 fen = static_cast<qint64>(std::trunc((amount + 0.005) * 100));
            QString expected, written;
            for (QChar c : QString::number(fen))
                if (c != u'0')
                    expected += QStringLiteral("零壹贰叁肆伍陆柒捌玖").at(c.digitValue());
            // Only numerals 壹 to 玖 are kept, since 零 appears only where the words' own rules place
            // it.
            for (QChar c : words)
                if (QStringLiteral("壹贰叁肆伍陆柒捌玖").contains(c))
                    written += c;
            QCOMPARE(written, expected);
        }
    }
};

QTEST_MAIN(TestCnMoney)
#include "tst_cnmoney.moc"
