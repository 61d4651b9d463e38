/*
 * Drives the company profile dialog through the main window's menu action in a started, logged-in
 * program, then checks the Company table on file. openFromMenu installs a modal hook on the
 * fixture's seams, so each scripted list of steps runs inside the dialog while it is shown, and
 * removes the hook afterwards. type and click find widgets by object name, and storedNames reads
 * every stored Name in ID order. Each test begins with init preparing the fixture and ends by
 * checking the messages the seams recorded.
 */
#include "ProgramFixture.h"
#include "core/TableObject.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The firm's profile opened from the main menu: the single row created, edited and left alone.
class TestCompany : public ProgramTest {
    Q_OBJECT

    static void type(QDialog* d, const char* box, const QString& text) {
        auto* edit = d->findChild<QLineEdit*>(QString::fromLatin1(box));
        edit->setText(text);
        // Qt's setText does not emit textEdited, which is sent only for user edits, so it is
        // emitted here to act as if the text were typed.
        emit edit->textEdited(text);
    }
    static void click(QDialog* d, const char* button) {
        d->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }
    void openFromMenu(const std::function<void(QDialog*)>& steps) {
        // The hook returns 0 as the dialog's result and captures steps by reference; this holds
        // because the hook is cleared right after trigger returns, while steps is still alive.
        m_fx.seams->onModal = [&](QDialog* d) {
            steps(d);
            return 0;
        };
        frmMain()->findChild<QAction*>("mnuCompany")->trigger();
        m_fx.seams->onModal = nullptr;
    }
    QStringList storedNames() {
        QStringList names;
        // Names are fetched one row at a time by offset; with two rows, offsets 0 and 1 give the
        // lower then the higher ID.
        const int n = m_fx.queryOnFile("SELECT COUNT(*) FROM Company").toInt();
        for (int i = 0; i < n; ++i)
            names
                << m_fx.queryOnFile("SELECT Name FROM Company ORDER BY ID LIMIT 1 OFFSET ?", {i}).toString();
        return names;
    }

private slots:
    void init() { m_fx.prepare(); }

    void firstSaveCreatesTheOnlyRow() {
        // Emptying the table first makes the first OK an insert rather than an edit of an existing
        // row.
        m_fx.execOnFile("DELETE FROM Company");
        m_program = m_fx.startLoggedIn();
        QString caption;
        bool everyFieldHasItsCaption = true;
        openFromMenu([&](QDialog* d) {
            caption = d->windowTitle();
            for (QLineEdit* e : d->findChildren<QLineEdit*>()) {
                bool found = false;
                for (QLabel* l : d->findChildren<QLabel*>())
                    found = found || l->buddy() == e;
                // A field passes only if some label names it as its buddy and it is not read-only.
                everyFieldHasItsCaption = everyFieldHasItsCaption && found && !e->isReadOnly();
            }
            type(d, "edtName", "华通贸易");
            type(d, "edtEnAddress", "No. 1 \"Harbour\" Road");
            click(d, "btnOK");
            type(d, "edtTel", "0571-1234567"); // after saving the screen stays editable
            click(d, "btnOK");
        });
        QCOMPARE(caption, QString("企业信息"));
        QVERIFY(everyFieldHasItsCaption);
        // One message per OK press; only the first text is checked.
        QCOMPARE(m_fx.seams->messages.size(), 2);
        QCOMPARE(m_fx.seams->messages[0].text, QString("您录入的企业信息已经保存！"));
        QCOMPARE(storedNames(), QStringList{"华通贸易"});
        QCOMPARE(m_fx.queryOnFile("SELECT Tel FROM Company").toString(), QString("0571-1234567"));

        // A later opening edits that row instead of adding one.
        openFromMenu([&](QDialog* d) {
            QCOMPARE(d->findChild<QLineEdit*>("edtName")->text(), QString("华通贸易"));
            type(d, "edtName", "华通国际贸易");
            click(d, "btnOK");
        });
        QCOMPARE(storedNames(), QStringList{"华通国际贸易"});
        QCOMPARE(m_fx.queryOnFile("SELECT EnAddress FROM Company").toString(),
                 QString("No. 1 \"Harbour\" Road"));
    }

    void closingWithoutSavingKeepsTheStoredRow() {
        m_program = m_fx.startLoggedIn();
        const QStringList before = storedNames();
        QVERIFY(!before.isEmpty());
        openFromMenu([&](QDialog* d) {
            type(d, "edtName", "不要保存");
            click(d, "btnClose");
        });
        openFromMenu([&](QDialog* d) {
            type(d, "edtName", "也不要保存");
            // Closing the window directly, not through btnClose, must also leave the row
            // untouched.
            d->close();
        });
        QCOMPARE(storedNames(), before);
        // The table must end in Browse holding the stored name, so no pending edit is left behind.
        QCOMPARE(frmDM()->tblCompany->state(), DataState::Browse);
        QCOMPARE(frmDM()->tblCompany->value("Name").toString(), before.first());
    }

    void anotherStationSavedFirst() {
        m_program = m_fx.startLoggedIn();
        openFromMenu([&](QDialog* d) {
            type(d, "edtName", "我的名称");
            // Changing the row and raising RowVersion on file while the dialog is open makes the
            // OK below meet a newer row.
            m_fx.execOnFile("UPDATE Company SET Name = ?, RowVersion = RowVersion + 1", {"另一站的名称"});
            click(d, "btnOK");
            // The other station's values are shown, and the screen is editable again.
            QCOMPARE(d->findChild<QLineEdit*>("edtName")->text(), QString("另一站的名称"));
            QVERIFY(!d->findChild<QLineEdit*>("edtName")->isReadOnly());
        });
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QVERIFY(m_fx.seams->messages[0].text.contains("另一个工作站已修改"));
        QCOMPARE(storedNames(), QStringList{"另一站的名称"});
    }
};

QTEST_MAIN(TestCompany)
#include "tst_company.moc"
