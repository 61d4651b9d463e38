#include "EngineTest.h"
#include "core/AppPaths.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "domain/documents/BillCopy.h"
#include "domain/documents/BillWrite.h"
#include "domain/documents/LineTable.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The line amount as the rules keep it, on both engines: computed by the module in place while a line
// is edited, stored when it is saved, kept as stored when the module changes, and filled where empty.
class TestLineTable : public EngineTest {
    Q_OBJECT
public:
    TestLineTable() : EngineTest(true) {}

private:
    QTemporaryDir m_build, m_standIn, m_none; // program folders: the build's module, a stand-in, none

    void use(const QTemporaryDir& folder) { AppPaths::setProgramDir(folder.path()); }
    // The stored amounts of a document's lines in their order; "empty" for none.
    QStringList stored(const QString& code) {
        QSqlQuery q = m_conn->exec("SELECT TMoney FROM T_BillDetail WHERE BillCode = ? ORDER BY ID", {code});
        QStringList out;
        while (q.next())
            out << (q.value(0).isNull() ? QString("empty") : QString::number(q.value(0).toDouble()));
        return out;
    }
    QString storeBill(const QList<QVariantMap>& lines) {
        return StoreNewBill(*m_conn, {"BJ",
                                      QDate(2026, 12, 12),
                                      QDateTime(QDate(2026, 12, 12), QTime(9, 0)),
                                      "admin",
                                      {{"CoutName", "客户"}},
                                      lines});
    }

private slots:
    void initTestCase() {
        QVERIFY(m_build.isValid() && m_standIn.isValid() && m_none.isValid());
        QVERIFY(QFile::copy(QUOTATION_MODULE, m_build.filePath("libdvCalc.so")));
        QVERIFY(QFile::copy(QUOTATION_SUBSTITUTE_MODULE, m_standIn.filePath("libdvCalc.so")));
    }

    // Written whole: the module's amount is stored, a given one is not taken.
    void storedDocumentsCarryTheModulesAmounts() {
        use(m_build);
        const QString code = storeBill({{{"Price", 2.5}, {"TNumber", 4}},
                                        {{"Price", 0.33333}, {"TNumber", 3}, {"TMoney", 123}},
                                        {{"TNumber", 3}}});
        QCOMPARE(stored(code), (QStringList{"10", "1", "0"}));
        StoreBillLines(*m_conn, code, {{{"Price", 1.5}, {"TNumber", 2}}});
        QCOMPARE(stored(code), (QStringList{"10", "1", "0", "3"}));
        // A copy holds the module's amounts of its own values.
        m_conn->exec("UPDATE T_BillDetail SET Copy = ? WHERE BillCode = ?",
                     {m_conn->dialect().boolParam(true), code});
        const QString copy =
            CopyBill(*m_conn, code, "KX", QDate(2026, 12, 12), QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
        QCOMPARE(stored(copy), (QStringList{"10", "1", "0", "3"}));

        use(m_none);
        const QString without = storeBill({{{"Price", 2.5}, {"TNumber", 4}}});
        QCOMPARE(stored(without), QStringList{"empty"});
        QVERIFY_THROWS_EXCEPTION(DatabaseError, StoreBillLines(*m_conn, "BJ-no-such", {{{"Price", 1}}}));
    }

    // The editor's lines: the amount is live while a line is edited, stored with it, and read back as
    // stored; a later module changes only lines saved afterwards, and a line opened but left unchanged
    // is not written.
    void editedLinesStoreTheAmountShown() {
        use(m_build);
        const QString code = storeBill({});
        TableObject header(m_conn, "T_Bill");
        TableObject lines(m_conn, LineTable::Name);
        LineTable::setUp(lines);
        lines.setMasterLink(&header, "BillCode", LineTable::Code);
        header.open();
        QVERIFY(header.locate({"BillCode"}, {code}));
        lines.open();
        lines.append();
        lines.setValue("Price", 2.5);
        lines.setValue("TNumber", 4);
        QCOMPARE(lines.value("TMoney").toDouble(), 10.0);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, lines.setValue("TMoney", 1)); // never typed
        lines.post();
        QCOMPARE(stored(code), QStringList{"10"});

        use(m_standIn);
        lines.close();
        lines.open();
        QCOMPARE(lines.value("TMoney").toDouble(), 10.0); // as stored, not as the stand-in would have it
        const auto version = [&] {
            QSqlQuery q = m_conn->exec("SELECT RowVersion FROM T_BillDetail WHERE BillCode = ?", {code});
            return q.next() ? q.value(0).toInt() : -1;
        };
        const int before = version();
        lines.edit();
        lines.post();
        QCOMPARE(version(), before);
        QCOMPARE(stored(code), QStringList{"10"});
        lines.edit();
        lines.setValue("GoodsName", "钢管");
        QCOMPARE(lines.value("TMoney").toDouble(), 6.5);
        lines.post();
        QCOMPARE(stored(code), QStringList{"6.5"});

        // Beyond the currency range the line is refused and keeps what is stored.
        use(m_build);
        lines.edit();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, lines.setValue("Price", 1e15));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, lines.post());
        lines.cancel();
        QCOMPARE(stored(code), QStringList{"6.5"});
    }

    // Empty amounts are filled through the module: of one document or of all, never one stored, and
    // a line the module cannot calculate stays empty; without the module nothing happens.
    void emptyAmountsAreFilled() {
        use(m_none);
        const QString first =
            storeBill({{{"Price", 2.5}, {"TNumber", 4}}, {{"Price", 1e12}, {"TNumber", 1e4}}});
        const QString second = storeBill({{{"Price", 1}, {"TNumber", 2}}});
        QCOMPARE(LineTable::fillEmptyAmounts(*m_conn), 0);
        QCOMPARE(stored(first), (QStringList{"empty", "empty"}));

        use(m_build);
        QCOMPARE(LineTable::fillEmptyAmounts(*m_conn, second), 1);
        QCOMPARE(stored(first), (QStringList{"empty", "empty"}));
        QCOMPARE(stored(second), QStringList{"2"});
        QCOMPARE(LineTable::fillEmptyAmounts(*m_conn), 1);
        QCOMPARE(stored(first), (QStringList{"10", "empty"})); // beyond the currency range
        use(m_standIn);
        QCOMPARE(LineTable::fillEmptyAmounts(*m_conn), 1);
        QCOMPARE(stored(first).value(0), QString("10"));
        QVERIFY(stored(first).value(1) != "empty");
        QCOMPARE(stored(second), QStringList{"2"});
        QCOMPARE(m_conn->transactionDepth(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLineTable)
#include "tst_linetable.moc"
