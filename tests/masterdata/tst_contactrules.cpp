/*
 * Checks the contact rules on a live connection: province and city choices read from Post_Area,
 * the next proposed contact code, and how SaveContact treats blank fields and clashing codes in
 * T_Cout. Rows are set up through TableObject or plain SQL, and a second connection from
 * otherStation acts as another station writing to the same tables. Each slot compares the
 * ContactSave result, the row's DataState afterwards and the codes left in T_Cout.
 */
#include "EngineTest.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "domain/masterdata/ContactRules.h"

#include <QSqlQuery>
#include <algorithm>

// The contact screen's rules on both engines: the province and city lists, and saving a contact
// from two stations at once.
class TestContactRules : public EngineTest {
    Q_OBJECT

public:
    TestContactRules() : EngineTest(true) {}

private:
    // Codes of all saved contacts, read from T_Cout's Code column through the base fixture's
    // helper.
    QStringList storedCodes() { return storedTexts("T_Cout", "Code"); }
    // A new contact with every required field but the code, which the caller sets.
    static void newContact(TableObject& t, const QString& name) {
        // append puts the table into insert state. Type, Name, Contact and Fax are all filled, so
        // only the code can make a save fail, unless a test blanks one of them on purpose.
        t.append();
        t.setValue("Type", "01");
        t.setValue("Name", name);
        t.setValue("Contact", "张三");
        t.setValue("Fax", "1");
    }

private slots:
    void provinceAndCityLists() {
        // The province contains a quote, so the look-ups must match it as a value. The row adds
        // one province to the rows the database already holds.
        m_conn->exec("INSERT INTO Post_Area (Province, City) VALUES (?, ?)", {"O'Brien", "Quote City"});
        // Provinces are offered only for the country 中国. Any other country, or an empty one, gives
        // no list.
        QVERIFY(ProvinceChoices(*m_conn, "United States").isEmpty());
        QVERIFY(ProvinceChoices(*m_conn, "").isEmpty());
        QStringList provinces = ProvinceChoices(*m_conn, "中国");
        // For 中国 the choices are exactly the full Post_Area province list. Sorting afterwards
        // makes the comparison independent of the order the database returns them in.
        QCOMPARE(provinces, PostAreaProvinces(*m_conn));
        std::sort(provinces.begin(), provinces.end());
        QCOMPARE(provinces, (QStringList{"O'Brien", "上海", "北京", "天津", "广东", "江苏", "浙江"}));
        // An empty province gives no cities, while 广东 gives its two.
        QVERIFY(CityChoices(*m_conn, "").isEmpty());
        QCOMPARE(CityChoices(*m_conn, "广东"), (QStringList{"广州", "深圳"}));
        QCOMPARE(CityChoices(*m_conn, "O'Brien"), QStringList{"Quote City"});
        // Province text carrying quotes and an OR clause must be matched literally, so it finds
        // nothing rather than every city.
        QVERIFY(CityChoices(*m_conn, "x' OR '1'='1").isEmpty());
    }

    // a writes through the fixture's connection and other through a second one; both have T_Cout
    // open.
    void generatedCodesFromTwoStations() {
        TableObject a(m_conn, "T_Cout");
        a.open();
        auto b = otherStation();
        TableObject other(b.get(), "T_Cout");
        other.open();
        // Both stations propose the same first code; both save, under two codes.
        const QString shownA = NewContactCode(*m_conn);
        const QString shownB = NewContactCode(*b);
        // T_Cout starts empty here, so both connections are offered WL-00001 before either saves.
        QCOMPARE(shownA, QString("WL-00001"));
        QCOMPARE(shownB, shownA);
        newContact(other, "from B");
        other.setValue("Code", shownB);
        // B saves first, under the code it was shown.
        QCOMPARE(SaveContact(*b, other, shownB), ContactSave::Saved);
        newContact(a, "from A");
        a.setValue("Code", shownA);
        // A's shown code has been taken in the meantime. The save still returns Saved, and the
        // test expects the row to be stored under the next free code, which is written back into
        // A's row.
        QCOMPARE(SaveContact(*m_conn, a, shownA), ContactSave::Saved);
        QCOMPARE(a.value("Code").toString(), QString("WL-00002"));
        QCOMPARE(storedCodes(), (QStringList{"WL-00001", "WL-00002"}));
        // With WL-00001 and WL-00002 stored, the next proposal moves on to WL-00003.
        QCOMPARE(NewContactCode(*m_conn), QString("WL-00003"));
    }

    void refusalsKeepTheRowPending() {
        // Two stored contacts supply a taken code for the typed-duplicate case and a row for the
        // edit case further down.
        m_conn->exec(
            "INSERT INTO T_Cout (Code, Type, Name, Contact, Fax) VALUES ('WL-00001', '01', 'a', 'b', 'c')");
        m_conn->exec(
            "INSERT INTO T_Cout (Code, Type, Name, Contact, Fax) VALUES ('WL-00002', '01', 'd', 'e', 'f')");
        TableObject t(m_conn, "T_Cout");
        t.open();
        // A required field left blank.
        newContact(t, "mine");
        t.setValue("Code", "WL-00003");
        // A single space counts as blank: the save returns Missing, and the row stays in insert
        // state with its values kept.
        t.setValue("Fax", " ");
        QCOMPARE(SaveContact(*m_conn, t, "WL-00003"), ContactSave::Missing);
        QCOMPARE(t.state(), DataState::Insert);
        t.setValue("Fax", "1");
        // A typed code another contact has, then a code another station saves after the look-up.
        t.setValue("Code", "WL-00001");
        // Here the row's code differs from the shown WL-00003 and is already stored. It is refused
        // as Duplicate rather than renumbered, unlike the shown-code case in the previous test.
        QCOMPARE(SaveContact(*m_conn, t, "WL-00003"), ContactSave::Duplicate);
        QCOMPARE(t.state(), DataState::Insert);
        QCOMPARE(t.value("Name").toString(), QString("mine"));
        t.setValue("Code", "KH-1");
        auto b = otherStation();
        // KH-1 is written on the other connection only after this row was given that code. The
        // save still detects the clash and leaves the row pending.
        b->exec("INSERT INTO T_Cout (Code, Type, Name, Contact, Fax) VALUES ('KH-1', '01', 'g', 'h', 'i')");
        QCOMPARE(SaveContact(*m_conn, t, "WL-00003"), ContactSave::Duplicate);
        QCOMPARE(t.state(), DataState::Insert);
        t.setValue("Code", "KH-2");
        // A free typed code saves, which brings T_Cout to four rows.
        QCOMPARE(SaveContact(*m_conn, t, "WL-00003"), ContactSave::Saved);
        // An edited contact given another's code: refused, still being edited; its own code is fine.
        QVERIFY(t.locate({"Code"}, {"WL-00001"}));
        t.edit();
        t.setValue("Name", "a2");
        t.setValue("Code", "WL-00002");
        // An edited row is saved with an empty shown code. Taking WL-00002 from another contact is
        // refused, and the row stays in edit state.
        QCOMPARE(SaveContact(*m_conn, t, ""), ContactSave::Duplicate);
        QCOMPARE(t.state(), DataState::Edit);
        t.setValue("Code", "WL-00001");
        // Keeping the row's own code is not a duplicate. The query below confirms that the edited
        // name reached the database.
        QCOMPARE(SaveContact(*m_conn, t, ""), ContactSave::Saved);
        QCOMPARE(storedCodes(), (QStringList{"KH-1", "KH-2", "WL-00001", "WL-00002"}));
        QSqlQuery name = m_conn->exec("SELECT Name FROM T_Cout WHERE Code = 'WL-00001'");
        QVERIFY(name.next());
        QCOMPARE(name.value(0).toString(), QString("a2"));
    }
};

QTEST_MAIN(TestContactRules)
#include "tst_contactrules.moc"
