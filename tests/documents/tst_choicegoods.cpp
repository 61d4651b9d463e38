#include "DataRow.h"
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "documents/BillLinks.h"
#include "documents/ChoiceGoodsFrm.h"
#include "masterdata/ListFrm.h"
#include "masterdata/ListLinks.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTreeWidget>

// The goods picker over a document's lines: its search boxes and category tree, the picks that fill
// the pressed line and add further lines, the exclusion of picked goods, and its closing. Each case
// runs in a logged-in program on the file and on the server; a second connection reads what was
// stored.
class TestChoiceGoods : public ProgramTest {
    Q_OBJECT

    static const QDateTime made() { return QDateTime(QDate(2026, 12, 12), QTime(9, 30)); }
    static const QDateTime validTo() { return QDateTime(QDate(2027, 1, 31), QTime(0, 0)); }

    void goods(const QString& code, const QString& type, const QString& name, const QVariant& inPrice,
               const QVariant& outPrice, const QString& remark = {}, const QString& spec = {},
               const QString& model = {}) {
        m_other->exec("INSERT INTO T_Goods (Code, Type, Name, InPrice, OutPrice, TMemo, Spec, Model, Units, "
                      "Safety, Product, Text01, Text14) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '根', "
                      "'API', '一厂', ?, ?)",
                      {code, type, name, inPrice, outPrice, remark, spec, model, name + "材", name + "14"});
    }
    // A document (with one line whose prices the user has typed, unless told otherwise), made through
    // the shared tables as the editor makes them; the line is current.
    void document(const QVariant& validity = validTo(), bool withLine = true) {
        TableObject* bill = frmDM()->use(frmDM()->tblT_Bill);
        bill->append();
        bill->setValue("BillCode", "BJ-2026-12-12-0001");
        bill->setValue("Identifier", "BJ");
        bill->setValue("addDate", made());
        bill->setValue("ValidityDate", validity);
        bill->post();
        TableObject* line = frmDM()->use(frmDM()->tblT_BillDetail);
        if (!withLine)
            return;
        line->append();
        line->setValue("Price", 99.0);
        line->setValue("InPrice", 88.0);
        line->setValue("TNumber", 2.0);
        line->post();
    }
    // Another station changes a goods record through the program's own saving.
    void changeGoods(const QString& code, const QVariantMap& values) {
        TableObject goods(m_other.get(), "T_Goods");
        goods.open();
        QVERIFY(goods.locate({"Code"}, {code}));
        goods.edit();
        for (auto it = values.begin(); it != values.end(); ++it)
            goods.setValue(it.key(), it.value());
        goods.post();
    }
    static TfrmChoiceGoods* picker() { return frmChoiceGoods(); }
    template <class T> static T* in(const char* name) { return GuiTest::in<T>(picker(), name); }
    static TableObject* shown() { return in<DataGrid>("grdGoods")->dataSource()->dataSet(); }
    static QStringList shownCodes() {
        TableObject* t = shown();
        QStringList out;
        for (int r = 0; r < t->recordCount(); ++r)
            out << t->valueAt(r, t->fieldIndex("Code")).toString();
        out.sort();
        return out;
    }
    static void pick(const QString& code) {
        QVERIFY2(shown()->locate({"Code"}, {code}), qPrintable(code));
        in<QPushButton>("btnSelect")->click();
    }
    static void clickNode(const QString& startsWith) {
        auto* tree = in<QTreeWidget>("tvSort");
        tree->expandAll();
        QTreeWidgetItem* node =
            tree->findItems(startsWith, Qt::MatchStartsWith | Qt::MatchRecursive).value(0);
        QVERIFY2(node, qPrintable(startsWith));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    }
    // Opens the picker as the editor's ellipsis does and runs the steps while it shows.
    void openPicker(const std::function<void(QDialog*)>& steps) {
        m_fx.seams->onModal = [&](QDialog* d) {
            if (d == picker())
                steps(d);
            return 0;
        };
        QVERIFY(BillLinks::openGoodsPicker());
        m_fx.seams->onModal = nullptr;
    }
    // The stored lines of the document, ordered by ID: the named columns joined by "|".
    QStringList storedLines(const QString& columns) {
        QSqlQuery q = m_other->exec(
            QStringLiteral("SELECT %1 FROM T_BillDetail WHERE BillCode = 'BJ-2026-12-12-0001' ORDER BY ID")
                .arg(columns));
        QStringList out;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
            out << row.join(u'|');
        }
        return out;
    }

private slots:
    void initTestCase_data() { TestDb::addEngineRows(); }
    void init() {
        QFETCH_GLOBAL(bool, server);
        START_PROGRAM_ON(m_fx, server, m_other, m_program);
        QVERIFY(picker());
    }

    void searchBoxes_data() {
        QTest::addColumn<QStringList>("typed"); // code, name, spec, model
        QTest::addColumn<QStringList>("codes");
        dataRow("code and model: the model filters", QStringList{"ab", "", "", "cd"},
                QStringList{"AB002", "XY003"});
        dataRow("name and 规格 boxes: 规格 filters", QStringList{"", "普通", "a_b", ""},
                QStringList{"XY003"});
        dataRow("code alone", QStringList{"ab", "", "", ""}, QStringList{"AB001", "AB002"});
        dataRow("quote is a character", QStringList{"", "it's", "", ""}, QStringList{"AB001"});
        dataRow("percent is a character", QStringList{"", "", "50%", ""}, QStringList{"AB001"});
        dataRow("underscore is a character", QStringList{"", "", "a_b", ""}, QStringList{"XY003"});
        dataRow("all empty", QStringList{"", "", "", ""}, QStringList{"AB001", "AB002", "XY003", "XY004"});
    }
    void searchBoxes() {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, codes);
        goods("AB001", "01", "it's 钢管", 1, 2, {}, "50%", "x");
        goods("AB002", "01", "普通", 1, 2, {}, "500", "cd9");
        goods("XY003", "02", "its", 1, 2, {}, "a_b", "CD");
        goods("XY004", "02", "it s", 1, 2, {}, "axb", "q");
        document();
        QStringList result;
        openPicker([&](QDialog*) {
            const char* boxes[] = {"edtCode", "edtName", "edtSpec", "edtModel"};
            for (int i = 0; i < 4; ++i)
                in<QLineEdit>(boxes[i])->setText(typed[i]);
            result = shownCodes();
            for (const char* b : boxes)
                in<QLineEdit>(b)->clear();
        });
        QCOMPARE(result, codes);
    }

    void categoryTree_data() {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QStringList>("codes");
        dataRow("category with sub-categories", "01-", QStringList{"0100001", "0101001", "0102001"});
        dataRow("sub-category", "0102-", QStringList{"0102001"});
        dataRow("root", "货物类别(全部)", QStringList{"0100001", "0101001", "0102001", "0200001"});
    }
    void categoryTree() {
        QFETCH(QString, node);
        QFETCH(QStringList, codes);
        goods("0100001", "01", "钢管甲", 1, 2);
        goods("0101001", "0101", "无缝乙", 1, 2);
        goods("0102001", "0102", "焊接丙", 1, 2);
        goods("0200001", "02", "弯头丁", 1, 2);
        document();
        QStringList result;
        openPicker([&](QDialog*) {
            clickNode("02-"); // another filter first, so the root has one to take off
            clickNode(node);
            result = shownCodes();
        });
        QCOMPARE(result, codes);
    }

    void threePicksFillTheLineAndAddTwo() {
        goods("G1", "01", "甲管", 8, 10, "甲的备注");
        goods("G2", "01", "乙管", 5, 6.5, "乙的备注");
        goods("G3", "02", "丙件", 1.25, 2);
        goods("G4", "02", "丁件", 1, 1);
        document();
        const qint64 pressed = frmDM()->tblT_BillDetail->value("ID").toLongLong();
        QStringList left, storedWhileOpen;
        DataState pending = DataState::Browse;
        openPicker([&](QDialog*) {
            pick("G1");
            pending = frmDM()->tblT_BillDetail->state();
            pick("G2");
            // Double-clicking a row picks as well.
            QVERIFY(shown()->locate({"Code"}, {"G3"}));
            DataGrid* grid = in<DataGrid>("grdGoods");
            int column = 0;
            while (grid->isColumnHidden(column))
                ++column;
            const QRect cell = grid->visualRect(grid->model()->index(shown()->recNo(), column));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              cell.center()); // the press a double click follows
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            left = shownCodes();
            storedWhileOpen = storedLines("GoodsName, Price");
            in<QPushButton>("btnQuit")->click();
        });
        QCOMPARE(pending, DataState::Edit);
        QCOMPARE(left, QStringList{"G4"});
        // The pressed line is saved only on closing; the added ones at once.
        QCOMPARE(storedWhileOpen, (QStringList{"null|99", "乙管|6.5", "丙件|2"}));
        QCOMPARE(
            storedLines("GoodsName, Text21, Text01, Text14, Text15, Units, GoodsSafety, Estate, InPrice, "
                        "Price, TNumber, Remark"),
            (QStringList{"甲管|G1|甲管材|甲管14|一厂|根|API|处理中|8|10|2|甲的备注",
                         "乙管|G2|乙管材|乙管14|一厂|根|API|处理中|5|6.5|null|null",
                         "丙件|G3|丙件材|丙件14|一厂|根|API|处理中|1.25|2|null|null"}));
        // Every line takes the header's dates, read back through the line table.
        TableObject* lines = frmDM()->tblT_BillDetail;
        QCOMPARE(lines->recordCount(), 3);
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(lines->valueAt(r, lines->fieldIndex("AddDate")).toDateTime(), made());
            QCOMPARE(lines->valueAt(r, lines->fieldIndex("SendDate")).toDateTime(), made());
            QCOMPARE(lines->valueAt(r, lines->fieldIndex("ValidityDate")).toDateTime(), validTo());
        }
        // The user's place is kept, in editing as the editor left it.
        QCOMPARE(lines->value("ID").toLongLong(), pressed);
        QCOMPARE(lines->state(), DataState::Edit);
        QVERIFY(!frmDM()->tblT_Goods->filtered());
        QVERIFY(m_fx.seams->messages.isEmpty());
    }

    void aSearchChangeOffersThePickedGoodsAgain() {
        goods("G1", "01", "甲管", 8, 10);
        goods("G2", "01", "乙管", 5, 6);
        document();
        QStringList afterPick, afterSearch, afterClear;
        openPicker([&](QDialog*) {
            pick("G1");
            afterPick = shownCodes();
            in<QLineEdit>("edtName")->setText("管");
            afterSearch = shownCodes();
            in<QLineEdit>("edtName")->clear();
            afterClear = shownCodes();
            pick("G1"); // offered again, so it can be picked again: a new line
        });
        QCOMPARE(afterPick, QStringList{"G2"});
        QCOMPARE(afterSearch, (QStringList{"G1", "G2"}));
        QCOMPARE(afterClear, (QStringList{"G1", "G2"}));
        QCOMPARE(storedLines("Text21"), (QStringList{"G1", "G1"}));
    }

    // Goods another station changes while the picker shows them go into the document as they are
    // stored at the moment of picking, the pressed line and the added ones alike; goods deleted
    // meanwhile are refused with a word and add nothing.
    void picksTakeTheGoodsAsStoredNow() {
        goods("G1", "01", "甲管", 8, 10, "甲的备注");
        goods("G2", "01", "乙管", 5, 6);
        goods("G3", "01", "丙管", 1, 2);
        document();
        QString listed;
        openPicker([&](QDialog*) {
            changeGoods("G1",
                        {{"OutPrice", 12.5}, {"InPrice", 9.0}, {"Name", "甲管新"}, {"TMemo", "新备注"}});
            changeGoods("G2", {{"OutPrice", QVariant()}, {"Units", "米"}});
            m_other->exec("DELETE FROM T_Goods WHERE Code = 'G3'");
            QVERIFY(shown()->locate({"Code"}, {"G1"}));
            listed = shown()->value("OutPrice").toString(); // the list as it was read
            pick("G1");
            pick("G2");
            pick("G3");
        });
        QCOMPARE(listed, QString("10"));
        QCOMPARE(storedLines("Text21, GoodsName, InPrice, Price, Units, Remark"),
                 (QStringList{"G1|甲管新|9|12.5|根|新备注", "G2|乙管|5|0|米|null"}));
        QCOMPARE(m_fx.seams->messageTexts(), QStringList{"货物“G3”已被其他工作站删除，没有加入单据。"});
    }

    // Goods without prices give 0; a header without a validity date gives lines without one.
    void emptyPricesAndDates() {
        goods("G1", "01", "甲管", {}, {});
        goods("G2", "01", "乙管", {}, {});
        document(QVariant());
        openPicker([&](QDialog* d) {
            pick("G1");
            pick("G2");
            d->reject(); // closed by the window, not the button
        });
        QCOMPARE(storedLines("Text21, InPrice, Price"), (QStringList{"G1|0|0", "G2|0|0"}));
        QCOMPARE(storedLines("ValidityDate"), (QStringList{"null", "null"}));
        const QStringList added = storedLines("AddDate");
        QCOMPARE(added.size(), 2);
        QVERIFY(!added.contains("null"));
        QVERIFY(m_fx.seams->messages.isEmpty());
    }

    // A goods text longer than its line column is refused on both engines before anything is written:
    // the pressed line keeps what it had and no line is added.
    void aTextTooLongForTheLineIsRefused() {
        goods("G1", "01", "甲管", 8, 10);
        goods("G2", "01", QString(60, u'长'), 1, 2); // its Text01 (name and "材") holds 61 characters
        document();
        openPicker([&](QDialog*) {
            pick("G2");
            QCOMPARE(frmDM()->tblT_BillDetail->value("GoodsName").toString(), QString());
            pick("G1");
            pick("G2");
        });
        QCOMPARE(storedLines("Text21"), QStringList{"G1"});
        QCOMPARE(m_fx.seams->messages.size(), 2);
        for (const auto& m : m_fx.seams->messages)
            QVERIFY2(m.text.contains("G2") && m.text.contains("Text01") && m.text.contains("50"),
                     qPrintable(m.text));
    }

    // A document without lines: the first pick starts one, saved on closing.
    void aDocumentWithoutLinesGetsOne() {
        goods("G1", "01", "甲管", 8, 10, "甲的备注");
        document(validTo(), false);
        openPicker([&](QDialog*) { pick("G1"); });
        QCOMPARE(storedLines("Text21, Remark, Price"), QStringList{"G1|甲的备注|10"});
        QCOMPARE(frmDM()->tblT_BillDetail->recordCount(), 1);
    }

    // "新增(&N)" opens the goods screen to add, with the list browser made first (the goods screen
    // takes a new record's category from its tree).
    void newGoodsThroughTheGoodsScreen() {
        document();
        QStringList captions;
        bool listMade = false;
        ListLinks::setEditor("Goods", [&](const QString& caption) {
            captions << caption;
            listMade = frmList() != nullptr;
        });
        openPicker([&](QDialog*) { in<QPushButton>("btnNew")->click(); });
        ListLinks::setEditor("Goods", {});
        QCOMPARE(captions, QStringList{"新增货物资料"});
        QVERIFY(listMade);
    }

    // A pressed line that another station changed meanwhile is not saved, and the user is told; the
    // lines are read again, with the one a later pick added.
    void aLineChangedMeanwhileIsReported() {
        goods("G1", "01", "甲管", 8, 10);
        goods("G2", "01", "乙管", 5, 6);
        document();
        openPicker([&](QDialog*) {
            pick("G1");
            pick("G2");
            m_other->exec(
                "UPDATE T_BillDetail SET TNumber = 7, RowVersion = RowVersion + 1 WHERE Text21 IS NULL");
        });
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QVERIFY2(m_fx.seams->messages[0].text.contains("另一个工作站已修改了这条记录"),
                 qPrintable(m_fx.seams->messages[0].text));
        QCOMPARE(storedLines("Text21, TNumber"), (QStringList{"null|7", "G2|null"}));
        QCOMPARE(frmDM()->tblT_BillDetail->recordCount(), 2);
    }

    // The keyboard alone: Tab goes through the boxes, the buttons, the tree and the grid, each box has
    // its caption as buddy, and Enter on a goods row picks it as a double click does.
    void keyboard() {
        goods("G1", "01", "甲管", 8, 10);
        goods("G2", "01", "乙管", 5, 6);
        document();
        QStringList visited, buddies;
        openPicker([&](QDialog* d) {
            QApplication::setActiveWindow(d);
            QVERIFY(QTest::qWaitForWindowActive(d));
            for (QLabel* l : d->findChildren<QLabel*>())
                if (l->buddy())
                    buddies << l->text() + u'>' + l->buddy()->objectName();
            in<QLineEdit>("edtCode")->setFocus();
            for (int i = 0; i < 9; ++i) {
                visited << QApplication::focusWidget()->objectName();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            DataGrid* grid = in<DataGrid>("grdGoods");
            grid->setFocus();
            QVERIFY(shown()->locate({"Code"}, {"G2"}));
            QTest::keyClick(grid, Qt::Key_Return);
            QVERIFY(shown()->locate({"Code"}, {"G1"}));
            QTest::keyClick(grid, Qt::Key_Enter);
        });
        QCOMPARE(visited, (QStringList{"edtCode", "edtName", "edtSpec", "edtModel", "btnSelect", "btnNew",
                                       "btnQuit", "tvSort", "grdGoods"}));
        buddies.sort();
        QCOMPARE(buddies, (QStringList{"货物名称：>edtName", "货物型号：>edtModel", "货物编号：>edtCode",
                                       "货物规格：>edtSpec"}));
        QCOMPARE(storedLines("Text21"), (QStringList{"G2", "G1"}));
    }

    // A text typed into the grid's filter row filters the shared goods table too: closing the picker
    // takes it off, so the list browser and the goods screen do not show a part of the goods
    // without a word.
    void closingTakesTheFilterRowOff() {
        goods("G1", "01", "甲管", 8, 10);
        goods("G2", "01", "乙管", 5, 6);
        document();
        int filtered = -1;
        QString leftInBox = "?";
        openPicker([&](QDialog*) {
            DataGrid* grid = in<DataGrid>("grdGoods");
            int nameColumn = 0;
            while (grid->columns().value(nameColumn).field.compare("Name", Qt::CaseInsensitive) != 0)
                QVERIFY(++nameColumn < grid->columns().size());
            grid->setFilterText(nameColumn, "甲");
            filtered = shown()->recordCount();
        });
        QCOMPARE(filtered, 1);
        QCOMPARE(frmDM()->tblT_Goods->recordCount(), 2);
        openPicker([&](QDialog*) {
            DataGrid* grid = in<DataGrid>("grdGoods");
            for (int c = 0; c < grid->columns().size(); ++c)
                if (QComboBox* box = grid->filterEditor(c); box && !box->currentText().isEmpty())
                    leftInBox = box->currentText();
                else if (leftInBox == "?")
                    leftInBox.clear();
        });
        QCOMPARE(leftInBox, QString());
    }

    // Another station deletes the document while the picker is open: the later picks are refused with
    // a message instead of storing lines that belong to no document (and would turn up in the next
    // document given the same code).
    void aDocumentDeletedMeanwhileTakesNoLines() {
        goods("G1", "01", "甲管", 8, 10);
        goods("G2", "01", "乙管", 5, 6);
        goods("G3", "01", "丙管", 1, 2);
        document();
        openPicker([&](QDialog*) {
            m_other->exec("DELETE FROM T_BillDetail WHERE BillCode = 'BJ-2026-12-12-0001'");
            m_other->exec("DELETE FROM T_Bill WHERE BillCode = 'BJ-2026-12-12-0001'");
            pick("G1");
            pick("G2");
            pick("G3");
        });
        QCOMPARE(storedLines("Text21"), QStringList{});
        QStringList shown;
        for (const FakeSeams::Message& m : m_fx.seams->messages)
            shown << m.text;
        QCOMPARE(shown.size(), 3); // two refused picks, and the pressed line on closing
        QVERIFY2(shown[0].contains("BJ-2026-12-12-0001") && shown[0].contains("已不存在"),
                 qPrintable(shown[0]));
        QCOMPARE(shown[1], shown[0]);
    }

    // A pressed line the database refuses on closing stays pending with the picked goods, after an
    // error box, so that it can still be saved; re-reading the lines would have dropped it.
    void aRefusedLineStaysPending() {
        goods("G1", "01", "甲管", 8, 10);
        document();
        TableObject* lines = frmDM()->tblT_BillDetail;
        const auto hook = lines->beforePost;
        lines->beforePost = [](TableObject&) { throw DatabaseError(QStringLiteral("数据库拒绝了这一行")); };
        openPicker([&](QDialog*) { pick("G1"); });
        lines->beforePost = hook;
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("错误"));
        QVERIFY2(m_fx.seams->messages[0].text.contains("数据库拒绝了这一行"),
                 qPrintable(m_fx.seams->messages[0].text));
        QCOMPARE(lines->state(), DataState::Edit);
        QCOMPARE(lines->value("Text21").toString(), QString("G1"));
        QCOMPARE(storedLines("Text21"), QStringList{"null"});
        lines->post();
        QCOMPARE(storedLines("Text21, Price"), QStringList{"G1|10"});
    }
};

QTEST_MAIN(TestChoiceGoods)
#include "tst_choicegoods.moc"
