/*
 * Tests the category tree and its editor. LoadSortTree builds a QTreeWidget from the Sort rows of
 * one type under a root node captioned by the caller, placing each code by its length under a node
 * of the level above. GetNodeCode, GetNodeName, GetDetailNodeName and GetNewChildCode read the
 * current node or propose the next code below it, and report problems through the seams' messages.
 * Rows go in through the live connection and are checked back on the file. The later slots drive
 * the TfrmSort dialog modally through the onModal hook: new, the sibling and child popup entries,
 * save, rename, and select mode sending a code to a receiver registered under the tree's type.
 */
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "core/DbConnection.h"
#include "masterdata/SortFrm.h"
#include "masterdata/SortTree.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

// The category-tree routines over a test tree type, and the editor opened from the main menu.
class TestSort : public ProgramTest {
    Q_OBJECT

    QTreeWidget m_tree;

    DbConnection& conn() { return *frmDM()->conQ; }
    void rows(const QStringList& codes, const QString& type = "T") {
        for (const QString& c : codes)
            conn().exec("INSERT INTO Sort (Code, Name, Type) VALUES (?, ?, ?)", {c, "N" + c, type});
    }
    // Rebuilds the tree from the file's current rows, with "根" as the root's text.
    void load(const QString& type = "T") { LoadSortTree(conn(), &m_tree, type, frmDM()->ilSort, "根"); }
    // The tree as text: each node with its children in brackets.
    static QString shape(QTreeWidgetItem* item) {
        // Node text is code, hyphen, name, so the part before the first hyphen is the code; the
        // root has no hyphen and keeps its whole text.
        QString s = item->text(0).section(u'-', 0, 0);
        if (item->childCount()) {
            QStringList kids;
            for (int i = 0; i < item->childCount(); ++i)
                kids << shape(item->child(i));
            // For example 01 with children 0101 and 0102 gives "01(0101 0102)".
            s += "(" + kids.join(u' ') + ")";
        }
        return s;
    }
    QString shape() {
        QStringList top;
        for (int i = 0; i < m_tree.topLevelItemCount(); ++i)
            top << shape(m_tree.topLevelItem(i));
        return top.join(u' ');
    }
    void select(const QString& code) {
        // The trailing hyphen stops a code from matching longer codes: "01-" does not match
        // "0101-N0101".
        const auto found = m_tree.findItems(code + "-", Qt::MatchStartsWith | Qt::MatchRecursive);
        QVERIFY2(!found.isEmpty(), qPrintable(code));
        m_tree.setCurrentItem(found.first());
    }
    void selectRoot() { m_tree.setCurrentItem(m_tree.topLevelItem(0)); }
    int count(const QString& type = "T") {
        // Counts on the file, so only saved categories are counted.
        return m_fx.queryOnFile("SELECT COUNT(*) FROM Sort WHERE Type = ?", {type}).toInt();
    }

private slots:
    // Runs before every test slot, so each test starts from an empty Sort state in a freshly
    // prepared file.
    void init() {
        m_fx.prepare();
        m_program = m_fx.startLoggedIn();
    }

    void loadingWithGapsAndOrphans() {
        rows({"01", "0101", "0102", "010201", "02", "0301", "05", "050101", "7", "123"});
        load();
        // 0301 has no row 03: it hangs under 02, the last node of level 1. 050101 finds no level-2 node
        // after 0301, so it hangs under 0301. "7" has no parent level: top level. "123" is level 2.
        QCOMPARE(shape(), QString("根(01(0101 0102(010201)) 02(0301(050101)) 05(123)) 7"));
        // Loading leaves the root as the current item.
        QCOMPARE(m_tree.currentItem(), m_tree.topLevelItem(0));
        // On the root, code and detail name give fixed texts instead of values.
        QCOMPARE(GetNodeCode(&m_tree), QString("根节点无编号"));
        QCOMPARE(GetDetailNodeName(&m_tree), QString("请选择明细分类"));
        select("0102");
        QCOMPARE(GetNodeCode(&m_tree), QString("0102"));
        QCOMPARE(GetNodeName(&m_tree), QString("N0102"));
        // Only the tree's own type.
        rows({"01"}, "Other");
        load("Other");
        QCOMPARE(shape(), QString("根(01)"));
    }

    void nextChildCodes() {
        // With no rows, the first child of the root is "01".
        load();
        selectRoot();
        QCOMPARE(GetNewChildCode(&m_tree, conn(), "根", "T"), QString("01"));
        rows({"01", "02", "05", "03"});
        load();
        select("03");
        // A node with no children gets its code plus "01": 03 gives 0301.
        QCOMPARE(GetNewChildCode(&m_tree, conn(), "根", "T"), QString("0301"));
        selectRoot();
        // The next code is one past the highest at that level: 01, 02, 03 and 05 give 06, and the
        // free 04 is skipped.
        QCOMPARE(GetNewChildCode(&m_tree, conn(), "根", "T"), QString("06")); // gaps are not reused
        rows({"06", "0108", "0109"});
        load();
        selectRoot();
        QCOMPARE(GetNewChildCode(&m_tree, conn(), "根", "T"), QString("07"));
        select("01");
        // 0108 and 0109 under 01 give 0110.
        QCOMPARE(GetNewChildCode(&m_tree, conn(), "根", "T"), QString("0110"));
        conn().exec("DELETE FROM Sort WHERE Code = '06'");
        load();
        selectRoot();
        // Once 06 is deleted, 05 is again the highest, so 06 comes back.
        QCOMPARE(GetNewChildCode(&m_tree, conn(), "根", "T"), QString("06"));
        // None of these proposals raised a message.
        QVERIFY(m_fx.seams->messages.isEmpty());
        // Full levels.
        rows({"0199", "99"});
        load();
        select("01");
        QCOMPARE(GetNewChildCode(&m_tree, conn(), "根", "T"), QString());
        selectRoot();
        QCOMPARE(GetNewChildCode(&m_tree, conn(), "根", "T"), QString());
        // Each full level returns an empty code and raises one error message.
        QCOMPARE(m_fx.seams->messages.size(), 2);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("错误"));
        QCOMPARE(m_fx.seams->messages[0].text, QString("本节点的下级最高节点已经存在！请检查您的分类表。"));
    }

    void editorFromTheMenu() {
        TfrmSort* editor = nullptr;
        QString caption, codeAfterNew;
        QStringList enabledBrowsing, enabledEditing;
        auto enabled = [](QDialog* d) {
            return GuiTest::enabled(
                d, {"btnNew", "btnMenu", "btnEdit", "btnDel", "btnSave", "btnCancel", "btnQuit"});
        };
        // Set before the menu item fires; the editor pointer is kept so it can be checked after
        // the dialog closes.
        m_fx.seams->onModal = [&](QDialog* d) {
            editor = qobject_cast<TfrmSort*>(d);
            caption = d->windowTitle();
            enabledBrowsing = enabled(d);
            // Selecting the root makes New propose a child code of the root.
            editor->tree()->setCurrentItem(editor->tree()->topLevelItem(0));
            d->findChild<QAction*>("btnNew")->trigger();
            codeAfterNew = d->findChild<QLineEdit*>("edtCode")->text();
            enabledEditing = enabled(d);
            auto* name = d->findChild<QLineEdit*>("edtName");
            name->setText("新类别");
            d->findChild<QAction*>("btnSave")->trigger();
            return 0;
        };
        frmMain()->findChild<QAction*>("mnuGoodsSort")->trigger();
        QVERIFY(editor);
        QCOMPARE(caption, QString("货物资料管理 - [货物类别]"));
        QCOMPARE(editor->tree()->topLevelItem(0)->text(0), QString("货物类别"));
        QCOMPARE(enabledBrowsing, (QStringList{"btnNew", "btnMenu", "btnEdit", "btnDel", "btnQuit"}));
        QCOMPARE(enabledEditing, (QStringList{"btnSave", "btnCancel", "btnQuit"}));
        QVERIFY(!codeAfterNew.isEmpty());
        // The row was saved under type Goods with the code shown right after New.
        QCOMPARE(m_fx.queryOnFile("SELECT Name FROM Sort WHERE Type = 'Goods' AND Code = ?", {codeAfterNew})
                     .toString(),
                 QString("新类别"));
        // Saving ends editing.
        QVERIFY(!editor->editing());
    }

    // The popup's two entries propose codes on the selected node's own level and one level below;
    // saving a new node stores it under the code shown, and "编辑&E" then saving renames the node.
    void siblingChildAndRename() {
        rows({"01", "0101", "0102", "02"});
        TfrmSort* editor = frmSort();
        // Type and root text are set before execModal, so the tree shows the type T rows under
        // "根".
        editor->SortType = "T";
        editor->FirstNode = "根";
        QStringList codes;
        bool editingAfterRootSibling = true;
        m_fx.seams->onModal = [&](QDialog*) {
            auto* code = editor->findChild<QLineEdit*>("edtCode");
            auto* name = editor->findChild<QLineEdit*>("edtName");
            auto act = [&](const char* action) { editor->findChild<QAction*>(action)->trigger(); };
            auto pick = [&](const QString& c) {
                const auto found =
                    editor->tree()->findItems(c + "-", Qt::MatchStartsWith | Qt::MatchRecursive);
                // An empty code picks the root; found.value(0) is null when no node matches.
                editor->tree()->setCurrentItem(c.isEmpty() ? editor->tree()->topLevelItem(0)
                                                           : found.value(0));
            };
            auto entry = [&](const QString& c, const char* action) {
                pick(c);
                act(action);
                // Each entry records the proposed code and then cancels, so nothing is saved.
                codes << code->text();
                act("btnCancel");
            };
            // Expected codes: a sibling of 0101 is 0103 (0102 plus one), a sibling of 02 is 03, a
            // child of 0101 is 010101, a child of 02 is 0201, and a child of the root is 03.
            entry("0101", "miSibling");
            entry("02", "miSibling");
            entry("0101", "miChild");
            entry("02", "miChild");
            entry("", "miChild");
            pick("");
            act("miSibling"); // the root has no siblings
            // The root sibling is refused with one message and no editing started.
            editingAfterRootSibling = editor->editing();

            pick("0102");
            act("miSibling");
            name->setText("新同级");
            // The code is read after moving to 01 and still shows 0103.
            pick("01"); // choosing another node does not move the new one
            codes << code->text() + "/" + name->text();
            act("btnSave");

            pick("02");
            act("btnEdit");
            name->setText("改名");
            act("btnSave");
            return 0;
        };
        seams().execModal(editor);
        QCOMPARE(codes, (QStringList{"0103", "03", "010101", "0201", "03", "0103/新同级"}));
        QVERIFY(!editingAfterRootSibling);
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].text, QString("根节点没有同级节点，请使用“新增下级节点”。"));
        QCOMPARE(m_fx.queryOnFile("SELECT Name FROM Sort WHERE Type = 'T' AND Code = '0103'").toString(),
                 QString("新同级"));
        QCOMPARE(m_fx.queryOnFile("SELECT Name FROM Sort WHERE Type = 'T' AND Code = '02'").toString(),
                 QString("改名"));
        // The four inserted rows plus 0103 make five; the rename changes a name without adding a
        // row.
        QCOMPARE(count(), 5);
    }

    void selectMode() {
        QStringList received;
        // The receiver is keyed by the sort type "Cout" that the editor shows below.
        TfrmSort::RegisterSelectTarget("Cout", [&](const QString& code) { received << code; });
        rows({"77", "7701"}, "Cout");
        TfrmSort* editor = frmSort();
        editor->ShowSelectButton();
        editor->SortType = "Cout";
        editor->FirstNode = "往来类别";
        m_fx.seams->onModal = [&](QDialog*) {
            editor->tree()->setCurrentItem(editor->tree()->topLevelItem(0));
            editor->findChild<QAction*>("btnSelect")->trigger(); // the root is refused
            const auto found = editor->tree()->findItems("7701-", Qt::MatchStartsWith | Qt::MatchRecursive);
            editor->tree()->setCurrentItem(found.first());
            // A double-click selects as the button does, sending 7701.
            emit editor->tree()->itemDoubleClicked(found.first(), 0);
            return 0;
        };
        seams().execModal(editor);
        // Only 7701 arrived, because the root was refused with a message.
        QCOMPARE(received, QStringList{"7701"});
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].text, QString("根节点不能作为分类资料！"));
        // Read after the modal call has returned.
        QVERIFY(!editor->findChild<QAction*>("btnSelect")->isVisible()); // hidden again on closing
    }

    // No screen takes the code of this tree: the editor says so and stays open instead of closing as if
    // the code had gone somewhere.
    void selectWithoutTarget() {
        // No receiver is registered under this type.
        rows({"01"}, "Nobody");
        TfrmSort* editor = frmSort();
        editor->ShowSelectButton();
        editor->SortType = "Nobody";
        editor->FirstNode = "根";
        bool openAfterSelect = false;
        m_fx.seams->onModal = [&](QDialog*) {
            const auto found = editor->tree()->findItems("01-", Qt::MatchStartsWith | Qt::MatchRecursive);
            editor->tree()->setCurrentItem(found.value(0));
            editor->findChild<QAction*>("btnSelect")->trigger();
            // The button is read while the dialog is still in the modal call, right after select.
            openAfterSelect = editor->findChild<QAction*>("btnSelect")->isVisible();
            return 0;
        };
        seams().execModal(editor);
        QVERIFY(openAfterSelect);
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("错误"));
        QCOMPARE(m_fx.seams->messages[0].text, QString("没有接收所选类别的窗口，未选择任何类别。"));
    }
};

// QTEST_MAIN supplies main, which runs every private slot in turn with init before each.
QTEST_MAIN(TestSort)
#include "tst_sort.moc"
