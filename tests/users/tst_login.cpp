/*
 * Drives the login window through its named widgets against a fixture database and a fake seam
 * layer that records message boxes, program ends, modal dialogs and the clock. `initTestCase`
 * hashes the test passwords once. `init` then adds operators of several kinds, one with a
 * plain-text password, and starts the program afresh for each case. Each case types a name and
 * password, presses Enter or OK, and checks which window is visible, the recorded messages, the
 * session, the remembered operator in the settings file and the stored authority. Separate cases
 * cover the three-attempt limit, the upgrade of plain-text passwords, and the forced replacement
 * of the delivered admin password through the seam's modal hook.
 */
#include "AuthorityText.h"
#include "DataRow.h"
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "core/PasswordHash.h"
#include "core/Session.h"
#include "core/UnitRWini.h"
#include "domain/users/OperatorLogin.h"
#include "shell/MainFrm.h"
#include "users/LoginFrm.h"
#include "widgets/DMFrm.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// The login window driven through its widgets, on the delivered database.
class TestLogin : public ProgramTest {
    Q_OBJECT

    template <class T> static T* widget(const char* name) { return GuiTest::in<T>(frmLogin(), name); }
    static QComboBox* nameBox() { return widget<QComboBox>("cbbName"); }
    static QLineEdit* passwordBox() { return widget<QLineEdit>("edtPassWord"); }
    static QPushButton* okButton() { return widget<QPushButton>("btnOK"); }

    // Sets the editable text directly, so the typed name need not be one of the list's items.
    static void type(const QString& name, const QString& password) {
        nameBox()->setEditText(name);
        passwordBox()->setText(password);
    }
    // The name box shows "boss", so OK is enabled and logs him in with his password.
    static void logInAsBossWithOk() {
        QCOMPARE(nameBox()->currentText(), QString("boss"));
        QVERIFY(okButton()->isEnabled());
        passwordBox()->setText("boss");
        okButton()->click();
        QVERIFY(frmMain()->isVisible());
    }
    static void pressEnter() { QTest::keyClick(passwordBox(), Qt::Key_Return); }
    // Texts of every message box the seams recorded so far, in order.
    QStringList messageTexts() const { return m_fx.seams->messageTexts(); }
    // Writes straight into the database file before the program starts, so the login sees the row
    // as if it had been delivered; unless told otherwise an operator gets every right.
    void addOperator(const QString& name, const QString& storedPassword, const QString& type,
                     const QString& authority = AuthorityText::all()) {
        m_fx.execOnFile("INSERT INTO Operator (Name, PassWord, Authority, Type) VALUES (?, ?, ?, ?)",
                        {name, storedPassword, authority, type});
    }

    static const QString wrongText() { return QStringLiteral("操作员名称或密码错误，请检查您的录入！"); }
    static const QString fatalText() {
        return QStringLiteral("对不起，输入三次操作员名称或密码错误，程序将关闭，请重新启动程序！");
    }

    // Hashing is slow on purpose: the operators' hashes are made once for all cases.
    QString m_blanksHash, m_emptyHash, m_liHash, m_bossHash;

private slots:
    void initTestCase() {
        m_blanksHash = PasswordHash::hash(" Pass Word ");
        m_emptyHash = PasswordHash::hash("");
        m_liHash = PasswordHash::hash("li");
        m_bossHash = PasswordHash::hash("boss");
    }
    void init() {
        // Restores the fixture database and seams, so rows and recorded messages from earlier
        // cases do not carry over.
        m_fx.prepare();
        // More operators of each kind; passwords kept as hashes, one older row in plain text.
        // The delivered admin / admin must first replace its password; "boss" logs in at once.
        addOperator("boss", m_bossHash, "操作员");
        addOperator("zhang", m_blanksHash, "操作员", AuthorityText::none());
        addOperator("nopw", m_emptyHash, "操作员");
        addOperator("li", m_liHash, "报价员");
        addOperator("old", "plain", "操作员");
        m_program = m_fx.start();
        QVERIFY(m_program);
    }

    void shownFirstWithItsParts() {
        QVERIFY(frmLogin()->isVisible());
        QVERIFY(!frmMain()->isVisible());
        QCOMPARE(frmLogin()->windowTitle(), QString("登录"));
        QVERIFY(!widget<QLabel>("imgLogin")->pixmap().isNull());
        QCOMPARE(passwordBox()->echoMode(), QLineEdit::Password);
        QVERIFY(!widget<QGroupBox>("grpYeWuDate")->isVisible());
        // The business date starts at the fake clock's time, not the machine's.
        QCOMPARE(widget<QDateTimeEdit>("dtpYeWuDate")->dateTime(), m_fx.seams->clock);
        // First run: nothing remembered, so OK starts disabled.
        QCOMPARE(nameBox()->currentText(), QString());
        QVERIFY(!okButton()->isEnabled());
        QCOMPARE(frmLogin()->focusWidget(), passwordBox());
    }

    void loginCases_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        // Columns: row name, then name typed, password typed, whether the login should succeed.
        dataRow("right password", "boss", "boss", true);
        dataRow("wrong password", "admin", "admim", false);
        dataRow("password case differs", "admin", "ADMIN", false);
        dataRow("name case differs", "Admin", "admin", false);
        dataRow("blanks kept in the password", "zhang", " Pass Word ", true);
        // Leading and trailing blanks are part of the password: dropping them fails.
        dataRow("blanks missing from the password", "zhang", "Pass Word", false);
        dataRow("blank around the name", " admin", "admin", false);
        dataRow("empty password, empty box", "nopw", "", true);
        dataRow("empty password, something typed", "nopw", " ", false);
        dataRow("another type typed by hand", "li", "li", true);
        dataRow("unknown name", "nobody", "", false);
        dataRow("empty name", "", "", false);
        // Names containing quotes must match no row, just like any other unknown name.
        dataRow("quote trick", "' or '1'='1", "' or '1'='1", false);
        dataRow("comment trick", "admin'--", "", false);
        // Typing the stored hash itself must not log in, so the password is checked against the
        // hash rather than compared with it.
        dataRow("hash typed as the password", "zhang", m_blanksHash, false);
    }
    void loginCases() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        type(name, password);
        pressEnter();
        // Success swaps the windows; failure leaves only the login window showing.
        QCOMPARE(frmMain()->isVisible(), ok);
        QCOMPARE(frmLogin()->isVisible(), !ok);
        if (ok) {
            QVERIFY(m_fx.seams->messages.isEmpty());
            QCOMPARE(CurrentSession().operatorName, name);
            // The name is remembered in the settings file only after a successful login; the
            // failing branch below finds nothing stored.
            QCOMPARE(UnitRWini::ReadLastOperator(), name);
            const QString stored =
                m_fx.queryOnFile("SELECT Authority FROM Operator WHERE Name = ?", {name}).toString();
            // The data module takes over the operator's stored authority string exactly as it
            // stands in the database.
            QCOMPARE(frmDM()->UserAuthority, stored);
            QCOMPARE(frmMain()->findChild<QLabel*>("pnlOperator")->text(), "当前操作员：" + name);
        } else {
            QCOMPARE(messageTexts(), QStringList{wrongText()});
            QCOMPARE(m_fx.seams->messages[0].caption, QString("错误"));
            QCOMPARE(m_fx.seams->messages[0].icon, Seams::Icon::Error);
            QCOMPARE(passwordBox()->text(), password); // left in place for correcting
            QCOMPARE(frmLogin()->focusWidget(), passwordBox());
            // A single failure does not end the program.
            QVERIFY(m_fx.seams->ended.isEmpty());
            QCOMPARE(UnitRWini::ReadLastOperator(), QString());
        }
    }

    void plainTextPasswordIsUpgradedOnLogin() {
        type("old", "plain");
        pressEnter();
        QVERIFY(frmMain()->isVisible());
        const QString stored =
            m_fx.queryOnFile("SELECT PassWord FROM Operator WHERE Name = 'old'").toString();
        // After logging in, the row holds a hash of the same password instead of the plain text.
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(PasswordHash::verify(stored, "plain"));
    }

    void threeFailuresEndTheProgram() {
        QSignalSpy closed(frmMain(), &QObject::destroyed);
        type("admin", "bad");
        pressEnter();
        pressEnter();
        QVERIFY(m_fx.seams->ended.isEmpty());
        pressEnter();
        // The third failure shows the final message instead of the usual one, and the program ends
        // with code 0.
        QCOMPARE(messageTexts(), (QStringList{wrongText(), wrongText(), fatalText()}));
        QCOMPARE(m_fx.seams->messages[2].caption, QString("错误"));
        QCOMPARE(m_fx.seams->ended, QList<int>{0});
        QVERIFY(!frmMain()->isVisible());
    }

    void successOnTheThirdTry() {
        type("boss", "bad");
        pressEnter();
        pressEnter();
        // The name stays as typed; only the password is corrected for the third try.
        passwordBox()->setText("boss");
        pressEnter();
        QVERIFY(frmMain()->isVisible());
        QCOMPARE(messageTexts(), (QStringList{wrongText(), wrongText()}));
        QVERIFY(m_fx.seams->ended.isEmpty());
        // The counter now stands below zero: a further OK does nothing.
        okButton()->setEnabled(true);
        passwordBox()->setText("wrong");
        okButton()->click();
        QCOMPARE(m_fx.seams->messages.size(), 2);
    }

    // OK follows the name box: enabled while it holds a name, typed or chosen from the list.
    void okFollowsTheName() {
        QVERIFY(!okButton()->isEnabled());
        // Typing even part of a name enables OK; clearing the box disables it again.
        QTest::keyClicks(nameBox()->lineEdit(), "bo");
        QVERIFY(okButton()->isEnabled());
        nameBox()->lineEdit()->clear();
        QVERIFY(!okButton()->isEnabled());
        nameBox()->showPopup();
        // Choosing "boss" from the open list also counts as holding a name.
        nameBox()->setCurrentIndex(nameBox()->findText("boss"));
        nameBox()->hidePopup();
        logInAsBossWithOk();
    }

    void enterLogsInWhileOkIsDisabled() {
        // Enter in the password box tries a login even with an empty name box.
        QVERIFY(!okButton()->isEnabled());
        pressEnter();
        // The empty name gets the ordinary wrong-name message, not a separate one.
        QCOMPARE(messageTexts(), QStringList{wrongText()});
    }

    void cancelEndsTheProgram_data() {
        QTest::addColumn<QString>("how");
        dataRow("cancel button", "button");
        dataRow("escape key", "escape");
        dataRow("close box", "close");
    }
    void cancelEndsTheProgram() {
        QFETCH(QString, how);
        // Each data row closes the window a different way; all must end the program with code 0
        // and no message.
        if (how == "button")
            widget<QPushButton>("btnCancel")->click();
        else if (how == "escape")
            QTest::keyClick(passwordBox(), Qt::Key_Escape);
        else
            frmLogin()->close();
        QCOMPARE(m_fx.seams->ended, QList<int>{0});
        QVERIFY(m_fx.seams->messages.isEmpty());
        QVERIFY(!frmMain()->isVisible());
    }

    void dropDownOffersOnlyOperators() {
        nameBox()->setEditText("typed");
        nameBox()->showPopup();
        // The operator with Type "报价员" is left out of the list; the typed text stays in the box
        // while the list is open.
        QCOMPARE(GuiTest::items(nameBox()), (QStringList{"admin", "boss", "zhang", "nopw", "old"}));
        QCOMPARE(nameBox()->currentText(), QString("typed"));
        nameBox()->hidePopup();
        // A second drop-down starts from a fresh list.
        m_fx.execOnFile("DELETE FROM Operator WHERE Name <> 'admin'");
        nameBox()->showPopup();
        QCOMPARE(nameBox()->count(), 1);
        nameBox()->hidePopup();
    }

    void businessDateFromTheHiddenGroup() {
        // A double click near the window's lower left corner reveals the hidden business-date
        // group.
        QTest::mouseDClick(frmLogin(), Qt::LeftButton, {}, QPoint(5, frmLogin()->height() - 5));
        QVERIFY(widget<QGroupBox>("grpYeWuDate")->isVisible());
        const QDateTime chosen(QDate(2026, 11, 30), QTime(8, 0));
        widget<QDateTimeEdit>("dtpYeWuDate")->setDateTime(chosen);
        type("boss", "boss");
        pressEnter();
        // The date chosen in the revealed group becomes the session's business date.
        QCOMPARE(CurrentSession().businessDate, chosen);
    }

    void changeOfOperator() {
        type("boss", "boss");
        pressEnter();
        QVERIFY(frmMain()->isVisible());
        // Changing operator hides the main window and shows the login window again for the next
        // operator.
        frmMain()->findChild<QAction*>("mnuChangeOperator")->trigger();
        QVERIFY(!frmMain()->isVisible());
        QVERIFY(frmLogin()->isVisible());
        // Shown afresh: remembered name, empty password, OK enabled, date group hidden again.
        QCOMPARE(nameBox()->currentText(), QString("boss"));
        QCOMPARE(passwordBox()->text(), QString());
        QVERIFY(okButton()->isEnabled());
        QVERIFY(!widget<QGroupBox>("grpYeWuDate")->isVisible());
        // Three fresh attempts, then another operator takes over.
        type("boss", "bad");
        pressEnter();
        pressEnter();
        type("zhang", " Pass Word ");
        okButton()->click();
        QVERIFY(frmMain()->isVisible());
        QCOMPARE(CurrentSession().operatorName, QString("zhang"));
        // This operator was added with no rights, so his authority replaces the previous one.
        QCOMPARE(frmDM()->UserAuthority, AuthorityText::none());
        QCOMPARE(UnitRWini::ReadLastOperator(), QString("zhang"));
        QCOMPARE(frmMain()->findChild<QLabel*>("pnlOperator")->text(), QString("当前操作员：zhang"));
    }

    void rememberedNameEnablesOk() {
        // The running program is dropped first, so the name written next is read when it starts
        // again.
        m_program.reset();
        UnitRWini::WriteLastOperator("boss");
        m_program = m_fx.start();
        logInAsBossWithOk();
    }

    // Remembering the name is best effort: a settings file that cannot be written only warns.
    void unwritableSettingsDoNotBlockTheLogin() {
        const QString ini = UnitRWini::Path();
        QVERIFY(QFile::exists(ini));
        // Read-only for everyone, so remembering the operator cannot be written.
        QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        type("boss", "boss");
        pressEnter();
        QVERIFY(frmMain()->isVisible());
        QCOMPARE(CurrentSession().operatorName, QString("boss"));
        // The only message is a warning with this caption; the login itself still completes.
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("警告"));
        QVERIFY(m_fx.seams->messages[0].text.startsWith("无法在配置文件中记住本次登录的操作员"));
        QCOMPARE(UnitRWini::ReadLastOperator(), QString());
        // Gives the owner write access again so that later cases can remember operators.
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    }

    // The delivered password must be replaced by a new, different, non-empty one before the login
    // completes.
    void shippedPasswordIsReplacedFirst() {
        QStringList replies;
        bool noteShown = false, oldFilledIn = false, stayedOpen = true;
        // The seam calls this hook with each modal dialog instead of running it, and uses its
        // return value as the dialog's result.
        m_fx.seams->onModal = [&](QDialog* d) {
            noteShown = d->findChild<QLabel*>("lblShipped")->isVisible();
            auto* old = d->findChild<QLineEdit*>("edtOldPassWord");
            oldFilledIn = old->isReadOnly() && old->text() == "admin";
            // Empty, blanks only, the delivered password, and the delivered password with blanks
            // around it; the expected replies show that blanks alone count as empty and blanks
            // around it count as the same password.
            for (const char* tried : {"", "  ", "admin", " admin "}) {
                d->findChild<QLineEdit*>("edtNewPassWord")->setText(tried);
                d->findChild<QLineEdit*>("edtCheckNewPassWord")->setText(tried);
                d->findChild<QPushButton*>("btnOK")->click();
                // Each reply is taken off the list, so afterwards the recorded messages hold only
                // the success note.
                replies << m_fx.seams->messages.takeLast().text;
                stayedOpen = stayedOpen && d->isVisible();
            }
            d->findChild<QLineEdit*>("edtNewPassWord")->setText("Neu 1");
            d->findChild<QLineEdit*>("edtCheckNewPassWord")->setText("Neu 1");
            d->findChild<QPushButton*>("btnOK")->click();
            // The accepted dialog's result lets the login go on to the main window.
            return d->result();
        };
        type("admin", "admin");
        pressEnter();
        QVERIFY(noteShown);
        QVERIFY(oldFilledIn);
        QVERIFY(stayedOpen);
        const QString empty = "新密码不能为空，请输入新密码！",
                      same = "新密码不能与初始密码相同，请换一个密码！";
        QCOMPARE(replies, (QStringList{empty, empty, same, same}));
        QCOMPARE(messageTexts(), QStringList{"修改密码成功！"});
        QVERIFY(frmMain()->isVisible());
        QCOMPARE(CurrentSession().operatorName, QString("admin"));
        // The check runs directly on the program's connection: only the new password now works.
        QVERIFY(CheckOperatorLogin(*frmDM()->conQ, "admin", "Neu 1").ok);
        QVERIFY(!CheckOperatorLogin(*frmDM()->conQ, "admin", "admin").ok);

        // With the new password the login completes at once.
        m_fx.seams->onModal = nullptr;
        frmMain()->findChild<QAction*>("mnuChangeOperator")->trigger();
        type("admin", "Neu 1");
        pressEnter();
        QVERIFY(frmMain()->isVisible());
        QCOMPARE(m_fx.seams->modalShown, QStringList{"frmReword"});
    }

    void cancellingTheReplacementReturnsToTheLogin() {
        type("admin", "admin");
        // With no hook set, the seam cancels the password dialog.
        pressEnter(); // the replacement is cancelled: no onModal
        QCOMPARE(m_fx.seams->modalShown, QStringList{"frmReword"});
        QVERIFY(!frmMain()->isVisible());
        QVERIFY(frmLogin()->isVisible());
        QVERIFY(m_fx.seams->messages.isEmpty());
        QCOMPARE(passwordBox()->text(), QString());
        QCOMPARE(frmLogin()->focusWidget(), passwordBox());
        // A cancelled replacement remembers no name and leaves the stored password unchanged.
        QCOMPARE(UnitRWini::ReadLastOperator(), QString());
        QVERIFY(CheckOperatorLogin(*frmDM()->conQ, "admin", "admin").ok);
        // A cancelled replacement costs no attempt: three wrong tries are still needed to end.
        type("admin", "bad");
        pressEnter();
        pressEnter();
        // Two failures after the cancelled replacement still do not end the program.
        QVERIFY(m_fx.seams->ended.isEmpty());
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
