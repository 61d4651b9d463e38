/*
 * Tests the grid-layout editor window opened from the main menu of a program that the fixture
 * starts and logs in during init. Each test reaches the form through the main window's children
 * and drives it by triggering its named actions. The fixture's seams record the message boxes
 * shown and supply both the answer the next warning gets and the colour the picker returns.
 * Editing needs the warning answered with Ok first, so editName queues that answer before
 * triggering the edit action. Results are checked through the data module's layout table or by
 * querying the database file itself.
 */
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/DbConnection.h"
#include "maintenance/FieldShowFrm.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/TableModel.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

// The grid-layout editor, opened from the main menu of a logged-in program.
class TestFieldShow : public ProgramTest {
    Q_OBJECT

    TfrmFieldShow* m_form = nullptr;

    // Finds one of the form's actions by its object name, which is how the buttons' commands are
    // reached without clicking widgets.
    QAction* action(const char* name) { return m_form->findChild<QAction*>(QString::fromLatin1(name)); }
    // Queues a single answer for the next message box the program asks through the seams;
    // assigning the list drops any answers left over from earlier steps.
    void answerWarning(QMessageBox::StandardButton answer) { m_fx.seams->answers = {answer}; }
    // Reads the ID of the record shown at a grid row position, so the same record can be found
    // again in the file after saving.
    static qlonglong idAt(int row) {
        return frmDM()->tblFieldShow->valueAt(row, frmDM()->tblFieldShow->fieldIndex("ID")).toLongLong();
    }
    // Starts editing past the warning and puts a new title into the row's Name cell, as the grid's
    // cell editor does; answers whether the model took it.
    bool editName(int row, const QString& title) {
        answerWarning(QMessageBox::Ok);
        action("btnEdit")->trigger();
        TableModel* model = m_form->grid()->tableModel();
        // The Name column is found by its heading, and setData goes through the grid's table model
        // as typed input would; the bool result is the model's own answer.
        return model->setData(model->index(row, GuiTest::column(m_form->grid(), "Name")), title,
                              Qt::EditRole);
    }

private slots:
    // Each test gets a fresh fixture and program and opens the editor through the menu command;
    // the QVERIFY fails the test if the command made no form.
    void init() {
        m_fx.prepare();
        m_program = m_fx.startLoggedIn();
        frmMain()->findChild<QAction*>("mnuFieldShow")->trigger();
        m_form = frmMain()->findChild<TfrmFieldShow*>();
        QVERIFY(m_form);
    }

    void opensAsAReadOnlyChildWindow() {
        // The form lives in an MDI sub-window of the main window, so its parent widget is the
        // QMdiSubWindow that must start maximised.
        auto* sub = qobject_cast<QMdiSubWindow*>(m_form->parentWidget());
        QVERIFY(sub && sub->isMaximized());
        QCOMPARE(m_form->windowTitle(), QString("设置系统加载参数"));
        DataGrid* grid = m_form->grid();
        QVERIFY(grid->isReadOnly());
        QVERIFY(grid->fitColumns());
        QVERIFY(grid->hasFilterRow());
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        // The grid shows every record of the data module's layout table, and that table holds more
        // than 200 rows.
        QCOMPARE(grid->tableModel()->rowCount(), frmDM()->tblFieldShow->recordCount());
        QVERIFY(grid->tableModel()->rowCount() > 200);
        // Rows 0 and 1 must get these two different background colours, so neighbouring rows are
        // told apart; both are compared exactly.
        QCOMPARE(
            grid->tableModel()->data(grid->tableModel()->index(0, 0), Qt::BackgroundRole).value<QColor>(),
            QColor(0xD8, 0xE9, 0xD8));
        QCOMPARE(
            grid->tableModel()->data(grid->tableModel()->index(1, 0), Qt::BackgroundRole).value<QColor>(),
            QColor(0xF7, 0xFB, 0xFF));
        // The command again shows the same window, maximised again after a close.
        sub->close();
        // Triggering the command after the close must reuse the one existing form rather than
        // build a second, and show it maximised again.
        frmMain()->findChild<QAction*>("mnuFieldShow")->trigger();
        QCOMPARE(frmMain()->findChildren<TfrmFieldShow*>().size(), 1);
        QVERIFY(sub->isMaximized());
    }

    // A Cancel answer leaves the grid read-only and only the later Ok unlocks it; the checks fix
    // the warning's caption, icon and the start and end of its numbered text with its CRLF breaks.
    void editAfterTheWarningOnly() {
        answerWarning(QMessageBox::Cancel);
        action("btnEdit")->trigger();
        QCOMPARE(m_fx.seams->messages.size(), 1);
        const FakeSeams::Message& m = m_fx.seams->messages[0];
        QCOMPARE(m.caption, QString("警告"));
        QCOMPARE(m.icon, Seams::Icon::Warning);
        QVERIFY(m.text.startsWith("1、修改此表的内容将直接影响系统的运作\r\n\r\n2、"));
        QVERIFY(m.text.endsWith("5、恢复系统表格的数据，起价费用RMB200.00元"));
        QVERIFY(m_form->grid()->isReadOnly());
        answerWarning(QMessageBox::Ok);
        action("btnEdit")->trigger();
        QVERIFY(!m_form->grid()->isReadOnly());
    }

    void saveWritesTheRowAndLocksTheGrid() {
        // The ID is taken before editing so the saved title can be looked up in the file, not in
        // the in-memory table.
        const qlonglong id = idAt(2);
        QVERIFY(editName(2, "新标题"));
        // Clearing the messages drops the warning shown by editName, so the count covers the save
        // alone.
        m_fx.seams->messages.clear();
        action("btnSave")->trigger();
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("提示"));
        QCOMPARE(m_fx.seams->messages[0].text, QString("系统加载参数保存成功！重启程序后即可生效。"));
        QVERIFY(m_form->grid()->isReadOnly());
        QCOMPARE(m_fx.queryOnFile("SELECT Name FROM FieldShow WHERE ID = ?", {id}).toString(),
                 QString("新标题"));
    }

    // A save with nothing changed only shows a notice; unlike a real save it does not lock the
    // grid again.
    void saveWithoutChangesSaysSo() {
        answerWarning(QMessageBox::Ok);
        action("btnEdit")->trigger();
        m_fx.seams->messages.clear();
        action("btnSave")->trigger();
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("提示"));
        QCOMPARE(m_fx.seams->messages[0].text, QString("系统参数没有更改！"));
        QVERIFY(!m_form->grid()->isReadOnly()); // left as it was
    }

    // A save the database refuses says so and why, and keeps the typed row for another try; on both
    // engines.
    void refusedSaveSaysWhy_data() { TestDb::addEngineRows(); }
    // Runs once per engine row; for the server row the program is stopped, a new server database
    // is made, the ini is rewritten to point at it from the QUOTATION_TEST_PG environment
    // variables, and the program is restarted with the editor reopened.
    void refusedSaveSaysWhy() {
        QFETCH(bool, server);
        QString serverDb;
        if (server) {
            REQUIRE_SERVER();
            m_program.reset();
            serverDb = TestDb::createServerDatabase(true, true);
            m_fx.writeIni(QStringLiteral("[ConnectMode]\nConnectMode=SQL\n[Connection]\nData Source=%1:%2\n"
                                         "Initial Catalog=%3\nUser ID=%4\nPassword=%5\n")
                              .arg(qEnvironmentVariable("QUOTATION_TEST_PGHOST"),
                                   qEnvironmentVariable("QUOTATION_TEST_PGPORT"), serverDb,
                                   qEnvironmentVariable("QUOTATION_TEST_PGUSER"),
                                   qEnvironmentVariable("QUOTATION_TEST_PGPASSWORD"))
                              .toUtf8());
            m_program = m_fx.startLoggedIn();
            QVERIFY(m_program);
            frmMain()->findChild<QAction*>("mnuFieldShow")->trigger();
            m_form = frmMain()->findChild<TfrmFieldShow*>();
        }
        // The guard drops the server database when the test leaves, even after a failed check,
        // stopping the program before the drop.
        auto dropServerDb = qScopeGuard([&] {
            if (!serverDb.isEmpty()) {
                m_program.reset();
                TestDb::dropServerDatabase(serverDb);
            }
        });
        DbConnection& conn = *frmDM()->conQ;
        // A BEFORE UPDATE trigger that raises makes every update of the layout table fail with a
        // known text; PostgreSQL needs a plpgsql function for this, while SQLite raises in the
        // trigger body with RAISE(ABORT).
        if (server) {
            conn.exec("CREATE FUNCTION refuse_layout() RETURNS trigger AS $$ BEGIN "
                      "RAISE EXCEPTION 'layout locked by test'; END $$ LANGUAGE plpgsql");
            conn.exec("CREATE TRIGGER refuse_layout BEFORE UPDATE ON FieldShow FOR EACH ROW "
                      "EXECUTE FUNCTION refuse_layout()");
        } else {
            conn.exec("CREATE TRIGGER refuse_layout BEFORE UPDATE ON FieldShow "
                      "BEGIN SELECT RAISE(ABORT, 'layout locked by test'); END");
        }
        TableObject* t = frmDM()->tblFieldShow;
        const qlonglong id = idAt(2);
        // Reads the name through the program's own connection, so it shows what the database holds
        // rather than the table's edit buffer; "(no row)" marks a missing record.
        auto storedName = [&] {
            QSqlQuery q = conn.exec("SELECT Name FROM FieldShow WHERE ID = ?", {id});
            return q.next() ? q.value(0).toString() : QString("(no row)");
        };
        const QString before = storedName();
        QVERIFY(editName(2, "被拒绝的标题"));
        m_fx.seams->messages.clear();
        action("btnSave")->trigger();
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("错误"));
        QCOMPARE(m_fx.seams->messages[0].icon, Seams::Icon::Error);
        QVERIFY(m_fx.seams->messages[0].text.startsWith("系统加载参数保存失败"));
        QVERIFY(m_fx.seams->messages[0].text.contains("layout locked by test"));
        QVERIFY(!m_form->grid()->isReadOnly());
        // After the refusal the table stays in Edit with the typed title, so the user can try
        // again without retyping, and the stored name is unchanged.
        QCOMPARE(t->state(), DataState::Edit);
        QCOMPARE(t->value("Name").toString(), QString("被拒绝的标题"));
        QCOMPARE(storedName(), before);
    }

    // A change of operator closes the editor; the row being edited is saved as leaving it would.
    void changeOfOperatorSavesTheEditedRow() {
        // Changing operator must delete the form, which the QPointer shows by turning null; the
        // edited row is posted back to Browse and its title reaches the file.
        const qlonglong id = idAt(1);
        QVERIFY(editName(1, "换人前的标题"));
        QPointer<TfrmFieldShow> form = m_form;
        frmMain()->findChild<QAction*>("mnuChangeOperator")->trigger();
        QVERIFY(!form);
        QCOMPARE(frmDM()->tblFieldShow->state(), DataState::Browse);
        QCOMPARE(m_fx.queryOnFile("SELECT Name FROM FieldShow WHERE ID = ?", {id}).toString(),
                 QString("换人前的标题"));
    }

    // The picker's colour is written as lower-case #rrggbb text and tints the edit's background;
    // an invalid colour, as a cancelled dialog gives, leaves the text as it was.
    void colourPickerWritesColourText() {
        auto* edit = m_form->findChild<QLineEdit*>("edtColor");
        m_fx.seams->nextColor = QColor(0x12, 0xAB, 0xFF);
        m_form->findChild<QToolButton*>("btnColor")->click();
        QCOMPARE(edit->text(), QString("#12abff"));
        QCOMPARE(edit->palette().color(QPalette::Base), QColor(0x12, 0xAB, 0xFF));
        m_fx.seams->nextColor = QColor(); // cancelled
        m_form->findChild<QToolButton*>("btnColor")->click();
        QCOMPARE(edit->text(), QString("#12abff"));
    }
};

// QTEST_MAIN rather than the GUI-less form, since the form and its grid are real widgets.
QTEST_MAIN(TestFieldShow)
#include "tst_fieldshow.moc"
