/*
 * GUI tests of the operator window, the permission window and the change-password window, each
 * opened from the main menu of a logged-in program. Modal dialogs do not block: the seams' onModal
 * hook receives each dialog, and the test's callback fills it, presses its buttons and returns its
 * result. Message boxes are collected in seams->messages instead of being shown. Some tests start
 * the program on a chosen engine with m_other as a second station on the same database. They
 * change rows behind the window's back, then check the stored rows through m_other or the database
 * file.
 */
#include "AuthorityText.h"
#include "DataRow.h"
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/Authority.h"
#include "core/DbConnection.h"
#include "core/PasswordHash.h"
#include "core/Session.h"
#include "core/TableObject.h"
#include "domain/users/OperatorLogin.h"
#include "shell/MainFrm.h"
#include "users/AuthorityFrm.h"
#include "users/OperatorMngFrm.h"
#include "users/RewordFrm.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/TableModel.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

using GuiTest::in;

// The operator window, its permission window and the change-password window, opened from the main
// menu of a logged-in program.
class TestOperators : public ProgramTest {
    Q_OBJECT

    TfrmOperatorMng* m_window = nullptr;

    // Fires the main window's action with this object name, as a menu click would.
    static void menu(const char* name) {
        frmMain()->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    }
    QAction* action(const char* name) { return in<QAction>(m_window, name); }
    // Reads a column of the named operator's row straight from the database file, past the
    // window's dataset. Tests treat a null result as "no such row".
    QVariant stored(const char* column, const QString& name) {
        return m_fx.queryOnFile(QStringLiteral("SELECT %1 FROM Operator WHERE Name = ?").arg(column), {name});
    }
    // Opens the operator window from the menu and leaves it open for the test's steps.
    void openOperators() {
        // Catches the operator window when the menu shows it modally and returns 0 at once, so the
        // menu call comes back. The test then shows the window non-modally and drives it. Clearing
        // the hook afterwards keeps later dialogs from being caught here.
        m_fx.seams->onModal = [this](QDialog* d) {
            if (auto* w = qobject_cast<TfrmOperatorMng*>(d))
                m_window = w;
            return 0;
        };
        menu("mnuOperatorMng");
        QVERIFY(m_window);
        m_window->show();
        m_fx.seams->onModal = nullptr;
    }
    // Puts the program on the chosen engine (the server in server mode, else the file), with m_other a
    // second station on it; a fresh database, so the login replaces the delivered password again.
    void startOn(bool server) {
        // The running program is dropped before START_PROGRAM_ON starts a new one on the chosen
        // engine.
        m_program.reset();
        START_PROGRAM_ON(m_fx, server, m_other, m_program);
    }
    // On the chosen engine "wang" without rights, added on the second station, and the operator
    // window open on `selected`.
    void openWithWang(bool server, const QString& selected) {
        startOn(server);
        addOnOther("wang", AuthorityText::none());
        openOperators();
        select(selected);
    }
    QVariant onOther(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q = m_other->exec(sql, values);
        // Returns the first column of the first row for a SELECT. Statements without rows, such as
        // UPDATE or DELETE, give a null QVariant.
        return q.isSelect() && q.next() ? q.value(0) : QVariant();
    }
    void addOnOther(const QString& name, const QString& authority) {
        // Inserted on the second station with an empty password, so the first station sees the row
        // only after a refresh.
        m_other->exec("INSERT INTO Operator (Name, PassWord, Authority, Type) VALUES (?, '', ?, '操作员')",
                      {name, authority});
    }
    bool storedOnOther(const QString& name) {
        // True only when exactly one row has that name.
        return onOther("SELECT COUNT(*) FROM Operator WHERE Name = ?", {name}).toInt() == 1;
    }
    void select(const QString& name) {
        // Refreshes first, so rows added by the other station can be located.
        frmDM()->tblOperator->refresh();
        QVERIFY(frmDM()->tblOperator->locate({"Name"}, {name}));
    }
    QStringList messageTexts() const { return m_fx.seams->messageTexts(); }
    // Ticks or unticks flag 1.2 of the selected operator in the permission window and grants.
    void grantManageOperators(bool granted) {
        // Flag 1.2 is the "manage operators" right. The callback sets it, presses OK and returns
        // 1. The hook is cleared again so that no later dialog runs it.
        m_fx.seams->onModal = [&](QDialog* d) {
            in<QCheckBox>(d, "chk12")->setChecked(granted);
            in<QPushButton>(d, "btnOK")->click();
            return 1;
        };
        action("btnAuthority")->trigger();
        m_fx.seams->onModal = nullptr;
    }
    // Rights of a manager who has lost only flag 1.2.
    static QString allRightsBut12() { return AuthorityText::allBut({Rights::ManageOperators}); }
    static QString lastManagerText() {
        return QStringLiteral("不能删除最后一位拥有“操作员管理”权限的操作员，否则将没有人能够管理操作员。");
    }
    static QString noRightText() { return QStringLiteral("您没有此权限，请与管理员系统！"); }

    // Which of the seven actions are enabled. Tests compare the result with ordered lists, so the
    // order matters.
    QStringList enabledActions() {
        return GuiTest::enabled(
            m_window, {"btnNew", "btnEdit", "btnDel", "btnSave", "btnCancel", "btnAuthority", "btnQuit"});
    }

private slots:
    // Each test starts on a freshly prepared fixture with a logged-in program. m_window is reset
    // so that a pointer from an earlier test is never used.
    void init() {
        m_fx.prepare();
        m_program = m_fx.startLoggedIn();
        m_window = nullptr;
    }

    void browseAndEditStates() {
        openOperators();
        // In browse state Save and Cancel are off; in edit state only those two are on.
        const QStringList browse{"btnNew", "btnEdit", "btnDel", "btnAuthority", "btnQuit"};
        QCOMPARE(enabledActions(), browse);
        auto* name = in<QLineEdit>(m_window, "edtName");
        auto* password = in<QLineEdit>(m_window, "edtPassWord");
        QVERIFY(name->isReadOnly() && password->isReadOnly());
        QVERIFY(in<QPlainTextEdit>(m_window, "memTmemo")->isReadOnly());
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(name->text(), QString("admin"));
        QCOMPARE(password->text(), QString()); // the stored hash is never shown

        action("btnEdit")->trigger();
        QCOMPARE(enabledActions(), (QStringList{"btnSave", "btnCancel"}));
        QVERIFY(!name->isReadOnly() && !password->isReadOnly());
        action("btnCancel")->trigger();
        QCOMPARE(enabledActions(), browse);

        // The grid: two titled columns, read-only in both states.
        auto* grid = in<DataGrid>(m_window, "grdOperator");
        QStringList shown;
        // Walks the header in visual order and maps each position to its logical column, so the
        // titles are checked as they appear on screen.
        for (int v = 0; v < grid->horizontalHeader()->count(); ++v) {
            const int logical = grid->horizontalHeader()->logicalIndex(v);
            if (!grid->isColumnHidden(logical))
                shown << grid->model()->headerData(logical, Qt::Horizontal).toString();
        }
        QCOMPARE(shown, (QStringList{"名称", "备注"}));
        // Even in browse state, a cell of the first row is not editable in the grid.
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable));
    }

    void newOperatorIsStoredWithHashAndNoRights() {
        openOperators();
        action("btnNew")->trigger();
        QTest::keyClicks(in<QLineEdit>(m_window, "edtName"), "wang");
        QTest::keyClicks(in<QLineEdit>(m_window, "edtPassWord"), "Secret 1");
        in<QPlainTextEdit>(m_window, "memTmemo")->setPlainText("新同事");
        action("btnSave")->trigger();
        // A successful save returns the dataset to Browse.
        QCOMPARE(frmDM()->tblOperator->state(), DataState::Browse);
        const QString hash = stored("PassWord", "wang").toString();
        QVERIFY(PasswordHash::isHash(hash));
        QVERIFY(!hash.contains("Secret"));
        // Only the name, password and memo were typed. The row still gets no rights and the type
        // "操作员".
        QCOMPARE(stored("Authority", "wang").toString(), AuthorityText::none());
        QCOMPARE(stored("Type", "wang").toString(), QString("操作员"));
        QCOMPARE(stored("Tmemo", "wang").toString(), QString("新同事"));
        QVERIFY(CheckOperatorLogin(*frmDM()->conQ, "wang", "Secret 1").ok);
        QVERIFY(m_fx.seams->messages.isEmpty());
    }

    void emptyPasswordBoxKeepsTheStoredPassword() {
        openOperators();
        // The hash is read first, so the test can show that a save with an empty password box
        // leaves it untouched.
        const QString before = stored("PassWord", "admin").toString();
        action("btnEdit")->trigger();
        in<QPlainTextEdit>(m_window, "memTmemo")->setPlainText("管理员");
        action("btnSave")->trigger();
        QCOMPARE(stored("PassWord", "admin").toString(), before);
        QCOMPARE(stored("Tmemo", "admin").toString(), QString("管理员"));
        // Typing a password replaces it.
        action("btnEdit")->trigger();
        in<QLineEdit>(m_window, "edtPassWord")->setText("neu");
        action("btnSave")->trigger();
        QVERIFY(CheckOperatorLogin(*frmDM()->conQ, "admin", "neu").ok);
        // replacedAdminPassword is the password the login set at startup; after the change it must
        // fail.
        QVERIFY(!CheckOperatorLogin(*frmDM()->conQ, "admin", ProgramFixture::replacedAdminPassword()).ok);
    }

    void deleteAsksNothing() {
        // The row is written straight to the file without a password.
        m_fx.execOnFile("INSERT INTO Operator (Name, Authority) VALUES ('gone', '')");
        openOperators();
        frmDM()->tblOperator->refresh();
        QVERIFY(frmDM()->tblOperator->locate({"Name"}, {"gone"}));
        // Deletion happens at once: no message is shown, and only the selected row goes.
        action("btnDel")->trigger();
        QVERIFY(m_fx.seams->messages.isEmpty());
        QVERIFY(stored("ID", "gone").isNull());
        QVERIFY(!stored("ID", "admin").isNull());
    }

    void permissionWindowReadsAndWritesTheRow() {
        // Every shown flag and every place without a box differ, so a wrong place shows.
        QString authority =
            AuthorityText::allBut({Rights::ClearData, Rights::EditPostAreas, Rights::BrowseBills,
                                   Rights::BrowseContacts, Rights::ValidityWarnings});
        // 'x' is neither '0' nor '1', so any write to these places would change it.
        for (int i : {14, 15, 23, 31, 38, 39, 46, 47, 51, 52, 53, 54, 55}) // places no right uses
            authority[i] = u'x';
        m_fx.execOnFile("UPDATE Operator SET Authority = ? WHERE Name = 'admin'", {authority});
        openOperators();
        frmDM()->tblOperator->refresh();
        TfrmAuthority* window = nullptr;
        QStringList tabCaptions, boxes;
        bool chk47Hidden = false, openAfterGrant = false;
        // The callback records the tab captions, then each shown box's text with "+" or "-" for
        // its state. It ticks chk13, unticks chk73, presses OK, notes whether the window is still
        // visible and leaves with Quit.
        m_fx.seams->onModal = [&](QDialog* d) {
            window = qobject_cast<TfrmAuthority*>(d);
            auto* tabs = in<QTabWidget>(window, "pgcAuthority");
            for (int i = 0; i < tabs->count(); ++i)
                tabCaptions << tabs->tabText(i);
            for (const Authority::Flag& f : Authority::shownFlags()) {
                auto* box =
                    in<QCheckBox>(window, qPrintable(QStringLiteral("chk%1%2").arg(f.group).arg(f.position)));
                boxes << box->text() + (box->isChecked() ? "+" : "-");
            }
            chk47Hidden = in<QCheckBox>(window, "chk47")->isHidden();
            in<QCheckBox>(window, "chk13")->setChecked(true);
            in<QCheckBox>(window, "chk73")->setChecked(false);
            in<QPushButton>(window, "btnOK")->click();
            openAfterGrant = window->isVisible();
            in<QPushButton>(window, "btnQuit")->click();
            return 1;
        };
        action("btnAuthority")->trigger();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("配置权限"));
        QCOMPARE(tabCaptions, (QStringList{"系统设置", "基础资料", "询价报价", "样品寄送", "货物管理",
                                           "往来管理", "查询分析"}));
        QStringList expectedBoxes;
        for (const Authority::Flag& f : Authority::shownFlags())
            expectedBoxes << QString::fromUtf8(f.caption) +
                                 (Authority::readFlag(authority, f.group, f.position) ? "+" : "-");
        QCOMPARE(boxes, expectedBoxes);
        QVERIFY(chk47Hidden);
        QVERIFY(openAfterGrant); // the window stays open after granting
        QString expected = authority;
        // Only the two changed places differ; the 'x' places and the other flags come back as
        // written.
        expected[AuthorityText::place(Rights::ClearData)] = u'1';     // chk13 ticked
        expected[AuthorityText::place(Rights::BusinessQuery)] = u'0'; // chk73 unticked
        QCOMPARE(stored("Authority", "admin").toString(), expected);
        QCOMPARE(frmDM()->tblOperator->state(), DataState::Browse);
    }

    void writeBackKeepsLengthAndUnboxedPlaces_data() {
        QTest::addColumn<QString>("before");
        // The lengths are 56, 55 and 51, plus empty. The check below expects at least 51 places,
        // so shorter strings come back padded.
        dataRow("56 characters", QString(56, u'7'));
        dataRow("55 characters", QString(55, u'7'));
        dataRow("51 characters", QString(51, u'7'));
        dataRow("empty", QString());
    }
    void writeBackKeepsLengthAndUnboxedPlaces() {
        // Ticking nothing writes "0" into the 42 places and leaves everything else.
        TfrmAuthority window;
        QFETCH(QString, before);
        // Built without the menu: the string is set first, and CreateAuthority sets the boxes from
        // it.
        window.objAuthority = before;
        window.CreateAuthority();
        QString result = before;
        // Each box is unticked and written into the accumulating result one at a time, skipping
        // chk47.
        for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
            if (box->objectName() == "chk47")
                continue;
            box->setChecked(false);
            result = TfrmAuthority::writeAuthority(result, box);
        }
        QCOMPARE(result.size(), std::max<qsizetype>(before.size(), 51));
        for (int i = 0; i < result.size(); ++i) {
            const bool boxed = std::any_of(
                Authority::shownFlags().begin(), Authority::shownFlags().end(),
                [i](const Authority::Flag& f) { return 8 * (f.group - 1) + f.position - 1 == i; });
            if (boxed)
                QCOMPARE(result.at(i), QChar(u'0'));
            else if (i < before.size())
                QCOMPARE(result.at(i), QChar(u'7'));
        }
    }

    void passwordChange_data() {
        // The login has already replaced the delivered password.
        const QString current = ProgramFixture::replacedAdminPassword();
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("checkPw");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("worksAfter");
        // "  neu pw " works afterwards as "neu pw", so the new password is trimmed. Yet "neu"
        // against "neu " is refused, so the check is compared before trimming. "Admin" fails as
        // the old password because case matters.
        dataRow("changed", current, "neu", "neu", "提示", "修改密码成功！", "neu");
        dataRow("trimmed", current, "  neu pw ", "  neu pw ", "提示", "修改密码成功！", "neu pw");
        dataRow("check differs", current, "neu", "neu ", "敬告...",
                "新密码与校验密码不相同，请检查你的录入！", current);
        dataRow("wrong old password", "Admin", "neu", "neu", "警告",
                "你输入的密码与原密码不相同，请检查你的录入！", current);
    }
    void passwordChange() {
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, checkPw);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        QFETCH(QString, worksAfter);
        int result = -1;
        QString title;
        bool masked = true;
        // The callback records the title and whether all three boxes are masked, fills them and
        // presses OK. It returns -1 if the dialog is still visible, otherwise its result.
        m_fx.seams->onModal = [&](QDialog* d) {
            title = d->windowTitle();
            for (const char* n : {"edtOldPassWord", "edtNewPassWord", "edtCheckNewPassWord"})
                masked = masked && in<QLineEdit>(d, n)->echoMode() == QLineEdit::Password;
            in<QLineEdit>(d, "edtOldPassWord")->setText(oldPw);
            in<QLineEdit>(d, "edtNewPassWord")->setText(newPw);
            in<QLineEdit>(d, "edtCheckNewPassWord")->setText(checkPw);
            in<QPushButton>(d, "btnOK")->click();
            result = d->isVisible() ? -1 : d->result();
            return result;
        };
        menu("mnuReword");
        QCOMPARE(title, QString("修改密码"));
        QVERIFY(masked);
        // Exactly one message: an information icon on success, an error icon otherwise.
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, caption);
        QCOMPARE(m_fx.seams->messages[0].text, message);
        QCOMPARE(m_fx.seams->messages[0].icon,
                 caption == "提示" ? Seams::Icon::Information : Seams::Icon::Error);
        QCOMPARE(result, caption == "提示" ? int(QDialog::Accepted) : -1); // closes only on success
        const QString hash = stored("PassWord", "admin").toString();
        QVERIFY(PasswordHash::isHash(hash));
        // The stored value stays a hash. If the typed new password was refused or trimmed, it must
        // not verify.
        QVERIFY(PasswordHash::verify(hash, worksAfter));
        if (worksAfter != newPw)
            QVERIFY(!PasswordHash::verify(hash, newPw));
    }

    void passwordChangeClearsItsBoxesOnShow() {
        // The first opening types into the old-password box and closes. The second checks that the
        // box is empty again and has the focus.
        m_fx.seams->onModal = [&](QDialog* d) {
            in<QLineEdit>(d, "edtOldPassWord")->setText("x");
            return 0;
        };
        menu("mnuReword");
        bool cleared = false, focused = false;
        m_fx.seams->onModal = [&](QDialog* d) {
            cleared = in<QLineEdit>(d, "edtOldPassWord")->text().isEmpty();
            focused = d->focusWidget() == in<QLineEdit>(d, "edtOldPassWord");
            return 0;
        };
        menu("mnuReword");
        QVERIFY(cleared);
        QVERIFY(focused);
        QCOMPARE(m_fx.seams->modalShown, (QStringList{"frmReword", "frmReword"}));
    }

    void passwordChangeOfADeletedOperatorFails() {
        CurrentSession().operatorName = "nobody";
        // With no row for the name, the change reports WrongOldPassword, even with an empty old
        // password.
        QCOMPARE(ChangeOperatorPassword(*frmDM()->conQ, "nobody", "", "x"), PasswordChange::WrongOldPassword);
    }

    // Nobody may be left unable to log in or to manage the operators; judged on the stored rows, so a
    // right withdrawn on another station after the window was loaded counts.
    void deleteKeepsSomeoneToLogInAndManage_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QStringList>("others"); // name=authority, added on the other station
        QTest::addColumn<QString>("withdrawnElsewhere");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("refusal");
        const QString zeros = AuthorityText::none(), ones = AuthorityText::all();
        // Every scenario runs on both engines.
        for (bool server : {false, true}) {
            const char* engine = server ? "postgres" : "sqlite";
            QTest::addRow("%s: the only operator", engine)
                << server << QStringList() << QString() << "admin"
                << "不能删除唯一的操作员，否则将没有人能够登录本系统。";
            QTest::addRow("%s: oneself, the last manager", engine)
                << server << QStringList{"wang=" + zeros} << QString() << "admin" << lastManagerText();
            // li is a manager when the window loads, but loses flag 1.2 on the other station
            // before the delete.
            QTest::addRow("%s: the other manager lost the right elsewhere", engine)
                << server << QStringList{"li=" + ones} << "li"
                << "admin" << lastManagerText();
            QTest::addRow("%s: oneself, another manager remains", engine)
                << server << QStringList{"li=" + ones} << QString() << "admin" << QString();
            // kurz is stored with an empty rights string, and deleting admin is expected to
            // succeed.
            QTest::addRow("%s: an empty permission string refuses nothing", engine)
                << server << QStringList{"kurz="} << QString() << "admin" << QString();
            QTest::addRow("%s: an operator without the right", engine)
                << server << QStringList{"wang=" + zeros} << QString() << "wang" << QString();
        }
    }
    void deleteKeepsSomeoneToLogInAndManage() {
        QFETCH(bool, server);
        QFETCH(QStringList, others);
        QFETCH(QString, withdrawnElsewhere);
        QFETCH(QString, target);
        QFETCH(QString, refusal);
        if (server)
            REQUIRE_SERVER();
        startOn(server);
        for (const QString& o : others)
            addOnOther(o.section(u'=', 0, 0), o.section(u'=', 1));
        openOperators();
        select(target);
        // The withdrawal comes after the window loaded and selected its rows, so only the stored
        // row shows it.
        if (!withdrawnElsewhere.isEmpty())
            m_other->exec("UPDATE Operator SET Authority = ? WHERE Name = ?",
                          {allRightsBut12(), withdrawnElsewhere});
        action("btnDel")->trigger();
        // A refusal shows one message and keeps the row both in the database and in the dataset.
        // Otherwise there is no message and the row is gone from both.
        QCOMPARE(messageTexts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
        QCOMPARE(storedOnOther(target), !refusal.isEmpty());
        QCOMPARE(frmDM()->tblOperator->locate({"Name"}, {target}), !refusal.isEmpty());
    }

    void permissionWindowKeepsAManager_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("otherManager");
        for (bool server : {false, true}) {
            const char* engine = server ? "postgres" : "sqlite";
            QTest::addRow("%s: the last manager", engine) << server << false;
            QTest::addRow("%s: another manager remains", engine) << server << true;
        }
    }
    void permissionWindowKeepsAManager() {
        QFETCH(bool, server);
        QFETCH(bool, otherManager);
        if (server)
            REQUIRE_SERVER();
        startOn(server);
        addOnOther("wang", otherManager ? AuthorityText::all() : AuthorityText::none());
        openOperators();
        select("admin");
        // admin unticks his own flag 1.2. This is allowed only if wang, the other operator, has
        // every right.
        grantManageOperators(false);
        const QString storedAuthority =
            onOther("SELECT Authority FROM Operator WHERE Name = 'admin'").toString();
        if (otherManager) {
            QVERIFY(m_fx.seams->messages.isEmpty());
            QCOMPARE(storedAuthority, allRightsBut12());
        } else {
            QCOMPARE(messageTexts(), QStringList{"不能取消最后一位拥有“操作员管理”权限的操作员的该权限，"
                                                 "否则将没有人能够管理操作员。"});
            // When refused, both the stored row and the dataset keep every right, and either way
            // the dataset ends in Browse.
            QCOMPARE(storedAuthority, AuthorityText::all());
            QCOMPARE(frmDM()->tblOperator->value("Authority").toString(), AuthorityText::all());
        }
        QCOMPARE(frmDM()->tblOperator->state(), DataState::Browse);
    }

    // The operator's row changed or deleted on another station while the permission window was open:
    // the grant is refused, and pressing it again neither writes back the rights read before nor
    // lands on another operator.
    void permissionWindowAfterTheRowChangedElsewhere_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("deleted");
        for (bool server : {false, true})
            for (bool deleted : {false, true})
                QTest::addRow("%s: %s", server ? "postgres" : "sqlite", deleted ? "deleted" : "changed")
                    << server << deleted;
    }
    void permissionWindowAfterTheRowChangedElsewhere() {
        QFETCH(bool, server);
        QFETCH(bool, deleted);
        if (server)
            REQUIRE_SERVER();
        openWithWang(server, "wang");
        if (deleted)
            m_other->exec("DELETE FROM Operator WHERE Name = 'wang'");
        else // as a save of the other station's permission window stores it
            m_other->exec(
                "UPDATE Operator SET Authority = ?, RowVersion = RowVersion + 1 WHERE Name = 'wang'",
                {allRightsBut12()});
        bool tickedAfterRefusal = true;
        // The first OK must be refused. chk11 is then read to see whether the boxes were reloaded.
        // If the window is still open, OK is pressed a second time.
        m_fx.seams->onModal = [&](QDialog* d) {
            in<QCheckBox>(d, "chk12")->setChecked(true);
            in<QPushButton>(d, "btnOK")->click();
            tickedAfterRefusal = in<QCheckBox>(d, "chk11")->isChecked();
            if (d->isVisible())
                in<QPushButton>(d, "btnOK")->click();
            return 1;
        };
        action("btnAuthority")->trigger();
        m_fx.seams->onModal = nullptr;
        QVERIFY(!m_fx.seams->messages.isEmpty());
        QCOMPARE(m_fx.seams->messages.first().text,
                 RecordChangedError(deleted ? RecordChangedError::Deleted : RecordChangedError::Changed)
                     .message());
        // admin's row never receives wang's old rights, whichever row the second press lands on.
        QCOMPARE(onOther("SELECT Authority FROM Operator WHERE Name = 'admin'").toString(),
                 AuthorityText::all());
        if (!deleted) {
            // The boxes show the rights as stored now (1.1 granted there, 1.2 not).
            QVERIFY(tickedAfterRefusal);
            QCOMPARE(onOther("SELECT Authority FROM Operator WHERE Name = 'wang'").toString(),
                     allRightsBut12());
        }
    }

    // Rights withdrawn, or the operator deleted, on another station after the login: every write of
    // the operator and permission windows is refused and changes nothing.
    void writesFollowTheStoredRightsOfTheActingOperator_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("write");
        for (bool server : {false, true})
            for (const char* elsewhere : {"withdrawn", "deleted"})
                for (const char* write : {"save", "delete", "grant"})
                    QTest::addRow("%s: %s, %s", server ? "postgres" : "sqlite", elsewhere, write)
                        << server << QString(elsewhere) << QString(write);
    }
    void writesFollowTheStoredRightsOfTheActingOperator() {
        QFETCH(bool, server);
        QFETCH(QString, elsewhere);
        QFETCH(QString, write);
        if (server)
            REQUIRE_SERVER();
        // Afterwards the acting operator, admin, either lacks flag 1.2 or has no row at all.
        openWithWang(server, "wang");
        if (elsewhere == "withdrawn")
            m_other->exec("UPDATE Operator SET Authority = ? WHERE Name = 'admin'", {allRightsBut12()});
        else
            m_other->exec("DELETE FROM Operator WHERE Name = 'admin'");

        if (write == "save") {
            action("btnNew")->trigger();
            QTest::keyClicks(in<QLineEdit>(m_window, "edtName"), "neu");
            action("btnSave")->trigger();
            QVERIFY(!storedOnOther("neu"));
            // The refused new row stays in Insert, so its typed values are not lost.
            QCOMPARE(frmDM()->tblOperator->state(), DataState::Insert); // kept for a later try
        } else if (write == "delete") {
            action("btnDel")->trigger();
            QVERIFY(storedOnOther("wang"));
        } else {
            grantManageOperators(true);
            QCOMPARE(onOther("SELECT Authority FROM Operator WHERE Name = 'wang'").toString(),
                     AuthorityText::none());
        }
        // Exactly one message for every kind of write: one text for a withdrawn right, another for
        // a deleted operator.
        QCOMPARE(messageTexts(),
                 QStringList{elsewhere == "withdrawn"
                                 ? noRightText()
                                 : "当前登录的操作员已被删除，不能再修改操作员资料，请重新登录。"});
    }

    // Rights granted on another station after this one loaded the operator are not written over by
    // this station's older permission string.
    void staleRightsAreNotWrittenBack_data() { TestDb::addEngineRows(); }
    void staleRightsAreNotWrittenBack() {
        QFETCH(bool, server);
        if (server)
            REQUIRE_SERVER();
        openWithWang(server, "wang");
        // The other station's save bumps RowVersion, so this station's loaded version is stale.
        const QString elsewhere = AuthorityText::only({Rights::ChangeOwnPassword});
        m_other->exec("UPDATE Operator SET Authority = ?, RowVersion = RowVersion + 1 WHERE Name = 'wang'",
                      {elsewhere});
        grantManageOperators(true);
        // The grant is refused and the other station's string stays as stored.
        QCOMPARE(onOther("SELECT Authority FROM Operator WHERE Name = 'wang'").toString(), elsewhere);
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QVERIFY2(m_fx.seams->messages[0].text.startsWith("另一个工作站已修改了这条记录"),
                 qPrintable(m_fx.seams->messages[0].text));
        // The window now shows the other station's string, and a grant made on it is saved.
        QCOMPARE(frmDM()->tblOperator->value("Authority").toString(), elsewhere);
        grantManageOperators(true);
        // Place 1 holds the new 1.2 grant. Place 0 can only be '1' if it carried over from the
        // other station's string.
        QCOMPARE(onOther("SELECT Authority FROM Operator WHERE Name = 'wang'").toString().left(2),
                 QString("11"));
    }

    // Names are trimmed, required and unique; a refused name keeps the row in editing for a new try.
    void nameRules_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        for (bool server : {false, true}) {
            const char* engine = server ? "postgres" : "sqlite";
            for (const char* command : {"btnNew", "btnEdit"}) {
                QTest::addRow("%s %s: trimmed", engine, command)
                    << server << command << "  neu " << QString();
                QTest::addRow("%s %s: blanks only", engine, command) << server << command << "   "
                                                                     << "操作员名称不能为空，请输入名称。";
                QTest::addRow("%s %s: a name held elsewhere", engine, command)
                    << server << command << " wang"
                    << "已有同名的操作员，请换一个名称。";
            }
        }
    }
    void nameRules() {
        QFETCH(bool, server);
        QFETCH(QString, command);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        if (server)
            REQUIRE_SERVER();
        // With admin selected, btnEdit renames the logged-in operator himself, while btnNew adds a
        // row.
        openWithWang(server, "admin");
        const int before = onOther("SELECT COUNT(*) FROM Operator").toInt();
        action(qPrintable(command))->trigger();
        auto* name = in<QLineEdit>(m_window, "edtName");
        // Selecting all and pressing Backspace empties the box by keyboard before the new text is
        // typed.
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, typed);
        action("btnSave")->trigger();
        const int added = command == "btnNew" ? 1 : 0;
        if (refusal.isEmpty()) {
            QVERIFY(m_fx.seams->messages.isEmpty());
            QVERIFY(storedOnOther("neu"));
            // After New admin still exists; after Edit admin was renamed to "neu".
            QCOMPARE(storedOnOther("admin"), command == "btnNew");
            QCOMPARE(onOther("SELECT COUNT(*) FROM Operator").toInt(), before + added);
            QCOMPARE(frmDM()->tblOperator->state(), DataState::Browse);
            if (command == "btnEdit") // renamed himself: his further writes go on under the new name
                QCOMPARE(CurrentSession().operatorName, QString("neu"));
            return;
        }
        QCOMPARE(messageTexts(), QStringList{refusal});
        // A refused row stays in Insert or Edit, and the row count is unchanged.
        QCOMPARE(frmDM()->tblOperator->state(), command == "btnNew" ? DataState::Insert : DataState::Edit);
        QCOMPARE(onOther("SELECT COUNT(*) FROM Operator").toInt(), before);
        QVERIFY(storedOnOther("admin"));
        // The same row, with another name, is saved on the next try.
        name->selectAll();
        // The selection is replaced by "wang2". The message list still holds only the first
        // refusal, so the second save shows nothing.
        QTest::keyClicks(name, "wang2");
        action("btnSave")->trigger();
        QCOMPARE(messageTexts(), QStringList{refusal});
        QCOMPARE(frmDM()->tblOperator->state(), DataState::Browse);
        QVERIFY(storedOnOther("wang2"));
        QCOMPARE(onOther("SELECT COUNT(*) FROM Operator").toInt(), before + added);
    }
};

QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
