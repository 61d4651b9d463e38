/*
 * Tests BulkInsert, which opens on a connection with a table and a column list, takes rows through
 * append, reports them with count and stores them with commit. The stored rows are read back
 * through storedTexts, or through a raw SELECT converted per column kind by Dialect::fromEngine.
 * When a row is refused, the tests expect a DatabaseError naming that row's number, no rows kept,
 * the connection back at transaction depth 0 and any later append refused.
 */
#include "DataRow.h"
#include "EngineTest.h"
#include "core/BulkInsert.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/TransactionGuard.h"

#include <QSqlQuery>

// Appending many rows in one unit of work on both engines: values stored with their column's type,
// nothing stored when one row is refused, and a bulk insert inside a larger unit of work.
class TestBulkInsert : public EngineTest {
    Q_OBJECT

public:
    TestBulkInsert() : EngineTest(false) {}

private:
    QStringList codes() const { return storedTexts("T_Goods", "Code"); }
    void appendGoods(const QStringList& codes) {
        // Each call opens its own BulkInsert; the name is "货物 " followed by the code.
        BulkInsert bulk(*m_conn, "T_Goods", {"Code", "Name"});
        for (const QString& code : codes)
            bulk.append({code, "货物 " + code});
        bulk.commit();
    }

private slots:
    void storesValuesWithTheirTypes() {
        // Quotes, a semicolon and a comment marker in a value, plus a memo of 20000 repetitions,
        // must come back unchanged.
        const QString quotes = QStringLiteral("O'Brien \"双引号\" 'x'; DROP TABLE T_Goods; --");
        const QString longText = QString(QStringLiteral("长文本，")).repeated(20000);
        const QDateTime added(QDate(2026, 12, 12), QTime(9, 30, 15));
        const QStringList columns{"BillCode", "Copy",    "AddDate", "ValidityDate", "SendDate",
                                  "Price",    "Customs", "Agree",   "Remark",       "GoodsName"};
        BulkInsert bulk(*m_conn, "T_BillDetail", columns);
        bulk.append(
            {quotes, true, added, QDate(2027, 1, 31), QVariant(), 12.5, 3, false, longText, "无缝钢管"});
        // Apart from BillCode and GoodsName, every column is null, so no column kind, Boolean
        // included, may fill in a default.
        bulk.append({"BJ-2", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                     QVariant(), QVariant(), "第二行"});
        QCOMPARE(bulk.count(), 2);
        bulk.commit();

        const QList<ColumnKind> kinds{
            ColumnKind::Text,   ColumnKind::Boolean, ColumnKind::Date,    ColumnKind::Date, ColumnKind::Date,
            ColumnKind::Number, ColumnKind::Integer, ColumnKind::Boolean, ColumnKind::Memo, ColumnKind::Text};
        QSqlQuery q =
            m_conn->exec("SELECT " + columns.join(',') + ", RowVersion FROM T_BillDetail ORDER BY ID");
        QList<QVariantList> rows;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < kinds.size(); ++i)
                row << Dialect::fromEngine(kinds[i], q.value(i));
            QCOMPARE(q.value(kinds.size()).toInt(), 1); // a new row's first version
            rows << row;
        }
        QCOMPARE(rows.size(), 2);
        const QVariantList& a = rows[0];
        QCOMPARE(a[0].toString(), quotes);
        QCOMPARE(a[1].toBool(), true);
        QCOMPARE(a[2].toDateTime(), added);
        QCOMPARE(a[3].toDateTime(), QDateTime(QDate(2027, 1, 31), QTime(0, 0)));
        QVERIFY(a[4].isNull());
        QCOMPARE(a[5].toDouble(), 12.5);
        QCOMPARE(a[6].toInt(), 3);
        QCOMPARE(a[7].toBool(), false);
        // A false Boolean is stored as false, not as NULL.
        QVERIFY(!a[7].isNull());
        QCOMPARE(a[8].toString(), longText);
        QCOMPARE(a[9].toString(), QStringLiteral("无缝钢管"));
        const QVariantList& b = rows[1];
        for (int i = 0; i < 9; ++i)
            QVERIFY2(b[i].isNull() == (i > 0), qPrintable(columns[i]));
        QCOMPARE(b[9].toString(), QStringLiteral("第二行"));
    }

    void refusedRowStoresNothing_data() {
        QTest::addColumn<QStringList>("batch");
        QTest::addColumn<int>("failingRow");
        // failingRow counts from 1. OLD is already stored, so row 2 fails. In the next case row 3
        // repeats N1. In the last, row 501 repeats M000.
        dataRow("clash with a stored row", QStringList{"N1", "OLD", "N2"}, 2);
        dataRow("clash inside the batch", QStringList{"N1", "N2", "N1"}, 3);
        QStringList many;
        for (int i = 0; i < 500; ++i)
            many << QStringLiteral("M%1").arg(i, 3, 10, QChar(u'0'));
        dataRow("last of many", (many << "M000"), 501);
    }
    void refusedRowStoresNothing() {
        QFETCH(QStringList, batch);
        QFETCH(int, failingRow);
        appendGoods({"OLD"});
        m_conn->exec("UPDATE T_Goods SET Name = ? WHERE Code = 'OLD'", {"stored before"});

        BulkInsert bulk(*m_conn, "T_Goods", {"Code", "Name"});
        try {
            for (const QString& code : batch)
                bulk.append({code, "new"});
            bulk.commit();
            QFAIL("the duplicate code must be refused");
        } catch (const DatabaseError& e) {
            QVERIFY(e.isUniqueViolation());
            QVERIFY2(e.message().startsWith(QStringLiteral("第 %1 行无法保存").arg(failingRow)),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains("已有相同编号或名称的记录"), qPrintable(e.message()));
        }
        // count holds the rows accepted before the refusal, for example 500 in the last case.
        QCOMPARE(bulk.count(), failingRow - 1);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, bulk.append({"LATE", "new"})); // no row after a failure
        QCOMPARE(m_conn->transactionDepth(), 0);
        // Only the earlier row remains, and its name shows it was not rewritten.
        QCOMPARE(codes(), QStringList{"OLD"});
        QSqlQuery q = m_conn->exec("SELECT Name FROM T_Goods");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("stored before"));
    }

    void insideAnOuterUnit() {
        {
            TransactionGuard outer(*m_conn);
            appendGoods({"A", "B"});
            // Depth 1 after commit shows the bulk insert did not close the outer unit. The guard
            // then leaves scope without commit and rolls everything back.
            QCOMPARE(m_conn->transactionDepth(), 1);
        } // the outer unit decides: rolled back
        QCOMPARE(codes(), QStringList());

        TransactionGuard outer(*m_conn);
        appendGoods({"A"});
        // "A" clashes with the row stored just before, so this second bulk insert is refused as a
        // whole.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, appendGoods({"B", "A"}));
        // Only the failed bulk insert is undone; the outer unit goes on and commits (on the server too).
        m_conn->exec("INSERT INTO T_Goods (Code, Name) VALUES ('C', 'c')");
        outer.commit();
        QCOMPARE(codes(), QStringList({"A", "C"}));
    }
};

QTEST_GUILESS_MAIN(TestBulkInsert)
#include "tst_bulkinsert.moc"
