/*
 * Checks the authority string behind `NoAuthority` and the `Authority` flag helpers, with
 * `FakeSeams` recording each message box in place of showing it. Each flag is addressed by group
 * and position and sits at character 8·(group−1)+position−1 of a string that has room for seven
 * groups of eight. The cases check refusal per flag, the list of shown flags, and `writeFlag` and
 * `readFlag` on strings of various lengths.
 */
#include "FakeSeams.h"
#include "widgets/AuthorityCheck.h"

#include <QTest>

class TestAuthority : public QObject {
    Q_OBJECT

    FakeSeams* m_seams = nullptr;

private slots:
    // Runs before every case, so the message list counted below starts empty for each data row.
    void init() { m_seams = FakeSeams::install(); }

    void everyFlagRefusesOnZeroOnly_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("position");
        for (const Authority::Flag& f : Authority::shownFlags())
            QTest::addRow("%d.%d", f.group, f.position) << f.group << f.position;
    }
    void everyFlagRefusesOnZeroOnly() {
        QFETCH(int, group);
        QFETCH(int, position);
        // Worked example: group 2, position 3 gives 8·1+3−1 = 10, the eleventh character.
        const int at = 8 * (group - 1) + position - 1;
        // Only the flag's own character decides.
        QString onlyThisRefused(56, u'1');
        onlyThisRefused[at] = u'0';
        QVERIFY(NoAuthority(onlyThisRefused, Right{group, position}));
        // Only the refusal above records a message: exactly one box, with this caption, icon and
        // text.
        QCOMPARE(m_seams->messages.size(), 1);
        QCOMPARE(m_seams->messages[0].caption, QString("提示"));
        QCOMPARE(m_seams->messages[0].icon, Seams::Icon::Information);
        QCOMPARE(m_seams->messages[0].text, QString("您没有此权限，请与管理员系统！"));

        QString onlyThisGranted(56, u'0');
        onlyThisGranted[at] = u'1';
        QVERIFY(!NoAuthority(onlyThisGranted, Right{group, position}));
        QVERIFY(!NoAuthority(QString(), Right{group, position}));         // empty refuses nothing
        // A string of length `at` ends just before the flag's index; for flag 1.1 this is the
        // empty string.
        QVERIFY(!NoAuthority(QString(at, u'0'), Right{group, position})); // too short to hold the place
        QVERIFY(!NoAuthority(QString(56, u'x'), Right{group, position})); // only "0" refuses
        // The grants and non-refusals above add no message to the one already counted.
        QCOMPARE(m_seams->messages.size(), 1);
    }

    void shownFlagsAreTheFortyTwo() {
        const QVector<Authority::Flag>& flags = Authority::shownFlags();
        // Group 4, position 7 (index 30) is the one place not shown.
        QCOMPARE(flags.size(), 42);
        for (const Authority::Flag& f : flags)
            QVERIFY(!(f.group == 4 && f.position == 7));
    }

    void writeKeepsOtherCharactersAndLength_data() {
        QTest::addColumn<int>("length");
        // Lengths below 56 check that `writeFlag` keeps a string's length when every shown place
        // already fits inside it.
        for (int n : {51, 53, 55, 56})
            QTest::addRow("%d characters", n) << n;
    }
    void writeKeepsOtherCharactersAndLength() {
        QFETCH(int, length);
        QString original;
        for (int i = 0; i < length; ++i)
            original += QChar(u'a' + i % 26); // no "0"/"1" anywhere, so every change shows
        QString s = original;
        for (const Authority::Flag& f : Authority::shownFlags())
            s = Authority::writeFlag(s, f.group, f.position, (f.group + f.position) % 2 == 0);
        QCOMPARE(s.size(), length);
        QVector<bool> shown(56, false);
        for (const Authority::Flag& f : Authority::shownFlags()) {
            const int at = 8 * (f.group - 1) + f.position - 1;
            shown[at] = true;
            QCOMPARE(Authority::readFlag(s, f.group, f.position), (f.group + f.position) % 2 == 0);
        }
        for (int i = 0; i < length; ++i)
            if (!shown[i])
                QCOMPARE(s.at(i), original.at(i));
    }

    void writeIntoAShortString() {
        QString s = Authority::writeFlag(QString(), 2, 3, true);
        // Place 2.3 is index 10, so the empty string is padded with ten "0" and then gets the "1",
        // eleven characters in all.
        QCOMPARE(s, QString("00000000001"));
        QVERIFY(!Authority::readFlag(QString(), 1, 1));
        // A one-character string holding "2" reads as not granted, because the check needs "1" at
        // the flag's place.
        QVERIFY(!Authority::readFlag("2", 1, 1));
    }
};

QTEST_MAIN(TestAuthority)
#include "tst_authority.moc"
