#include "DataRow.h"
#include "EngineTest.h"
#include "core/ClearActions.h"
#include "core/DatabaseBuilder.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Schema.h"
#include "core/SchemaUpgrade.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

// Numbered schema upgrades on both engines: a database of the build before stored versions reaches
// the same schema as a new one without losing a row; a failed step changes nothing; a newer
// database is refused; two stations starting at once upgrade once.
class TestUpgrade : public EngineTest {
    Q_OBJECT

public:
    TestUpgrade() : EngineTest(TestDb::Content::Empty) {}

private:
    bool server() const { return m_conn->settings().mode == ConnectionSettings::Mode::Server; }

    static QStringList indexNames(DbConnection& conn) {
        const bool pg = conn.settings().mode == ConnectionSettings::Mode::Server;
        QSqlQuery q = conn.exec(
            pg ? "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND indexname NOT "
                 "LIKE '%_pkey'"
               : "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%'");
        QStringList out;
        while (q.next())
            out << q.value(0).toString().toLower();
        out.sort();
        return out;
    }
    static QStringList tableNames(DbConnection& conn) {
        QStringList out;
        for (const TableDef& t : Schema::tables())
            if (conn.exec(conn.dialect().tableExistsQuery(), {t.name}).next())
                out << t.name;
        return out;
    }
    // Every table with its columns, as the engine reports them.
    static QStringList columnsOfTables(DbConnection& conn) {
        QStringList out;
        for (const QString& table : tableNames(conn)) {
            QSqlQuery q =
                conn.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(conn.dialect().quote(table)));
            QStringList cols;
            for (int i = 0; i < q.record().count(); ++i)
                cols << q.record().fieldName(i).toLower();
            cols.sort();
            out << table + u':' + cols.join(u',');
        }
        return out;
    }
    int count(const QString& sql) {
        QSqlQuery q = m_conn->exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }
    // A database of an earlier version made from this build's: what later steps add is taken away
    // again (shipped rows of the later steps too), and the version set back.
    void makeVersion(int version, bool withRows) {
        const Dialect& d = m_conn->dialect();
        m_conn->inTransaction([&] {
            if (withRows)
                DatabaseBuilder::build(*m_conn, TestDb::shippedRowsPath());
            else
                DatabaseBuilder::createSchema(*m_conn);
            for (const IndexDef& i : Schema::indexes())
                if (i.since > version)
                    m_conn->exec("DROP INDEX " + d.quote(i.name()));
            for (const TableDef& t : Schema::tables())
                for (const ColumnDef& c : t.columns)
                    if (c.since > version)
                        m_conn->exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                                         .arg(d.quote(t.name), d.quote(c.name)));
            if (version < 4)
                m_conn->exec("DELETE FROM Other WHERE Type = '业务状态' AND Name = '已修订'");
            m_conn->exec("UPDATE SchemaVersion SET Version = ?", {version});
        });
    }
    // Every row of a table as text, in ID order, in the columns it had at the schema version.
    QStringList rowsAsOf(const QString& table, int version) {
        const Dialect& d = m_conn->dialect();
        QStringList columns;
        for (const ColumnDef& c : Schema::table(table)->columns)
            if (c.since <= version)
                columns << d.quote(c.name);
        QSqlQuery q = m_conn->exec(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(columns.join(u','), d.quote(table)));
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < columns.size(); ++i)
                cells << q.value(i).toString();
            out << cells.join(u'|');
        }
        return out;
    }
    void addRowsOfTheOldBuild() {
        m_conn->exec(
            "INSERT INTO T_Bill (BillCode, Identifier, CoutName, addDate) VALUES ('BJ-1', 'BJ', '客户', ?)",
            {m_conn->dialect().dateParam(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)))});
        m_conn->exec("INSERT INTO T_BillDetail (BillCode, GoodsName, Price) VALUES ('BJ-1', '货物', 12.5)");
        m_conn->exec("INSERT INTO Operator (Name, PassWord) VALUES ('zhang', 'x')");
        m_conn->exec("INSERT INTO Operator (Name, PassWord) VALUES ('zhang', 'y')"); // allowed then
    }

private slots:
    void previousBuildReachesTheNewSchema() {
        TestDb::createPreviousBuildSchema(*m_conn);
        addRowsOfTheOldBuild();
        QCOMPARE(SchemaUpgrade::storedVersion(*m_conn), 1);

        QCOMPARE(SchemaUpgrade::upgrade(*m_conn), 1);
        QCOMPARE(SchemaUpgrade::storedVersion(*m_conn), SchemaUpgrade::currentVersion());
        QCOMPARE(m_conn->transactionDepth(), 0);

        // The same tables and indexes as a database made new by this build.
        TestDb::Fresh fresh(server(), TestDb::Content::Schema);
        QCOMPARE(indexNames(*m_conn), indexNames(fresh.conn()));
        QCOMPARE(tableNames(*m_conn), tableNames(fresh.conn()));
        QCOMPARE(columnsOfTables(*m_conn), columnsOfTables(fresh.conn()));
        QVERIFY(indexNames(*m_conn).contains("ix_t_billdetail_billcode"));
        QCOMPARE(SchemaUpgrade::storedVersion(fresh.conn()), SchemaUpgrade::currentVersion());

        // Every row is still there, as written.
        QSqlQuery q = m_conn->exec("SELECT CoutName, addDate FROM T_Bill WHERE BillCode = 'BJ-1'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("客户"));
        QCOMPARE(Dialect::fromEngine(ColumnKind::Date, q.value(1)).toDateTime(),
                 QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(count("SELECT count(*) FROM T_BillDetail WHERE BillCode = 'BJ-1' AND Price = 12.5"), 1);
        // The second operator of one name is renamed, not dropped; old rows start at row version 1.
        QSqlQuery ops = m_conn->exec("SELECT Name, PassWord, RowVersion FROM Operator ORDER BY ID");
        QStringList names;
        while (ops.next())
            names << ops.value(0).toString() + u'/' + ops.value(1).toString() + u'/' +
                         ops.value(2).toString();
        QCOMPARE(names.size(), 2);
        QCOMPARE(names[0], QString("zhang/x/1"));
        QVERIFY2(QRegularExpression("^zhang \\(\\d+\\)/y/1$").match(names[1]).hasMatch(),
                 qPrintable(names[1]));
        QCOMPARE(count("SELECT RowVersion FROM T_BillDetail"), 1);

        // A second start finds nothing to do.
        QCOMPARE(SchemaUpgrade::upgrade(*m_conn), SchemaUpgrade::currentVersion());
        QCOMPARE(count("SELECT count(*) FROM SchemaVersion"), 1);
    }

    // The new name of a second operator may already be taken, and a name may hold "%2": every
    // operator is kept under a name of its own, and the names that were unique stay as they were.
    void duplicateOperatorsWhoseNewNameIsTaken() {
        TestDb::createPreviousBuildSchema(*m_conn);
        const QList<std::pair<QVariant, QString>> rows{{"zhang", "a"},
                                                       {"zhang", "b"},
                                                       {"zhang (2)", "c"},
                                                       {"li%2", "d"},
                                                       {"li%2", "e"},
                                                       {QVariant(QMetaType::fromType<QString>()), "f"},
                                                       {QVariant(QMetaType::fromType<QString>()), "g"}};
        for (const auto& [name, password] : rows)
            m_conn->exec("INSERT INTO Operator (Name, PassWord) VALUES (?, ?)", {name, password});
        try {
            SchemaUpgrade::upgrade(*m_conn);
        } catch (const DatabaseError& e) {
            QFAIL(qPrintable(e.message()));
        }
        QCOMPARE(SchemaUpgrade::storedVersion(*m_conn), SchemaUpgrade::currentVersion());
        QMap<QString, QVariant> byPassword;
        QSqlQuery q = m_conn->exec("SELECT PassWord, Name FROM Operator");
        while (q.next())
            byPassword.insert(q.value(0).toString(), q.value(1));
        QCOMPARE(byPassword.size(), rows.size());
        QCOMPARE(byPassword["a"].toString(), QString("zhang"));
        QCOMPARE(byPassword["c"].toString(), QString("zhang (2)"));
        QCOMPARE(byPassword["d"].toString(), QString("li%2"));
        QVERIFY(byPassword["f"].isNull() && byPassword["g"].isNull());
        for (const QString& renamed : {byPassword["b"].toString(), byPassword["e"].toString()})
            QVERIFY2(QRegularExpression("^(zhang|li%2) \\(\\d+(-\\d+)?\\)$").match(renamed).hasMatch(),
                     qPrintable(renamed));
        QVERIFY(byPassword["b"].toString().startsWith("zhang ("));
        QVERIFY(byPassword["e"].toString().startsWith("li%2 ("));
    }

    // Databases made without clearing actions get the shipped ones; a list of the firm's own is kept
    // exactly as it is.
    void clearingActionsAreAddedOnlyWhereThereAreNone_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("ownRow");
        dataRow("version 1, empty", 1, false);
        dataRow("version 1, own action", 1, true);
        dataRow("version 2, empty", 2, false);
        dataRow("version 2, own action", 2, true);
    }
    void clearingActionsAreAddedOnlyWhereThereAreNone() {
        QFETCH(int, from);
        QFETCH(bool, ownRow);
        if (from == 1) {
            TestDb::createPreviousBuildSchema(*m_conn);
        } else {
            makeVersion(2, false);
        }
        if (ownRow)
            m_conn->exec(
                "INSERT INTO ClearData (Action, F_Flag, SQL) VALUES ('只清除单据', ?, 'delete from T_Bill')",
                {false});
        const auto row = [](const QString& action, bool ticked, const QString& sql) {
            return QStringList{action, ticked ? "1" : "0", sql}.join(u'|');
        };
        QStringList expected;
        if (ownRow)
            expected << row("只清除单据", false, "delete from T_Bill");
        else
            for (const ClearActions::Action& a : ClearActions::shipped())
                expected << row(a.caption, a.ticked, a.sql);
        QVERIFY(expected.size() > 1 || ownRow);

        SchemaUpgrade::upgrade(*m_conn);
        QSqlQuery q = m_conn->exec("SELECT Action, F_Flag, SQL FROM ClearData ORDER BY ID");
        QStringList stored;
        while (q.next())
            stored << row(q.value(0).toString(), q.value(1).toBool(), q.value(2).toString());
        QCOMPARE(stored, expected);
    }

    // Version 4 adds the link of a revision to the document it revises and the state "已修订": every
    // row stays, and a firm's own state of that name is not doubled.
    void version3GainsTheRevisionLink_data() {
        QTest::addColumn<bool>("ownRevisedState");
        dataRow("shipped states", false);
        dataRow("own 已修订", true);
    }
    void version3GainsTheRevisionLink() {
        QFETCH(bool, ownRevisedState);
        makeVersion(3, true);
        QVERIFY(!columnsOfTables(*m_conn).join(u' ').contains("revisionof"));
        if (ownRevisedState)
            m_conn->exec("INSERT INTO Other (Type, Name, TMemo) VALUES ('业务状态', '已修订', '自己的')");
        m_conn->exec("INSERT INTO T_Bill (BillCode, Identifier, Estate, SourceBill, addDate) VALUES "
                     "('BJ-1', 'BJ', '已报价', 'PO-7', ?)",
                     {m_conn->dialect().dateParam(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)))});
        m_conn->exec("INSERT INTO T_BillDetail (BillCode, GoodsName, Price, CorrelativeCode) VALUES "
                     "('BJ-1', '货物', 12.5, 'GB-1')");
        m_conn->exec("INSERT INTO Operator (Name, PassWord) VALUES ('zhang', 'x')");
        auto rows = [&](const QString& table) { return rowsAsOf(table, 3); };
        const QStringList tables{"T_Bill", "T_BillDetail", "Operator", "Other", "ClearData", "FieldShow"};
        QMap<QString, QStringList> before;
        for (const QString& t : tables)
            before[t] = rows(t);

        QCOMPARE(SchemaUpgrade::upgrade(*m_conn), 3);
        QCOMPARE(SchemaUpgrade::storedVersion(*m_conn), SchemaUpgrade::currentVersion());
        TestDb::Fresh fresh(server(), TestDb::Content::Schema);
        QCOMPARE(columnsOfTables(*m_conn), columnsOfTables(fresh.conn()));
        QCOMPARE(indexNames(*m_conn), indexNames(fresh.conn()));
        QVERIFY(indexNames(*m_conn).contains("ix_t_bill_revisionof"));
        // Lines whose amount is still to be filled are found through an index of their own.
        QVERIFY(indexNames(*m_conn).contains("ix_t_billdetail_id_notmoney"));

        // Every row kept as it was; the one state added after the others, or the firm's own kept.
        for (const QString& t : tables) {
            QStringList expected = before[t];
            const QStringList after = rows(t);
            if (t == "Other" && !ownRevisedState) {
                QCOMPARE(after.size(), expected.size() + 1);
                QVERIFY2(after.last().contains("|业务状态|已修订|"), qPrintable(after.last()));
                expected << after.last();
            }
            QCOMPARE(after, expected);
        }
        QCOMPARE(count("SELECT count(*) FROM Other WHERE Type = '业务状态' AND Name = '已修订'"), 1);
        QCOMPARE(count("SELECT count(*) FROM T_Bill WHERE RevisionOf IS NULL"), 1);
    }

    // Version 6 remembers the price a copy gave a line: every row stays as it was, and lines stored
    // before know none (they are compared as they stand).
    void version5GainsTheCopiedPrice() {
        makeVersion(5, true);
        QVERIFY(!columnsOfTables(*m_conn).join(u' ').contains("copiedprice"));
        m_conn->exec("INSERT INTO T_Bill (BillCode, Identifier, CoutName, addDate) VALUES ('GB-1', 'GB', "
                     "'供应商', ?)",
                     {m_conn->dialect().dateParam(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)))});
        m_conn->exec("INSERT INTO T_BillDetail (BillCode, CorrelativeCode, GoodsName, Price, TNumber) "
                     "VALUES ('GB-1', 'KX-1', '钢管', 8.5, 2)");
        const QStringList tables{"T_Bill", "T_BillDetail", "Operator", "Other", "ClearData", "FieldShow"};
        QMap<QString, QStringList> before;
        for (const QString& t : tables)
            before[t] = rowsAsOf(t, 5);

        QCOMPARE(SchemaUpgrade::upgrade(*m_conn), 5);
        QCOMPARE(SchemaUpgrade::storedVersion(*m_conn), SchemaUpgrade::currentVersion());
        TestDb::Fresh fresh(server(), TestDb::Content::Schema);
        QCOMPARE(columnsOfTables(*m_conn), columnsOfTables(fresh.conn()));
        QCOMPARE(indexNames(*m_conn), indexNames(fresh.conn()));
        QVERIFY(columnsOfTables(*m_conn).join(u' ').contains("copiedprice"));
        for (const QString& t : tables)
            QCOMPARE(rowsAsOf(t, 5), before[t]);
        QCOMPARE(count("SELECT count(*) FROM T_BillDetail WHERE CopiedPrice IS NULL"), 1);
    }

    void failedStepChangesNothing() {
        TestDb::createPreviousBuildSchema(*m_conn);
        // A step that cannot finish: the lines table it indexes is gone.
        m_conn->exec("DROP TABLE T_BillDetail");
        const QStringList before = indexNames(*m_conn);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, SchemaUpgrade::upgrade(*m_conn));
        QCOMPARE(m_conn->transactionDepth(), 0);
        QCOMPARE(SchemaUpgrade::storedVersion(*m_conn), 1);
        QCOMPARE(indexNames(*m_conn), before);
        QVERIFY(!tableNames(*m_conn).contains("SchemaVersion"));
    }

    void newerDatabaseIsRefused() {
        m_conn->inTransaction([&] { DatabaseBuilder::createSchema(*m_conn); });
        const int newer = SchemaUpgrade::currentVersion() + 1;
        m_conn->exec("UPDATE SchemaVersion SET Version = ?", {newer});
        try {
            SchemaUpgrade::upgrade(*m_conn);
            QFAIL("a newer database must be refused");
        } catch (const SchemaTooNewError& e) {
            QCOMPARE(e.stored(), newer);
            QVERIFY(e.message().contains(QString::number(newer)));
        }
        QCOMPARE(SchemaUpgrade::storedVersion(*m_conn), newer); // and left alone
    }

    void twoStationsStartingAtOnce() {
        TestDb::createPreviousBuildSchema(*m_conn);
        addRowsOfTheOldBuild();
        const QStringList errors = atOnce([](DbConnection& conn, int) { SchemaUpgrade::upgrade(conn); });
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        QCOMPARE(SchemaUpgrade::storedVersion(*m_conn), SchemaUpgrade::currentVersion());
        QCOMPARE(count("SELECT count(*) FROM SchemaVersion"), 1);
        QCOMPARE(count("SELECT count(*) FROM T_BillDetail"), 1);
    }
};

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
