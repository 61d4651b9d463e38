#include "EngineTest.h"
#include "core/BulkInsert.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Schema.h"
#include "domain/documents/BillCopy.h"
#include "domain/documents/BillRevision.h"

#include <QSqlQuery>
#include <mutex>

// Revising a stored document on both engines: a chain of three with its states, links, copied header
// and lines, and its history; a revised document refused a second revision, also when two stations
// revise it at once; a revision refused part way storing nothing.
class TestBillRevision : public EngineTest {
    Q_OBJECT

public:
    TestBillRevision() : EngineTest(true) {}

private:
    const QDateTime m_validity{QDate(2027, 1, 31), QTime(18, 0)};

    // A quotation with every header column set.
    void quotation(const QString& code, const QDateTime& validity) {
        QVariantMap v;
        for (const ColumnDef& c : Schema::table("T_Bill")->columns)
            if (c.kind == ColumnKind::Text || c.kind == ColumnKind::Memo)
                v[c.name] = c.name + QStringLiteral(" 值'");
        v["BillCode"] = code;
        v["Identifier"] = "BJ";
        v["Estate"] = "已报价";
        v["Maker"] = "张三";
        v["AuditOrNot"] = true;
        v["AuditName"] = "李四";
        v["AuditDate"] = QDateTime(QDate(2026, 11, 2), QTime(8, 0));
        v["SourceBill"] = "PO-2026-77";
        v["addDate"] = QDateTime(QDate(2026, 11, 1), QTime(10, 0));
        v["ValidityDate"] = validity;
        v["Cass"] = 6.5;
        v.remove("RevisionOf");
        insertRow("T_Bill", v);
    }
    // Lines with every column set, marked and not, each linked to a supplier quotation.
    void lines(const QString& code, int count) {
        for (int n = 1; n <= count; ++n) {
            QVariantMap v;
            for (const ColumnDef& c : Schema::table("T_BillDetail")->columns) {
                if (c.name == "ID" || c.name == kRowVersion)
                    continue;
                switch (c.kind) {
                case ColumnKind::Text:
                case ColumnKind::Memo:
                    v[c.name] = QStringLiteral("%1 %2").arg(c.name).arg(n);
                    break;
                case ColumnKind::Number:
                    v[c.name] = n + 0.25;
                    break;
                case ColumnKind::Integer:
                    v[c.name] = n;
                    break;
                case ColumnKind::Boolean:
                    v[c.name] = n % 2 == 1;
                    break;
                case ColumnKind::Date:
                    v[c.name] = QDateTime(QDate(2026, 10, n), QTime(n, 0));
                    break;
                default:
                    break;
                }
            }
            v["BillCode"] = code;
            v["Estate"] = "已完成";
            v["CorrelativeCode"] = QStringLiteral("GB-2026-10-0%1-0001").arg(n);
            insertRow("T_BillDetail", v);
        }
    }
    QVariantMap header(const QString& code) {
        const QList<QVariantMap> found = storedRows("T_Bill", "BillCode", code);
        return found.size() == 1 ? found.first() : QVariantMap{{"missing", code}};
    }
    static QStringList codes(const QVector<RevisionEntry>& chain) {
        QStringList out;
        for (const RevisionEntry& e : chain)
            out << e.code + (e.shown ? QStringLiteral("*") : QString());
        return out;
    }
    static QVariantMap without(QVariantMap row, const QStringList& columns) {
        for (const QString& c : columns)
            row.remove(c);
        return row;
    }

private slots:
    void chainOfThree() {
        quotation("BJ-A", m_validity);
        lines("BJ-A", 3);
        const QVariantMap a = header("BJ-A");
        const QList<QVariantMap> aLines = storedRows("T_BillDetail", "BillCode", "BJ-A");
        const QString b = ReviseBill(*m_conn, "BJ-A", m_business, m_now, "王五");
        const QString c = ReviseBill(*m_conn, b, m_business, m_now.addSecs(60), "赵六");
        QCOMPARE(b, QString("BJ-2026-12-10-0001"));
        QCOMPARE(c, QString("BJ-2026-12-10-0002"));
        QCOMPARE(m_conn->transactionDepth(), 0);

        // The states and the links; the revised document's row version is raised, so an editor holding
        // its old values cannot overwrite the state.
        QCOMPARE(header("BJ-A")["Estate"].toString(), kEstateRevised);
        QCOMPARE(header(b)["Estate"].toString(), kEstateRevised);
        QCOMPARE(header(c)["Estate"].toString(), QString("处理中"));
        QVERIFY(header("BJ-A")["RevisionOf"].isNull());
        QCOMPARE(header(b)["RevisionOf"].toString(), QString("BJ-A"));
        QCOMPARE(header(c)["RevisionOf"].toString(), b);
        QCOMPARE(header("BJ-A")["RowVersion"].toInt(), a["RowVersion"].toInt() + 1);
        QCOMPARE(without(header("BJ-A"), {"Estate", "RowVersion"}), without(a, {"Estate", "RowVersion"}));

        // The header: everything taken over (the customer's reference too) but what makes it new.
        const QStringList renewed{"ID",    "BillCode",   "RevisionOf", "Estate",    "addDate",
                                  "Maker", "AuditOrNot", "AuditName",  "AuditDate", "RowVersion"};
        const QVariantMap bh = header(b);
        QCOMPARE(without(bh, renewed), without(a, renewed));
        QCOMPARE(bh["SourceBill"].toString(), QString("PO-2026-77"));
        QCOMPARE(bh["ValidityDate"].toDateTime(), m_validity);
        QCOMPARE(bh["addDate"].toDateTime(), m_now);
        QCOMPARE(bh["Maker"].toString(), QString("王五"));
        QCOMPARE(header(c)["Maker"].toString(), QString("赵六"));
        QCOMPARE(bh["AuditOrNot"].toBool(), false);
        QVERIFY(bh["AuditName"].toString().isEmpty());
        QVERIFY(bh["AuditDate"].isNull());

        // Every line, marked or not, in its order, with its values, dates and links; only the document
        // and the state are new.
        for (const QString& code : {b, c}) {
            const QList<QVariantMap> copied = storedRows("T_BillDetail", "BillCode", code);
            QCOMPARE(copied.size(), aLines.size());
            for (int i = 0; i < copied.size(); ++i) {
                QCOMPARE(without(copied[i], {"ID", "BillCode", "Estate"}),
                         without(aLines[i], {"ID", "BillCode", "Estate"}));
                QCOMPARE(copied[i]["Estate"].toString(), QString("处理中"));
            }
        }
        QCOMPARE(storedRows("T_BillDetail", "BillCode", "BJ-A"), aLines);

        // The history is the same from each of the three, the asked one marked.
        QCOMPARE(codes(RevisionChain(*m_conn, "BJ-A")), (QStringList{"BJ-A*", b, c}));
        QCOMPARE(codes(RevisionChain(*m_conn, b)), (QStringList{"BJ-A", b + "*", c}));
        const QVector<RevisionEntry> fromC = RevisionChain(*m_conn, c);
        QCOMPARE(codes(fromC), (QStringList{"BJ-A", b, c + "*"}));
        QCOMPARE(fromC[0].estate, kEstateRevised);
        QCOMPARE(fromC[1].maker, QString("王五"));
        QCOMPARE(fromC[2].estate, QString("处理中"));
        QCOMPARE(fromC[2].addDate, m_now.addSecs(60));

        // A revised document is not revised again: the message names the latest revision.
        for (const QString& revised : {QString("BJ-A"), b}) {
            const QString refusal =
                refusalOf([&] { ReviseBill(*m_conn, revised, m_business, m_now, "王五"); });
            QCOMPARE(refusal, QStringLiteral("单据“%1”已被修订为“%2”，请修订最新的版本。").arg(revised, c));
        }
        QCOMPARE(rowCount("T_Bill"), 3);

        // A copy of a revision is no revision.
        const QString copy = CopyBill(*m_conn, c, "BJ", m_business, m_now);
        QVERIFY(header(copy)["RevisionOf"].isNull());
        QCOMPARE(codes(RevisionChain(*m_conn, copy)), QStringList{copy + "*"});
    }

    // The revision deleted (by another station, say), or the state chosen by hand: the document
    // is revised again instead of pointing to a latest version that does not exist.
    void revisedWithoutRevisionIsRevisedAgain() {
        quotation("BJ-A", m_validity);
        lines("BJ-A", 2);
        const QString b = ReviseBill(*m_conn, "BJ-A", m_business, m_now, "王五");
        m_conn->exec("DELETE FROM T_BillDetail WHERE BillCode = ?", {b});
        m_conn->exec("DELETE FROM T_Bill WHERE BillCode = ?", {b});
        const QString again = ReviseBill(*m_conn, "BJ-A", m_business, m_now, "王五");
        QCOMPARE(header(again)["RevisionOf"].toString(), QString("BJ-A"));
        QCOMPARE(storedRows("T_BillDetail", "BillCode", again).size(), 2);
        QCOMPARE(header("BJ-A")["Estate"].toString(), kEstateRevised);

        quotation("BJ-H", m_validity);
        m_conn->exec("UPDATE T_Bill SET Estate = ? WHERE BillCode = 'BJ-H'", {kEstateRevised});
        QCOMPARE(header(ReviseBill(*m_conn, "BJ-H", m_business, m_now, "王五"))["RevisionOf"].toString(),
                 QString("BJ-H"));
    }

    // Each station dates by its own clock: a revision made on a station whose clock runs behind
    // still follows the document it revises in the history.
    void historyFollowsTheLinksNotTheClock() {
        quotation("BJ-A", m_validity);
        const QDateTime behind = QDateTime(QDate(2026, 11, 1), QTime(9, 0)); // before BJ-A's addDate
        const QString b = ReviseBill(*m_conn, "BJ-A", m_business, behind, "王五");
        const QString c = ReviseBill(*m_conn, b, m_business, behind.addSecs(-60), "赵六");
        QCOMPARE(codes(RevisionChain(*m_conn, c)), (QStringList{"BJ-A", b, c + "*"}));
        QCOMPARE(LatestRevision(*m_conn, "BJ-A"), c);
    }

    // A validity that has passed starts again from the revision's making, for the days given (none:
    // until that moment); one still running is kept whatever the days.
    void passedValidityStartsAgain() {
        quotation("BJ-A", m_now.addDays(-1));
        const QString b = ReviseBill(*m_conn, "BJ-A", m_business, m_now, "王五");
        QCOMPARE(header(b)["ValidityDate"].toDateTime(), m_now);
        QVERIFY(storedRows("T_BillDetail", "BillCode", b).isEmpty());
        quotation("BJ-B", m_now.addDays(-1));
        QCOMPARE(
            header(ReviseBill(*m_conn, "BJ-B", m_business, m_now, "王五", 30))["ValidityDate"].toDateTime(),
            m_now.addDays(30));
        quotation("BJ-C", m_now.addDays(2));
        QCOMPARE(
            header(ReviseBill(*m_conn, "BJ-C", m_business, m_now, "王五", 30))["ValidityDate"].toDateTime(),
            m_now.addDays(2));
        // A document without a validity date gains none: that would put its revision among the
        // warnings of the day.
        quotation("BJ-N", QDateTime());
        QVERIFY(header("BJ-N")["ValidityDate"].isNull());
        QVERIFY(header(ReviseBill(*m_conn, "BJ-N", m_business, m_now, "王五"))["ValidityDate"].isNull());
    }

    void historyOfOddData() {
        QCOMPARE(codes(RevisionChain(*m_conn, "BJ-none")), QStringList());
        // A loop in the links, and a link to a document that is gone: each listed once.
        quotation("BJ-X", m_validity);
        quotation("BJ-Y", m_validity);
        quotation("BJ-Z", m_validity);
        m_conn->exec("UPDATE T_Bill SET RevisionOf = 'BJ-Y' WHERE BillCode = 'BJ-X'");
        m_conn->exec("UPDATE T_Bill SET RevisionOf = 'BJ-X' WHERE BillCode = 'BJ-Y'");
        m_conn->exec("UPDATE T_Bill SET RevisionOf = 'BJ-gone' WHERE BillCode = 'BJ-Z'");
        QCOMPARE(codes(RevisionChain(*m_conn, "BJ-X")), (QStringList{"BJ-X*", "BJ-Y"}));
        QCOMPARE(codes(RevisionChain(*m_conn, "BJ-Z")), QStringList{"BJ-Z*"});
        QCOMPARE(LatestRevision(*m_conn, "BJ-X"), QString("BJ-Y"));
        QCOMPARE(LatestRevision(*m_conn, "BJ-Z"), QString());
    }

    void refusedLineStoresNothing() {
        quotation("BJ-A", m_validity);
        lines("BJ-A", 2);
        // The copied lines clash with their originals: the revision is refused after its header.
        m_conn->exec("CREATE UNIQUE INDEX test_revision_clash ON T_BillDetail (CorrelativeCode)");
        const QVariantMap before = header("BJ-A");
        const int bills = rowCount("T_Bill"), lineCount = rowCount("T_BillDetail");
        const QString refusal = refusalOf([&] { ReviseBill(*m_conn, "BJ-A", m_business, m_now, "王五"); });
        QVERIFY2(refusal.startsWith(QStringLiteral("修订没有完成，没有生成新单据。")), qPrintable(refusal));
        QCOMPARE(m_conn->transactionDepth(), 0);
        QCOMPARE(header("BJ-A"), before);
        QCOMPARE(rowCount("T_Bill"), bills);
        QCOMPARE(rowCount("T_BillDetail"), lineCount);
        // Nothing is left half done: the revision goes through once the clash is gone.
        m_conn->exec("DROP INDEX test_revision_clash");
        QCOMPARE(ReviseBill(*m_conn, "BJ-A", m_business, m_now, "王五"), QString("BJ-2026-12-10-0001"));
        QCOMPARE(rowCount("T_BillDetail"), lineCount + 2);
    }

    void missingDocumentStoresNothing() {
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ReviseBill(*m_conn, "BJ-none", m_business, m_now, "王五"));
        QCOMPARE(rowCount("T_Bill"), 0);
        QCOMPARE(m_conn->transactionDepth(), 0);
    }

    // Two stations revise the same documents at the same moment: for each, one revision is stored and
    // the other station is told the document was revised, with nothing of its attempt left.
    void twoStationsReviseAtOnce() {
        constexpr int kDocuments = 6;
        for (int i = 0; i < kDocuments; ++i) {
            quotation(QStringLiteral("BJ-%1").arg(i), m_validity);
            lines(QStringLiteral("BJ-%1").arg(i), 2);
        }
        QStringList refusals;
        std::mutex lock;
        const QStringList errors = atOnce([&](DbConnection& conn, int station) {
            const QString name = station == 0 ? QStringLiteral("一") : QStringLiteral("二");
            for (int i = 0; i < kDocuments; ++i) {
                try {
                    ReviseBill(conn, QStringLiteral("BJ-%1").arg(i), m_business, m_now, name);
                } catch (const DatabaseError& e) {
                    const std::lock_guard<std::mutex> guard(lock);
                    refusals << e.message();
                }
            }
        });
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        QCOMPARE(refusals.size(), kDocuments);
        for (const QString& r : std::as_const(refusals))
            QVERIFY2(r.contains("已被修订为“BJ-2026-12-10-"), qPrintable(r));
        QCOMPARE(rowCount("T_Bill"), 2 * kDocuments);
        QCOMPARE(rowCount("T_BillDetail"), 2 * 2 * kDocuments);
        for (int i = 0; i < kDocuments; ++i) {
            const QString code = QStringLiteral("BJ-%1").arg(i);
            QCOMPARE(header(code)["Estate"].toString(), kEstateRevised);
            QCOMPARE(storedRows("T_Bill", "RevisionOf", code).size(), 1);
        }
    }
};

QTEST_MAIN(TestBillRevision)
#include "tst_billrevision.moc"
