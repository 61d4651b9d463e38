/*
 * Exercises the list browser through its modal dialogs, in a program started fresh for each test.
 * Each test seeds rows through the second connection and then opens the list, either from a main
 * toolbar action or as an opener in a selection mode. Its checks run inside the fixture's modal
 * hook while the dialog is shown. The fixture's seams record messages, shown modals and file
 * dialog paths, and answer message boxes with the answers a test assigns, so most assertions
 * compare those records after the dialog returns. Other dialogs opened meanwhile are handed to
 * nested. Editors and choice targets registered by a test are cleared in cleanup.
 */
#include "AuthorityText.h"
#include "DataRow.h"
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "domain/masterdata/ChoiceCopy.h"
#include "masterdata/ListFrm.h"
#include "masterdata/ListLinks.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

using GuiTest::action;
using GuiTest::in;

// Lets Right be a QTest data column, as recordScreens_data and exportPrintAndRights_data fetch it
// with QFETCH.
Q_DECLARE_METATYPE(Right)
// The list browser over the goods and the contacts: its openings, filters, selection modes, record
// screens, rights and deletion, in a logged-in program on the file (and on the server where it
// writes), with a second connection standing in for another station.
class TestList : public ProgramTest {
    Q_OBJECT

    void start(bool server = false) { START_PROGRAM_ON(m_fx, server, m_other, m_program); }
    // Rows go in through the second connection, so the program only sees them by reading storage,
    // the way another station's rows would appear.
    void goods(const QString& code, const QString& name, const QString& type) {
        m_other->exec("INSERT INTO T_Goods (Code, Name, Type) VALUES (?, ?, ?)", {code, name, type});
    }
    // Counts stored rows with the code through the second connection; -1 marks a query that
    // returned no row, so it can't be mistaken for a count of zero.
    int stored(const QString& table, const QString& code) {
        QSqlQuery q =
            m_other->exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Code = ?").arg(table), {code});
        return q.next() ? q.value(0).toInt() : -1;
    }
    // A few goods in the categories 01 (with 0101, 0102 below it) and 02.
    void someGoods() {
        // The names are chosen so that the keyword 钢管 matches the three rows under 01 and 焊接
        // matches only 0102001, which searchAndAll relies on.
        goods("0100001", "钢管甲", "01");
        goods("0101001", "无缝钢管乙", "0101");
        goods("0102001", "焊接钢管丙", "0102");
        goods("0200001", "弯头丁", "02");
    }
    void aContact() {
        // The one contact sits in category 0101, so clicking the 02- node leaves the contact list
        // empty (recordScreens, deleteOnEmptyList). Its column values are the ones the
        // selectionModes_data rows expect to be copied.
        m_other->exec(
            "INSERT INTO T_Cout (Code, Name, Type, Contact, Tel, Fax, Zip, Address, Country, Province, "
            "City) VALUES ('WL00001', '甲公司', '0101', '张三', '010-1', '010-2', '100000', "
            "'北京路1号', '中国', '北京', '北京市')");
    }

    static QString count(QWidget* w) { return in<QLabel>(w, "lblCount")->text(); }
    // The data set behind the grid, that is, what the list currently holds under its filter or
    // search, not the whole stored table.
    static TableObject* shown(QWidget* w) { return in<DataGrid>(w, "grdList")->dataSource()->dataSet(); }
    // Sorted, so comparisons do not depend on the order in which the grid holds its rows.
    static QStringList shownCodes(QWidget* w) {
        TableObject* t = shown(w);
        QStringList out;
        for (int r = 0; r < t->recordCount(); ++r)
            out << t->valueAt(r, t->fieldIndex("Code")).toString();
        out.sort();
        return out;
    }
    // Expands the whole tree first so that a subcategory node has a visible rectangle to click.
    // The click goes to the viewport, so the tree's own click handling applies the filter. If no
    // node matches, QVERIFY2 fails the test and returns only from this helper.
    static void clickNode(QWidget* w, const QString& startsWith) {
        auto* tree = in<QTreeWidget>(w, "tvSort");
        tree->expandAll();
        QTreeWidgetItem* node =
            tree->findItems(startsWith, Qt::MatchStartsWith | Qt::MatchRecursive).value(0);
        QVERIFY2(node, qPrintable(startsWith));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    }
    // Moves the cursor of the shown set; the code must be among the rows the current filter or
    // search keeps, otherwise the test fails here.
    static void choose(QWidget* w, const QString& code) { QVERIFY(shown(w)->locate({"Code"}, {code})); }
    QStringList texts() const { return m_fx.seams->messageTexts(); }
    // Sets the character at that right's place in the authority text to '0' and leaves the other
    // places as they were, so several rights can be refused one after another on the same copy.
    static void refuse(QString& rights, Right right) { rights[AuthorityText::place(right)] = u'0'; }
    static QString noRight() { return QStringLiteral("您没有此权限，请与管理员系统！"); }
    static QString question() { return QStringLiteral("此操作不可恢复！您确定要删除所选的往来记录吗？"); }
    // The message after a deletion that found no row to delete: the list was empty, or another
    // station removed the row.
    static QString failure() { return QStringLiteral("请选择一个存在的列表对象后再尝试删除操作！"); }

    // Opens the list from the main toolbar ("tbGoods" or "tbCout") and runs the steps while it shows.
    void fromToolbar(const char* button, const std::function<void(QDialog*)>& steps) {
        // The hook captures steps by reference, so it is reset at the end of this call, before
        // steps goes out of scope.
        m_fx.seams->onModal = [&](QDialog* d) {
            // Dialogs other than the list, such as record screens or previews, are passed on to
            // nested.
            if (d != frmList())
                return nested(d);
            steps(d);
            return 0;
        };
        // The captured values are read right after this returns, which relies on the action
        // showing the list through the seams' modal hook before it returns.
        frmMain()->findChild<QAction*>(QString::fromLatin1(button))->trigger();
        m_fx.seams->onModal = nullptr;
    }
    // Opens the list as an opener in a selection mode does; answers the dialog's result.
    int selecting(const QString& mark, const QString& choiceMark,
                  const std::function<void(QDialog*)>& steps) {
        // Works on the shared list instance. Both marks are set on it before it is shown: listMark
        // picks goods or contacts, and ChoiceMark names the opener's mode that 选择&S reads.
        TfrmList* list = EnsureFrmList(frmMain());
        list->listMark = mark;
        list->ChoiceMark = choiceMark;
        list->ShowSelectButton();
        m_fx.seams->onModal = [&](QDialog* d) {
            if (d != list)
                return nested(d);
            steps(d);
            // Unlike fromToolbar, which always answers 0, this passes on the dialog's own result,
            // so a select that accepts yields QDialog::Accepted to the caller.
            return d->result();
        };
        const int result = seams().execModal(list);
        m_fx.seams->onModal = nullptr;
        return result;
    }

private slots:
    // Tests register lambdas that capture their locals by reference; clearing every mark here
    // keeps a later test from reaching them after they are gone.
    void cleanup() {
        for (const char* mark : {"Goods", "Cout"})
            ListLinks::setEditor(QString::fromUtf8(mark), nullptr);
        for (const char* mark :
             {"报价单据", "报价单据(我方)", "需求记录", "货物寄送", "货物汇总", "客户汇总"})
            TfrmList::RegisterChoiceTarget(QString::fromUtf8(mark), nullptr);
        ProgramTest::cleanup();
    }

    void eachSetFromTheToolbar() {
        start();
        someGoods();
        aContact();
        QString caption, root, field, counted;
        QStringList codes;
        bool selectShown = true;
        fromToolbar("tbGoods", [&](QDialog* d) {
            caption = d->windowTitle();
            root = in<QTreeWidget>(d, "tvSort")->topLevelItem(0)->text(0);
            field = in<QComboBox>(d, "cbbField")->currentText();
            counted = count(d);
            codes = shownCodes(d);
            // Starts true, so the check fails if the steps never ran.
            selectShown = action(d, "btnSelect")->isVisible();
        });
        QCOMPARE(caption, QString("货物资料管理"));
        QCOMPARE(root, QString("货物类别(全部)"));
        QCOMPARE(field, QString("名称"));
        QCOMPARE(counted, QString("当前共有4个货物记录"));
        QCOMPARE(codes, (QStringList{"0100001", "0101001", "0102001", "0200001"}));
        QVERIFY(!selectShown);

        fromToolbar("tbCout", [&](QDialog* d) {
            caption = d->windowTitle();
            root = in<QTreeWidget>(d, "tvSort")->topLevelItem(0)->text(0);
            field = in<QComboBox>(d, "cbbField")->currentText();
            counted = count(d);
            codes = shownCodes(d);
        });
        QCOMPARE(caption, QString("往来资料管理"));
        QCOMPARE(root, QString("往来类别(全部)"));
        QCOMPARE(field, QString("往来名称"));
        QCOMPARE(counted, QString("当前共有1个往来记录"));
        QCOMPARE(codes, QStringList{"WL00001"});
        // Exactly two modals were shown, the list each time, so neither opening showed anything
        // else.
        QCOMPARE(m_fx.seams->modalShown, (QStringList{"frmList", "frmList"}));
        // A goods record added now takes no category from the contacts' tree.
        QCOMPARE(ListLinks::selectedCategory("Cout"), std::optional<QString>(QString()));
        QCOMPARE(ListLinks::selectedCategory("Goods"), std::nullopt);
    }

    // A category shows its own rows and those below it; the filter is kept for the next opening and
    // a click on the root (already selected after loading) removes it.
    void categoryTree() {
        start();
        someGoods();
        // Made before its first opening (as the goods picker does); a category added meanwhile shows.
        EnsureFrmList(frmMain());
        // The category is inserted after the list exists but before its first opening.
        m_other->exec("INSERT INTO Sort (Type, Code, Name) VALUES ('Goods', '04', '法兰')");
        QStringList inCategory, inSub, afterRoot, kept;
        QString counted;
        std::optional<QString> rootCategory, subCategory;
        bool added = false;
        fromToolbar("tbGoods", [&](QDialog* d) {
            added = !in<QTreeWidget>(d, "tvSort")
                         ->findItems("04-法兰", Qt::MatchExactly | Qt::MatchRecursive)
                         .isEmpty();
            // For the root, right after loading, this is an empty string rather than no value,
            // which the goods screen treats as the root with no category to prefill.
            rootCategory = frmList()->SelectedCategory();
            clickNode(d, "01-");
            inCategory = shownCodes(d);
            counted = count(d);
            clickNode(d, "0101-");
            inSub = shownCodes(d);
            subCategory = frmList()->SelectedCategory();
        });
        QVERIFY(added);
        QCOMPARE(inCategory, (QStringList{"0100001", "0101001", "0102001"}));
        QCOMPARE(counted, QString("当前共有3个货物记录"));
        QCOMPARE(inSub, QStringList{"0101001"});
        QCOMPARE(rootCategory, std::optional<QString>(QString()));
        QCOMPARE(subCategory, std::optional<QString>("0101"));

        // Second opening of the same list: the subcategory filter chosen last time is still
        // applied, so only 0101001 shows.
        fromToolbar("tbGoods", [&](QDialog* d) {
            kept = shownCodes(d);
            // Clicking the root node, which is already current, must still clear the filter; the
            // count label then reports all 4 rows again.
            clickNode(d, "货物类别(全部)");
            afterRoot = shownCodes(d);
            counted = count(d);
        });
        QCOMPARE(kept, QStringList{"0101001"});
        QCOMPARE(afterRoot.size(), 4);
        QCOMPARE(counted, QString("当前共有4个货物记录"));
    }

    void searchAndAll() {
        start();
        someGoods();
        QStringList found, byEnter, all;
        fromToolbar("tbGoods", [&](QDialog* d) {
            in<QLineEdit>(d, "edtKeyword")->setText("钢管");
            in<QPushButton>(d, "btnFind")->click();
            found = shownCodes(d);
            in<QPushButton>(d, "btnAll")->click();
            all = shownCodes(d);
            in<QLineEdit>(d, "edtKeyword")->setText("焊接");
            // Return in the keyword box searches with the new text; the visibility check below
            // shows that the key did not also close the dialog.
            QTest::keyClick(in<QLineEdit>(d, "edtKeyword"), Qt::Key_Return);
            byEnter = shownCodes(d);
            // The Enter searched once and left the screen open.
            QVERIFY(d->isVisible());
        });
        QCOMPARE(found, (QStringList{"0100001", "0101001", "0102001"}));
        QCOMPARE(all.size(), 4);
        QCOMPARE(byEnter, QStringList{"0102001"});
        QVERIFY(m_fx.seams->messages.isEmpty());
    }

    // "编辑 &E" after a keyword search removes the search but edits the row the user chose among the
    // found ones, not the first row of the whole table.
    void editAfterSearchKeepsTheChosenRow() {
        start();
        someGoods();
        QString current;
        // Records the cursor's code at the moment the record screen would open, before the search
        // is removed.
        ListLinks::setEditor("Goods",
                             [&](const QString&) { current = shown(frmList())->value("Code").toString(); });
        fromToolbar("tbGoods", [&](QDialog* d) {
            in<QLineEdit>(d, "edtKeyword")->setText("焊接");
            in<QPushButton>(d, "btnFind")->click();
            choose(d, "0102001");
            action(d, "btnEdit")->trigger();
            // After the edit, all 4 rows show again; the editor still saw 0102001, the row chosen
            // among the found ones.
            QCOMPARE(shownCodes(d).size(), 4);
        });
        QCOMPARE(current, QString("0102001"));
    }

    // Every selection mode copies its columns of the chosen row (into the record of the opener's
    // table where it has one) and closes the list.
    void selectionModes_data() {
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("choiceMark");
        QTest::addColumn<QString>("table"); // the opener's record, if any
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("focus");
        dataRow("counterparty", "Cout", "报价单据", "T_Bill",
                "CoutName=甲公司 CoutPrincipal=张三 CoutTel=010-1 CoutFax=010-2", "DeliverMode");
        dataRow("our side", "Cout", "报价单据(我方)", "T_Bill",
                "OurName=甲公司 OurPrincipal=张三 OurTel=010-1 OurFax=010-2", "DeliverMode");
        dataRow("sample demand", "Cout", "需求记录", "T_Model", "Client=甲公司 ClientCode=WL00001",
                "DemandSort");
        dataRow("shipment", "Cout", "货物寄送", "T_Send",
                "CoutName=甲公司 CoutPrincipal=张三 CoutTel=010-1 CoutFax=010-2 "
                "CoutZip=100000 CoutAddress=北京路1号 Ccountry=中国 Cprovince=北京 Ccity=北京市",
                "Goods");
        // No opener table for the two summary modes: their copy is checked through values()
        // instead of a record.
        dataRow("goods summary", "Goods", "货物汇总", "", "Object=无缝钢管乙", "");
        dataRow("customer summary", "Cout", "客户汇总", "", "Object=甲公司", "");
    }
    void selectionModes() {
        QFETCH(QString, mark);
        QFETCH(QString, choiceMark);
        QFETCH(QString, table);
        QFETCH(QString, copied);
        QFETCH(QString, focus);
        start();
        someGoods();
        aContact();
        // QVERIFY returns from the test when there is no copy, so copy is never dereferenced empty
        // below it.
        const std::optional<ChoiceCopy> copy = ChoiceCopyFor(choiceMark);
        QVERIFY(copy);
        QCOMPARE(copy->focus, focus);
        TableObject* record = nullptr;
        if (!table.isEmpty()) {
            // A fresh pending row in the opener's table, parented to frmDM, for writeInto to fill.
            // It is cancelled at the end, so nothing is stored.
            record = new TableObject(frmDM()->conQ, table, frmDM());
            record->open();
            record->append();
        }
        QStringList received;
        TfrmList::RegisterChoiceTarget(choiceMark, [&](const ListRow& row) {
            if (record) {
                copy->writeInto(*record, row);
                // Reads the values back from the record for each field of the copy, so the
                // comparison checks what writeInto actually wrote.
                for (const ChoiceCopy::Field& f : copy->fields)
                    received << f.target + "=" + record->value(f.target).toString();
            } else {
                for (const auto& [target, text] : copy->values(row))
                    received << target + "=" + text;
            }
        });
        bool selectShown = false;
        const int result = selecting(mark, choiceMark, [&](QDialog* d) {
            selectShown = action(d, "btnSelect")->isVisible();
            // Goods use the subcategory row 0101001 so the summary shows its name 无缝钢管乙; contacts
            // use the single contact.
            choose(d, mark == "Goods" ? "0101001" : "WL00001");
            action(d, "btnSelect")->trigger();
        });
        QVERIFY(selectShown);
        QCOMPARE(received.join(u' '), copied);
        QCOMPARE(result, int(QDialog::Accepted));
        if (record)
            record->cancel();
    }

    // "选择&S" copies the chosen record as it is stored at that moment, though the list was read
    // before another station changed it; a record deleted meanwhile copies nothing, says so, and the
    // list stays open.
    void selectCopiesTheRecordAsStoredNow_data() { TestDb::addEngineRows(); }
    // Runs once per data row from TestDb::addEngineRows, on the file and on the server.
    void selectCopiesTheRecordAsStoredNow() {
        QFETCH(bool, server);
        start(server);
        aContact();
        QStringList received;
        TfrmList::RegisterChoiceTarget("报价单据", [&](const ListRow& row) {
            for (const auto& [target, text] : ChoiceCopyFor("报价单据")->values(row))
                received << target + "=" + text;
        });
        QString listed;
        const int chosen = selecting("Cout", "报价单据", [&](QDialog* d) {
            choose(d, "WL00001");
            // A separate TableObject on the other connection, so the program's list keeps the
            // values it read before this change.
            TableObject contact(m_other.get(), "T_Cout");
            contact.open();
            QVERIFY(contact.locate({"Code"}, {"WL00001"}));
            contact.edit();
            contact.setValue("Name", "甲公司（新）");
            contact.setValue("Tel", "010-9");
            contact.post();
            // Still 010-1: the list was not re-read, yet the copy below carries 010-9 and the new
            // name.
            listed = shown(d)->value("Tel").toString(); // the list as it was read
            action(d, "btnSelect")->trigger();
        });
        QCOMPARE(listed, QString("010-1"));
        QCOMPARE(chosen, int(QDialog::Accepted));
        QCOMPARE(received.join(u' '),
                 QString("CoutName=甲公司（新） CoutPrincipal=张三 CoutTel=010-9 CoutFax=010-2"));

        received.clear();
        bool open = false;
        selecting("Cout", "报价单据", [&](QDialog* d) {
            choose(d, "WL00001");
            // Deleted after the row was chosen, so the select finds nothing stored for it.
            m_other->exec("DELETE FROM T_Cout WHERE Code = 'WL00001'");
            action(d, "btnSelect")->trigger();
            open = d->isVisible();
        });
        QVERIFY(open);
        QVERIFY(received.isEmpty());
        QCOMPARE(texts(), QStringList{"这条记录已被其他工作站删除，没有选择。请刷新列表后再选。"});
    }

    void selectShownOnlyWhileSelecting() {
        start();
        aContact();
        bool closed = false;
        // A mode without a copy: nothing is handed over and the list just closes.
        QCOMPARE(selecting("Cout", "明细查询",
                           [&](QDialog* d) {
                               action(d, "btnSelect")->trigger();
                               closed = !d->isVisible();
                           }),
                 int(QDialog::Accepted));
        QVERIFY(closed);
        QVERIFY(!ChoiceCopyFor("明细查询"));
        bool selectShown = true;
        fromToolbar("tbCout", [&](QDialog* d) { selectShown = action(d, "btnSelect")->isVisible(); });
        QVERIFY(!selectShown);
        QCOMPARE(frmList()->ChoiceMark, QString("明细查询")); // kept, but only "选择&S" reads it

        // On an empty list there is no row to copy: the opener's fields are left alone.
        m_other->exec("DELETE FROM T_Cout");
        int calls = 0;
        TfrmList::RegisterChoiceTarget("报价单据", [&](const ListRow&) { ++calls; });
        selecting("Cout", "报价单据", [&](QDialog* d) { action(d, "btnSelect")->trigger(); });
        QCOMPARE(calls, 0);
    }

    // The record screens open through the registry with the captions of their modes; adding and
    // editing need their rights and show every row again, browsing needs neither.
    void recordScreens_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("word");
        QTest::addColumn<Right>("addRight");
        QTest::addColumn<Right>("editRight");
        dataRow("goods", "tbGoods", "Goods", "货物", Rights::AddGoods, Rights::EditGoods);
        dataRow("contacts", "tbCout", "Cout", "往来", Rights::AddContact, Rights::EditContact);
    }
    // Runs once for the goods and once for the contacts.
    void recordScreens() {
        QFETCH(QString, button);
        QFETCH(QString, mark);
        QFETCH(QString, word);
        QFETCH(Right, addRight);
        QFETCH(Right, editRight);
        start();
        someGoods();
        aContact();
        QStringList captions;
        int shownWhenOpened = -1;
        ListLinks::setEditor(mark, [&](const QString& caption) {
            captions << caption;
            shownWhenOpened = shown(frmList())->recordCount();
        });
        // The total row counts seeded by someGoods and aContact: 4 goods and 1 contact.
        const int all = mark == "Goods" ? 4 : 1;
        const QString rights = frmDM()->UserAuthority;
        fromToolbar(button.toLatin1(), [&](QDialog* d) {
            clickNode(d, "02-"); // a filter that hides rows (all of them for the contacts)
            auto* grid = in<DataGrid>(d, "grdList");
            // Only the goods have a row under 02. This is why only the goods' expected captions
            // begin with a browse caption.
            if (shown(d)->recordCount() > 0) {
                // The centre of the cell in row 0, column 1; the single click places the cursor
                // there before the double click opens the record.
                const QPoint cell = grid->visualRect(grid->model()->index(0, 1)).center();
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                  cell); // the press a double click follows
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
                // Browsing opens with the filtered count still shown, here 1 goods row, while the
                // adding and editing checks below expect all rows.
                QCOMPARE(shownWhenOpened, shown(d)->recordCount()); // browsing keeps the filter
            }
            action(d, "btnNew")->trigger();
            QCOMPARE(shownWhenOpened, all);
            clickNode(d, "02-");
            action(d, "btnEdit")->trigger();
            QCOMPARE(shownWhenOpened, all);

            // Refused rights: a message, the filter kept, no screen.
            clickNode(d, "02-");
            // Recorded after the filter is applied again, so the refused commands below can be
            // shown to leave the same rows in place.
            const int filtered = shown(d)->recordCount();
            QString refused = rights;
            refuse(refused, addRight);
            refuse(refused, editRight);
            frmDM()->UserAuthority = refused;
            const int before = captions.size();
            action(d, "btnNew")->trigger();
            action(d, "btnEdit")->trigger();
            // No editor call was made for either refused command; the two refusal messages are
            // checked after the dialog.
            QCOMPARE(captions.size(), before);
            QCOMPARE(shown(d)->recordCount(), filtered);
            frmDM()->UserAuthority = rights;
        });
        QStringList expected;
        if (mark == "Goods")
            expected << "浏览" + word + "资料";
        expected << "新增" + word + "资料"
                 << "编辑" + word + "资料";
        QCOMPARE(captions, expected);
        QCOMPARE(texts(), (QStringList{noRight(), noRight()}));
    }

    // Export, print and delete each check their own right; allowed, export proposes the list's name
    // and print previews the set's list report.
    void exportPrintAndRights_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("word");
        QTest::addColumn<Right>("deleteRight");
        QTest::addColumn<Right>("printRight");
        QTest::addColumn<Right>("exportRight");
        dataRow("goods", "tbGoods", "货物", Rights::DeleteGoods, Rights::PrintGoods, Rights::ExportGoods);
        dataRow("contacts", "tbCout", "往来", Rights::DeleteContact, Rights::PrintContacts,
                Rights::ExportContacts);
    }
    void exportPrintAndRights() {
        QFETCH(QString, button);
        QFETCH(QString, word);
        QFETCH(Right, deleteRight);
        QFETCH(Right, printRight);
        QFETCH(Right, exportRight);
        start();
        someGoods();
        aContact();
        const QString rights = frmDM()->UserAuthority;
        QString refused = rights;
        for (Right r : {deleteRight, printRight, exportRight})
            refuse(refused, r);
        QStringList previews;
        fromToolbar(button.toLatin1(), [&](QDialog* d) {
            // Rows held before the refused delete; with the right refused, the delete must not
            // remove one.
            const int rows = shown(d)->recordCount();
            frmDM()->UserAuthority = refused;
            for (const char* b : {"btnDel", "btnPrint", "btnExport"})
                action(d, b)->trigger();
            QCOMPARE(shown(d)->recordCount(), rows);
            QCOMPARE(texts(), (QStringList{noRight(), noRight(), noRight()}));
            // No file dialog was opened while the export right was refused.
            QVERIFY(m_fx.seams->lastDialog.isEmpty());
            frmDM()->UserAuthority = rights;
            // Cleared so that the final check covers only the allowed export and print.
            m_fx.seams->messages.clear();

            action(d, "btnExport")->trigger(); // cancelled in the file dialog
            // Print opens its preview as a nested modal; recording its object name shows which
            // dialog appeared.
            m_nested = [&](QDialog* preview) {
                previews << preview->objectName();
                return 0;
            };
            action(d, "btnPrint")->trigger();
        });
        // The second recorded file dialog value is the proposed path, for example 货物列表 in the
        // working directory; value() yields an empty string if fewer values were recorded.
        QCOMPARE(m_fx.seams->lastDialog.value(1), QDir::current().filePath(word + "列表"));
        QCOMPARE(previews, QStringList{"frmPreview"});
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(texts().join(u'\n')));
    }

    void deleteAsks_data() { TestDb::addEngineRows(); }
    void deleteAsks() {
        QFETCH(bool, server);
        start(server);
        someGoods();
        QStringList afterCancel;
        QString counted;
        fromToolbar("tbGoods", [&](QDialog* d) {
            choose(d, "0101001");
            // The first delete is answered Cancel and must leave all 4 rows; the second is
            // answered Ok.
            m_fx.seams->answers = {QMessageBox::Cancel};
            action(d, "btnDel")->trigger();
            afterCancel = shownCodes(d);
            m_fx.seams->answers = {QMessageBox::Ok};
            action(d, "btnDel")->trigger();
            counted = count(d);
        });
        QCOMPARE(afterCancel.size(), 4);
        // Exactly two messages: one question per delete, and no further message after the
        // successful one.
        QCOMPARE(m_fx.seams->messages.size(), 2);
        for (const FakeSeams::Message& m : m_fx.seams->messages) {
            QCOMPARE(m.caption, QString("警告"));
            QCOMPARE(m.text, question()); // the goods are asked about with the contacts' words too
            QCOMPARE(m.icon, Seams::Icon::Information);
        }
        // After a deletion the count label says 数据记录 rather than the set's own word shown on
        // opening.
        QCOMPARE(counted, QString("当前共有3个数据记录"));
        QCOMPARE(stored("T_Goods", "0101001"), 0);
        for (const char* code : {"0100001", "0102001", "0200001"})
            QCOMPARE(stored("T_Goods", code), 1);
    }

    void deleteOnEmptyList_data() { TestDb::addEngineRows(); }
    void deleteOnEmptyList() {
        QFETCH(bool, server);
        start(server);
        aContact();
        QString counted;
        fromToolbar("tbCout", [&](QDialog* d) {
            // Filters the list to a category with no contact, so the delete has no current row.
            clickNode(d, "02-"); // no contact in that category
            m_fx.seams->answers = {QMessageBox::Ok};
            action(d, "btnDel")->trigger();
            counted = count(d);
        });
        QCOMPARE(texts(), (QStringList{question(), failure()}));
        // The question is a warning; the failure that follows carries the caption 提示.
        QCOMPARE(m_fx.seams->messages.last().caption, QString("提示"));
        QCOMPARE(counted, QString("当前共有0个数据记录"));
        QCOMPARE(stored("T_Cout", "WL00001"), 1);
    }

    // Another station changes the row under the cursor: it is not deleted, it shows as it is now, and
    // the user is told why rather than to choose a row that exists.
    void rowChangedByAnotherStation_data() { TestDb::addEngineRows(); }
    void rowChangedByAnotherStation() {
        QFETCH(bool, server);
        start(server);
        someGoods();
        QString name;
        fromToolbar("tbGoods", [&](QDialog* d) {
            choose(d, "0100001");
            m_other->exec(
                "UPDATE T_Goods SET Name = '乙站改', RowVersion = RowVersion + 1 WHERE Code = '0100001'");
            m_fx.seams->answers = {QMessageBox::Ok};
            action(d, "btnDel")->trigger();
            // The current row now holds the name stored by the other station, re-read after the
            // delete was refused.
            name = shown(d)->value("Name").toString();
        });
        QCOMPARE(texts(),
                 (QStringList{question(),
                              "另一个工作站已修改了这条记录，已重新读取该记录，没有删除。请核对后再删除。"}));
        QCOMPARE(name, QString("乙站改"));
        QCOMPARE(stored("T_Goods", "0100001"), 1);
    }

    // Another station deletes the row under the cursor: the deletion touches no other row and says
    // the row is gone.
    void rowDeletedByAnotherStation_data() { TestDb::addEngineRows(); }
    void rowDeletedByAnotherStation() {
        QFETCH(bool, server);
        start(server);
        someGoods();
        QStringList after;
        fromToolbar("tbGoods", [&](QDialog* d) {
            choose(d, "0100001");
            // Removed through the other connection while the list still shows it.
            m_other->exec("DELETE FROM T_Goods WHERE Code = '0100001'");
            m_fx.seams->answers = {QMessageBox::Ok};
            action(d, "btnDel")->trigger();
            after = shownCodes(d);
        });
        QCOMPARE(texts(), (QStringList{question(), failure()}));
        // The list drops the missing row; the three other rows stay both in the list and in
        // storage.
        QCOMPARE(after, (QStringList{"0101001", "0102001", "0200001"}));
        for (const char* code : {"0101001", "0102001", "0200001"})
            QCOMPARE(stored("T_Goods", code), 1);
    }
};

// Builds a test executable that runs the TestList slots in declaration order, calling cleanup
// after each test.
QTEST_MAIN(TestList)
#include "tst_list.moc"
