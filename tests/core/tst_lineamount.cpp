#include "DataRow.h"
#include "core/AppPaths.h"
#include "core/DatabaseError.h"
#include "core/TableObject.h"
#include "domain/documents/LineAmount.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// Line amounts through the real module library, a stand-in of the same name, and no module at all.
class TestLineAmount : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // One line with the given columns; calculated as the line table does it.
    static QVariant amount(const QVariant& price, const QVariant& number,
                           const QStringList& fields = {"Price", "TNumber", "TMoney"}) {
        QHash<QString, int> index;
        for (int i = 0; i < fields.size(); ++i)
            index.insert(fields[i].toLower(), i);
        QVector<QVariant> values(fields.size());
        values[0] = price;
        values[1] = number;
        values[2] = 123.0; // cleared before every calculation
        RecordView line(index, values);
        CalcLineAmount(line);
        return values.value(2);
    }
    void placeModule(const QString& from) {
        QFile::remove(m_dir.filePath("libdvCalc.so"));
        QVERIFY(QFile::copy(from, m_dir.filePath("libdvCalc.so")));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        AppPaths::setProgramDir(m_dir.path());
    }

    // First, while the folder has no module: amounts are empty and nothing is reported.
    void withoutTheModuleAmountsAreEmpty() {
        QVERIFY(!amount(2.5, 3).isValid());
        QVERIFY(!LineAmountModuleLoaded());
        // A module put in place while the program runs is used from then on.
        placeModule(QStringLiteral(QUOTATION_MODULE));
        QThread::msleep(1100);
        QCOMPARE(amount(2.5, 3).toDouble(), 7.5);
        QVERIFY(LineAmountModuleLoaded());
    }

    void rounding_data() {
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<QVariant>("number");
        QTest::addColumn<double>("expected");
        dataRow("2.5 x 3", QVariant(2.5), QVariant(3.0), 7.5);
        dataRow("0.33333 x 3", QVariant(0.33333), QVariant(3.0), 1.0);
        dataRow("half to even down", QVariant(0.03125), QVariant(1.0), 0.0312);
        dataRow("half to even up", QVariant(0.09375), QVariant(1.0), 0.0938);
        dataRow("negative half", QVariant(-0.03125), QVariant(1.0), -0.0312);
        dataRow("empty price", QVariant(), QVariant(3.0), 0.0);
        dataRow("empty quantity", QVariant(2.5), QVariant(), 0.0);
        dataRow("large", QVariant(999999999.99), QVariant(1000.0), 999999999990.0);
    }
    void rounding() {
        QFETCH(QVariant, price);
        QFETCH(QVariant, number);
        QFETCH(double, expected);
        const QVariant got = amount(price, number);
        QVERIFY(got.isValid()); // an empty value counts as 0: the amount is 0, not empty
        QCOMPARE(got.toDouble(), expected);
    }

    void failuresAreReported() {
        // Beyond the currency range the amount stays empty and the calculation fails.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, amount(1e12, 1e4));
        try {
            amount(1.0, 2.0, {"Price", "Quantity", "TMoney"});
            QFAIL("a missing field must fail");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.message(), QString("Field 'Tnumber' not found"));
        }
    }

    // Last: a stand-in of the same name in another program folder changes every amount.
    void aSubstituteModuleIsUsed() {
        QTemporaryDir other;
        QVERIFY(QFile::copy(QStringLiteral(QUOTATION_SUBSTITUTE_MODULE), other.filePath("libdvCalc.so")));
        AppPaths::setProgramDir(other.path());
        QCOMPARE(amount(2.5, 3).toDouble(), 5.5);
        AppPaths::setProgramDir(m_dir.path());
    }
};

QTEST_GUILESS_MAIN(TestLineAmount)
#include "tst_lineamount.moc"
