#include "DataRow.h"
#include "EngineTest.h"
#include "FakeSeams.h"
#include "core/TransactionGuard.h"
#include "domain/masterdata/SortStore.h"
#include "masterdata/SortTree.h"

#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

// The category-tree routines that write, on both engines; a second connection to the same database
// stands in for another station.
class TestSortTree : public EngineTest {
    Q_OBJECT
public:
    TestSortTree() : EngineTest(false) {}

private:
    FakeSeams* m_seams = nullptr;
    QTreeWidget m_tree;
    DbConnection m_station2; // another station on the same database

    DbConnection& other() { return m_station2; }
    static void rows(DbConnection& conn, const QStringList& codes, const QString& type = "T") {
        for (const QString& c : codes)
            conn.exec("INSERT INTO Sort (Code, Name, Type) VALUES (?, ?, ?)", {c, "N" + c, type});
    }
    void load() { LoadSortTree(*m_conn, &m_tree, "T", {}, "根"); }
    QTreeWidgetItem* node(const QString& code) {
        const auto found = m_tree.findItems(code + "-", Qt::MatchStartsWith | Qt::MatchRecursive);
        return found.value(0);
    }
    void select(const QString& code) {
        QVERIFY2(node(code), qPrintable(code));
        m_tree.setCurrentItem(node(code));
    }
    // The stored names by code, in code order: "code=name ...".
    QString stored(const QString& type = "T") {
        QSqlQuery q = m_conn->exec("SELECT Code, Name FROM Sort WHERE Type = ? ORDER BY Code", {type});
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + "=" + q.value(1).toString();
        return out.join(u' ');
    }
    QString lastMessage() const {
        return m_seams->messages.isEmpty() ? QString() : m_seams->messages.last().text;
    }

private slots:
    void init() {
        EngineTest::init();
        m_seams = FakeSeams::install();
        QString error;
        if (m_conn)
            QVERIFY2(m_station2.open(m_conn->settings(), &error), qPrintable(error));
    }
    void cleanup() {
        m_tree.clear();
        m_station2.close();
        EngineTest::cleanup();
    }

    // A command queued while a large tree loads (a click) runs after the load, never inside it,
    // where it could rebuild the tree under the loading loop.
    void loadingHandlesNoEvents() {
        m_conn->inTransaction([&] {
            for (int i = 1; i <= 99; ++i)
                for (const QString& code : QStringList{"", "01", "02", "03"})
                    m_conn->exec("INSERT INTO Sort (Code, Name, Type) VALUES (?, 'n', 'T')",
                                 {QString::asprintf("%02d", i) + code});
        });
        bool loading = false, ranWhileLoading = false, ran = false;
        QMetaObject::invokeMethod(
            &m_tree,
            [&] {
                ran = true;
                ranWhileLoading = loading;
            },
            Qt::QueuedConnection);
        loading = true;
        load();
        loading = false;
        QVERIFY(!ranWhileLoading);
        QCOMPARE(m_tree.topLevelItem(0)->childCount(), 99);
        QCoreApplication::processEvents();
        QVERIFY(ran);
    }

    void twoStationsAddAtOnce_data() {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<bool>("insideUnitOfWork");
        QTest::addColumn<QString>("second"); // the code the second save stores
        QTest::addColumn<QString>("after");
        dataRow("top level", "", false, "07", "05=N05 06=甲 07=乙");
        dataRow("below a node", "05", false, "0502", "05=N05 0501=甲 0502=乙");
        dataRow("inside a unit of work", "05", true, "0502", "05=N05 0501=甲 0502=乙 06=后续");
    }
    // Both stations propose the same code; the second save stores its node under the next free code
    // and says so, and the first station's node keeps its name.
    void twoStationsAddAtOnce() {
        QFETCH(QString, parent);
        QFETCH(bool, insideUnitOfWork);
        QFETCH(QString, second);
        QFETCH(QString, after);
        rows(*m_conn, {"05"});
        const QString mine = NextChildSortCode(*m_conn, "T", parent);
        const QString theirs = NextChildSortCode(other(), "T", parent);
        QCOMPARE(theirs, mine);
        QVERIFY(CreateSortNode(other(), "T", parent, theirs, "甲"));
        QVERIFY(m_seams->messages.isEmpty());
        if (insideUnitOfWork) {
            // The refused insert undoes only itself: the caller's unit of work goes on and commits.
            TransactionGuard work(*m_conn);
            QVERIFY(CreateSortNode(*m_conn, "T", parent, mine, "乙"));
            QVERIFY(CreateSortNode(*m_conn, "T", "", "", "后续"));
            work.commit();
        } else {
            QVERIFY(CreateSortNode(*m_conn, "T", parent, mine, "乙"));
        }
        QCOMPARE(stored(), after);
        QCOMPARE(m_seams->messages.value(0).caption, QString("提示"));
        QCOMPARE(m_seams->messages.value(0).text,
                 QString("编号%1已被他人占用，新类别已保存为%2。").arg(mine, second));
    }

    void creatingRefusals() {
        rows(*m_conn, {"01", "0199", "03"});
        QVERIFY(!CreateSortNode(*m_conn, "T", "", "04", "   "));
        QCOMPARE(lastMessage(), QString("请填写节点的名称后再保存！"));
        // The level filled up after the proposal.
        QVERIFY(!CreateSortNode(*m_conn, "T", "01", "0199", "满"));
        QCOMPARE(lastMessage(), QString("本节点的下级最高节点已经存在！请检查您的分类表。"));
        // Another station deleted the parent after the proposal.
        other().exec("DELETE FROM Sort WHERE Code = '03'");
        QVERIFY(!CreateSortNode(*m_conn, "T", "03", "0301", "孤儿"));
        QCOMPARE(lastMessage(), QString("上级类别已被他人删除，新类别未保存。请核对重新载入的类别后再试。"));
        QCOMPARE(m_seams->messages.size(), 3);
        QCOMPARE(stored(), QString("01=N01 0199=N0199"));
        // A name with quotes is stored as typed; an empty proposal takes the next free code silently.
        QVERIFY(CreateSortNode(*m_conn, "T", "", "", "O'Brien \"电源\""));
        QCOMPARE(stored(), QString("01=N01 0199=N0199 02=O'Brien \"电源\""));
        QCOMPARE(m_seams->messages.size(), 3);
    }

    // A child's code is its parent's code with two more digits, also under a parent of zeros (from
    // older data) and under a parent too long to count as a number.
    void childCodesKeepTheirParent_data() {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("afterThat");
        dataRow("zeros", "00", QStringList{"00", "0001"}, "0002", "0003");
        dataRow("zeros, two levels", "0000", QStringList{"00", "0000", "000009"}, "000010", "000011");
        dataRow("ten levels", "01010101010101010101",
                QStringList{"01010101010101010101", "0101010101010101010107"}, "0101010101010101010108",
                "0101010101010101010109");
    }
    void childCodesKeepTheirParent() {
        QFETCH(QString, parent);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        QFETCH(QString, afterThat);
        rows(*m_conn, existing);
        QCOMPARE(NextChildSortCode(*m_conn, "T", parent), expected);
        // Stored under the parent, also when another station took the proposed code first.
        rows(other(), {expected});
        QVERIFY(CreateSortNode(*m_conn, "T", parent, expected, "新"));
        QVERIFY2(stored().contains(afterThat + "=新"), qPrintable(stored()));
    }

    // Renaming goes by the row the tree loaded: a row another station has renamed or deleted since is
    // not overwritten, nor stored again.
    void renamingGoesByRow() {
        rows(*m_conn, {"01", "02", "03"});
        load();
        QVERIFY(RenameSortNode(*m_conn, node("01"), "改名"));
        other().exec("UPDATE Sort SET Name = '他人改名', RowVersion = RowVersion + 1 WHERE Code = '02'");
        other().exec("DELETE FROM Sort WHERE Code = '03'");
        QVERIFY(!RenameSortNode(*m_conn, node("02"), "我的名"));
        QVERIFY(!RenameSortNode(*m_conn, node("03"), "我的名"));
        QCOMPARE(stored(), QString("01=改名 02=他人改名"));
        QCOMPARE(m_seams->messages.size(), 2);
        QCOMPARE(m_seams->messages[0].caption, QString("错误"));
        QCOMPARE(lastMessage(),
                 QString("该类别已被他人修改或删除，本次操作未执行。请核对重新载入的类别后再试。"));
        // Renaming twice from one loaded tree: the first rename changed the row's version.
        QVERIFY(!RenameSortNode(*m_conn, node("01"), "再改"));
        load();
        QVERIFY(RenameSortNode(*m_conn, node("01"), "再改"));
        QVERIFY(!RenameSortNode(*m_conn, m_tree.topLevelItem(0), "根"));
        QVERIFY(!RenameSortNode(*m_conn, node("02"), "  "));
        QCOMPARE(stored(), QString("01=再改 02=他人改名"));
    }

    void deleting() {
        rows(*m_conn, {"01", "02", "0201", "03", "04"});
        rows(*m_conn, {"0101", "0301"}, "U"); // another tree's codes are no sub-categories
        load();
        m_tree.setCurrentItem(m_tree.topLevelItem(0));
        QVERIFY(!DeleteSortNode(*m_conn, &m_tree, "T"));
        QCOMPARE(lastMessage(), QString("根节点不允许删除"));
        select("03");
        m_seams->answers = {QMessageBox::Cancel};
        QVERIFY(!DeleteSortNode(*m_conn, &m_tree, "T"));
        QCOMPARE(m_seams->messages.last().caption, QString("警告"));
        QCOMPARE(m_seams->messages.last().icon, Seams::Icon::Question);
        m_seams->answers = {QMessageBox::Ok};
        QVERIFY(DeleteSortNode(*m_conn, &m_tree, "T"));
        QCOMPARE(lastMessage(), QString("删除节点成功！重启程序才能刷新被其他单元引用的树结构显示。"));
        QCOMPARE(stored(), QString("01=N01 02=N02 0201=N0201 04=N04"));
        QCOMPARE(stored("U"), QString("0101=N0101 0301=N0301"));

        // A parent is refused before the question, whether the tree shows its children or only the
        // database knows them (another station added one after the tree was loaded).
        rows(other(), {"0101"});
        for (const char* parent : {"01", "02"}) {
            m_seams->messages.clear();
            select(parent);
            QVERIFY(DeleteSortNode(*m_conn, &m_tree, "T"));
            QCOMPARE(m_seams->messages.size(), 1);
            QCOMPARE(m_seams->messages[0].caption, QString("提示"));
            QCOMPARE(m_seams->messages[0].text, QString("该类别下还有下级类别，请先删除下级类别。"));
        }
        QCOMPARE(stored(), QString("01=N01 0101=N0101 02=N02 0201=N0201 04=N04"));

        // A row another station has deleted or changed is not reported as deleted.
        other().exec("DELETE FROM Sort WHERE Code = '04'");
        select("04");
        m_seams->answers = {QMessageBox::Ok};
        QVERIFY(DeleteSortNode(*m_conn, &m_tree, "T"));
        QCOMPARE(lastMessage(),
                 QString("该类别已被他人修改或删除，本次操作未执行。请核对重新载入的类别后再试。"));
        other().exec("UPDATE Sort SET Name = '新名', RowVersion = RowVersion + 1 WHERE Code = '0201'");
        select("0201");
        m_seams->answers = {QMessageBox::Ok};
        QVERIFY(DeleteSortNode(*m_conn, &m_tree, "T"));
        QCOMPARE(lastMessage(),
                 QString("该类别已被他人修改或删除，本次操作未执行。请核对重新载入的类别后再试。"));
        QCOMPARE(stored(), QString("01=N01 0101=N0101 02=N02 0201=新名"));
    }

    // Another station adds a sub-category between the check and the deletion: the deletion, in one
    // unit of work, sees it and refuses.
    void deletingAfterAChildArrived() {
        rows(*m_conn, {"01"});
        load();
        select("01");
        const qint64 id = node("01")->data(0, kSortIdRole).toLongLong();
        const qint64 version = node("01")->data(0, kSortVersionRole).toLongLong();
        QVERIFY(CreateSortNode(other(), "T", "01", "0101", "新下级"));
        QCOMPARE(DeleteSortRow(*m_conn, "T", id, version, "01"), SortWrite::HasChildren);
        QCOMPARE(stored(), QString("01=N01 0101=新下级"));
        QCOMPARE(DeleteSortRow(*m_conn, "T", id, version + 1, "01"), SortWrite::RowChanged);
    }
};

QTEST_MAIN(TestSortTree)
#include "tst_sorttree.moc"
