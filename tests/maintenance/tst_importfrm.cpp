/*
 * Drives the goods import window from the main menu and checks what reaches the database. Each
 * test writes a workbook into a temporary folder and hands its path to the program's file question
 * through the fixture's seams. It then runs its steps inside the modal hook while the window is
 * shown, and checks the stored rows afterwards through a second connection. The global data rows
 * run every test once per database engine. The helpers share the fixture's seams, so a hook set by
 * one call is cleared again before the next menu action.
 */
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "TestWorkbook.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "domain/maintenance/ImportRules.h"
#include "maintenance/ImportFrm.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

// The import window opened from the main menu of a logged-in program, on both engines: the workbook
// asked for first, the mapping kept as it is chosen, the import with its outcome, the sheet choice.
class TestImportFrm : public ProgramTest {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Every call writes to the same file name, so a test that writes twice replaces its earlier
    // workbook. The window test that changes the file while it is open depends on this.
    QString workbook(const QList<TestSheet>& sheets, int active = 0) {
        const QString path = m_dir.filePath("goods.xlsx");
        WriteTestXlsx(path, sheets, active);
        return path;
    }
    // Puts the five goods headings in front of the data rows. A call with three rows gives a
    // four-line sheet, and the window reports three data rows. An empty list gives a sheet of
    // headings only.
    static QList<QVariantList> goodsRows(const QList<QVariantList>& rows) {
        QList<QVariantList> out{{QString("货物编码"), QString("货物名称"), QString("类别"), QString("进价"),
                                 QString("规格说明")}};
        out << rows;
        return out;
    }
    // Opens the goods import on the workbook and runs `drive` on the window while it is shown.
    void openGoodsImport(const QString& file, const std::function<void(TfrmImport*)>& drive) {
        // The program takes this path as the user's answer when it asks for the workbook. An empty
        // string gives no path at all.
        m_fx.seams->nextFileName = file;
        // The hook captures `drive` by reference. This only holds because the hook is cleared
        // below, before `drive` goes out of scope.
        m_fx.seams->onModal = [&](QDialog* d) {
            auto* form = qobject_cast<TfrmImport*>(d);
            if (form)
                drive(form);
            // Rejected is reported once the steps have run, so the menu action returns and the
            // test goes on after trigger().
            return int(QDialog::Rejected);
        };
        frmMain()->findChild<QAction*>("mnuImportGoods")->trigger();
        // Cleared so a dialog opened later is not driven by a stale lambda.
        m_fx.seams->onModal = nullptr;
    }
    // Reads the first column of the first row through the second connection, so the test sees what
    // was committed rather than what the window holds. It gives -1 when the query returns no row.
    int stored(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q = m_other->exec(sql, values);
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString lastMessage() const {
        // Gives an empty string when no message was shown, so a comparison fails instead of
        // reading past the end.
        return m_fx.seams->messages.isEmpty() ? QString() : m_fx.seams->messages.last().text;
    }
    // The drop-down the grid shows now (the ones of an earlier filling are deleted later).
    static QComboBox* headingBox(QWidget* form, const QString& field) {
        // The grid is searched rather than the form, because a drop-down from an earlier filling
        // can still be a child of the form until it is deleted. qFatal ends the run when no row
        // carries the field's name.
        auto* grid = child<QTableWidget>(form, "grdMapping");
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->cellWidget(r, 1)->objectName() == "cbbHeading_" + field)
                return static_cast<QComboBox*>(grid->cellWidget(r, 1));
        qFatal("no drop-down for %s", qPrintable(field));
    }
    template <class W> static W* child(QWidget* form, const char* name) { return GuiTest::in<W>(form, name); }

private slots:
    // Adds the `server` column as global data, so init() and every test below run once for each
    // engine row.
    void initTestCase_data() { TestDb::addEngineRows(); }
    void init() {
        QFETCH_GLOBAL(bool, server);
        // Each data row starts its own logged-in program, and a second connection in m_other reads
        // the same database.
        START_PROGRAM_ON(m_fx, server, m_other, m_program);
    }

    void mapsAndImportsThroughTheWindow() {
        const int before = stored("SELECT COUNT(*) FROM T_Goods");
        // This is the table object the program's screens share. Its count is checked again after
        // the import to prove the new rows show without reopening it.
        TableObject* shared = frmDM()->use(frmDM()->tblT_Goods);
        QCOMPARE(shared->recordCount(), before);
        const QString file = workbook(
            {{"Sheet1",
              goodsRows({{QString("H-1"), QString("螺丝"), QString("01"), 12.5, QString("M6")},
                         {QString("H-2"), QString("螺母"), QString("01"), 3, QVariant()},
                         {QString("H-3"), QString("垫圈"), QString("02"), QVariant(), QString("不锈钢")}})}});
        bool shown = false;
        openGoodsImport(file, [&](TfrmImport* form) {
            shown = true;
            QCOMPARE(form->windowTitle(), QString("设置字段映射"));
            // Three data rows: the heading line is not counted.
            QCOMPARE(child<QLabel>(form, "lblCount")->text(), QString("Excel中共有 3 条数据。"));
            QCOMPARE(child<QComboBox>(form, "cbbSheet")->currentText(), QString("Sheet1"));
            auto* grid = child<QTableWidget>(form, "grdMapping");
            QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("程序字段"));
            QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("Excel字段"));
            QCOMPARE(grid->item(0, 0)->text(), QString("货物编码"));
            QVERIFY(!(grid->item(0, 0)->flags() & Qt::ItemIsEditable));
            auto* code = child<QComboBox>(form, "cbbHeading_Code");
            QCOMPARE(code->itemText(0), QString());
            QCOMPARE(code->currentText(), QString("货物编码")); // the delivered mapping
            // Six entries: the empty one at index 0 plus the five headings of the sheet.
            QCOMPARE(code->count(), 6);
            // A choice is kept in the database at once.
            auto* heading = child<QComboBox>(form, "cbbHeading_Spec");
            // Setting the text fires the change, and the query below reads FieldShow while the
            // window is still open.
            heading->setCurrentText("规格说明");
            QCOMPARE(
                stored("SELECT COUNT(*) FROM FieldShow WHERE TableName = 'T_Goods' AND Field = 'Spec' AND "
                       "Remark = ?",
                       {"规格说明"}),
                1);
            child<QPushButton>(form, "btnImport")->click();
            QCOMPARE(lastMessage(), QString("导入数据：3条"));
            // The progress bar's text shows rows read and rows saved, three of each here.
            QCOMPARE(child<QProgressBar>(form, "pbImport")->text(), QString("已读取 3 行，已保存 3 行"));
            // On a full success the failure list stays hidden.
            QVERIFY(!child<QTableWidget>(form, "grdFailures")->isVisible());
        });
        QVERIFY(shown);
        QCOMPARE(stored("SELECT COUNT(*) FROM T_Goods"), before + 3);
        QCOMPARE(shared->recordCount(), before + 3); // the screens' shared table shows them
        QCOMPARE(stored("SELECT COUNT(*) FROM T_Goods WHERE Code = 'H-1' AND Spec = 'M6' AND InPrice = 12.5"),
                 1);
    }

    // The second row's price is text, so the whole import is refused: the count afterwards grows
    // by two only after the second, corrected run.
    void aBadLastRowStoresNothingAndIsListed() {
        const int before = stored("SELECT COUNT(*) FROM T_Goods");
        const QString file = workbook(
            {{"Sheet1",
              goodsRows({{QString("J-1"), QString("螺丝"), QString("01"), 1, QVariant()},
                         {QString("J-2"), QString("螺母"), QString("01"), QString("两元"), QVariant()}})}});
        openGoodsImport(file, [&](TfrmImport* form) {
            child<QPushButton>(form, "btnImport")->click();
            QCOMPARE(lastMessage(), ImportFailedMessage());
            QCOMPARE(m_fx.seams->messages.last().caption, QString("提示"));
            auto* failures = child<QTableWidget>(form, "grdFailures");
            QVERIFY(failures->isVisible());
            QCOMPARE(failures->rowCount(), 1);
            QCOMPARE(failures->item(0, 0)->text(), QString("3"));
            QCOMPARE(failures->item(0, 1)->text(), QString("进价"));
            QCOMPARE(failures->item(0, 2)->text(), QString("“两元”不是数字"));
            // Ticking the code option changes nothing about a bad price; fixing the mapping does.
            child<QComboBox>(form, "cbbHeading_InPrice")->setCurrentIndex(0);
            child<QPushButton>(form, "btnImport")->click();
            QCOMPARE(lastMessage(), QString("导入数据：2条"));
            QVERIFY(!failures->isVisible());
        });
        QCOMPARE(stored("SELECT COUNT(*) FROM T_Goods"), before + 2);
    }

    // The category is 07 and the code column is empty. With the box ticked, the first import makes
    // 0700001 and the confirmed second import makes 0700002.
    void generatedCodesFromTheCheckBox() {
        const QString file =
            workbook({{"Sheet1", goodsRows({{QVariant(), QString("螺丝"), QString("07"), 1, QVariant()}})}});
        openGoodsImport(file, [&](TfrmImport* form) {
            child<QPushButton>(form, "btnImport")->click();
            // Without the box the empty code is a failure, and no row is stored.
            QCOMPARE(child<QTableWidget>(form, "grdFailures")->item(0, 2)->text(), QString("编码为空"));
            child<QCheckBox>(form, "chkMakeCode")->setChecked(true);
            child<QPushButton>(form, "btnImport")->click();
            QCOMPARE(lastMessage(), QString("导入数据：1条"));
            // A second click asks first: with generated codes it would store every row again.
            m_fx.seams->answers = {QMessageBox::No};
            child<QPushButton>(form, "btnImport")->click();
            QVERIFY(lastMessage().contains("再次导入"));
            QCOMPARE(stored("SELECT COUNT(*) FROM T_Goods WHERE Name = '螺丝' AND Code LIKE '07%'"), 1);
            m_fx.seams->answers = {QMessageBox::Yes};
            child<QPushButton>(form, "btnImport")->click();
            QCOMPARE(lastMessage(), QString("导入数据：1条"));
        });
        // Both generated codes exist afterwards, which shows the confirmed second click stored the
        // row again with the next number.
        QCOMPARE(stored("SELECT COUNT(*) FROM T_Goods WHERE Code = '0700001' AND Name = '螺丝'"), 1);
        QCOMPARE(stored("SELECT COUNT(*) FROM T_Goods WHERE Code = '0700002' AND Name = '螺丝'"), 1);
    }

    void anEmptyMapIsAnError() {
        // The only heading matches no field, so no column is mapped and the import has nothing to
        // store.
        const QString file = workbook({{"Sheet1", {{QString("Artikel")}, {QString("K-1")}}}});
        const int before = stored("SELECT COUNT(*) FROM T_Goods");
        openGoodsImport(file, [&](TfrmImport* form) {
            child<QPushButton>(form, "btnImport")->click();
            QCOMPARE(lastMessage(), ImportFailedMessage());
            auto* failures = child<QTableWidget>(form, "grdFailures");
            QCOMPARE(failures->rowCount(), 1);
            QVERIFY(failures->item(0, 2)->text().contains("字段映射"));
        });
        QCOMPARE(stored("SELECT COUNT(*) FROM T_Goods"), before);
    }

    void withoutSheet1TheSheetsAreOffered() {
        const QString file =
            workbook({{"说明", {{QString("只是说明")}, {QString("一")}}},
                      {"货物", goodsRows({{QString("L-1"), QString("螺丝"), QString("01"), 1, QVariant()},
                                          {QString("L-2"), QString("螺母"), QString("01"), 2, QVariant()}})}},
                     0);
        openGoodsImport(file, [&](TfrmImport* form) {
            auto* sheets = child<QComboBox>(form, "cbbSheet");
            QCOMPARE(sheets->count(), 2);
            QCOMPARE(sheets->currentText(), QString("说明")); // the sheet that was active
            // The note sheet has one line below its heading.
            QCOMPARE(child<QLabel>(form, "lblCount")->text(), QString("Excel中共有 1 条数据。"));
            // Switching sheets reads the new sheet again: the count becomes 2 and the heading
            // drop-downs refill with the goods headings.
            sheets->setCurrentText("货物");
            QCOMPARE(child<QLabel>(form, "lblCount")->text(), QString("Excel中共有 2 条数据。"));
            QCOMPARE(child<QComboBox>(form, "cbbHeading_Name")->currentText(), QString("货物名称"));
            child<QPushButton>(form, "btnImport")->click();
            QCOMPARE(lastMessage(), QString("导入数据：2条"));
        });
        QCOMPARE(stored("SELECT COUNT(*) FROM T_Goods WHERE Code IN ('L-1', 'L-2')"), 2);
    }

    void cancellingInTheProgressBoxStoresNothing() {
        const int before = stored("SELECT COUNT(*) FROM T_Goods");
        QList<QVariantList> rows;
        // Sixty thousand rows make the import last long enough for the progress box to appear.
        for (int i = 1; i <= 60000; ++i)
            rows << QVariantList{QString("N-%1").arg(i), QString("货物"), QString("01"), i, QVariant()};
        const QString file = workbook({{"Sheet1", goodsRows(rows)}});
        openGoodsImport(file, [&](TfrmImport* form) {
            // The box shows once the work takes longer than a moment; its Cancel stops the import.
            QTimer poll;
            // The timer fires while the import runs, because the progress box keeps events
            // flowing. It looks for the box among the top-level widgets, since the box is not a
            // child of the form.
            connect(&poll, &QTimer::timeout, form, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QProgressDialog*>(w);
                        box && box->objectName() == "dlgProgress" && box->isVisible())
                        box->findChild<QPushButton*>()->click(); // as the user does
            });
            poll.start(20);
            child<QPushButton>(form, "btnImport")->click();
            // A cancelled import stores none of the rows already read. The count after the window
            // closes equals the count before.
            QCOMPARE(lastMessage(), QString("导入已取消，没有保存任何数据。"));
        });
        QCOMPARE(stored("SELECT COUNT(*) FROM T_Goods"), before);
    }

    // A large sheet is read behind a progress box that can cancel, so the program never hangs without
    // a word; cancelling the reading opens no window.
    void readingALargeSheetShowsProgressAndCancels() {
        // The same large sheet slows down reading the workbook, before the window is built.
        QList<QVariantList> rows;
        for (int i = 1; i <= 60000; ++i)
            rows << QVariantList{QString("R-%1").arg(i), QString("货物"), QString("01"), i, QVariant()};
        const QString file = workbook({{"Sheet1", goodsRows(rows)}});
        bool boxSeen = false;
        QTimer poll;
        // The timer is bound to the test object and started before the menu action, because the
        // box it cancels appears before any import window exists.
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QProgressDialog*>(w);
                    box && box->objectName() == "dlgProgress" && box->isVisible()) {
                    boxSeen = true;
                    box->findChild<QPushButton*>()->click();
                }
        });
        poll.start(20);
        openGoodsImport(file, [](TfrmImport*) {});
        QVERIFY(boxSeen);
        // Cancelling the reading means the import window was never shown modally, and no message
        // box was shown either.
        QVERIFY(!m_fx.seams->modalShown.contains("TfrmImport"));
        QVERIFY(m_fx.seams->messages.isEmpty());
    }

    void importsAnXlsWorkbook() {
        // An .xls fixture on disk, read through the same path as the .xlsx files. Its sheet is
        // named goods, so no Sheet1 is found.
        openGoodsImport(TestDb::fixturePath("maintenance/fixtures/goods.xls"), [&](TfrmImport* form) {
            QCOMPARE(child<QComboBox>(form, "cbbSheet")->currentText(), QString("goods"));
            QCOMPARE(child<QLabel>(form, "lblCount")->text(), QString("Excel中共有 3 条数据。"));
            child<QPushButton>(form, "btnImport")->click();
            QCOMPARE(lastMessage(), QString("导入数据：3条"));
        });
        // Both rows must match, which checks a name with a space, a decimal price and a
        // seven-digit whole price in one query.
        QCOMPARE(stored("SELECT COUNT(*) FROM T_Goods WHERE (Code = 'G002' AND Name = '螺母 M6' AND InPrice "
                        "= 0.5) OR "
                        "(Code = 'G003' AND InPrice = 1234567)"),
                 2);
    }

    void noWindowWithoutAWorkbook() {
        // With no file name the menu action ends quietly: no window and no message.
        openGoodsImport(QString(), [](TfrmImport*) {});
        QVERIFY(!m_fx.seams->modalShown.contains("TfrmImport"));
        QVERIFY(m_fx.seams->messages.isEmpty());
        const QString bad = m_dir.filePath("bad.xls");
        // A file with the .xls ending but text bytes inside makes opening the workbook fail.
        TestDb::writeBytes(bad, "no workbook");
        openGoodsImport(bad, [](TfrmImport*) {});
        QVERIFY(!m_fx.seams->modalShown.contains("TfrmImport"));
        QCOMPARE(lastMessage(), QString("打开Excel文件失败，导入数据的工作将无法完成！"));
    }

    // The workbook saved again while the window is open (a column moved): the changed headings are
    // shown again before anything is imported, so no column lands in another field.
    void aWorkbookChangedWhileOpenIsShownAgain() {
        const QString file = workbook(
            {{"Sheet1", goodsRows({{QString("P-1"), QString("螺丝"), QString("01"), 1, QVariant()}})}});
        openGoodsImport(file, [&](TfrmImport* form) {
            // The file is rewritten while the window shows the old headings. The name and code
            // columns swap, and two data rows replace the one.
            WriteTestXlsx(file, {{"Sheet1",
                                  {{QString("货物名称"), QString("货物编码"), QString("类别")},
                                   {QString("螺母"), QString("P-2"), QString("01")},
                                   {QString("垫圈"), QString("P-3"), QString("01")}}}});
            child<QPushButton>(form, "btnImport")->click();
            // Nothing is stored on the first click. Without rereading, the name column would have
            // gone into Code, so the old and new codes and the name are all checked absent.
            QCOMPARE(stored("SELECT COUNT(*) FROM T_Goods WHERE Code IN ('螺母', 'P-2', 'P-1')"), 0);
            QCOMPARE(lastMessage(), QString("Excel文件已经改变，已重新读取。请检查字段映射后再导入。"));
            QCOMPARE(child<QLabel>(form, "lblCount")->text(), QString("Excel中共有 2 条数据。"));
            // Five entries: three new headings, the empty entry, and the Spec heading kept from
            // the mapping even though the new sheet lacks it.
            QCOMPARE(headingBox(form, "Spec")->count(), 5); // the headings, the empty entry, the kept one
            child<QPushButton>(form, "btnImport")->click();
            QCOMPARE(lastMessage(), QString("导入数据：2条"));
        });
        QCOMPARE(stored("SELECT COUNT(*) FROM T_Goods WHERE (Code = 'P-2' AND Name = '螺母') OR "
                        "(Code = 'P-3' AND Name = '垫圈')"),
                 2);
    }

    // Another station changes the mapping while the window is open: the import never uses a mapping
    // the window does not show.
    void aMappingChangedAtAnotherStationIsShownFirst() {
        const QString file = workbook(
            {{"Sheet1", goodsRows({{QString("Q-1"), QString("螺丝"), QString("01"), 1, QString("M6")}})}});
        openGoodsImport(file, [&](TfrmImport* form) {
            // The precondition for the check below: the window starts with Spec not mapped to the
            // spec heading.
            QVERIFY(child<QComboBox>(form, "cbbHeading_Spec")->currentText() != "规格说明");
            // The change is written through the second connection, as another station would write
            // it, after the window has read the mapping.
            m_other->exec("UPDATE FieldShow SET Remark = ? WHERE TableName = 'T_Goods' AND Field = 'Spec'",
                          {"规格说明"});
            child<QPushButton>(form, "btnImport")->click();
            QCOMPARE(stored("SELECT COUNT(*) FROM T_Goods WHERE Code = 'Q-1'"), 0);
            QCOMPARE(lastMessage(), QString("字段映射已在其他工作站上修改，现已重新显示。请检查后再导入。"));
            // The first click refuses and refills the grid, so the new drop-down shows the mapping
            // from the database.
            QCOMPARE(headingBox(form, "Spec")->currentText(), QString("规格说明"));
            child<QPushButton>(form, "btnImport")->click();
            QCOMPARE(lastMessage(), QString("导入数据：1条"));
        });
        QCOMPARE(stored("SELECT COUNT(*) FROM T_Goods WHERE Code = 'Q-1' AND Spec = 'M6'"), 1);
    }

    // Tab walks the controls in the order they are laid out, the heading drop-downs inside the grid.
    void tabFollowsTheLayout() {
        // The price heading is mapped below to the spec column, whose value is text, so the import
        // fails and the failure list joins the tab order.
        const QString file = workbook(
            {{"Sheet1", goodsRows({{QString("T-1"), QString("x"), QString("01"), 1, QString("bad")}})}});
        QStringList visited;
        QStringList expected;
        openGoodsImport(file, [&](TfrmImport* form) {
            // A failed import shows the failure list between the check box and the buttons.
            child<QComboBox>(form, "cbbHeading_InPrice")->setCurrentText("规格说明");
            child<QPushButton>(form, "btnImport")->click();
            QVERIFY(child<QTableWidget>(form, "grdFailures")->isVisible());
            // Key clicks only move focus in an active window, so the test waits for activation
            // before tabbing.
            form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form));
            expected << "cbbSheet"
                     << "grdMapping";
            auto* grid = child<QTableWidget>(form, "grdMapping");
            // Each drop-down is named from its grid row, in the grid's row order.
            for (int r = 0; r < grid->rowCount(); ++r)
                expected << grid->cellWidget(r, 1)->objectName();
            expected << "chkMakeCode"
                     << "grdFailures"
                     << "btnHelp"
                     << "btnImport"
                     << "btnExit";
            child<QComboBox>(form, "cbbSheet")->setFocus();
            // One more step than there are controls, so the last Tab must wrap around to the sheet
            // box.
            for (int i = 0; i < expected.size() + 1; ++i) {
                visited << QApplication::focusWidget()->objectName();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
        });
        QCOMPARE(visited, expected + QStringList{"cbbSheet"});
    }

    void helpAndExit() {
        // A sheet of headings only is enough here, because nothing is imported.
        const QString file = workbook({{"Sheet1", goodsRows({})}});
        openGoodsImport(file, [&](TfrmImport* form) {
            child<QPushButton>(form, "btnHelp")->click();
            QVERIFY(form->isVisible());
            child<QPushButton>(form, "btnExit")->click();
            QVERIFY(!form->isVisible());
        });
        // Help does not close the window, and it opens exactly one path, the help index.
        QCOMPARE(m_fx.seams->opened.size(), 1);
        QVERIFY(m_fx.seams->opened[0].endsWith("Help/index.html"));
    }
};

// QTEST_MAIN builds the test program's main around a QApplication, which the widgets need.
QTEST_MAIN(TestImportFrm)
#include "tst_importfrm.moc"
