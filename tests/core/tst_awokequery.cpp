#include "DataRow.h"
#include "EngineTest.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "domain/documents/AwokeQuery.h"
#include "domain/documents/BillTypeFilter.h"

#include <algorithm>
#include <memory>

// The statements of the validity warnings on both engines, over a fixture of documents and lines that
// straddle a period (2026-12-01 to 2026-12-12) in several statuses and types, and a revised document
// whose line is still in progress.
class TestAwokeQuery : public EngineTest {
    Q_OBJECT

public:
    TestAwokeQuery() : EngineTest(false) {}

private:
    static QDateTime at(int month, int day, int h = 0, int m = 0, int s = 0) {
        return QDateTime(QDate(2026, month, day), QTime(h, m, s));
    }
    QVariant date(const QDateTime& v) const { return m_conn->dialect().toParam(ColumnKind::Date, v); }
    void header(const QString& code, const QString& estate, const QDateTime& validity) {
        m_conn->exec("INSERT INTO T_Bill (BillCode, Identifier, Estate, ValidityDate) VALUES (?, ?, ?, ?)",
                     {code, code.left(2), estate, date(validity)});
    }
    // Lines as the program writes them: no type of their own.
    void line(const QString& code, const QString& goods, const QString& estate, const QDateTime& validity) {
        m_conn->exec(
            "INSERT INTO T_BillDetail (BillCode, GoodsName, Estate, ValidityDate) VALUES (?, ?, ?, ?)",
            {code, goods, estate, date(validity)});
    }
    void fixture() {
        header("KX-1", "处理中", at(12, 12, 17, 45)); // later on the last day than the boxes' time
        header("KX-2", "处理中", at(12, 1));          // the first moment of the period
        header("KX-3", "处理中", at(11, 30, 23, 59, 59));
        header("KX-4", "处理中", at(12, 13));
        header("KX-5", "已完成", at(12, 5));
        header("KX-6", "处理中止", at(12, 5));
        header("XG-1", "处理中", at(12, 5));
        header("BJ-1", "处理中", at(12, 5));
        header("BJ-2", "已完成", at(12, 5));
        header("GB-1", "处理中", QDateTime());
        header("GB-2", QString(), at(12, 5));
        // A revised document, in both modes left out: its revision offers it again.
        header("KX-7", "已修订", at(12, 5));
        line("KX-1", "甲", "处理中", at(12, 12, 23, 59, 59));
        line("KX-1", "乙", "已完成", at(12, 5));
        line("KX-3", "丙", "处理中", at(12, 2)); // the line's own date counts, not its document's
        line("XG-1", "丁", "处理中", at(11, 30));
        line("XG-1", "戊", "处理中", at(12, 6));
        line("BJ-2", "己", "处理中", at(12, 7)); // the line's own status counts
        line("GB-1", "庚", "处理中", QDateTime());
        line("KX-7", "辛", "处理中", at(12, 5));
    }
    // The listed rows' key (BillCode for documents, GoodsName for lines), sorted.
    QStringList run(const AwokeStatement& s, AwokeMode mode) {
        TableObject t(m_conn, AwokeTable(mode));
        OpenAwoke(t, s);
        const int key = t.fieldIndex(mode == AwokeMode::Headers ? "BillCode" : "GoodsName");
        const int validity = t.fieldIndex("ValidityDate");
        QStringList out;
        for (int r = 0; r < t.recordCount(); ++r) {
            out << t.valueAt(r, key).toString();
            // Read as a date on both engines, as the table itself reads it.
            const QVariant v = t.valueAt(r, validity);
            if (!v.isNull() && v.typeId() != QMetaType::QDateTime)
                out << QStringLiteral("(not a date: %1)").arg(v.toString());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    QStringList inPeriod(AwokeMode mode, const QString& type, const QDate& begin, const QDate& end) {
        const auto s = AwokeInPeriod(m_conn->dialect(), mode, type, begin, end);
        if (!s)
            return {QStringLiteral("(refused)")};
        return run(*s, mode);
    }

private slots:
    void init() { EngineTest::init(); }
    void cleanup() { EngineTest::cleanup(); }

    // "查询 (&F)": status exactly "处理中", the type, and whole days from the first to the last.
    void inPeriod_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("listed");
        const int H = int(AwokeMode::Headers), L = int(AwokeMode::Lines);
        const QDate first(2026, 12, 1), last(2026, 12, 12);
        dataRow("inquiries", H, "客户询价单", first, last, QStringList{"KX-1", "KX-2"});
        dataRow("supplier inquiries", H, "问询供应单", first, last, QStringList{"XG-1"});
        dataRow("supplier quotations", H, "供应报价单", first, last, QStringList{});
        dataRow("quotations", H, "客户报价单", first, last, QStringList{"BJ-1"});
        dataRow("every type", H, "所有单据", first, last, QStringList{"BJ-1", "KX-1", "KX-2", "XG-1"});
        dataRow("today only", H, "所有单据", last, last, QStringList{"KX-1"});
        dataRow("the day after", H, "所有单据", last.addDays(1), last.addDays(1), QStringList{"KX-4"});
        dataRow("the day before", H, "客户询价单", first.addDays(-1), first.addDays(-1), QStringList{"KX-3"});
        dataRow("to the boxes' last day", H, "客户询价单", first, QDate(9999, 12, 31),
                QStringList{"KX-1", "KX-2", "KX-4"});
        dataRow("reversed", H, "所有单据", last, first, QStringList{});
        dataRow("lines of inquiries", L, "客户询价单", first, last, QStringList{"丙", "甲"});
        dataRow("lines of supplier inquiries", L, "问询供应单", first, last, QStringList{"戊"});
        dataRow("lines of quotations", L, "客户报价单", first, last, QStringList{"己"});
        dataRow("lines of supplier quotations", L, "供应报价单", first, last, QStringList{});
        dataRow("lines of every type", L, "所有单据", first, last, QStringList{"丙", "己", "戊", "甲"});
        dataRow("lines of the last day", L, "所有单据", last, last, QStringList{"甲"});
    }
    void inPeriod() {
        QFETCH(int, mode);
        QFETCH(QString, type);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QStringList, listed);
        fixture();
        QCOMPARE(inPeriod(AwokeMode(mode), type, begin, end), listed);
    }

    // "全部 (&A)": every row in progress whatever its date; a text the box does not offer means every
    // type, as "所有单据" does.
    void all_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("listed");
        const int H = int(AwokeMode::Headers), L = int(AwokeMode::Lines);
        const QStringList everyHeader{"BJ-1", "GB-1", "KX-1", "KX-2", "KX-3", "KX-4", "XG-1"};
        dataRow("inquiries", H, "客户询价单", QStringList{"KX-1", "KX-2", "KX-3", "KX-4"});
        dataRow("supplier quotations", H, "供应报价单", QStringList{"GB-1"});
        dataRow("every type", H, "所有单据", everyHeader);
        dataRow("unknown text", H, "报价单", everyHeader);
        dataRow("code typed", H, "KX", everyHeader);
        dataRow("quote typed", H, "客户询价单' OR '1'='1", everyHeader);
        dataRow("lines of inquiries", L, "客户询价单", QStringList{"丙", "甲"});
        dataRow("lines of supplier inquiries", L, "问询供应单", QStringList{"丁", "戊"});
        dataRow("lines of supplier quotations", L, "供应报价单", QStringList{"庚"});
        dataRow("lines of every type", L, "所有单据", QStringList{"丁", "丙", "己", "庚", "戊", "甲"});
    }
    void all() {
        QFETCH(int, mode);
        QFETCH(QString, type);
        QFETCH(QStringList, listed);
        fixture();
        QCOMPARE(run(AwokeAll(m_conn->dialect(), AwokeMode(mode), type), AwokeMode(mode)), listed);
    }

    // A type text the box does not offer is refused before any statement is run; the five are the
    // box's, each bound rather than written into the statement.
    void typeTexts() {
        QStringList offered;
        for (const BillTypeChoice& c : BillTypeChoices())
            offered << c.text;
        QCOMPARE(offered, (QStringList{"客户询价单", "问询供应单", "供应报价单", "客户报价单", "所有单据"}));
        const QDate day(2026, 12, 12);
        for (const QString& text : {QString("报价单"), QString(), QString("KX"), QString(" 客户询价单"),
                                    QString("客户询价单' OR '1'='1")}) {
            for (AwokeMode mode : {AwokeMode::Headers, AwokeMode::Lines})
                QVERIFY2(!AwokeInPeriod(m_conn->dialect(), mode, text, day, day), qPrintable(text));
        }
        const QList<std::pair<QString, QString>> codes{
            {"客户询价单", "KX"}, {"问询供应单", "XG"}, {"供应报价单", "GB"}, {"客户报价单", "BJ"}};
        for (const auto& [text, code] : codes) {
            QCOMPARE(BillTypeOfText(text).value_or("(none)"), code);
            const auto s = AwokeInPeriod(m_conn->dialect(), AwokeMode::Lines, text, day, day);
            QVERIFY(s);
            QVERIFY2(!s->sql.contains(code), qPrintable(s->sql));
        }
        QCOMPARE(BillTypeOfText("所有单据").value_or("(none)"), QString());
        QVERIFY(!BillTypeOfText("报价单"));
    }

    // The rows listed carry the days from today to their validity date, counted as they are read,
    // and a line its document's counterparty (none when the document is gone).
    void daysLeftAndTheLinesCounterparty() {
        fixture();
        m_conn->exec("UPDATE T_Bill SET CoutName = ? WHERE BillCode = ?", {QStringLiteral("甲公司"), "KX-1"});
        line("KX-9", "壬", "处理中", at(12, 20)); // of no stored document
        QDate today(2026, 12, 12);
        auto listed = [&](AwokeMode mode, const char* key, const char* other) {
            std::unique_ptr<TableObject> t(NewAwokeResult(
                m_conn, mode, [&] { return today; }, nullptr));
            OpenAwoke(*t, AwokeAll(m_conn->dialect(), mode, "所有单据"));
            QStringList out;
            for (int r = 0; r < t->recordCount(); ++r)
                out << t->valueAt(r, t->fieldIndex(key)).toString() + '|' +
                           t->valueAt(r, t->fieldIndex(other)).toString() + '|' +
                           t->valueAt(r, t->fieldIndex(kAwokeDaysLeft)).toString();
            std::sort(out.begin(), out.end());
            return out;
        };
        QCOMPARE(listed(AwokeMode::Headers, "BillCode", "CoutName"),
                 (QStringList{"BJ-1||-7", "GB-1||", "KX-1|甲公司|0", "KX-2||-11", "KX-3||-12", "KX-4||1",
                              "XG-1||-7"}));
        QCOMPARE(listed(AwokeMode::Lines, "GoodsName", "BillCoutName"),
                 (QStringList{"丁||-12", "丙||-10", "壬||8", "己||-5", "庚||", "戊||-6", "甲|甲公司|0"}));
        today = QDate(2026, 12, 13); // read again the next day
        QCOMPARE(listed(AwokeMode::Headers, "BillCode", "CoutName").value(2), QString("KX-1|甲公司|-1"));
    }

    // A statement the database refuses leaves no rows of the earlier result on show.
    void refusedStatementLeavesNothing() {
        fixture();
        TableObject t(m_conn, AwokeTable(AwokeMode::Headers));
        OpenAwoke(t, AwokeAll(m_conn->dialect(), AwokeMode::Headers, "所有单据"));
        QCOMPARE(t.recordCount(), 7);
        AwokeStatement broken = AwokeAll(m_conn->dialect(), AwokeMode::Headers, "所有单据");
        broken.sql.replace("t_bill", "t_nosuchtable", Qt::CaseInsensitive);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, OpenAwoke(t, broken));
        QVERIFY(!t.isActive());
        QCOMPARE(t.recordCount(), 0);
    }
};

QTEST_MAIN(TestAwokeQuery)
#include "tst_awokequery.moc"
