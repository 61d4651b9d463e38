/*
 * Checks TableObject, the in-memory row set over one table or query, against what the database
 * actually stores. Most slots open a fresh object through the table helper and write rows either
 * through append/setValue/post or directly with m_conn->exec. They then reopen the table or query
 * the database to confirm values, types, nulls, order and row counts. Filtering, sorting, locate,
 * master links, calculated fields and post hooks are exercised on the loaded rows, and TableModel
 * and FieldBinder are checked to follow the current row and edit state. compareWithDatabase is the
 * shared check that matches every loaded cell against a fresh SELECT.
 */
#include "EngineTest.h"
#include "core/DatabaseError.h"
#include "core/Schema.h"
#include "core/TableObject.h"
#include "widgets/FieldBinder.h"
#include "widgets/TableModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <ctime>
#include <memory>

// Every case runs on the embedded SQLite file and on the PostgreSQL server.
class TestDataset : public EngineTest {
    Q_OBJECT

public:
    TestDataset() : EngineTest(false) {}

private:
    // Opens the object before returning it, so callers always get loaded rows. When used as a
    // temporary, as in table("T_Goods")->recordCount(), the unique_ptr destroys the object at the
    // end of that expression. The new object therefore reads the database afresh and does not
    // share rows with objects still in use.
    std::unique_ptr<TableObject> table(const QString& name) {
        auto t = std::make_unique<TableObject>(m_conn, name);
        t->open();
        return t;
    }

    // Inserts through the object itself, so the posted row joins the loaded rows and becomes
    // current. Callers rely on this: identityIsNeverReused reads and removes the row addGoods just
    // added.
    void addGoods(TableObject& t, const QString& code, const QString& name, double price) {
        t.append();
        t.setValue("Code", code);
        t.setValue("Name", name);
        t.setValue("OutPrice", price);
        t.post();
    }

    // Sets only BillCode, so every other column of the bill stays null; nullsOfEveryKind uses this
    // as its all-null row.
    void addBill(TableObject& bills, const QString& code) {
        bills.append();
        bills.setValue("BillCode", code);
        bills.post();
    }

    // Writes a detail line straight to the database, outside any TableObject, so open objects see
    // it only when they read again. TMoney is always 1, which lets calculatedColumnFromTheHook
    // show that the stored amount is not touched by an edit.
    void addLine(const QString& billCode, double price, double number) {
        m_conn->exec(
            QStringLiteral("INSERT INTO T_BillDetail (BillCode, Price, TNumber, TMoney) VALUES (?, ?, ?, 1)"),
            {billCode, price, number});
    }

    // Every loaded row equals the stored row as the driver reads it, value and type, field by field.
    void compareWithDatabase(TableObject& t) {
        // Stored rows come back in ID order and are compared position by position with the loaded
        // values, so loadedValues must list rows in that same order.
        QSqlQuery q = m_conn->exec(
            QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                .arg(m_conn->dialect().quote(t.tableName()), m_conn->dialect().quote(QStringLiteral("ID"))));
        // The result's column count drives both loops, so SELECT * must yield columns in the same
        // index order as the object's fields; field(i) supplies the kind of column i.
        const int stored = q.record().count();
        // loaded is kept column by column: loaded[i][r] is column i of loaded row r, and
        // loaded[0].size() is the loaded row count.
        QList<QVariantList> loaded;
        for (int i = 0; i < stored; ++i)
            loaded << t.loadedValues(i);
        int r = 0;
        for (; q.next(); ++r) {
            // Guards the index below: a stored row beyond the loaded count fails here instead of
            // reading past the list.
            QVERIFY2(r < loaded[0].size(), "a stored row is missing");
            for (int i = 0; i < stored; ++i) {
                // The raw driver value is converted through Dialect for this column's kind, which
                // gives the value the program is expected to read.
                const QVariant want = Dialect::fromEngine(t.field(i).kind, q.value(i));
                const QVariant got = loaded[i][r];
                // A NaN never equals itself, so two NaN doubles are accepted as a match
                // separately.
                const bool bothNan = want.typeId() == QMetaType::Double &&
                                     got.typeId() == QMetaType::Double && qIsNaN(want.toDouble()) &&
                                     qIsNaN(got.toDouble());
                const QString where = QStringLiteral("row %1 %2: %3 / %4")
                                          .arg(r)
                                          .arg(t.field(i).name, got.toString(), want.toString());
                // Besides equal values, a match needs the same nullness and, for non-null values,
                // the same type id. Equality alone could accept values of different numeric types.
                QVERIFY2(bothNan || (got.isNull() == want.isNull() && got == want &&
                                     (want.isNull() || got.typeId() == want.typeId())),
                         qPrintable(where));
            }
        }
        // Fewer stored rows than loaded ones fail here.
        QCOMPARE(r, loaded[0].size());
    }

private slots:
    // Field and table names are matched in any case by value, setValue and fieldIndex, while
    // field().name keeps the stored spelling. An unknown field name throws DatabaseError.
    void chineseTextAndFieldNamesInAnyCase() {
        auto goods = table("T_Goods");
        goods->append();
        goods->setValue("code", "0100001");
        goods->setValue("NAME", "无缝钢管 Φ89×6");
        goods->setValue("outprice", 12.5);
        goods->post();
        // post fills in the new identity, so the inserted row has an ID above zero.
        QVERIFY(goods->value("id").toLongLong() > 0);

        // Opened under a lower-case table name; this object reads the row from the database, not
        // from goods.
        auto again = table("t_goods");
        QCOMPARE(again->recordCount(), 1);
        QCOMPARE(again->value("Name").toString(), QString("无缝钢管 Φ89×6"));
        QCOMPARE(again->value("OUTPRICE").toDouble(), 12.5);
        QCOMPARE(again->field(again->fieldIndex("outprice")).name, QString("OutPrice"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, again->value("NoSuchField"));
    }

    // A date-time, a bool, a number given as the text 0.13, and a column never set all come back
    // in their own types.
    void typedValuesSurviveTheRoundTrip() {
        auto bills = table("T_Bill");
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
        bills->append();
        bills->setValue("BillCode", "BJ-2026-03-04-0001");
        bills->setValue("addDate", when);
        bills->setValue("AuditOrNot", true);
        bills->setValue("Cass", "0.13");
        bills->post();

        auto again = table("T_Bill");
        QCOMPARE(again->value("addDate").toDateTime(), when);
        // AuditOrNot must read back as a bool, not as an integer 0 or 1.
        QCOMPARE(again->value("AuditOrNot").typeId(), int(QMetaType::Bool));
        QVERIFY(again->value("AuditOrNot").toBool());
        QCOMPARE(again->value("Cass").toDouble(), 0.13);
        QVERIFY(again->value("ValidityDate").isNull());
    }

    // Dates are kept as the wall clock: a station in a zone with summer time sorts, filters and shows
    // the hours around the change as stored, and a station in another zone shows the same texts.
    void datesAcrossATimeZoneChange() {
        // TZ is process-wide. The guard therefore restores the old value, or unsets TZ if there
        // was none, on every exit, including a failing QCOMPARE that returns early. tzset makes
        // the C library pick up each change.
        const QByteArray oldTz = qgetenv("TZ");
        auto restore = qScopeGuard([&] {
            oldTz.isNull() ? qunsetenv("TZ") : qputenv("TZ", oldTz);
            tzset();
        });
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3"); // summer time ends 2026-10-25 03:00 -> 02:00
        tzset();
        // The texts are stored in no particular order. Three of them, 01:59, 02:30 and 03:30, lie
        // around the hour that repeats when summer time ends, so any conversion through UTC would
        // shift or reorder them.
        const QStringList stored{"2026-10-25 03:30:00", "2026-10-25 01:59:00", "2026-10-25 02:30:00",
                                 "2026-03-29 01:30:00", "2026-10-24 23:00:00"};
        auto bills = table("T_Bill");
        for (int i = 0; i < stored.size(); ++i) {
            bills->append();
            bills->setValue("BillCode", QString::number(i));
            bills->setValue("addDate", QDateTime::fromString(stored[i], "yyyy-MM-dd HH:mm:ss"));
            bills->post();
        }
        // Formats addDate for each row in view order, so each comparison checks both the texts and
        // their order.
        auto texts = [](TableObject& t) {
            QStringList out;
            for (int r = 0; r < t.recordCount(); ++r)
                out << t.valueAt(r, t.fieldIndex("addDate")).toDateTime().toString("yyyy-MM-dd HH:mm:ss");
            return out;
        };
        // Reading under UTC: if dates had been converted through the local zone when saved, these
        // texts would no longer match the stored ones.
        qputenv("TZ", "UTC0"); // the other station
        tzset();
        auto again = table("T_Bill");
        QCOMPARE(texts(*again), stored);
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
        // The sort follows the stored wall-clock values: 01:59, 02:30 and 03:30 keep that order,
        // even though the repeated hour makes their order as instants ambiguous.
        again->sortBy("addDate");
        QCOMPARE(texts(*again), (QStringList{stored[3], stored[4], stored[1], stored[2], stored[0]}));
        // One bound is given as text and the other as a QDateTime. Both are taken as wall-clock
        // values, leaving only the 02:30 row inside [02:00, 03:00).
        again->setFilter(
            {{"addDate", FilterCondition::Op::GreaterEqual, "2026-10-25 02:00:00"},
             {"addDate", FilterCondition::Op::Less, QDateTime(QDate(2026, 10, 25), QTime(3, 0))}});
        again->setFiltered(true);
        QCOMPARE(texts(*again), QStringList{stored[2]});
        // A row saved again keeps its date as stored.
        again->edit();
        again->setValue("Tmemo", "改");
        again->post();
        QCOMPARE(m_conn
                     ->exec("SELECT COUNT(*) FROM T_Bill WHERE addDate = ?",
                            {m_conn->dialect().dateParam(QDateTime(QDate(2026, 10, 25), QTime(2, 30)))})
                     .next(),
                 true);
        // A fresh read still has all five rows, so saving neither added nor dropped a row.
        QCOMPARE(table("T_Bill")->recordCount(), stored.size());
    }

    // Nulls of every kind stay null through reading, filtering, sorting and saving another field;
    // an empty text is not a null.
    void nullsOfEveryKind() {
        // N1 has every column but BillCode null. N2 sets the same columns to an empty text, 0,
        // false and a date, so each null check below has a non-null counterpart.
        auto bills = table("T_Bill");
        addBill(*bills, "N1");
        bills->append();
        bills->setValue("BillCode", "N2");
        bills->setValue("Tmemo", "");
        bills->setValue("Cass", 0);
        bills->setValue("AuditOrNot", false);
        bills->setValue("addDate", QDateTime(QDate(2026, 1, 2), QTime(0, 0)));
        bills->post();

        auto again = table("T_Bill");
        // Nulls sort first: N1 (Cass null) comes before N2 (Cass 0).
        again->sortBy("Cass");
        QCOMPARE(again->value("BillCode").toString(), QString("N1")); // nulls first
        for (const char* field : {"Tmemo", "Cass", "AuditOrNot", "addDate", "ValidityDate"})
            QVERIFY2(again->value(field).isNull(), field);
        again->next();
        QCOMPARE(again->value("Tmemo").toString(), QString(""));
        QVERIFY(!again->value("Tmemo").isNull());
        QVERIFY(!again->value("Cass").isNull() && !again->value("AuditOrNot").isNull());
        // An Equal condition with a null value matches only null Cass, which is row N1.
        again->setFilter({{"Cass", FilterCondition::Op::Equal, QVariant()}});
        again->setFiltered(true);
        QCOMPARE(again->recordCount(), 1);
        // IsEmpty accepts both a null and an empty text, so N1 and N2 both pass. The new filter
        // applies at once, because filtering is still on.
        again->setFilter({{"Tmemo", FilterCondition::Op::IsEmpty, {}}});
        QCOMPARE(again->recordCount(), 2);
        again->setFiltered(false);
        // The sort by Cass still holds, so first() is N1 again. The query below checks that saving
        // Maker on N1 left all of its other columns null.
        again->first();
        again->edit();
        again->setValue("Maker", "张三");
        again->post();
        QSqlQuery q = m_conn->exec(
            "SELECT COUNT(*) FROM T_Bill WHERE BillCode = 'N1' AND Tmemo IS NULL AND Cass IS NULL "
            "AND AuditOrNot IS NULL AND addDate IS NULL");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // Long texts and texts that repeat in some rows and not in others come back as stored, also after
    // thousands of rows and after edits.
    void longAndRepeatedTexts() {
        QString longText;
        // Each of the 20000 pieces carries an apostrophe, a double quote and a semicolon, giving a
        // very long text full of characters that need quoting in SQL.
        for (int i = 0; i < 20000; ++i)
            longText += QStringLiteral("长文本'\"%1;").arg(i);
        // All 6000 rows go in through direct SQL inside one transaction. Names repeat on every
        // third row (i % 3 == 0), units alternate with parity, and only row 4320 carries the long
        // memo. 4320 is even and divisible by 3, so its name is 同名 and its unit is 个.
        m_conn->inTransaction([&] {
            for (int i = 0; i < 6000; ++i)
                m_conn->exec("INSERT INTO T_Goods (Code, Name, Units, TMemo) VALUES (?, ?, ?, ?)",
                             {QStringLiteral("G%1").arg(i, 5, 10, QChar(u'0')),
                              i % 3 == 0 ? QString("同名") : QStringLiteral("货物%1").arg(i),
                              i % 2 ? QString("支") : QString("个"), i == 4320 ? longText : QVariant()});
        });
        auto goods = table("T_Goods");
        QCOMPARE(goods->recordCount(), 6000);
        QVERIFY(goods->locate({"Code"}, {"G04320"}));
        QCOMPARE(goods->value("TMemo").toString(), longText);
        QCOMPARE(goods->value("Name").toString(), QString("同名"));
        QCOMPARE(goods->value("Units").toString(), QString("个"));
        // Edits G04320's unit and memo. G05999 is then checked: 5999 % 3 = 2 gives it its own
        // name, and since it is odd its unit is 支. The reopen below confirms that the edit was
        // stored.
        goods->edit();
        goods->setValue("Units", "支");
        goods->setValue("TMemo", longText + "尾");
        goods->post();
        QVERIFY(goods->locate({"Code"}, {"G05999"}));
        QCOMPARE(goods->value("Name").toString(), QString("货物5999"));
        QCOMPARE(goods->value("Units").toString(), QString("支"));
        auto again = table("T_Goods");
        QVERIFY(again->locate({"Code"}, {"G04320"}));
        QCOMPARE(again->value("TMemo").toString(), longText + "尾");
        QCOMPARE(again->value("Units").toString(), QString("支"));
    }

    // A saved row is written into the loaded rows: the table is not read again, so a row another
    // station added meanwhile is not there yet, and the saved row keeps its place and new version.
    void savedRowIsUpdatedInPlace() {
        auto goods = table("T_Goods");
        addGoods(*goods, "A", "甲", 1);
        addGoods(*goods, "B", "乙", 2);
        goods->first();
        // Inserted directly, as another station would do; the post below must not bring this row
        // into goods.
        m_conn->exec("INSERT INTO T_Goods (Code, Name) VALUES ('C', '丙')"); // another station's row
        goods->edit();
        goods->setValue("Name", "甲改");
        goods->post();
        QCOMPARE(goods->recordCount(), 2);
        QCOMPARE(goods->recNo(), 0);
        QCOMPARE(goods->value("Name").toString(), QString("甲改"));
        // kRowVersion is 1 for a freshly inserted row (see appendRowsInOneUnit), and this save
        // raised it to 2.
        QCOMPARE(goods->value(kRowVersion).toLongLong(), 2);
        goods->edit(); // the version in memory is the stored one: a second save is not refused
        goods->setValue("OutPrice", 5);
        goods->post();
        // A fresh read sees all three rows, including the one inserted directly.
        QCOMPARE(table("T_Goods")->recordCount(), 3);
    }

    // Many rows go in as one unit: the views are reset once at the end with the current row kept, and
    // a refused row stores none and leaves the view as it was.
    void appendRowsInOneUnit() {
        auto goods = table("T_Goods");
        addGoods(*goods, "A", "甲", 1);
        TableModel model(goods.get());
        int resets = 0, changes = 0;
        connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changes; });
        int n = 0;
        // appendRows calls the callback until it returns false; each call fills one row in the
        // order of the listed columns. With n running from 0 to 499, 500 rows are stored, and the
        // call returns that count.
        const int stored = goods->appendRows({"Code", "Name", "OutPrice"}, [&](QVariantList& row) {
            if (n == 500)
                return false;
            row << QStringLiteral("B%1").arg(n) << QStringLiteral("批量'%1").arg(n) << n * 0.5;
            ++n;
            return true;
        });
        QCOMPARE(stored, 500);
        // The model gets one reset and no per-row dataChanged signals.
        QCOMPARE(resets, 1);
        QCOMPARE(changes, 0);
        QCOMPARE(model.rowCount(), 501);
        // The current row stays A, the row that was current before the batch.
        QCOMPARE(goods->value("Code").toString(), QString("A"));
        QVERIFY(goods->locate({"Code"}, {"B499"}));
        // B499 got OutPrice 499 * 0.5 = 249.5.
        QCOMPARE(goods->value("OutPrice").toDouble(), 249.5);
        QCOMPARE(goods->value(kRowVersion).toLongLong(), 1);

        n = 0;
        resets = 0;
        // The third generated row repeats code A, which is already stored. The test expects
        // DatabaseError for the whole call, with C0 and C1 not stored either.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, goods->appendRows({"Code", "Name"}, [&](QVariantList& row) {
            if (n == 3)
                return false;
            row << (n == 2 ? QString("A") : QStringLiteral("C%1").arg(n)) << "新";
            ++n;
            return true;
        }));
        // No reset, and 501 rows both in the model and in a fresh read: the refused batch left
        // nothing behind.
        QCOMPARE(resets, 0);
        QCOMPARE(model.rowCount(), 501);
        QCOMPARE(table("T_Goods")->recordCount(), 501);
    }

    // Conditions given in one setFilter must all hold. Each setFilter replaces the previous set
    // and applies at once while filtering is on.
    void localFiltersCombineAndKeepTheText() {
        auto goods = table("T_Goods");
        addGoods(*goods, "0100001", "钢管", 10);
        addGoods(*goods, "0100002", "O'Brien 阀门", 20);
        addGoods(*goods, "0200001", "钢管接头", 30);
        addGoods(*goods, "0200002", "阀门", 40);

        using Op = FilterCondition::Op;
        // Only 0200001 has both the 02 prefix and 钢管 in its name; 0100001 has the name but not the
        // prefix.
        goods->setFilter({{"code", Op::StartsWith, "02"}, {"Name", Op::Contains, "钢管"}});
        goods->setFiltered(true);
        QCOMPARE(goods->recordCount(), 1);
        QCOMPARE(goods->value("Code").toString(), QString("0200001"));

        goods->setFilter({{"Name", Op::Contains, "o'brien"}}); // an apostrophe is plain text; case ignored
        QCOMPARE(goods->recordCount(), 1);
        QCOMPARE(goods->value("Code").toString(), QString("0100002"));

        // A number bound and a text bound combine: 20 <= OutPrice < 40 keeps the rows priced 20
        // and 30.
        goods->setFilter({{"OutPrice", Op::GreaterEqual, 20}, {"OutPrice", Op::Less, "40"}});
        QCOMPARE(goods->recordCount(), 2);

        goods->setFiltered(false);
        QCOMPARE(goods->recordCount(), 4);
        // Both calls sit inside the check, so the DatabaseError for the unknown field may come
        // from either setFilter or setFiltered.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, goods->setFilter({{"Nope", Op::Equal, 1}});
                                 goods->setFiltered(true));
    }

    void locateExactAndPartialKey() {
        auto goods = table("T_Goods");
        addGoods(*goods, "AB-100", "甲", 1);
        addGoods(*goods, "ab-200", "乙", 2);
        addGoods(*goods, "AB-300", "丙", 3);
        goods->first();

        // Without flags, locate needs the whole value to match, so the prefix AB-2 finds no row.
        QVERIFY(!goods->locate({"Code"}, {"AB-2"}));
        QCOMPARE(goods->recNo(), 0); // a failed locate leaves the current row
        // ab-200 is stored in lower case, so the prefix AB-2 matches it only with CaseInsensitive
        // added.
        QVERIFY(goods->locate({"Code"}, {"AB-2"}, TableObject::PartialKey | TableObject::CaseInsensitive));
        QCOMPARE(goods->value("Name").toString(), QString("乙"));
        // PartialKey alone compares case-sensitively; AB-300 matches the prefix as written.
        QVERIFY(goods->locate({"Code"}, {"AB-3"}, TableObject::PartialKey));
        QCOMPARE(goods->value("Name").toString(), QString("丙"));
        // With several fields, every value must match: AB-100 with 1 finds row 0, and AB-100 with
        // 2 finds no row.
        QVERIFY(goods->locate({"code", "OutPrice"}, {"AB-100", 1}));
        QCOMPARE(goods->recNo(), 0);
        QVERIFY(!goods->locate({"code", "OutPrice"}, {"AB-100", 2}));
    }

    void linesFollowTheirHeader() {
        auto bills = table("T_Bill");
        addBill(*bills, "BJ-1");
        addBill(*bills, "BJ-2");
        addLine("BJ-1", 1, 1);
        addLine("BJ-2", 2, 2);
        addLine("BJ-2", 3, 3);

        TableObject lines(m_conn, "T_BillDetail");
        // The two field names differ only in case and still link BillCode to BillCode.
        lines.setMasterLink(bills.get(), "BillCode", "billcode");
        bills->first();
        lines.open();
        QCOMPARE(lines.recordCount(), 1);
        // Moving the header selects the lines again: BJ-2 has two.
        bills->next();
        QCOMPARE(lines.recordCount(), 2);
        QCOMPARE(lines.value("BillCode").toString(), QString("BJ-2"));

        lines.append(); // a new line takes its header's code
        QCOMPARE(lines.value("BillCode").toString(), QString("BJ-2"));
        lines.setValue("GoodsName", "新行");
        lines.post();
        // The new line was stored under BJ-2, so BJ-1 still has one line and BJ-2 now has three.
        bills->first();
        QCOMPARE(lines.recordCount(), 1);
        bills->last();
        QCOMPARE(lines.recordCount(), 3);

        // Lines opened before their header read the header first and follow its first row.
        TableObject header(m_conn, "T_Bill");
        TableObject detail(m_conn, "T_BillDetail");
        detail.setMasterLink(&header, "BillCode", "BillCode");
        detail.open();
        // Opening the detail also opened its header.
        QVERIFY(header.isActive());
        QCOMPARE(detail.recordCount(), 1);
        // Price 1 belongs to the single BJ-1 line, so the header stands on BJ-1.
        QCOMPARE(detail.value("Price").toDouble(), 1.0);
    }

    void calculatedColumnFromTheHook() {
        // BJ-9 has no header row; the line exists only in T_BillDetail, with price 2.5 and number
        // 4.
        addLine("BJ-9", 2.5, 4);
        TableObject lines(m_conn, "T_BillDetail");
        // The calculated field is declared before open, and onCalcFields computes it for each row.
        lines.addCalculatedField("CalcMoney", ColumnKind::Number);
        lines.onCalcFields = [](RecordView& r) {
            r.setValue("CalcMoney", r.value("Price").toDouble() * r.value("TNumber").toDouble());
        };
        lines.open();
        // 2.5 * 4 = 10, read through a lower-case field name.
        QCOMPARE(lines.value("calcmoney").toDouble(), 10.0);
        lines.edit();
        // Changing TNumber while editing recalculates at once: 2.5 * 10 = 25.
        lines.setValue("TNumber", 10);
        QCOMPARE(lines.value("CalcMoney").toDouble(), 25.0);
        // A calculated field cannot be set directly.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, lines.setValue("CalcMoney", 1));
        lines.post();
        // The stored amount is never written by editing the line.
        QSqlQuery q = m_conn->exec(QStringLiteral("SELECT TMoney, TNumber FROM T_BillDetail"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 1.0);
        QCOMPARE(q.value(1).toDouble(), 10.0);
    }

    void postHooksRunAndCanRefuse() {
        auto goods = table("T_Goods");
        QStringList calls;
        goods->beforePost = [&](TableObject& t) {
            calls << "before";
            if (t.value("Name").toString().isEmpty())
                throw DatabaseError("名称不能为空");
        };
        goods->afterPost = [&](TableObject& t) { calls << "after:" + t.value("ID").toString(); };

        goods->append();
        goods->setValue("Code", "X1");
        // beforePost throws because Name is empty; post passes the DatabaseError on to the caller.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, goods->post());
        QCOMPARE(goods->state(), DataState::Insert); // nothing lost: still inserting
        goods->setValue("Name", "有名");
        goods->post();
        QCOMPARE(goods->state(), DataState::Browse);
        // The calls are before (refused), before and after, three in all, and afterPost already
        // sees the new ID.
        QCOMPARE(calls.size(), 3);
        QVERIFY(calls[2].startsWith("after:"));
        QCOMPARE(table("T_Goods")->recordCount(), 1);
    }

    void editCancelAndRemove() {
        auto goods = table("T_Goods");
        addGoods(*goods, "A", "甲", 1);
        addGoods(*goods, "B", "乙", 2);
        goods->first();
        goods->edit();
        goods->setValue("Name", "改");
        // cancel restores the loaded values of the edited row.
        goods->cancel();
        QCOMPARE(goods->value("Name").toString(), QString("甲"));
        goods->append();
        // Cancelling an append drops the unsaved row, so the count stays 2.
        goods->cancel();
        QCOMPARE(goods->recordCount(), 2);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, goods->setValue("Name", "x")); // browsing
        goods->last();
        // remove deletes the current row from both the loaded rows and the database.
        goods->remove();
        QCOMPARE(goods->recordCount(), 1);
        QCOMPARE(table("T_Goods")->recordCount(), 1);
    }

    void identityIsNeverReused() {
        auto goods = table("T_Goods");
        addGoods(*goods, "A", "甲", 1);
        addGoods(*goods, "B", "乙", 2);
        // B, just added, is current and has the highest ID; that ID is removed next.
        const qlonglong removed = goods->value("ID").toLongLong();
        goods->remove();
        addGoods(*goods, "C", "丙", 3);
        // The next insert gets an ID larger than the freed one.
        QVERIFY(goods->value("ID").toLongLong() > removed);
    }

    void databaseDefaultsAreReadBack() {
        auto ops = table("Operator");
        ops->append();
        ops->setValue("Name", "新人");
        ops->post();
        // Type is never set, so this value comes from the column's database default and is already
        // in the object after post.
        QCOMPARE(ops->value("Type").toString(), QString("操作员"));
        QCOMPARE(table("Operator")->value("Type").toString(), QString("操作员"));
    }

    void queryWithNamedParameters() {
        auto goods = table("T_Goods");
        addGoods(*goods, "A", "甲", 1);
        addGoods(*goods, "B", "乙", 2);
        TableObject q(m_conn, "qryAll");
        // With setSql the object runs a query instead of reading a table. :MinPrice is bound by
        // name, so only B, priced 2, passes the 1.5 bound.
        q.setSql("select Code from T_Goods where OutPrice > :MinPrice order by Code");
        q.setParam("MinPrice", 1.5);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value("code").toString(), QString("B"));
        // A query result cannot take new rows.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.append());
    }

    void modelAndBinderFollowTheRowAndState() {
        auto goods = table("T_Goods");
        addGoods(*goods, "A", "甲", 1);
        addGoods(*goods, "B", "乙", 2);
        TableModel model(goods.get());
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(1, goods->fieldIndex("Name")), Qt::DisplayRole).toString(),
                 QString("乙"));

        // The binder reaches the table through a DataSource. The line edit shows Name from the
        // current row and is read-only while the table is browsing.
        DataSource ds(goods.get());
        FieldBinder binder(&ds);
        QLineEdit edit;
        binder.bind(&edit, "Name");
        goods->first();
        QCOMPARE(edit.text(), QString("甲"));
        QVERIFY(edit.isReadOnly());
        goods->edit();
        QVERIFY(!edit.isReadOnly());
        // Each keystroke is written into the row at once, so Name reads 甲X even before post.
        QTest::keyClicks(&edit, "X");
        QCOMPARE(goods->value("Name").toString(), QString("甲X"));
        goods->post();
        // Moving to the next row refreshes the editor's text.
        goods->next();
        QCOMPARE(edit.text(), QString("乙"));

        // Editing through the grid's model enters the edit state on that row.
        QVERIFY(model.setData(model.index(0, goods->fieldIndex("Name")), "戊", Qt::EditRole));
        QCOMPARE(goods->state(), DataState::Edit);
        QCOMPARE(goods->recNo(), 0);
        goods->post();
        QCOMPARE(table("T_Goods")->value("Name").toString(), QString("戊"));
        // The model does not offer ID as an editable cell.
        QVERIFY(!(model.flags(model.index(0, goods->fieldIndex("ID"))) & Qt::ItemIsEditable));
    }

    // A text column whose every text is empty: the empty text read back is still a text, so copying
    // it stores an empty text and not a null.
    void emptyTextIsCopiedAsEmpty() {
        // Name is an empty text and TMemo is left null; the copy must keep that difference.
        m_conn->exec("INSERT INTO T_Goods (Code, Name) VALUES ('A', '')");
        auto goods = table("T_Goods");
        const QVariant name = goods->value("Name"), memo = goods->value("TMemo");
        // isNull on the QString tells an empty text apart from a null one.
        QVERIFY(!name.toString().isNull());
        goods->append();
        goods->setValue("Code", "B");
        goods->setValue("Name", name);
        goods->setValue("TMemo", memo);
        goods->post();
        QSqlQuery q = m_conn->exec("SELECT COUNT(*) FROM T_Goods WHERE Name = '' AND TMemo IS NULL");
        QVERIFY(q.next());
        // Both the original row and the copy match, so the empty text stayed empty and the null
        // stayed null.
        QCOMPARE(q.value(0).toInt(), 2);
    }

    // A search the database cannot run (a number field, a calculated text) is matched on the rows
    // read, also on a table that was never opened.
    void databaseSearchOnFieldsThatAreNoStoredTexts() {
        using Op = FilterCondition::Op;
        auto goods = table("T_Goods");
        addGoods(*goods, "A1", "甲", 12.5);
        addGoods(*goods, "B2", "乙", 3);
        TableObject closed(m_conn, "T_Goods");
        // selectInDatabase also works on an object never opened. Contains on a number field
        // matches the text 12.5 of A1 only.
        closed.selectInDatabase({{"OutPrice", Op::Contains, "12"}});
        QCOMPARE(closed.recordCount(), 1);
        QCOMPARE(closed.value("Code").toString(), QString("A1"));
        // Runs once with the object already open and once without, so both paths are covered for a
        // calculated field.
        for (bool openFirst : {true, false}) {
            TableObject labelled(m_conn, "T_Goods");
            labelled.addCalculatedField("Label", ColumnKind::Text);
            labelled.onCalcFields = [](RecordView& r) {
                r.setValue("Label", r.value("Code").toString() + r.value("Name").toString());
            };
            if (openFirst)
                labelled.open();
            // The match ignores case: b2乙 finds the Label B2乙.
            labelled.selectInDatabase({{"Label", Op::Contains, "b2乙"}});
            QCOMPARE(labelled.recordCount(), 1);
            QCOMPARE(labelled.value("Code").toString(), QString("B2"));
        }
    }

    // A query whose ID is not an integer column stays on its row when read again.
    void refreshOfAQueryWithATextId() {
        auto goods = table("T_Goods");
        for (const char* code : {"A", "B", "C"})
            addGoods(*goods, code, code, 1);
        TableObject query(m_conn, "T_Goods");
        // ID is cast to text, so this query's ID is not an integer column.
        query.setSql("SELECT CAST(ID AS TEXT) AS ID, Code FROM T_Goods ORDER BY Code");
        query.open();
        query.moveTo(1);
        // refresh reads the query again and must return to row 1, which is B.
        query.refresh();
        QCOMPARE(query.recNo(), 1);
        QCOMPARE(query.value("Code").toString(), QString("B"));
    }

    // A column the program does not know (added to the database by hand) is read as the driver
    // types it, on both engines.
    void unknownColumnKeepsItsType() {
        // Extra is added by hand, outside the schema the program knows, and its values are filled
        // directly.
        m_conn->exec("ALTER TABLE T_Goods ADD COLUMN Extra INTEGER");
        m_conn->exec("INSERT INTO T_Goods (Code, Extra) VALUES ('A', 10), ('B', 9)");
        auto goods = table("T_Goods");
        const int extra = goods->fieldIndex("Extra");
        // The kind comes from the driver, so an INTEGER column reads as Integer.
        QCOMPARE(goods->field(extra).kind, ColumnKind::Integer);
        goods->sortBy(goods->field(extra).name);
        goods->first();
        // Sorting by Extra is numeric: B (9) comes before A (10).
        QCOMPARE(goods->value("Code").toString(), QString("B"));
        compareWithDatabase(*goods);
    }

    // Not-a-number and infinity are refused: the embedded file would store a null, the server "NaN".
    void numbersThatAreNoNumbersAreRefused() {
        auto goods = table("T_Goods");
        addGoods(*goods, "A", "甲", 1);
        goods->edit();
        // NaN and infinity are refused whether given as text or as a double, and OutPrice keeps
        // its value of 1.
        for (const QVariant& v : {QVariant("nan"), QVariant("-inf"), QVariant(qQNaN()), QVariant(qInf())})
            QVERIFY_THROWS_EXCEPTION(DatabaseError, goods->setValue("OutPrice", v));
        QCOMPARE(goods->value("OutPrice").toDouble(), 1.0);
        // Extreme but finite values are accepted. Both a fresh read and the object that posted
        // them are then compared with the database.
        goods->setValue("OutPrice", -1.5e300);
        goods->setValue("InPrice", 1e-300);
        goods->post();
        compareWithDatabase(*table("T_Goods"));
        compareWithDatabase(*goods);
    }

    // Values of another type stored by hand in the embedded file read as the driver reads them.
    void handStoredValuesReadAsTheDriverReadsThem() {
        // Skipped on other engines, where a column holds only values of its own type.
        if (m_conn->dialect().name() != QStringLiteral("SQLite"))
            QSKIP("only the embedded file keeps a value of another type than its column's");
        // Each literal goes into a date, a number, a bool and a text column alike, and into the
        // two FieldShow columns, so every stored value is read under each of these column kinds.
        const QStringList values{"NULL",
                                 "''",
                                 "'abc'",
                                 "'2026-02-30 10:00:00'",
                                 "'2026-01-02'",
                                 "'2026-01-02 10:00:00.123'",
                                 "'2026-01-02T10:00:00'",
                                 "'0099-01-01 00:00:00'",
                                 "'10000-01-01 00:00:00'",
                                 "'t'",
                                 "'yes'",
                                 "'1'",
                                 "' 12 '",
                                 "'nan'",
                                 "'1e400'",
                                 "20260102",
                                 "-9223372036854775808",
                                 "2461000.5",
                                 "1e308",
                                 "X'E794B2'"};
        for (int i = 0; i < values.size(); ++i) {
            // The literals are written into the SQL text rather than bound, so the database stores
            // each one as it parses that literal.
            m_conn->exec(QStringLiteral("INSERT INTO T_Bill (BillCode, addDate, Cass, AuditOrNot, Tmemo) "
                                        "VALUES ('%1', %2, %2, %2, %2)")
                             .arg(i)
                             .arg(values[i]));
            m_conn->exec(
                QStringLiteral("INSERT INTO FieldShow (TableName, ShowID, width) VALUES ('%1', %2, %2)")
                    .arg(i)
                    .arg(values[i]));
        }
        compareWithDatabase(*table("T_Bill"));
        compareWithDatabase(*table("FieldShow"));
    }

    // Thousands of rows whose texts first repeat and then do not, edited, removed from the middle,
    // filtered and sorted; an insert cancelled in that view; the rows stay the stored ones.
    void manyRowsEditedRemovedFilteredAndSorted() {
        using Op = FilterCondition::Op;
        // Codes run from G00000 to G05999. The first 4096 names are 同 and the rest are 名 followed
        // by the index, while OutPrice falls from 6000 down to 1.
        m_conn->inTransaction([&] {
            for (int i = 0; i < 6000; ++i)
                m_conn->exec("INSERT INTO T_Goods (Code, Name, OutPrice) VALUES (?, ?, ?)",
                             {QStringLiteral("G%1").arg(i, 5, 10, QChar(u'0')),
                              i < 4096 ? QString("同") : QStringLiteral("名%1").arg(i), 6000 - i});
        });
        auto goods = table("T_Goods");
        // G00010 leaves the 同 group, G05000 joins it, and G05001 takes the same name as G05002.
        const QList<std::pair<const char*, const char*>> edits{
            {"G00010", "改10"}, {"G05000", "同"}, {"G05001", "名5002"}};
        for (const auto& [code, name] : edits) {
            QVERIFY(goods->locate({"Code"}, {code}));
            goods->edit();
            goods->setValue("Name", name);
            goods->post();
        }
        // Removes G03000 (同) and G04500 (名4500): 6000 - 2 = 5998 rows remain.
        for (const char* code : {"G03000", "G04500"}) {
            QVERIFY(goods->locate({"Code"}, {code}));
            goods->remove();
        }
        QCOMPARE(goods->recordCount(), 5998);
        goods->setFilter({{"Name", Op::Equal, "同"}});
        goods->setFiltered(true);
        // The 同 rows number 4096, minus G00010 (renamed), minus G03000 (removed), plus G05000 =
        // 4095.
        QCOMPARE(goods->recordCount(), 4095);
        // Ascending OutPrice puts G05000, priced 1000, first; every other 同 row is below index
        // 4096 and costs more.
        goods->sortBy("OutPrice");
        goods->first();
        QCOMPARE(goods->value("Code").toString(), QString("G05000"));
        // G00001 has the second-highest price, 5999, so it sits at position 4093 of 0 to 4094.
        QVERIFY(goods->locate({"Code"}, {"G00001"}));
        QCOMPARE(goods->recNo(), 4093);
        QCOMPARE(goods->value("OutPrice").toDouble(), 5999.0);
        goods->append();
        goods->setValue("Code", "NEW");
        goods->cancel();
        // The cancelled insert leaves 4095 rows with the sort intact, and the last row is G00000,
        // priced 6000.
        QCOMPARE(goods->recordCount(), 4095);
        goods->last();
        QCOMPARE(goods->value("Code").toString(), QString("G00000"));
        // Replaces the 同 filter. The matches are G05001 (now 名5002) and G05002 to G05009: 9 rows.
        // 名500 itself was index 500, which is named 同.
        goods->setFilter({{"Name", Op::StartsWith, "名500"}});
        QCOMPARE(goods->recordCount(), 9);
        compareWithDatabase(*goods);
        // After reading the table again, the loaded rows must still match the stored ones.
        goods->refresh();
        compareWithDatabase(*goods);
    }

    // Calls in an unusual order: a search before the table is open, turning the filter off twice,
    // a search while a row is edited (refused, the row kept), rows appended while a row is edited
    // (the row is saved first), and closing a table that was searched.
    void callsOutOfOrder() {
        using Op = FilterCondition::Op;
        TableObject goods(m_conn, "T_Goods");
        // Turning the filter off on an object never opened is accepted.
        goods.setFiltered(false);
        // The search opens the object; the table is still empty here.
        goods.selectInDatabase({{"Code", Op::Contains, "a"}});
        QVERIFY(goods.isActive());
        QCOMPARE(goods.recordCount(), 0);
        addGoods(goods, "A1", "甲", 1);
        addGoods(goods, "B1", "乙", 2);
        // Turning the filter off twice in a row leaves both rows visible.
        goods.setFiltered(false);
        goods.setFiltered(false);
        QCOMPARE(goods.recordCount(), 2);
        // Edits the current row, B1, which was the last one posted.
        goods.edit();
        goods.setValue("Name", "改");
        // Searching while a row is being edited is refused; the edit state, the unfiltered view
        // and the unsaved name are all kept.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, goods.selectInDatabase({{"Code", Op::Contains, "b"}}));
        QCOMPARE(goods.state(), DataState::Edit);
        QVERIFY(!goods.filtered());
        QCOMPARE(goods.value("Name").toString(), QString("改"));
        int n = 0;
        // With an edit pending, appendRows first saves the edited row and then stores C0 and C1,
        // returning 2.
        QCOMPARE(goods.appendRows({"Code"},
                                  [&](QVariantList& row) {
                                      if (n == 2)
                                          return false;
                                      row << QStringLiteral("C%1").arg(n++);
                                      return true;
                                  }),
                 2);
        compareWithDatabase(goods);
        // The prefix c finds C0 and C1 regardless of case.
        goods.selectInDatabase({{"Code", Op::StartsWith, "c"}});
        QCOMPARE(goods.recordCount(), 2);
        // Closing and opening again keeps the search, so two rows are still shown.
        goods.close();
        goods.open();
        QCOMPARE(goods.recordCount(), 2);
        // Turning the filter off shows all four rows.
        goods.setFiltered(false);
        QCOMPARE(goods.recordCount(), 4);
    }
};

// Runs every private slot of TestDataset as a test case.
QTEST_MAIN(TestDataset)
#include "tst_dataset.moc"
