/*
 * Tests CheckOperatorLogin, the upgrade of plain-text passwords, the replacement of the delivered
 * password and IsShippedPassword. The tests run against the delivered rows plus operators they
 * insert themselves. The data-driven rows pair a typed name and password with the expected
 * outcome. The other tests read the PassWord column back directly, to see what a login or a
 * replacement wrote.
 */
#include "AuthorityText.h"
#include "DataRow.h"
#include "EngineTest.h"
#include "core/PasswordHash.h"
#include "domain/users/OperatorLogin.h"

#include <QSqlQuery>

// The login check on both engines, over the delivered rows (operator admin / admin).
class TestOperatorLogin : public EngineTest {
    Q_OBJECT

public:
    TestOperatorLogin() : EngineTest(true) {}

private:
    // Stores the hash from PasswordHash::hash, not the typed text, so these rows take the hashed
    // path of the login check. The default authority is every right.
    void addOperator(const QString& name, const QString& password,
                     const QString& authority = AuthorityText::all()) {
        m_conn->exec("INSERT INTO Operator (Name, PassWord, Authority) VALUES (?, ?, ?)",
                     {name, PasswordHash::hash(password), authority});
    }
    // Returns the raw PassWord column, or a null QString when no row has that name.
    QString storedPassword(const QString& name) {
        QSqlQuery q = m_conn->exec("SELECT PassWord FROM Operator WHERE Name = ?", {name});
        return q.next() ? q.value(0).toString() : QString();
    }

private slots:
    void cases_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        // Matching is exact: a different case, a trailing blank or a name in another case all
        // fail. The two quote rows name operators that do not exist, and both must fail.
        dataRow("right password", "admin", "admin", true);
        dataRow("wrong password", "admin", "nimda", false);
        dataRow("other case", "admin", "Admin", false);
        dataRow("trailing blank", "admin", "admin ", false);
        dataRow("name in other case", "ADMIN", "admin", false);
        dataRow("unknown name", "nobody", "admin", false);
        dataRow("quote trick", "' or '1'='1", "' or '1'='1", false);
        dataRow("comment trick", "admin'--", "", false);
        dataRow("empty password", "空密码", "", true);
        dataRow("blank typed for empty", "空密码", " ", false);
        dataRow("chinese password", "张三", "密码 123", true);
    }
    void cases() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        // Both rows are added before each check; "空密码" has an empty password, and "张三" has rights
        // "0101".
        addOperator("空密码", "");
        addOperator("张三", "密码 123", "0101");
        const LoginResult r = CheckOperatorLogin(*m_conn, name, password);
        QCOMPARE(r.ok, ok);
        // A successful login returns the stored rights: "0101" for 张三 and every right for the two
        // other operators. A failed one returns an empty string.
        if (ok)
            QCOMPARE(r.authority, name == "张三" ? QString("0101") : AuthorityText::all());
        else
            QVERIFY(r.authority.isEmpty());
    }

    void plainTextPasswordIsUpgradedOnce() {
        // The row holds plain text rather than a hash, written around addOperator.
        m_conn->exec("INSERT INTO Operator (Name, PassWord, Authority) VALUES ('老用户', 'Old Pw', '1')");
        QVERIFY(!CheckOperatorLogin(*m_conn, "老用户", "old pw").ok);
        QCOMPARE(storedPassword("老用户"), QString("Old Pw")); // a failed try changes nothing
        // The first correct login rewrites the text as a hash, and later logins verify against
        // that hash.
        QVERIFY(CheckOperatorLogin(*m_conn, "老用户", "Old Pw").ok);
        const QString stored = storedPassword("老用户");
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(!stored.contains("Old Pw"));
        QVERIFY(CheckOperatorLogin(*m_conn, "老用户", "Old Pw").ok);
        QVERIFY(!CheckOperatorLogin(*m_conn, "老用户", stored).ok); // the hash itself is no password
    }

    void titleFromAppInfo() {
        QCOMPARE(ProductTitle(*m_conn), QString("Dovrel报价管理软件(通用版) v2.00(2026-12-12)"));
    }

    // Replacing the delivered password: the new one, trimmed, is neither empty nor the old one.
    void shippedPasswordReplacement_data() {
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<int>("outcome");
        // The new password is trimmed before the checks. "   " becomes empty, " admin " equals the
        // old one, and "Admin" differs only in case, so it counts as a change.
        dataRow("empty", "", int(PasswordChange::EmptyNewPassword));
        dataRow("blanks only", "   ", int(PasswordChange::EmptyNewPassword));
        dataRow("the old one", "admin", int(PasswordChange::UnchangedPassword));
        dataRow("the old one with blanks", " admin ", int(PasswordChange::UnchangedPassword));
        dataRow("another case", "Admin", int(PasswordChange::Changed));
        dataRow("a new one, trimmed", " neu 1 ", int(PasswordChange::Changed));
    }
    void shippedPasswordReplacement() {
        QFETCH(QString, newPassword);
        QFETCH(int, outcome);
        // Precondition: the delivered pair is recognised before it is replaced.
        QVERIFY(IsShippedPassword("admin", "admin"));
        QCOMPARE(int(ReplaceShippedPassword(*m_conn, "admin", "admin", newPassword)), outcome);
        const bool changed = outcome == int(PasswordChange::Changed);
        // admin/admin still logs in only when nothing was changed. After a change, the trimmed new
        // password works.
        QCOMPARE(CheckOperatorLogin(*m_conn, "admin", "admin").ok, !changed);
        if (changed)
            QVERIFY(CheckOperatorLogin(*m_conn, "admin", newPassword.trimmed()).ok);
    }

    void onlyTheDeliveredPairIsShipped_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("shipped");
        dataRow("admin / admin", "admin", "admin", true);
        dataRow("another password", "admin", "admin2", false);
        dataRow("another operator", "wang", "admin", false);
        dataRow("name in other case", "Admin", "admin", false);
    }
    void onlyTheDeliveredPairIsShipped() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, shipped);
        // A pure check on the pair with no database access: only the exact name and password of
        // the delivered row match.
        QCOMPARE(IsShippedPassword(name, password), shipped);
    }
};

QTEST_GUILESS_MAIN(TestOperatorLogin)
#include "tst_operatorlogin.moc"
