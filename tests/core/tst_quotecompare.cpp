#include "DataRow.h"
#include "EngineTest.h"
#include "core/BulkInsert.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "domain/documents/BillCopy.h"
#include "domain/documents/BillRevision.h"
#include "domain/documents/BillWrite.h"
#include "domain/documents/LineTable.h"
#include "domain/documents/QuoteComparison.h"

#include <QSet>
#include <QSqlQuery>

// The supplier quotations of a customer inquiry side by side on both engines (which documents count,
// how their lines meet the inquiry's, the lowest prices and the preselection) and the quotation made
// from the picks: prices, links, a refusal part way and another station deleting meanwhile.
class TestQuoteCompare : public EngineTest {
    Q_OBJECT

public:
    TestQuoteCompare() : EngineTest(true) {}

private:
    void header(const QString& code, const QString& type, const QString& cout, int day,
                const QString& deliver = QString()) {
        BulkInsert b(*m_conn, "T_Bill",
                     {"BillCode", "Identifier", "CoutName", "CoutPrincipal", "OurName", "PayMode",
                      "DeliverMode", "addDate", "ValidityDate"});
        b.append({code, type, cout, cout + QStringLiteral("联系人"), QStringLiteral("我方"),
                  QStringLiteral("月结"), deliver, QDateTime(QDate(2026, 12, day), QTime(8, 0)),
                  QDateTime(QDate(2027, 1, day), QTime(8, 0))});
        b.commit();
    }
    // Lines: link, goods code, name, model, spec, units, price (QVariant() for none), quantity, mode.
    void lines(const QString& code, const QList<QVariantList>& rows) {
        BulkInsert b(*m_conn, "T_BillDetail",
                     {"BillCode", "CorrelativeCode", "GoodsCode", "GoodsName", "GoodsModel", "GoodsSpec",
                      "Units", "Price", "TNumber", "DeliverMode", "Text01"});
        for (const QVariantList& r : rows)
            b.append(QVariantList{code} + r + QVariantList{QStringLiteral("备注") + r.value(2).toString()});
        b.commit();
    }
    static QVariantList kxLine(const char* code, const char* name, const char* units, double qty) {
        return {QVariant(),
                QString::fromUtf8(code),
                QString::fromUtf8(name),
                QStringLiteral("型号"),
                QStringLiteral("规格"),
                QString::fromUtf8(units),
                QVariant(),
                qty,
                QVariant()};
    }
    static QVariantList offer(const QString& link, const char* code, const char* name, const QVariant& price,
                              double qty = 1, const char* mode = "") {
        return {link,
                QString::fromUtf8(code),
                QString::fromUtf8(name),
                QStringLiteral("型号"),
                QStringLiteral("规格"),
                QString(), // units left out: the inquiry line's
                price,
                qty,
                QString::fromUtf8(mode)};
    }

    // One inquiry of four lines (the first and third the same goods), two XG inquiries copied from it,
    // two GB quotations from those and one copied straight from the inquiry, and documents that must
    // not count.
    void fixture() {
        header("KX-1", "KX", QStringLiteral("客户甲"), 1);
        lines("KX-1", {kxLine("G1", "钢管", "米", 10), kxLine("", "阀门", "米", 5),
                       kxLine("G1", "钢管", "根", 20), kxLine("", "法兰", "片", 3)});
        header("XG-1", "XG", QStringLiteral("供应商甲"), 2);
        header("XG-2", "XG", QStringLiteral("供应商乙"), 2);
        for (const char* xg : {"XG-1", "XG-2"})
            lines(QString::fromLatin1(xg), {offer("KX-1", "G1", "钢管", QVariant())});
        // 甲 from XG-1; its header's delivery stands where a line has none.
        header("GB-A", "GB", QStringLiteral("供应商甲"), 5, QStringLiteral("海运"));
        lines("GB-A", {offer("XG-1", "G1", "钢管", 10.0, 10, "空运"), offer("XG-1", "", "阀门", 3.0, 5),
                       offer("XG-1", "G1", "钢管", 9.5, 20), offer("XG-1", "", "法兰", 2.0, 3)});
        // 乙 from XG-2: no price for the valve, no flange, a line of other goods and a third pipe.
        header("GB-B", "GB", QStringLiteral("供应商乙"), 5);
        lines("GB-B", {offer("XG-2", "G1", "钢管", 10.0), offer("XG-2", "", "阀门", QVariant()),
                       offer("XG-2", "G1", "钢管", 9.0), offer("XG-2", "S1", "螺丝", 1.0),
                       offer("XG-2", "G1", "钢管", 8.0)});
        // 丙 copied straight from the inquiry, earliest: the pipe by code under another name, the valve
        // by name though it has a code, a flange for nothing.
        header("GB-C", "GB", QStringLiteral("供应商丙"), 3);
        lines("GB-C", {offer("KX-1", "G1", "无缝钢管", 12.0), offer("KX-1", "V9", "阀门", 3.0),
                       offer("KX-1", "G1", "钢管", 9.0), offer("KX-1", "", "法兰", 0.0)});
        // Not descending from KX-1: a GB of another inquiry, a GB from a GB, a BJ copied from the KX.
        header("KX-2", "KX", QStringLiteral("客户乙"), 1);
        header("GB-X", "GB", QStringLiteral("供应商丁"), 5);
        lines("GB-X", {offer("KX-2", "G1", "钢管", 1.0)});
        header("GB-Y", "GB", QStringLiteral("供应商戊"), 6);
        lines("GB-Y", {offer("GB-A", "G1", "钢管", 1.0)});
        header("BJ-0", "BJ", QStringLiteral("客户甲"), 6);
        lines("BJ-0", {offer("KX-1", "G1", "钢管", 1.0)});
    }

    int count(const QString& table, const QString& where = QString(), const QVariantList& values = {}) {
        QSqlQuery q = m_conn->exec(QStringLiteral("SELECT COUNT(*) FROM %1 %2").arg(table, where), values);
        q.next();
        return q.value(0).toInt();
    }
    // The stored lines of a document: the named columns, in line order.
    QList<QVariantList> stored(const QString& code, const QStringList& columns) {
        QSqlQuery q =
            m_conn->exec(QStringLiteral("SELECT %1 FROM T_BillDetail WHERE BillCode = ? ORDER BY ID")
                             .arg(columns.join(u',')),
                         {code});
        QList<QVariantList> out;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < columns.size(); ++i)
                row << q.value(i);
            out << row;
        }
        return out;
    }
    // A document stored as the program stores one, its lines given by column.
    QString store(const QString& type, const QString& cout, const QList<QVariantMap>& lines) {
        return StoreNewBill(*m_conn, {type, m_business, m_now, QString(), {{"CoutName", cout}}, lines});
    }
    // Types a price over a line's, as the editor saves a changed line.
    void typePrice(const QString& code, const QString& goods, double price) {
        TableObject lines(m_conn, LineTable::Name);
        LineTable::setUp(lines);
        lines.open();
        QVERIFY(lines.locate({"BillCode", "GoodsName"}, {code, goods}));
        lines.edit();
        lines.setValue("Price", price);
        lines.post();
    }
    // A row as the prices of its suppliers, "-" where there is no offer and "*" on the lowest, then
    // the supplier preselected.
    static QString shownRow(const QuoteRow& r) {
        QStringList cells;
        for (const QuoteOffer& o : r.offers)
            cells << (o.quoted ? QString::number(o.price) + (o.lowest ? "*" : "") : QStringLiteral("-"));
        return cells.join(u' ') + QStringLiteral(" → %1").arg(r.preselected);
    }
    static QStringList shownRows(const QuoteComparison& c) {
        QStringList out;
        for (const QuoteRow& r : c.rows)
            out << shownRow(r);
        return out;
    }
    static QVector<int> preselection(const QuoteComparison& c) {
        QVector<int> picks;
        for (const QuoteRow& r : c.rows)
            picks << r.preselected;
        return picks;
    }

private slots:
    void comparesTheDescendingQuotations() {
        fixture();
        const QuoteComparison c = LoadQuoteComparison(*m_conn, "KX-1");
        QCOMPARE(c.customer, QStringLiteral("客户甲"));
        QStringList groups;
        for (const QuoteSupplier& s : c.suppliers)
            groups << s.billCode + u' ' + s.name;
        QCOMPARE(groups, QStringList({"GB-C 供应商丙", "GB-A 供应商甲", "GB-B 供应商乙"}));
        QCOMPARE(c.rows.size(), 4);
        QCOMPARE(c.rows[2].units, QStringLiteral("根"));
        QCOMPARE(c.rows[2].quantity.toDouble(), 20.0);
        // The screw and the third pipe of 乙 meet no inquiry line.
        QCOMPARE(c.unmatchedLines, 2);

        QCOMPARE(shownRows(c), QStringList({"12 10* 10* → 1", "3* 3* - → 0", "9* 9.5 9* → 0", "0 2* - → 1"}));

        const QuoteOffer& a0 = c.rows[0].offers[1];
        QCOMPARE(a0.deliverMode, QStringLiteral("空运"));
        QCOMPARE(a0.quantity.toDouble(), 10.0);
        QCOMPARE(a0.validity, QDateTime(QDate(2027, 1, 5), QTime(8, 0)));
        QCOMPARE(c.rows[1].offers[1].deliverMode, QStringLiteral("海运"));
    }

    // The customer changed the inquiry twice: the quotations asked for under its earliest code count
    // for the latest revision.
    void inquiryRevisedTwiceKeepsItsQuotations() {
        fixture();
        const QString kx2 = ReviseBill(*m_conn, "KX-1", m_business, m_now, QStringLiteral("王五"));
        const QString kx3 = ReviseBill(*m_conn, kx2, m_business, m_now, QStringLiteral("王五"));
        const QuoteComparison c = LoadQuoteComparison(*m_conn, kx3);
        QStringList groups;
        for (const QuoteSupplier& s : c.suppliers)
            groups << s.billCode;
        QCOMPARE(groups, QStringList({"GB-C", "GB-A", "GB-B"}));
        QCOMPARE(c.rows.size(), 4);
        QCOMPARE(preselection(c), QVector<int>({1, 0, 0, 1}));
    }

    void inquiryWithoutQuotations() {
        fixture();
        header("KX-3", "KX", QStringLiteral("客户丙"), 1);
        lines("KX-3", {kxLine("G1", "钢管", "米", 1)});
        const QuoteComparison c = LoadQuoteComparison(*m_conn, "KX-3");
        QVERIFY(c.suppliers.isEmpty());
        QCOMPARE(c.rows.size(), 1);
        QVERIFY(c.rows[0].offers.isEmpty());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, LoadQuoteComparison(*m_conn, "BJ-0"));
    }

    void generatesTheQuotation() {
        fixture();
        const QuoteComparison c = LoadQuoteComparison(*m_conn, "KX-1");
        QVector<int> picks = preselection(c);
        picks[0] = 2;  // 乙 at 10.00 for the first pipe
        picks[3] = -1; // no flange
        const QString code = GenerateQuotationFromComparison(*m_conn, c, picks, 12.5, m_business, m_now,
                                                             QStringLiteral("王五"));
        QCOMPARE(code, QStringLiteral("BJ-2026-12-10-0001"));

        QSqlQuery h = m_conn->exec(
            "SELECT Identifier, CoutName, CoutPrincipal, OurName, PayMode, Estate, Maker FROM T_Bill WHERE "
            "BillCode = ?",
            {code});
        QVERIFY(h.next());
        QStringList head;
        for (int i = 0; i < 7; ++i)
            head << h.value(i).toString();
        QCOMPARE(head, QStringList({"BJ", "客户甲", "客户甲联系人", "我方", "月结", "处理中", "王五"}));

        const QList<QVariantList> got = stored(code, {"CorrelativeCode", "GoodsCode", "GoodsName", "Units",
                                                      "TNumber", "InPrice", "Price", "Estate", "Text01"});
        QCOMPARE(got.size(), 3);
        auto line = [](const QVariantList& r) {
            QStringList s;
            for (const QVariant& v : r)
                s << (v.metaType().id() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString());
            return s.join(u'|');
        };
        QCOMPARE(line(got[0]), QStringLiteral("GB-B|G1|钢管|米|10|10|11.25|处理中|备注钢管"));
        QCOMPARE(line(got[1]), QStringLiteral("GB-C||阀门|米|5|3|3.38|处理中|备注阀门"));
        QCOMPARE(line(got[2]), QStringLiteral("GB-C|G1|钢管|根|20|9|10.13|处理中|备注钢管"));
        QCOMPARE(m_conn->transactionDepth(), 0);
    }

    void marksUpExactly_data() {
        QTest::addColumn<double>("inPrice");
        QTest::addColumn<double>("markup");
        QTest::addColumn<double>("price");
        dataRow("1.005 at 0", 1.005, 0.0, 1.01);
        dataRow("10.00 at 12.5", 10.0, 12.5, 11.25);
        dataRow("0.333 at 10", 0.333, 10.0, 0.37);
        dataRow("99.995 at 0", 99.995, 0.0, 100.0);
        dataRow("1.115 at 10: 1.2265", 1.115, 10.0, 1.23);
        dataRow("2.5 at 0.01: 2.50025", 2.5, 0.01, 2.5);
        dataRow("price 0", 0.0, 30.0, 0.0);
        dataRow("at -100", 8.88, -100.0, 0.0);
        dataRow("negative half away", -1.005, 0.0, -1.01);
    }
    void marksUpExactly() {
        QFETCH(double, inPrice);
        QFETCH(double, markup);
        QFETCH(double, price);
        header("KX-1", "KX", QStringLiteral("客户甲"), 1);
        lines("KX-1", {kxLine("G1", "钢管", "米", 2)});
        header("GB-1", "GB", QStringLiteral("供应商甲"), 2);
        lines("GB-1", {offer("KX-1", "G1", "钢管", inPrice)});
        const QuoteComparison c = LoadQuoteComparison(*m_conn, "KX-1");
        const QString code = GenerateQuotationFromComparison(*m_conn, c, {0}, markup, m_business, m_now);
        const QList<QVariantList> got = stored(code, {"InPrice", "Price"});
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0][0].toDouble(), inPrice);
        QCOMPARE(got[0][1].toDouble(), price);
    }

    void refusesAndStoresNothing_data() {
        QTest::addColumn<double>("markup");
        QTest::addColumn<bool>("nothingPicked");
        dataRow("markup below -100", -100.5, false);
        dataRow("markup not a number", qQNaN(), false);
        dataRow("nothing picked", 5.0, true);
    }
    void refusesAndStoresNothing() {
        QFETCH(double, markup);
        QFETCH(bool, nothingPicked);
        fixture();
        const QuoteComparison c = LoadQuoteComparison(*m_conn, "KX-1");
        const QVector<int> picks = nothingPicked ? QVector<int>(c.rows.size(), -1) : preselection(c);
        const int bills = count("T_Bill"), lines = count("T_BillDetail");
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError, GenerateQuotationFromComparison(*m_conn, c, picks, markup, m_business, m_now));
        QCOMPARE(count("T_Bill"), bills);
        QCOMPARE(count("T_BillDetail"), lines);
    }

    void refusedLineStoresNothing() {
        fixture();
        const QuoteComparison c = LoadQuoteComparison(*m_conn, "KX-1");
        // Only the new lines carry an Estate: the second one, in the same units as the first, is refused.
        m_conn->exec("CREATE UNIQUE INDEX test_compare_clash ON T_BillDetail (Estate, Units)");
        const int bills = count("T_Bill"), lines = count("T_BillDetail");
        const QString refusal = refusalOf(
            [&] { GenerateQuotationFromComparison(*m_conn, c, preselection(c), 0, m_business, m_now); });
        QVERIFY2(refusal.startsWith(QStringLiteral("生成报价没有完成")), qPrintable(refusal));
        QCOMPARE(m_conn->transactionDepth(), 0);
        QCOMPARE(count("T_Bill"), bills);
        QCOMPARE(count("T_BillDetail"), lines);
        QCOMPARE(count("T_Bill", "WHERE Identifier = ?", {"BJ"}), 1); // BJ-0 of the fixture alone
        // The connection stays usable, and the series still starts at 0001.
        m_conn->exec("DROP INDEX test_compare_clash");
        QCOMPARE(GenerateQuotationFromComparison(*m_conn, c, preselection(c), 0, m_business, m_now),
                 QStringLiteral("BJ-2026-12-10-0001"));
    }

    void deletedMeanwhileStoresNothing_data() {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("named");
        dataRow("the inquiry", "KX-1", "询价单“KX-1”");
        dataRow("a picked quotation", "GB-C", "供应商报价单“GB-C”");
        // Revised: its offer is superseded.
        dataRow("a picked quotation revised", "GB-C", "供应商报价单“GB-C”已被修订为“GB-2026-12-10-0001”");
    }
    void deletedMeanwhileStoresNothing() {
        QFETCH(QString, deleted);
        QFETCH(QString, named);
        fixture();
        const QuoteComparison c = LoadQuoteComparison(*m_conn, "KX-1");
        {
            std::unique_ptr<DbConnection> other = otherStation();
            if (QString(QTest::currentDataTag()).endsWith("revised")) {
                ReviseBill(*other, deleted, m_business, m_now, QStringLiteral("王五"));
            } else {
                other->exec("DELETE FROM T_BillDetail WHERE BillCode = ?", {deleted});
                other->exec("DELETE FROM T_Bill WHERE BillCode = ?", {deleted});
            }
        }
        const int bills = count("T_Bill"), lines = count("T_BillDetail");
        const QString refusal = refusalOf(
            [&] { GenerateQuotationFromComparison(*m_conn, c, preselection(c), 0, m_business, m_now); });
        QVERIFY2(refusal.contains(named), qPrintable(refusal));
        QCOMPARE(count("T_Bill"), bills);
        QCOMPARE(count("T_BillDetail"), lines);
        QCOMPARE(m_conn->transactionDepth(), 0);
    }
    // A revised supplier quotation is replaced by its revision, which keeps the lines' links: the
    // supplier is compared once, at the revision's prices.
    void revisedQuotationIsLeftOut() {
        fixture();
        const QString revision = ReviseBill(*m_conn, "GB-C", m_business, m_now, QStringLiteral("张三"));
        m_conn->exec("UPDATE T_BillDetail SET Price = 7 WHERE BillCode = ? AND GoodsName = ?",
                     {revision, QStringLiteral("无缝钢管")});
        const QuoteComparison c = LoadQuoteComparison(*m_conn, "KX-1");
        QStringList codes;
        for (const QuoteSupplier& s : c.suppliers)
            codes << s.billCode;
        QCOMPARE(codes.size(), 3);
        QVERIFY2(!codes.contains("GB-C"), qPrintable(codes.join(u',')));
        QVERIFY2(codes.contains(revision), qPrintable(codes.join(u',')));
        const int s = int(codes.indexOf(revision));
        QCOMPARE(c.rows[0].offers[s].price, 7.0);
        QCOMPARE(c.rows[0].preselected, s);
    }

    // A revised inquiry is compared in its latest version, with the quotations asked for before the
    // revision; the revised one is refused, naming the latest.
    void revisedInquiryKeepsItsQuotations() {
        fixture();
        auto offers = [](const QuoteComparison& c) {
            QStringList out;
            for (const QuoteRow& r : c.rows)
                for (const QuoteOffer& o : r.offers)
                    out << (o.quoted ? QString::number(o.price) : QStringLiteral("-"));
            return out;
        };
        const QuoteComparison before = LoadQuoteComparison(*m_conn, "KX-1");
        const QString revision = ReviseBill(*m_conn, "KX-1", m_business, m_now, QStringLiteral("张三"));
        const QuoteComparison c = LoadQuoteComparison(*m_conn, revision);
        QCOMPARE(c.inquiryCode, revision);
        QCOMPARE(c.suppliers.size(), 3);
        QCOMPARE(offers(c), offers(before));
        QCOMPARE(preselection(c), preselection(before));
        const QString code =
            GenerateQuotationFromComparison(*m_conn, c, preselection(c), 0, m_business, m_now);
        QCOMPARE(stored(code, {"Price"}), (QList<QVariantList>{{10.0}, {3.0}, {9.0}, {2.0}}));
        const QString refusal = refusalOf([&] { LoadQuoteComparison(*m_conn, "KX-1"); });
        QVERIFY2(refusal.contains(revision), qPrintable(refusal));
    }

    // Two stations generating from the same comparison at once: each quotation whole, under its own code.
    void twoStationsGenerateAtOnce() {
        fixture();
        const QuoteComparison c = LoadQuoteComparison(*m_conn, "KX-1");
        constexpr int kEach = 10;
        const QStringList errors = atOnce([&](DbConnection& conn, int) {
            for (int i = 0; i < kEach; ++i)
                GenerateQuotationFromComparison(conn, c, preselection(c), 5, m_business, m_now);
        });
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        QSqlQuery q =
            m_conn->exec("SELECT BillCode FROM T_Bill WHERE Identifier = 'BJ' AND BillCode <> 'BJ-0'");
        QSet<QString> codes;
        while (q.next())
            codes << q.value(0).toString();
        QCOMPARE(codes.size(), 2 * kEach);
        for (const QString& code : std::as_const(codes))
            QCOMPARE(stored(code, {"Price"}).size(), 4);
    }

    // A quotation copied from the inquiry has 0 on every line the supplier has not filled in yet: such a
    // line is no offer, so never the lowest nor preselected, or the customer would be quoted nothing
    // for it.
    void unfilledCopiedLinesAreNotPreselected() {
        fixture();
        auto preselected = [](const QuoteComparison& c) {
            QStringList out;
            for (const QuoteRow& r : c.rows)
                out << (r.preselected < 0 ? QStringLiteral("-") : c.suppliers[r.preselected].billCode);
            return out;
        };
        const QStringList before = preselected(LoadQuoteComparison(*m_conn, "KX-1"));
        m_conn->exec("UPDATE T_BillDetail SET Copy = ? WHERE BillCode = 'KX-1'",
                     {m_conn->dialect().boolParam(true)});
        const QString copy = CopyBill(*m_conn, "KX-1", "GB", m_business, m_now);
        const QuoteComparison c = LoadQuoteComparison(*m_conn, "KX-1");
        QCOMPARE(c.suppliers.size(), 4);
        QCOMPARE(c.suppliers.last().billCode, copy);
        for (const QuoteRow& r : c.rows) {
            QVERIFY(!r.offers.last().quoted);
            QCOMPARE(r.offers.last().price, 0.0);
            QVERIFY(!r.offers.last().lowest);
        }
        QCOMPARE(preselected(c), before);
        QCOMPARE(before.last(), QStringLiteral("GB-A")); // 2.00 rather than GB-C's 0
    }

    // The copy also carries the customer's own prices: they are no offer of the supplier until a price
    // is typed over them, and stay none in a revision of the quotation. Lines stored without that
    // fact (the fixture's, or from before it was kept) are compared as they stand.
    void carriedOverPricesAreNoOffer() {
        auto line = [](const char* goods, const QVariant& price, const QString& link = QString()) {
            QVariantMap v{{"GoodsName", QString::fromUtf8(goods)}, {"TNumber", 10}, {"Copy", link.isEmpty()}};
            if (price.isValid())
                v.insert("Price", price);
            if (!link.isEmpty())
                v.insert("CorrelativeCode", link);
            return v;
        };
        const QString kx = store("KX", "客户甲", {line("钢管", 8.0), line("阀门", 3.0), line("法兰", {})});
        const QString typed =
            store("GB", "供应商甲", {line("钢管", 10.0, kx), line("阀门", 4.0, kx), line("法兰", 1.0, kx)});
        const QString copy = CopyBill(*m_conn, kx, "GB", m_business, m_now);
        typePrice(copy, "阀门", 2.5);
        QuoteComparison c = LoadQuoteComparison(*m_conn, kx);
        QCOMPARE(c.suppliers.size(), 2);
        QCOMPARE(c.suppliers[0].billCode, typed);
        QCOMPARE(c.suppliers[1].billCode, copy);
        const QStringList expected{"10* - → 0", "4 2.5* → 1", "1* - → 0"};
        QCOMPARE(shownRows(c), expected);

        const QString revision = ReviseBill(*m_conn, copy, m_business, m_now, QStringLiteral("王五"));
        c = LoadQuoteComparison(*m_conn, kx);
        QCOMPARE(c.suppliers.size(), 2);
        QCOMPARE(c.suppliers[1].billCode, revision);
        QCOMPARE(shownRows(c), expected);
        // The supplier's price typed in the revision counts.
        typePrice(revision, "钢管", 9.0);
        QCOMPARE(shownRow(LoadQuoteComparison(*m_conn, kx).rows[0]), QStringLiteral("10 9* → 1"));
    }

    // Prices per 根 and per 米 are not ranked against each other, nor against an inquiry asked in other
    // units, since the quotation takes the inquiry's: no lowest, nothing preselected. A line without
    // units is taken to be in the inquiry's; units differing in case or blanks only are the same.
    void unitsDecideWhatIsCompared_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("unitsA");
        QTest::addColumn<QString>("unitsB");
        QTest::addColumn<QString>("expected");
        dataRow("one unit", "米", "米", "米", "12 10* → 1");
        dataRow("per 根 against per 米", "米", "根", "米", "12 10 → -1");
        dataRow("both in other units than asked", "米", "根", "根", "12 10 → -1");
        dataRow("units left out are the asked ones", "米", "", "米", "12 10* → 1");
        dataRow("inquiry without units, offers differ", "", "根", "米", "12 10 → -1");
        dataRow("inquiry without units, offers alike", "", "根", "根", "12 10* → 1");
        dataRow("case and blanks", "pcs", " PCS", "pcs ", "12 10* → 1");
    }
    void unitsDecideWhatIsCompared() {
        QFETCH(QString, asked);
        QFETCH(QString, unitsA);
        QFETCH(QString, unitsB);
        QFETCH(QString, expected);
        auto line = [](const QString& units, const QVariant& price, const QString& link) {
            QVariantMap v{{"GoodsName", QStringLiteral("钢管")}, {"TNumber", 10}};
            if (!units.isEmpty())
                v.insert("Units", units);
            if (price.isValid())
                v.insert("Price", price);
            if (!link.isEmpty())
                v.insert("CorrelativeCode", link);
            return v;
        };
        const QString kx = store("KX", "客户甲", {line(asked, {}, {})});
        store("GB", "供应商甲", {line(unitsA, 12.0, kx)});
        store("GB", "供应商乙", {line(unitsB, 10.0, kx)});
        const QuoteComparison c = LoadQuoteComparison(*m_conn, kx);
        QCOMPARE(shownRows(c), QStringList{expected});
    }

    // Another station changes what the comparison shows while it is open: the quotation is not made
    // from the stale prices or quantities, and the user is told to compare again.
    void changedMeanwhileStoresNothing_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("named");
        dataRow("the offered prices",
                "UPDATE T_BillDetail SET Price = Price + 1 WHERE BillCode IN ('GB-A', 'GB-B', 'GB-C')",
                "已被其他工作站修改");
        dataRow("the inquiry's quantities",
                "UPDATE T_BillDetail SET TNumber = TNumber + 1 WHERE BillCode = 'KX-1'",
                "已被其他工作站修改");
        dataRow("the offered lines removed",
                "DELETE FROM T_BillDetail WHERE BillCode IN ('GB-A', 'GB-B', 'GB-C')", "已被其他工作站修改");
        dataRow("a picked quotation revised", "revise picked", "已被修订");
        dataRow("the inquiry revised", "revise inquiry", "询价单“KX-1”已被修订");
    }
    void changedMeanwhileStoresNothing() {
        QFETCH(QString, sql);
        QFETCH(QString, named);
        fixture();
        const QuoteComparison c = LoadQuoteComparison(*m_conn, "KX-1");
        const QVector<int> picks = preselection(c);
        {
            std::unique_ptr<DbConnection> other = otherStation();
            if (sql == "revise inquiry") {
                ReviseBill(*other, "KX-1", m_business, m_now, "李四");
            } else if (sql == "revise picked") {
                QSet<int> revised;
                for (int s : picks)
                    if (s >= 0 && !revised.contains(s)) {
                        revised.insert(s);
                        ReviseBill(*other, c.suppliers[s].billCode, m_business, m_now, "李四");
                    }
            } else {
                other->exec(sql);
            }
        }
        const int bills = count("T_Bill"), lines = count("T_BillDetail");
        const QString refusal =
            refusalOf([&] { GenerateQuotationFromComparison(*m_conn, c, picks, 0, m_business, m_now); });
        QVERIFY2(refusal.contains(named), qPrintable(refusal));
        QVERIFY2(refusal.contains("重新比较"), qPrintable(refusal));
        QCOMPARE(count("T_Bill"), bills);
        QCOMPARE(count("T_BillDetail"), lines);
        QCOMPARE(m_conn->transactionDepth(), 0);
    }
};

QTEST_MAIN(TestQuoteCompare)
#include "tst_quotecompare.moc"
