/*
 * Tests the sample demand screen, TfrmModel, opened through SampleLinks::openModelEditor in a
 * logged-in program on the file engine and the server engine. m_other is a second connection that
 * stands for another station: it sets up and reads the database behind the screen's back. open()
 * installs a modal hook that runs the test's steps while the screen shows, and m_nested handlers
 * answer the pickers and lookup dialogs it opens. Messages the program shows are collected by the
 * seams and compared through shown(). Stored rows are checked through m_other.
 */
#include "DataRow.h"
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/DbConnection.h"
#include "core/Session.h"
#include "core/TableObject.h"
#include "masterdata/ListFrm.h"
#include "masterdata/OtherFrm.h"
#include "masterdata/SortFrm.h"
#include "samples/ModelFrm.h"
#include "samples/SampleLinks.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using GuiTest::action;
using GuiTest::click;
using GuiTest::in;
using GuiTest::text;
using GuiTest::type;

// The sample demand screen as the samples navigator opens it: the dated code, the required fields, the
// client and category pickers, the plus buttons and combos, the states, rights and printing, in a
// logged-in program on the file and on the server, with a second connection as another station.
class TestModel : public ProgramTest {
    Q_OBJECT

    void start(bool server) {
        // Starts the program on the chosen engine and fills m_other and m_program. The screen must
        // exist before any test opens it.
        START_PROGRAM_ON(m_fx, server, m_other, m_program);
        QVERIFY(frmModel());
    }

    // The record toolbar's commands that are enabled.
    static QStringList enabled(QWidget* w) {
        // The checks compare against names in this list's order.
        return GuiTest::enabled(w, {"btnNew", "btnEdit", "btnDel", "btnSave", "btnCancel", "btnPrior",
                                    "btnNext", "btnPrint", "btnQuit"});
    }
    QStringList shown() const { return m_fx.seams->captionedMessages(); }
    // Returns the first column of the first row, or an invalid QVariant when the query yields no
    // row.
    QVariant query(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q = m_other->exec(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }
    QStringList storedCodes() {
        QStringList out;
        // Ordered by code, so comparisons do not depend on insertion order.
        QSqlQuery q = m_other->exec("SELECT Code FROM T_Model ORDER BY Code");
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    void demand(const QString& code, const QString& client, const QString& name) {
        // Inserts a demand directly with the fixed client code WL00001, category 01 and a sent
        // state, so no test needs the screen to create its starting rows.
        m_other->exec("INSERT INTO T_Model (Code, Client, ClientCode, DemandSort, Name, ModelType, Amount, "
                      "SendType) VALUES (?, ?, 'WL00001', '01', ?, '电源', 5, '已寄出')",
                      {code, client, name});
    }
    void aContact() {
        // The contact WL00001 that the client picker selects.
        m_other->exec("INSERT INTO T_Cout (Code, Name, Type, Contact, Tel, Fax) VALUES ('WL00001', "
                      "'甲公司', '01', '张三', '010-1', '010-2')");
    }
    // Makes `code` the current demand of the shared table, read again after writes from outside.
    void current(const QString& code) {
        // Refresh is needed because rows were written through m_other. The locate check fails the
        // test when the code is absent.
        TableObject* t = frmDM()->use(frmDM()->tblT_Model);
        t->refresh();
        QVERIFY(t->locate({"Code"}, {code}));
    }
    // Opens the screen as the navigator does and runs `steps` while it shows.
    void open(const QString& caption, const std::function<void(TfrmModel*)>& steps) {
        // While the screen is shown modally, the hook runs the steps and returns 0 as its result.
        // Other dialogs go to nested().
        m_fx.seams->onModal = [&](QDialog* d) {
            if (d == frmModel()) {
                steps(frmModel());
                return 0;
            }
            return nested(d);
        };
        QVERIFY(SampleLinks::openModelEditor(caption));
        // The hook captures steps by reference, so it is cleared before open() returns and steps
        // goes out of scope.
        m_fx.seams->onModal = nullptr;
    }
    // Fills the four required fields: client and category through their pickers.
    void fillRequired(TfrmModel* d) {
        // The list picker selects WL00001 when found. The category picker selects the first tree
        // item, at any depth, whose text starts with "02"; value(0) gives null when none matches.
        m_nested = [](QDialog* n) {
            if (n == frmList()) {
                TableObject* t = in<DataGrid>(n, "grdList")->dataSource()->dataSet();
                if (t->locate({"Code"}, {"WL00001"}))
                    action(n, "btnSelect")->trigger();
            } else if (n == frmSort()) {
                QTreeWidget* tree = qobject_cast<TfrmSort*>(n)->tree();
                tree->setCurrentItem(
                    tree->findItems("02", Qt::MatchStartsWith | Qt::MatchRecursive).value(0));
                action(n, "btnSelect")->trigger();
            }
            return 0;
        };
        // Each click opens its picker as a nested modal dialog, answered by the handler above.
        click(d, "btnClient");
        click(d, "btnDemandSort");
        // Cleared so later dialogs are not answered by this handler.
        m_nested = nullptr;
        type(d, "edtName", "电源适配器");
        type(d, "edtModelType", "AC线");
    }
    static QString noRight() { return QStringLiteral("提示:您没有此权限，请与管理员系统！"); }
    // Refuses flag (group, position), written group * 10 + position.
    static void refuse(int flag) { frmDM()->UserAuthority[8 * (flag / 10 - 1) + flag % 10 - 1] = u'0'; }

private slots:

    // The code is "YP-" with the computer's date and the day's sequence after the latest of that day;
    // the login's business date plays no part. A new demand starts "制作中", dated today.
    void newDemandCode_data() {
        // For each engine: with only the previous day's code stored, the first code of today ends
        // 0001. With today's 0001 and 0007 stored, the next is 0008: the highest sequence of the
        // day plus one, gaps and other days ignored.
        QTest::addColumn<bool>("server");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        for (const bool server : {false, true}) {
            const char* engine = server ? "postgres" : "sqlite";
            QTest::addRow("%s: first of the day", engine)
                << server << QStringList{"YP-2026-12-11-0009"} << "YP-2026-12-12-0001";
            QTest::addRow("%s: next of the day", engine)
                << server << QStringList{"YP-2026-12-12-0001", "YP-2026-12-12-0007", "YP-2026-12-11-0009"}
                << "YP-2026-12-12-0008";
        }
    }
    void newDemandCode() {
        QFETCH(bool, server);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        start(server);
        for (const QString& code : existing)
            demand(code, "旧客户", "旧样品");
        // The business date is set to a different day, so the expected codes show it is not used.
        CurrentSession().businessDate = QDateTime(QDate(2026, 11, 30), QTime(8, 0));
        QString caption, code, sendType, focus;
        QDate date, produce;
        QStringList buttons;
        bool clientLocked = false, nameEditable = false;
        // Every value is read while the dialog is open and checked after it closes.
        open(TfrmModel::addCaption(), [&](TfrmModel* d) {
            caption = d->windowTitle();
            code = text(d, "edtCode");
            sendType = in<QComboBox>(d, "cbbSendType")->currentText();
            date = in<QDateTimeEdit>(d, "dtpDate")->date();
            produce = in<QDateTimeEdit>(d, "dtpProduceDate")->date();
            focus = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            buttons = enabled(d);
            // Code and client are both read-only, so the client can only come from the picker.
            clientLocked =
                in<QLineEdit>(d, "edtClient")->isReadOnly() && in<QLineEdit>(d, "edtCode")->isReadOnly();
            nameEditable = !in<QLineEdit>(d, "edtName")->isReadOnly();
            d->close();
        });
        QCOMPARE(caption, QString("新建需求记录"));
        QCOMPARE(code, expected);
        QCOMPARE(sendType, QString("制作中"));
        QCOMPARE(date, QDate(2026, 12, 12));
        QCOMPARE(produce, QDate(2026, 12, 12));
        QCOMPARE(buttons, (QStringList{"btnSave", "btnCancel"}));
        QVERIFY(clientLocked);
        QVERIFY(nameEditable);
        QCOMPARE(focus, QString("edtClient"));
    }

    // A demand added through the pickers and saved is stored with every value and browsed afterwards.
    void addAndSave_data() { TestDb::addEngineRows(); }
    void addAndSave() {
        QFETCH(bool, server);
        start(server);
        // The contact must exist before the client picker can find it.
        aContact();
        QString focusAfterClient, focusAfterCategory, caption;
        QStringList buttons;
        QStringList modals;
        open(TfrmModel::addCaption(), [&](TfrmModel* d) {
            // Each nested dialog is recorded as object name and title.
            m_nested = [&](QDialog* n) {
                modals << n->objectName() + ":" + n->windowTitle();
                if (n == frmList()) {
                    TableObject* t = in<DataGrid>(n, "grdList")->dataSource()->dataSet();
                    if (t->locate({"Code"}, {"WL00001"}))
                        action(n, "btnSelect")->trigger();
                }
                return 0;
            };
            click(d, "btnClient");
            // After each pick, focus must move to the next field.
            focusAfterClient = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            // The category picker also records its first top-level item's text.
            m_nested = [&](QDialog* n) {
                modals << n->objectName() + ":" + n->windowTitle();
                QTreeWidget* tree = qobject_cast<TfrmSort*>(n)->tree();
                modals << tree->topLevelItem(0)->text(0);
                tree->setCurrentItem(
                    tree->findItems("02", Qt::MatchStartsWith | Qt::MatchRecursive).value(0));
                action(n, "btnSelect")->trigger();
                return 0;
            };
            click(d, "btnDemandSort");
            focusAfterCategory = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            m_nested = nullptr;
            type(d, "edtName", "电源适配器");
            type(d, "edtModelType", "AC线");
            type(d, "edtAmount", "12");
            // The combos are editable, so values are typed into their edit text rather than
            // picked.
            in<QComboBox>(d, "cbbSafety")->setEditText("UL");
            in<QComboBox>(d, "cbbAcceptType")->setEditText("已回签");
            in<QDateTimeEdit>(d, "dtpDemandDate")->setDate(QDate(2026, 12, 20));
            type(d, "edtMaterielCode", "M-77");
            // A successful save switches the screen to browsing, shown by its title and toolbar.
            action(d, "btnSave")->trigger();
            caption = d->windowTitle();
            buttons = enabled(d);
            action(d, "btnQuit")->trigger();
        });
        QCOMPARE(modals,
                 (QStringList{"frmList:往来资料管理", "frmSort:送样资料管理 - [需求分类]", "需求分类"}));
        QCOMPARE(focusAfterClient, QString("edtDemandSort"));
        QCOMPARE(focusAfterCategory, QString("edtName"));
        QVERIFY2(shown().isEmpty(), qPrintable(shown().join('\n')));
        QCOMPARE(caption, QString("浏览需求记录"));
        QCOMPARE(buttons,
                 (QStringList{"btnNew", "btnEdit", "btnDel", "btnPrior", "btnNext", "btnPrint", "btnQuit"}));
        QSqlQuery q = m_other->exec("SELECT Code, Client, ClientCode, DemandSort, Name, ModelType, Amount, "
                                    "Safety, AcceptType, MaterielCode, SendType, DemandDate FROM T_Model");
        QVERIFY(q.next());
        QStringList row;
        // The first eleven columns are compared as strings. DemandDate is compared as a date on
        // its own.
        for (int i = 0; i < 11; ++i)
            row << q.value(i).toString();
        QCOMPARE(row, (QStringList{"YP-2026-12-12-0001", "甲公司", "WL00001", "02", "电源适配器", "AC线",
                                   "12", "UL", "已回签", "M-77", "制作中"}));
        QCOMPARE(q.value(11).toDate(), QDate(2026, 12, 20));
        // Exactly one row was stored.
        QVERIFY(!q.next());
    }

    // Each of the four red fields is required: the demand stays pending and nothing is stored.
    void requiredFields_data() {
        QTest::addColumn<QString>("empty");
        // One row per required field left blank.
        for (const char* f : {"Client", "DemandSort", "Name", "ModelType"})
            dataRow(f, QString::fromLatin1(f));
    }
    void requiredFields() {
        QFETCH(QString, empty);
        start(false);
        QString caption;
        DataState state = DataState::Inactive;
        QStringList red;
        open(TfrmModel::addCaption(), [&](TfrmModel* d) {
            // Collects each label marked required, with its buddy's object name.
            for (QLabel* l : d->findChildren<QLabel*>())
                if (l->property("required").toBool())
                    red << l->text() + l->buddy()->objectName();
            TableObject* t = d->table();
            // The blank field gets a single space, which must still count as empty.
            for (const char* f : {"Client", "DemandSort", "Name", "ModelType"})
                t->setValue(QString::fromLatin1(f), QString::fromLatin1(f) == empty ? " " : "值");
            action(d, "btnSave")->trigger();
            caption = d->windowTitle();
            state = t->state();
            // Cancel drops the pending insert before closing.
            action(d, "btnCancel")->trigger();
            d->close();
        });
        QCOMPARE(red, (QStringList{"需求客户：edtClient", "需求类型：edtDemandSort", "样品名称：edtName",
                                   "样品类型：edtModelType"}));
        QCOMPARE(shown(), QStringList{"错误:以红色标记的为必填项目！"});
        QCOMPARE(caption, QString("新建需求记录"));
        // The refused save leaves the table inserting, with nothing stored.
        QCOMPARE(state, DataState::Insert);
        QCOMPARE(storedCodes(), QStringList{});
    }

    // While browsing the client and category buttons open nothing and write nothing.
    void pickersDoNothingWhileBrowsing() {
        start(false);
        aContact();
        demand("YP-2026-12-01-0001", "乙公司", "旧样品");
        current("YP-2026-12-01-0001");
        open(TfrmModel::browseCaption(), [&](TfrmModel* d) {
            // While browsing, neither click opens a dialog, so only the screen itself is shown
            // modally.
            click(d, "btnClient");
            click(d, "btnDemandSort");
            d->close();
        });
        QCOMPARE(m_fx.seams->modalShown, QStringList{"frmModel"});
        QCOMPARE(query("SELECT Client FROM T_Model").toString(), QString("乙公司"));
    }

    // "打印&P" by its key drops the print menu down, as a click does: the keyboard reaches the
    // templates.
    void printMenuByKey() {
        start(false);
        demand("YP-2026-12-01-0001", "乙公司", "旧样品");
        current("YP-2026-12-01-0001");
        bool dropped = false;
        open(TfrmModel::browseCaption(), [&](TfrmModel* d) {
            // The window must be active for the Alt+P key to reach it.
            d->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d));
            QMenu* menu = in<QMenu>(d, "pmPrint");
            // The menu runs its own loop while shown: look and close it from inside.
            QTimer::singleShot(200, menu, [&dropped, menu] {
                dropped = menu->isVisible();
                menu->close();
            });
            // Alt+P must drop the menu down. The 400 ms wait outlasts the 200 ms timer, so the
            // check inside it runs.
            QTest::keyClick(d, Qt::Key_P, Qt::AltModifier);
            QTest::qWait(400);
            d->close();
        });
        QVERIFY(dropped);
        QVERIFY(shown().isEmpty());
    }

    // Every plus button opens its lookup list (no select mode) in every state; a value kept there is
    // in the combo the next time it is entered.
    void plusButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("lookup");
        dataRow("model", "btnAddModel", "cbbModel", "样品型号");
        dataRow("series", "btnAddCatenaSpec", "cbbCatenaSpec", "系列规格");
        dataRow("safety", "btnAddSafety", "cbbSafety", "安全规范");
        dataRow("dc plug", "btnAddDCSpec", "cbbDCSpec", "DC头规格");
        dataRow("electric", "btnAddElectricSpec", "cbbElectricSpec", "电气规格");
        dataRow("output", "btnAddExportType", "cbbExportType", "输出式样");
    }
    void plusButtons() {
        QFETCH(QString, button);
        QFETCH(QString, combo);
        QFETCH(QString, lookup);
        start(false);
        demand("YP-2026-12-01-0001", "乙公司", "旧样品");
        current("YP-2026-12-01-0001");
        QStringList opened;
        int added = 0;
        // For each lookup dialog, records its title, OtherType and whether Select is visible. It
        // then adds and saves one value, numbered by call count.
        m_nested = [&](QDialog* n) {
            auto* other = qobject_cast<TfrmOther*>(n);
            opened << n->windowTitle() + "|" + other->OtherType + "|" +
                          (action(n, "btnSelect")->isVisible() ? "select" : "plain");
            action(n, "btnNew")->trigger();
            type(n, "edtName", QStringLiteral("新值%1").arg(++added));
            action(n, "btnSave")->trigger();
            return 0;
        };
        QStringList before, after;
        // Lists the combo's entries on entry, clicks the plus button, and lists them again.
        auto run = [&](TfrmModel* d) {
            auto* box = in<QComboBox>(d, combo.toLatin1().constData());
            before = GuiTest::enter(box);
            in<QToolButton>(d, button.toLatin1().constData())->click();
            after = GuiTest::enter(box);
        };
        // One click per state, so the three values are added in browse, add and edit in that
        // order.
        for (const QString& caption :
             {TfrmModel::browseCaption(), TfrmModel::addCaption(), TfrmModel::editCaption()})
            open(caption, [&](TfrmModel* d) {
                run(d);
                d->close();
            });
        const QString expected = QStringLiteral("送样资料管理 - [%1]|%1|plain").arg(lookup);
        QCOMPARE(opened, (QStringList{expected, expected, expected}));
        // before and after keep only the last run, in edit, whose list before the click lacks 新值3.
        QVERIFY(!before.contains("新值3"));
        QVERIFY2(after.contains("新值1") && after.contains("新值2") && after.contains("新值3"),
                 qPrintable(after.join(',')));
        QCOMPARE(storedCodes(), QStringList{"YP-2026-12-01-0001"}); // the closings dropped the new demand
    }

    // Each of the eight combos reads its lookup list again whenever it is entered.
    void combosReloadOnEntry_data() {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("lookup");
        dataRow("model", "cbbModel", "样品型号");
        dataRow("series", "cbbCatenaSpec", "系列规格");
        dataRow("safety", "cbbSafety", "安全规范");
        dataRow("dc plug", "cbbDCSpec", "DC头规格");
        dataRow("electric", "cbbElectricSpec", "电气规格");
        dataRow("output", "cbbExportType", "输出式样");
        dataRow("send state", "cbbSendType", "送样状态");
        dataRow("sign state, kept under 回签状态", "cbbAcceptType", "回签状态");
    }
    void combosReloadOnEntry() {
        QFETCH(QString, combo);
        QFETCH(QString, lookup);
        start(false);
        QStringList first, second;
        open(TfrmModel::addCaption(), [&](TfrmModel* d) {
            // One value is inserted under this combo's lookup type and one under another type.
            // Only the first must appear, which makes exactly one more entry.
            auto* box = in<QComboBox>(d, combo.toLatin1().constData());
            first = GuiTest::enter(box);
            m_other->exec("INSERT INTO Other (Type, Name) VALUES (?, '刚加的值')", {lookup});
            m_other->exec("INSERT INTO Other (Type, Name) VALUES ('别的列表', '不该出现')");
            second = GuiTest::enter(box);
            d->close();
        });
        QVERIFY(!first.contains("刚加的值"));
        QVERIFY(second.contains("刚加的值"));
        QVERIFY(!second.contains("不该出现"));
        QCOMPARE(second.size(), first.size() + 1);
    }

    // Closing while adding, by the close box or Esc ("退出&Q" is off while a demand is pending), stores
    // nothing; the code was not reserved.
    void closingWhileAdding_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("escape");
        // Both engines, each closing by the close box and by Esc.
        for (const bool server : {false, true}) {
            const char* engine = server ? "postgres" : "sqlite";
            QTest::addRow("%s: close box", engine) << server << false;
            QTest::addRow("%s: escape", engine) << server << true;
        }
    }
    void closingWhileAdding() {
        QFETCH(bool, server);
        QFETCH(bool, escape);
        start(server);
        demand("YP-2026-12-12-0001", "乙公司", "旧样品");
        QString captionAfter, secondCode;
        bool quitWhileAdding = true;
        open(TfrmModel::addCaption(), [&](TfrmModel* d) {
            type(d, "edtName", "不要了");
            // Read while adding: Quit is disabled while the demand is pending.
            quitWhileAdding = action(d, "btnQuit")->isEnabled();
            m_fx.seams->answers = {QMessageBox::Discard}; // closing asks; 放弃 drops the new row
            if (escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
            // After closing, the screen is back to browsing.
            captionAfter = d->windowTitle();
        });
        // A second add shows 0002: 0001 is stored, and the dropped demand never took a number.
        open(TfrmModel::addCaption(), [&](TfrmModel* d) {
            secondCode = text(d, "edtCode");
            // Cancel before closing so nothing is left pending.
            action(d, "btnCancel")->trigger();
            d->close();
        });
        QVERIFY(!quitWhileAdding);
        QCOMPARE(captionAfter, QString("浏览需求记录"));
        QCOMPARE(storedCodes(), QStringList{"YP-2026-12-12-0001"});
        QCOMPARE(secondCode, QString("YP-2026-12-12-0002"));
        // The shared table is back in browse state.
        QCOMPARE(frmDM()->tblT_Model->state(), DataState::Browse);
    }

    // Another station saves the code shown in the meantime: this demand is stored under the next one
    // and the other station's demand is left as it was.
    void codeTakenByAnotherStation_data() { TestDb::addEngineRows(); }
    void codeTakenByAnotherStation() {
        QFETCH(bool, server);
        start(server);
        aContact();
        QString shownCode, afterSave;
        open(TfrmModel::addCaption(), [&](TfrmModel* d) {
            shownCode = text(d, "edtCode");
            fillRequired(d);
            // Another station stores the code the screen is showing before this save runs.
            demand(shownCode, "另一站的客户", "另一站的样品");
            // The save stores this demand under the next code and shows it, and leaves the other
            // station's row as it was.
            action(d, "btnSave")->trigger();
            afterSave = text(d, "edtCode");
            d->close();
        });
        QVERIFY2(shown().isEmpty(), qPrintable(shown().join('\n')));
        QCOMPARE(shownCode, QString("YP-2026-12-12-0001"));
        QCOMPARE(afterSave, QString("YP-2026-12-12-0002"));
        QCOMPARE(storedCodes(), (QStringList{"YP-2026-12-12-0001", "YP-2026-12-12-0002"}));
        QCOMPARE(query("SELECT Client FROM T_Model WHERE Code = 'YP-2026-12-12-0001'").toString(),
                 QString("另一站的客户"));
        QCOMPARE(query("SELECT Client FROM T_Model WHERE Code = 'YP-2026-12-12-0002'").toString(),
                 QString("甲公司"));
    }

    // Editing changes the stored demand under its code; deleting asks first, and Cancel keeps it.
    void editAndDelete_data() { TestDb::addEngineRows(); }
    void editAndDelete() {
        QFETCH(bool, server);
        start(server);
        demand("YP-2026-12-01-0001", "乙公司", "旧样品");
        demand("YP-2026-12-01-0002", "丙公司", "另一样品");
        current("YP-2026-12-01-0001");
        QString editCaption, codeEditable;
        open(TfrmModel::editCaption(), [&](TfrmModel* d) {
            editCaption = d->windowTitle();
            codeEditable = in<QLineEdit>(d, "edtCode")->isReadOnly() ? "locked" : "editable";
            type(d, "edtName", "改过的样品");
            action(d, "btnSave")->trigger();
            // Answers are queued in order: Cancel for the first delete question, Ok for the
            // second.
            m_fx.seams->answers = {QMessageBox::Cancel, QMessageBox::Ok};
            action(d, "btnDel")->trigger(); // cancelled
            // Moves to the second demand, which the second delete removes.
            action(d, "btnNext")->trigger();
            action(d, "btnDel")->trigger(); // deletes the second
            d->close();
        });
        QCOMPARE(editCaption, QString("编辑需求记录"));
        QCOMPARE(codeEditable, QString("locked"));
        const QString question = "警告:该操作无法恢复，您确定要删除当前的记录吗？";
        QCOMPARE(shown(), (QStringList{question, question}));
        // The first question is shown with the question icon.
        QCOMPARE(m_fx.seams->messages.value(0).icon, Seams::Icon::Question);
        QCOMPARE(storedCodes(), QStringList{"YP-2026-12-01-0001"});
        QCOMPARE(query("SELECT Name FROM T_Model").toString(), QString("改过的样品"));
    }

    // A refused right leaves the screen as it was, with the check's message.
    void refusedRights_data() {
        // Flags 42 to 45 are group 4, positions 2 to 5. An empty command means the right is
        // checked on opening with that caption.
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("command");
        dataRow("add on opening", 42, "新建需求记录", "");
        dataRow("add", 42, "浏览需求记录", "btnNew");
        dataRow("edit on opening", 43, "编辑需求记录", "");
        dataRow("edit", 43, "浏览需求记录", "btnEdit");
        dataRow("delete", 44, "浏览需求记录", "btnDel");
        dataRow("print", 45, "浏览需求记录", "mniModel01");
    }
    void refusedRights() {
        QFETCH(int, flag);
        QFETCH(QString, caption);
        QFETCH(QString, command);
        start(false);
        demand("YP-2026-12-01-0001", "乙公司", "旧样品");
        current("YP-2026-12-01-0001");
        // The right is refused after the data is in place and before the screen opens.
        refuse(flag);
        QString after;
        DataState state = DataState::Inactive;
        open(caption, [&](TfrmModel* d) {
            if (!command.isEmpty())
                action(d, command.toLatin1().constData())->trigger();
            after = d->windowTitle();
            state = d->table()->state();
            d->close();
        });
        // Exactly one message, and no other dialog is opened.
        QCOMPARE(shown(), QStringList{noRight()});
        QCOMPARE(after, QString("浏览需求记录"));
        QCOMPARE(state, DataState::Browse);
        QCOMPARE(m_fx.seams->modalShown, QStringList{"frmModel"});
        QCOMPARE(storedCodes(), QStringList{"YP-2026-12-01-0001"});
    }

    // Each print entry previews its template over the demand shown, whose values reach the page.
    void printsTheDemand_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("report");
        dataRow("01", "mniModel01", "样品需求表(AC线要求)", "Model_01.fr3");
        dataRow("02", "mniModel02", "样品需求表(其它要求)", "Model_02.fr3");
        dataRow("03", "mniModel03", "样品需求表(自定格式)", "Model_03.fr3");
    }
    void printsTheDemand() {
        QFETCH(QString, entry);
        QFETCH(QString, caption);
        QFETCH(QString, report);
        start(false);
        // The template is copied into the program's own Reports folder so the print entry can find
        // it.
        QVERIFY(QDir().mkpath(m_fx.programDir + "/Reports"));
        QVERIFY(QFile::copy(TestDb::appDir() + "/Reports/" + report, m_fx.programDir + "/Reports/" + report));
        demand("YP-2026-12-01-0001", "乙公司", "第一个样品");
        demand("YP-2026-12-01-0002", "丙公司", "第二个样品");
        // The second demand gets extra values, so the page shows it and not the first demand.
        m_other->exec("UPDATE T_Model SET MaterielCode = 'MAT-9', Safety = 'CCC' WHERE Code = "
                      "'YP-2026-12-01-0002'");
        current("YP-2026-12-01-0002");
        const QString pdf = QDir(m_fx.workDir).filePath("demand.pdf");
        QString entryCaption;
        // In the preview, the next file name is set and the PDF export is triggered; the handler
        // returns 1 as the dialog result.
        m_nested = [&](QDialog* n) {
            m_fx.seams->nextFileName = pdf;
            action(n, "btnPdf")->trigger();
            return 1;
        };
        open(TfrmModel::browseCaption(), [&](TfrmModel* d) {
            QAction* a = in<QMenu>(d, "pmPrint")->findChild<QAction*>(entry);
            QVERIFY(a);
            entryCaption = a->text();
            a->trigger();
            d->close();
        });
        QCOMPARE(entryCaption, caption);
        QVERIFY2(shown().isEmpty(), qPrintable(shown().join('\n')));
        QVERIFY(m_fx.seams->modalShown.contains("frmPreview"));
        // The PDF's text is extracted by an external tool, and simplified() collapses its spacing
        // before the values are searched.
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(p.waitForFinished(30000));
        const QString page = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        for (const char* value : {"YP-2026-12-01-0002", "丙公司", "第二个样品", "MAT-9", "CCC", "已寄出"})
            QVERIFY2(page.contains(QString::fromUtf8(value)),
                     qPrintable(QString::fromUtf8(value) + "\n" + page));
        // Only the current demand is printed.
        QVERIFY(!page.contains("第一个样品"));
    }
};

QTEST_MAIN(TestModel)
#include "tst_model.moc"
