#include "ProgramFixture.h"
#include "core/Authority.h"
#include "core/OperatorLogin.h"
#include "core/PasswordHash.h"
#include "core/Session.h"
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
#include <QTabWidget>
#include <QTest>

// The operator window, its permission window and the change-password window, opened from the main
// menu of a logged-in program.
class TestOperators : public QObject {
    Q_OBJECT

    ProgramFixture m_fx;
    std::unique_ptr<RunningProgram> m_program;
    TfrmOperatorMng* m_window = nullptr;

    static void menu(const char* name) {
        frmMain()->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    }
    template <class T> T* in(QWidget* w, const char* name) {
        T* child = w->findChild<T*>(QString::fromLatin1(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    QAction* action(const char* name) { return in<QAction>(m_window, name); }
    QVariant stored(const char* column, const QString& name) {
        return m_fx.queryOnFile(QStringLiteral("SELECT %1 FROM Operator WHERE Name = ?").arg(column), {name});
    }
    // Opens the operator window from the menu and leaves it open for the test's steps.
    void openOperators() {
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
    QStringList enabledActions() {
        QStringList out;
        for (const char* n :
             {"btnNew", "btnEdit", "btnDel", "btnSave", "btnCancel", "btnAuthority", "btnQuit"})
            if (action(n)->isEnabled())
                out << QString::fromLatin1(n);
        return out;
    }

private slots:
    void init() {
        m_fx.prepare();
        m_program = m_fx.startLoggedIn();
        m_window = nullptr;
    }
    void cleanup() { m_program.reset(); }

    void browseAndEditStates() {
        openOperators();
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
        for (int v = 0; v < grid->horizontalHeader()->count(); ++v) {
            const int logical = grid->horizontalHeader()->logicalIndex(v);
            if (!grid->isColumnHidden(logical))
                shown << grid->model()->headerData(logical, Qt::Horizontal).toString();
        }
        QCOMPARE(shown, (QStringList{"名称", "备注"}));
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable));
    }

    void newOperatorIsStoredWithHashAndNoRights() {
        openOperators();
        action("btnNew")->trigger();
        QTest::keyClicks(in<QLineEdit>(m_window, "edtName"), "wang");
        QTest::keyClicks(in<QLineEdit>(m_window, "edtPassWord"), "Secret 1");
        in<QPlainTextEdit>(m_window, "memTmemo")->setPlainText("新同事");
        action("btnSave")->trigger();
        QCOMPARE(frmDM()->tblOperator->state(), DataState::Browse);
        const QString hash = stored("PassWord", "wang").toString();
        QVERIFY(PasswordHash::isHash(hash));
        QVERIFY(!hash.contains("Secret"));
        QCOMPARE(stored("Authority", "wang").toString(), QString(56, u'0'));
        QCOMPARE(stored("Type", "wang").toString(), QString("操作员"));
        QCOMPARE(stored("Tmemo", "wang").toString(), QString("新同事"));
        QVERIFY(CheckOperatorLogin(*frmDM()->conQ, "wang", "Secret 1").ok);
        QVERIFY(m_fx.seams->messages.isEmpty());
    }

    void emptyPasswordBoxKeepsTheStoredPassword() {
        openOperators();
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
        QVERIFY(!CheckOperatorLogin(*frmDM()->conQ, "admin", ProgramFixture::replacedAdminPassword()).ok);
    }

    void deleteAsksNothing() {
        m_fx.execOnFile("INSERT INTO Operator (Name, Authority) VALUES ('gone', '')");
        openOperators();
        frmDM()->tblOperator->refresh();
        QVERIFY(frmDM()->tblOperator->locate({"Name"}, {"gone"}));
        action("btnDel")->trigger();
        QVERIFY(m_fx.seams->messages.isEmpty());
        QVERIFY(stored("ID", "gone").isNull());
        QVERIFY(!stored("ID", "admin").isNull());
    }

    void permissionWindowReadsAndWritesTheRow() {
        // Every shown flag and every place without a box differ, so a wrong place shows.
        QString authority(56, u'1');
        for (int i : {2, 9, 16, 40, 49}) // flags 1.3, 2.2, 3.1, 6.1, 7.2
            authority[i] = u'0';
        for (int i : {14, 15, 23, 31, 38, 39, 46, 47, 51, 52, 53, 54, 55})
            authority[i] = u'x';
        m_fx.execOnFile("UPDATE Operator SET Authority = ? WHERE Name = 'admin'", {authority});
        openOperators();
        frmDM()->tblOperator->refresh();
        TfrmAuthority* window = nullptr;
        QStringList tabCaptions, boxes;
        bool chk47Hidden = false, openAfterGrant = false;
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
        expected[2] = u'1';
        expected[50] = u'0';
        QCOMPARE(stored("Authority", "admin").toString(), expected);
        QCOMPARE(frmDM()->tblOperator->state(), DataState::Browse);
    }

    void writeBackKeepsLengthAndUnboxedPlaces_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("56 characters") << QString(56, u'7');
        QTest::newRow("55 characters") << QString(55, u'7');
        QTest::newRow("51 characters") << QString(51, u'7');
        QTest::newRow("empty") << QString();
    }
    void writeBackKeepsLengthAndUnboxedPlaces() {
        // Ticking nothing writes "0" into the 42 places and leaves everything else.
        TfrmAuthority window;
        QFETCH(QString, before);
        window.objAuthority = before;
        window.CreateAuthority();
        QString result = before;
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
        QTest::newRow("changed") << current << "neu"
                                 << "neu"
                                 << "提示"
                                 << "修改密码成功！"
                                 << "neu";
        QTest::newRow("trimmed") << current << "  neu pw "
                                 << "  neu pw "
                                 << "提示"
                                 << "修改密码成功！"
                                 << "neu pw";
        QTest::newRow("check differs") << current << "neu"
                                       << "neu "
                                       << "敬告..."
                                       << "新密码与校验密码不相同，请检查你的录入！" << current;
        QTest::newRow("wrong old password") << "Admin"
                                            << "neu"
                                            << "neu"
                                            << "警告"
                                            << "你输入的密码与原密码不相同，请检查你的录入！" << current;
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
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, caption);
        QCOMPARE(m_fx.seams->messages[0].text, message);
        QCOMPARE(m_fx.seams->messages[0].icon,
                 caption == "提示" ? Seams::Icon::Information : Seams::Icon::Error);
        QCOMPARE(result, caption == "提示" ? int(QDialog::Accepted) : -1); // closes only on success
        const QString hash = stored("PassWord", "admin").toString();
        QVERIFY(PasswordHash::isHash(hash));
        QVERIFY(PasswordHash::verify(hash, worksAfter));
        if (worksAfter != newPw)
            QVERIFY(!PasswordHash::verify(hash, newPw));
    }

    void passwordChangeClearsItsBoxesOnShow() {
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
        QCOMPARE(ChangeOperatorPassword(*frmDM()->conQ, "nobody", "", "x"), PasswordChange::WrongOldPassword);
    }
};

QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
