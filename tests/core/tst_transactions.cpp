#include "EngineTest.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/TableObject.h"
#include "core/TransactionGuard.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <optional>
#include <stdexcept>

// Units of work on both engines: nesting through savepoints, rollback on destruction and on an
// exception, and a refused statement inside a transaction that the unit around it survives.
class TestTransactions : public EngineTest {
    Q_OBJECT

public:
    TestTransactions() : EngineTest(true) {}

private:
    void goods(DbConnection& conn, const QString& code) {
        conn.exec("INSERT INTO T_Goods (Code, Name) VALUES (?, ?)", {code, "n"});
    }
    QStringList codes() const { return storedTexts("T_Goods", "Code"); }

private slots:
    void innerRollbackKeepsOuterWork() {
        {
            TransactionGuard outer(*m_conn);
            goods(*m_conn, "A");
            {
                TransactionGuard inner(*m_conn);
                QVERIFY(inner.isNested());
                goods(*m_conn, "B");
                QCOMPARE(m_conn->transactionDepth(), 2);
            } // not committed: only B goes
            QCOMPARE(m_conn->transactionDepth(), 1);
            goods(*m_conn, "C");
            outer.commit();
        }
        QCOMPARE(m_conn->transactionDepth(), 0);
        QCOMPARE(codes(), QStringList({"A", "C"}));
    }

    void outerRollbackUndoesCommittedInner() {
        {
            TransactionGuard outer(*m_conn);
            goods(*m_conn, "A");
            TransactionGuard inner(*m_conn);
            goods(*m_conn, "B");
            inner.commit();
        } // the outer unit is not committed
        QCOMPARE(codes(), QStringList());
        goods(*m_conn, "D"); // the connection works on outside a transaction
        QCOMPARE(codes(), QStringList({"D"}));
    }

    void throwHalfWayStoresNothing() {
        try {
            m_conn->inTransaction([&] {
                goods(*m_conn, "A");
                m_conn->inTransaction([&] { goods(*m_conn, "B"); });
                throw std::runtime_error("half-way");
            });
            QFAIL("the exception must pass through");
        } catch (const std::runtime_error&) {
        }
        QCOMPARE(m_conn->transactionDepth(), 0);
        QCOMPARE(codes(), QStringList());
    }

    // On PostgreSQL a refused statement aborts the whole transaction unless it ran at a savepoint.
    void refusedStatementInsideInnerUnit() {
        goods(*m_conn, "X");
        TransactionGuard outer(*m_conn);
        goods(*m_conn, "A");
        try {
            TransactionGuard inner(*m_conn);
            goods(*m_conn, "X");
            inner.commit();
            QFAIL("the duplicate code must be refused");
        } catch (const DatabaseError& e) {
            QVERIFY(e.isUniqueViolation());
            // Said in Chinese, with the engine's own text as the detail.
            QVERIFY2(e.message().startsWith("保存失败：已有相同编号或名称的记录"), qPrintable(e.message()));
            QVERIFY(!e.detail().isEmpty());
            QVERIFY(e.message().endsWith(e.detail()));
        }
        goods(*m_conn, "B");
        outer.commit();
        QCOMPARE(codes(), QStringList({"A", "B", "X"}));
    }

    // A document's header saved with PostWithFreshCode inside the transaction of the whole document,
    // while a second station takes the code first.
    void freshCodeInsideTransaction() {
        DbConnection station2;
        QString err;
        QVERIFY2(station2.open(m_conn->settings(), &err), qPrintable(err));

        const QDate day(2026, 12, 12);
        auto nextCode = [&] { return GetNewBillCode(*m_conn, "T_Bill", "BJ", day, "BillCode", "BJ"); };
        const QString first = nextCode();
        QCOMPARE(first, QString("BJ-2026-12-12-0001"));
        station2.exec("INSERT INTO T_Bill (Identifier, BillCode, CoutName) VALUES ('BJ', ?, 'other station')",
                      {first});

        TableObject bills(m_conn, "T_Bill");
        bills.open();
        TransactionGuard document(*m_conn);
        m_conn->exec("INSERT INTO T_BillDetail (BillCode, GoodsName) VALUES ('line', 'written before')");
        bills.append();
        bills.setValue("Identifier", "BJ");
        bills.setValue("CoutName", "this station");
        bool stale = true;
        const QString stored = PostWithFreshCode(bills, "BillCode", [&] {
            if (stale) {
                stale = false;
                return first; // worked out before the other station saved
            }
            return nextCode();
        });
        document.commit();

        QCOMPARE(stored, QString("BJ-2026-12-12-0002"));
        QCOMPARE(bills.value("BillCode").toString(), stored);
        QSqlQuery q = station2.exec("SELECT BillCode, CoutName FROM T_Bill ORDER BY BillCode");
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + u'=' + q.value(1).toString();
        QCOMPARE(rows, QStringList({"BJ-2026-12-12-0001=other station", "BJ-2026-12-12-0002=this station"}));
        q = station2.exec("SELECT count(*) FROM T_BillDetail WHERE BillCode = 'line'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1); // the work before the refusal survived it
    }

    // A statement refused inside a unit of work and caught there: the unit cannot be committed as if
    // it were whole (PostgreSQL would silently roll it back on COMMIT; the file is held to the same).
    void unitWithAFailedStepCannotCommit() {
        try {
            TransactionGuard work(*m_conn);
            goods(*m_conn, "A");
            try {
                goods(*m_conn, "A");
            } catch (const DatabaseError&) {
            }
            work.commit();
            QFAIL("a unit with a failed step must not report success");
        } catch (const DatabaseError& e) {
            QVERIFY(!e.isUniqueViolation());
        }
        QCOMPARE(m_conn->transactionDepth(), 0);
        QCOMPARE(codes(), QStringList());
        goods(*m_conn, "B"); // and the connection goes on
        QCOMPARE(codes(), QStringList({"B"}));
    }

    // A code far too long for the server's index is refused with a sentence that says so.
    void overlongCodeSaysWhy() {
        if (m_conn->settings().mode != ConnectionSettings::Mode::Server)
            QSKIP("the embedded file has no such limit: the code is simply stored");
        // Text that does not compress: the server compresses index entries before it measures them.
        QRandomGenerator random(7);
        QString code;
        for (int i = 0; i < 20000; ++i)
            code += QChar(char16_t(0x4E00 + random.bounded(0x5000)));
        try {
            goods(*m_conn, code);
            QFAIL("the server refuses an index entry of this size");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().startsWith("保存失败：内容太长"), qPrintable(e.message()));
        }
    }

    // A row posted inside a unit of work that then rolls back is pending again as typed, and the
    // next post stores it (so the row version it was edited from came back as well).
    void rolledBackPostIsPendingAgain_data() {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<bool>("savepoint"); // posted in an inner unit that committed
        QTest::newRow("edit") << false << false;
        QTest::newRow("new row") << true << false;
        QTest::newRow("edit in a committed inner unit") << false << true;
    }
    void rolledBackPostIsPendingAgain() {
        QFETCH(bool, adding);
        QFETCH(bool, savepoint);
        goods(*m_conn, "A");
        TableObject t(m_conn, "T_Goods");
        t.open();
        if (adding) {
            t.append();
            t.setValue("Code", "B");
        } else {
            t.edit();
        }
        t.setValue("Name", "typed");
        {
            TransactionGuard outer(*m_conn);
            std::optional<TransactionGuard> inner;
            if (savepoint)
                inner.emplace(*m_conn);
            t.post();
            QCOMPARE(t.state(), DataState::Browse);
            if (inner)
                inner->commit();
        } // the outer unit rolls back
        QCOMPARE(t.state(), adding ? DataState::Insert : DataState::Edit);
        QCOMPARE(t.value("Name").toString(), QString("typed"));
        QCOMPARE(t.recordCount(), adding ? 2 : 1);
        QCOMPARE(storedTexts("T_Goods", "Name"), QStringList{"n"});
        t.post();
        QCOMPARE(storedTexts("T_Goods", "Name"), adding ? QStringList({"n", "typed"}) : QStringList{"typed"});
        t.refresh();
        QCOMPARE(t.recordCount(), adding ? 2 : 1);
    }

    // Two line tables under one header: the second line refused undoes the first one's save, and
    // both lines and the header stay pending as typed.
    void refusedSecondLineLeavesTheFirstPending() {
        insertRow("T_Bill", {{"BillCode", "KX1"}, {"Identifier", "KX"}});
        insertRow("T_BillDetail", {{"BillCode", "KX1"}, {"GoodsName", "g1"}});
        insertRow("T_BillDetail", {{"BillCode", "KX1"}, {"GoodsName", "g2"}});
        TableObject header(m_conn, "T_Bill");
        TableObject first(m_conn, "T_BillDetail"), second(m_conn, "T_BillDetail");
        for (TableObject* lines : {&first, &second})
            lines->setMasterLink(&header, "BillCode", "BillCode");
        header.open();
        first.open();
        second.open();
        second.last();
        header.edit();
        header.setValue("CoutName", "typed");
        first.edit();
        first.setValue("GoodsName", "first typed");
        second.edit();
        second.setValue("GoodsName", QString(201, QChar(u'长')));
        QVERIFY_THROWS_EXCEPTION(FieldTooLongError, header.post());
        QCOMPARE(header.state(), DataState::Edit);
        QCOMPARE(first.state(), DataState::Edit);
        QCOMPARE(first.value("GoodsName").toString(), QString("first typed"));
        QCOMPARE(second.state(), DataState::Edit);
        QCOMPARE(storedTexts("T_BillDetail", "GoodsName"), QStringList({"g1", "g2"}));
        QCOMPARE(storedTexts("T_Bill", "CoutName"), QStringList{""});
        second.setValue("GoodsName", "second typed");
        header.post();
        QCOMPARE(storedTexts("T_BillDetail", "GoodsName"), QStringList({"first typed", "second typed"}));
        QCOMPARE(storedTexts("T_Bill", "CoutName"), QStringList{"typed"});
    }

    // Kept input: a row another station changed meanwhile keeps what was typed over the row as it is
    // now, and the next post stores it; the fields not typed show the other station's values.
    void staleRowKeepsTheInputWhenAsked() {
        goods(*m_conn, "A");
        TableObject t(m_conn, "T_Goods");
        t.setKeepInputWhenStale(true);
        t.open();
        t.edit();
        t.setValue("Name", "typed");
        auto other = otherStation();
        other->exec("UPDATE T_Goods SET Spec = 'other', RowVersion = RowVersion + 1");
        try {
            t.post();
            QFAIL("the changed row must refuse the save");
        } catch (const RecordChangedError& e) {
            QCOMPARE(e.kind(), RecordChangedError::Changed);
            QCOMPARE(e.message(), RecordChangedError::inputKept(RecordChangedError::Changed).message());
        }
        QCOMPARE(t.state(), DataState::Edit);
        QCOMPARE(t.value("Name").toString(), QString("typed"));
        QCOMPARE(t.value("Spec").toString(), QString("other"));
        QCOMPARE(storedTexts("T_Goods", "Name"), QStringList{"n"});
        t.post();
        QCOMPARE(storedTexts("T_Goods", "Name"), QStringList{"typed"});
        QCOMPARE(storedTexts("T_Goods", "Spec"), QStringList{"other"});
    }

    // Reading the current row again: the other station's change shows; a deleted row is dropped.
    void rereadingTheCurrentRow() {
        goods(*m_conn, "A");
        goods(*m_conn, "B");
        TableObject t(m_conn, "T_Goods");
        t.open();
        auto other = otherStation();
        QVERIFY(!t.reread());
        other->exec("UPDATE T_Goods SET Name = 'other' WHERE Code = 'A'");
        QVERIFY(t.reread());
        QCOMPARE(t.value("Name").toString(), QString("other"));
        other->exec("DELETE FROM T_Goods WHERE Code = 'A'");
        QVERIFY_THROWS_EXCEPTION(RecordChangedError, t.reread());
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.value("Code").toString(), QString("B"));
    }

    void commitOutOfOrderIsRefused() {
        TransactionGuard outer(*m_conn);
        TransactionGuard inner(*m_conn);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, outer.commit());
        inner.commit();
        outer.commit();
        QCOMPARE(m_conn->transactionDepth(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTransactions)
#include "tst_transactions.moc"
