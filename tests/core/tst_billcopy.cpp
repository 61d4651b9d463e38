/*
 * Tests CopyBill against a seeded source document. The helpers build a header in which every
 * copied text column holds the column's name plus a Chinese word and a quote. They add columns the
 * copy must drop, and three lines, two of them marked through Copy. Each test seeds rows with
 * insertRow, calls CopyBill with the fixture's connection, business value and clock, then reads
 * back with storedRows and rowCount. The expected codes assume the target's series for that day
 * starts empty, so the first copy ends in 0001. A transactionDepth of 0 after every call shows no
 * unit of work is left open.
 */
#include "DataRow.h"
#include "EngineTest.h"
#include "core/BulkInsert.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Schema.h"
#include "domain/documents/BillCopy.h"

#include <QSet>
#include <QSqlQuery>

// Copying a stored document into a new one of another (or the same) type on both engines: what the
// new header and lines take over and what they leave empty, the marks, a copy refused part way, and
// two stations copying at once.
class TestBillCopy : public EngineTest {
    Q_OBJECT

public:
    TestBillCopy() : EngineTest(true) {}

private:
    // Header columns the copy takes over, with the values the source gets.
    static QVariantMap sourceHeader() {
        QVariantMap v;
        // Each value carries the column name, Chinese text and a single quote, for example
        // "CoutName 值'". This makes every column distinct and exercises both quoting and Unicode.
        for (const char* c : {"CoutName", "CoutPrincipal", "CoutTel", "CoutFax", "OurName", "OurPrincipal",
                              "OurTel", "OurFax", "DeliverMode", "DeliverPlace", "PayMode", "PayPlace",
                              "Coin", "CoinSign", "Tax", "Operation", "Quoter"})
            v[c] = QStringLiteral("%1 值'").arg(QString::fromLatin1(c));
        // A numeric column and a memo with a line break, so non-text values and embedded newlines
        // are also checked.
        v["Cass"] = 6.5;
        v["Tmemo"] = QStringLiteral("备注\n第二行");
        return v;
    }
    // What the source has beyond that and the copy must not take.
    static QVariantMap sourceHeaderNotCopied() {
        // The copy replaces Estate with 处理中 and addDate and ValidityDate with its own time. It
        // must leave SourceBill, Maker and the three audit columns null.
        return {{"Estate", "已完成"},
                {"Maker", "张三"},
                {"AuditOrNot", true},
                {"AuditName", "李四"},
                {"AuditDate", QDateTime(QDate(2026, 11, 2), QTime(8, 0))},
                {"SourceBill", "KX-2026-01-01-0001"},
                {"addDate", QDateTime(QDate(2026, 1, 1), QTime(10, 0))},
                {"ValidityDate", QDateTime(QDate(2026, 2, 1), QTime(10, 0))}};
    }
    static QStringList lineTexts() {
        // Text01 to Text15 are zero-padded to two digits; Text21 is named on its own because it
        // lies outside that range.
        QStringList names{"GoodsName", "GoodsModel", "GoodsSpec", "GoodsSafety", "Units", "Text21"};
        for (int i = 1; i <= 15; ++i)
            names << QStringLiteral("Text%1").arg(i, 2, 10, QChar(u'0'));
        return names;
    }
    static QStringList lineNumbers() {
        // Number01 to Number12 are zero-padded the same way, making 15 numeric columns with the
        // three named ones.
        QStringList names{"InPrice", "Price", "TNumber"};
        for (int i = 1; i <= 12; ++i)
            names << QStringLiteral("Number%1").arg(i, 2, 10, QChar(u'0'));
        return names;
    }
    // A line with every column set: the taken-over ones from `seed`, the others to values the copy
    // must leave behind.
    static QVariantMap fullLine(const QString& seed, bool marked) {
        // Every column set here is outside the copied lists, so the leftOver check requires it to
        // be null on the copy, the Copy mark included.
        QVariantMap v{{"Copy", marked},
                      {"CorrelativeCode", "旧关联"},
                      {"CoutName", "客户"},
                      {"Estate", "已完成"},
                      {"GoodsCode", "0100001"},
                      {"Weight", 2.5},
                      {"Packing", "纸箱"},
                      {"AddDate", QDateTime(QDate(2026, 1, 3), QTime(1, 0))},
                      {"ValidityDate", QDateTime(QDate(2026, 1, 4), QTime(1, 0))},
                      {"SendDate", QDateTime(QDate(2026, 1, 5), QTime(1, 0))},
                      {"DeliverMode", "海运"},
                      {"Land", 1.0},
                      {"Customs", 7},
                      {"Agree", true},
                      {"Cost", 3.0},
                      {"TMoney", 99.0},
                      {"Discount", 0.9},
                      {"Gain", 0.1},
                      {"Remark", "备注"},
                      {"Identifier", "KX"}};
        for (const QString& c : lineTexts())
            v[c] = c + u' ' + seed;
        // These unpadded Text16 to Text33 columns must not be copied; 21 is skipped because Text21
        // is one of the copied texts.
        for (int i = 16; i <= 33; ++i)
            if (i != 21)
                v[QStringLiteral("Text%1").arg(i)] = QStringLiteral("不复制");
        // Each numeric column gets its own value. With a one-character seed, seed.size()/10 is
        // 0.1, so the columns read 1.1, 2.1, … 15.1, and a value landing in the wrong column would
        // show.
        double n = 1;
        for (const QString& c : lineNumbers())
            v[c] = n++ + seed.size() / 10.0;
        return v;
    }

    void sourceBill(const QString& code, const QString& type) {
        QVariantMap v = sourceHeader();
        // The columns that are not copied are merged into the same row, so the source holds both
        // sets.
        v.insert(sourceHeaderNotCopied());
        v["BillCode"] = code;
        v["Identifier"] = type;
        insertRow("T_Bill", v);
    }
    void line(const QString& billCode, QVariantMap values) {
        // BillCode is set last, so it overrides anything in `values`.
        values["BillCode"] = billCode;
        insertRow("T_BillDetail", values);
    }
    // Three lines, the first and the last marked; the last has no numbers at all.
    void threeLines(const QString& code) {
        line(code, fullLine("甲", true));
        line(code, fullLine("乙", false));
        // This line is marked but has every number null; its copy must show 0 in each numeric
        // column.
        QVariantMap empty = fullLine("丙", true);
        for (const QString& c : lineNumbers())
            empty[c] = QVariant();
        line(code, empty);
    }

private slots:
    void copiesHeaderAndMarkedLines_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("firstCode");
        dataRow("KX to XG", "KX-2026-12-01-0001", "XG", "XG-2026-12-10-0001");
        dataRow("KX to GB", "KX-2026-12-01-0001", "GB", "GB-2026-12-10-0001");
        dataRow("same type", "KX-2026-12-01-0001", "KX", "KX-2026-12-10-0001");
        // A source code containing quotes, a semicolon and a comment marker must still be found
        // and copied.
        dataRow("quote in the code", "KX-O'Brien'; --", "BJ", "BJ-2026-12-10-0001");
    }
    void copiesHeaderAndMarkedLines() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, firstCode);
        sourceBill(source, "KX");
        threeLines(source);
        // The lines are snapshotted before copying. The snapshot supplies the expected values and
        // proves later that the source was left unchanged.
        const QList<QVariantMap> sourceLines = storedRows("T_BillDetail", "BillCode", source);

        const QString code = CopyBill(*m_conn, source, target, m_business, m_now);
        QCOMPARE(code, firstCode);
        QCOMPARE(m_conn->transactionDepth(), 0);

        const QList<QVariantMap> headers = storedRows("T_Bill", "BillCode", code);
        QCOMPARE(headers.size(), 1);
        const QVariantMap h = headers[0];
        QCOMPARE(h["Identifier"].toString(), target);
        QCOMPARE(h["Estate"].toString(), QStringLiteral("处理中"));
        QCOMPARE(h["addDate"].toDateTime(), m_now);
        QCOMPARE(h["ValidityDate"].toDateTime(), m_now);
        const QVariantMap copied = sourceHeader();
        // Every column from sourceHeader, numeric and memo included, must match exactly.
        for (auto it = copied.begin(); it != copied.end(); ++it)
            QCOMPARE(h[it.key()], it.value());
        for (const char* c : {"SourceBill", "Maker", "AuditOrNot", "AuditDate", "AuditName"})
            QVERIFY2(h[c].isNull(), c);

        const QList<QVariantMap> lines = storedRows("T_BillDetail", "BillCode", code);
        // Only the marked lines are copied: two of the three.
        QCOMPARE(lines.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QVariantMap& l = lines[i];
            const QVariantMap& from = sourceLines[i * 2]; // the first and the third are marked
            // Each copied line's CorrelativeCode points back to the source code, replacing the
            // source's own 旧关联.
            QCOMPARE(l["CorrelativeCode"].toString(), source);
            for (const char* c : {"AddDate", "ValidityDate", "SendDate"})
                QCOMPARE(l[c].toDateTime(), m_now);
            for (const QString& c : lineTexts())
                QCOMPARE(l[c], from[c]);
            for (const QString& c : lineNumbers()) {
                QVERIFY2(!l[c].isNull(), qPrintable(c)); // empty gives 0
                QCOMPARE(l[c].toDouble(), from[c].toDouble());
            }
            // The price as carried over is remembered, so it is known from one typed over it later.
            QVERIFY(!l["CopiedPrice"].isNull());
            QCOMPARE(l["CopiedPrice"].toDouble(), from["Price"].toDouble());
            // Gathers any non-null column that is not a copied text, a copied number, a key or one
            // of the columns the copy sets itself.
            QStringList leftOver;
            for (auto it = l.begin(); it != l.end(); ++it)
                if (!it.value().isNull() && !lineTexts().contains(it.key()) &&
                    !lineNumbers().contains(it.key()) &&
                    !QStringList{"ID", kRowVersion, "BillCode", "CorrelativeCode", "AddDate", "ValidityDate",
                                 "SendDate", "CopiedPrice"}
                         .contains(it.key()))
                    leftOver << it.key();
            QVERIFY2(leftOver.isEmpty(), qPrintable(leftOver.join(", "))); // the mark too
        }
        // The second copy comes from the line without numbers, so its Price is 0.
        QCOMPARE(lines[1]["Price"].toDouble(), 0.0);

        // The source is untouched and still marked: copying again copies the same lines again.
        QCOMPARE(storedRows("T_BillDetail", "BillCode", source), sourceLines);
        const QString again = CopyBill(*m_conn, source, target, m_business, m_now);
        // From "XG-2026-12-10-0001", dropping the last character and appending '2' gives
        // "XG-2026-12-10-0002", the next number in the series.
        QCOMPARE(again, firstCode.left(firstCode.size() - 1) + u'2');
        QCOMPARE(storedRows("T_BillDetail", "BillCode", again).size(), 2);
    }

    // A copy is valid the days given from its making, its lines with it; they are made `now`.
    void validForTheDaysGiven() {
        sourceBill("KX-1", "KX");
        threeLines("KX-1");
        // The trailing 30 is the validity in days. Without it, as above, ValidityDate equals
        // m_now.
        const QString code = CopyBill(*m_conn, "KX-1", "BJ", m_business, m_now, 30);
        const QDateTime until = m_now.addDays(30);
        QCOMPARE(storedRows("T_Bill", "BillCode", code).value(0)["ValidityDate"].toDateTime(), until);
        QCOMPARE(storedRows("T_Bill", "BillCode", code).value(0)["addDate"].toDateTime(), m_now);
        const QList<QVariantMap> lines = storedRows("T_BillDetail", "BillCode", code);
        QCOMPARE(lines.size(), 2);
        for (const QVariantMap& l : lines) {
            QCOMPARE(l["ValidityDate"].toDateTime(), until);
            QCOMPARE(l["AddDate"].toDateTime(), m_now);
            QCOMPARE(l["SendDate"].toDateTime(), m_now);
        }
    }

    void noMarkedLineGivesHeaderOnly() {
        sourceBill("KX-1", "KX");
        // An unmarked line, one whose Copy is null and a marked line of another document must all
        // be skipped.
        line("KX-1", fullLine("甲", false));
        QVariantMap unset = fullLine("乙", false);
        unset["Copy"] = QVariant();
        line("KX-1", unset);
        line("BJ-9", fullLine("其他单据", true)); // another document's marked line
        const QString code = CopyBill(*m_conn, "KX-1", "GB", m_business, m_now);
        // The header is still made and takes the first number, even with no lines.
        QCOMPARE(code, QString("GB-2026-12-10-0001"));
        QCOMPARE(storedRows("T_Bill", "BillCode", code).size(), 1);
        QCOMPARE(storedRows("T_BillDetail", "BillCode", code).size(), 0);
    }

    void refusedLineStoresNothing() {
        sourceBill("KX-1", "KX");
        // The seeds repeat 甲, so the first and third lines share their GoodsName.
        for (const char* seed : {"甲", "乙", "甲"}) {
            QVariantMap v = fullLine(QString::fromUtf8(seed), true);
            // Each copy receives CorrelativeCode "KX-1". The third copy therefore repeats the
            // first copy's (CorrelativeCode, GoodsName) pair under the index created below.
            v["CorrelativeCode"] = QVariant(); // no clash among the source lines themselves
            line("KX-1", v);
        }
        // The third copied line clashes with the first one: the copy's last statement is refused.
        m_conn->exec("CREATE UNIQUE INDEX test_copy_clash ON T_BillDetail (CorrelativeCode, GoodsName)");
        // Counts taken before the attempt; they must be the same afterwards.
        const int bills = rowCount("T_Bill"), lines = rowCount("T_BillDetail");
        const QString refusal = refusalOf([&] { CopyBill(*m_conn, "KX-1", "XG", m_business, m_now); });
        QVERIFY2(refusal.startsWith(QStringLiteral("复制没有完成，没有生成新单据。")), qPrintable(refusal));
        QCOMPARE(m_conn->transactionDepth(), 0);
        QCOMPARE(rowCount("T_Bill"), bills);
        QCOMPARE(rowCount("T_BillDetail"), lines);
        QVERIFY(storedRows("T_Bill", "Identifier", "XG").isEmpty());
        // The connection stays usable, and the series still starts at 0001.
        m_conn->exec("DROP INDEX test_copy_clash");
        // The refused attempt used up no number, and with the index gone all three marked lines
        // are copied.
        QCOMPARE(CopyBill(*m_conn, "KX-1", "XG", m_business, m_now), QString("XG-2026-12-10-0001"));
        QCOMPARE(rowCount("T_BillDetail"), lines + 3);
    }

    void missingSourceStoresNothing() {
        // A source that does not exist throws DatabaseError and stores no header.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, CopyBill(*m_conn, "KX-none", "XG", m_business, m_now));
        QCOMPARE(rowCount("T_Bill"), 0);
        QCOMPARE(m_conn->transactionDepth(), 0);
    }

    void twoStationsGetDistinctCodes() {
        // Two sources, so that neither station waits for the other's source to be free.
        for (const char* source : {"KX-1", "KX-2"}) {
            sourceBill(QString::fromLatin1(source), "KX");
            threeLines(QString::fromLatin1(source));
        }
        constexpr int kCopies = 25;
        // The lambda gets a connection and a station number. Station 0 copies KX-1 and any other
        // station copies KX-2, each 25 times.
        const QStringList errors = atOnce([&](DbConnection& conn, int station) {
            const QString source = station == 0 ? QStringLiteral("KX-1") : QStringLiteral("KX-2");
            for (int i = 0; i < kCopies; ++i)
                CopyBill(conn, source, "BJ", m_business, m_now);
        });
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        // All 50 headers must exist with distinct codes, each with its two marked lines. The code
        // numbered 0050 (2 × 25, padded to four digits) must be among them.
        const QList<QVariantMap> copies = storedRows("T_Bill", "Identifier", "BJ");
        QSet<QString> codes;
        for (const QVariantMap& h : copies) {
            codes << h["BillCode"].toString();
            QCOMPARE(storedRows("T_BillDetail", "BillCode", h["BillCode"].toString()).size(), 2);
        }
        QCOMPARE(copies.size(), 2 * kCopies);
        QCOMPARE(codes.size(), 2 * kCopies);
        QVERIFY(codes.contains(QStringLiteral("BJ-2026-12-10-%1").arg(2 * kCopies, 4, 10, QChar(u'0'))));
    }
};

QTEST_MAIN(TestBillCopy)
#include "tst_billcopy.moc"
