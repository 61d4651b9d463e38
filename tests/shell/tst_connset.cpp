/*
 * Tests the connection settings dialog against a real ini file in a temporary directory. Each test
 * writes the file's text, builds a TfrmConnSet, drives its radio buttons, line edits and buttons
 * with simulated input, and then checks what the dialog shows, what the ini holds, and what the
 * fake seams recorded as messages, launched programs and exit codes. init points UnitRWini at a
 * fresh path and installs new FakeSeams before every test, so no file content or recorded call
 * carries over. Reading the values back through UnitRWini checks that the dialog writes the same
 * keys the program reads.
 */
#include "DataRow.h"
#include "FakeSeams.h"
#include "GuiTest.h"
#include "TestDb.h"
#include "core/UnitRWini.h"
#include "shell/ConnSetFrm.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

class TestConnSet : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the ini inside m_dir, set again to the same name by every init.
    QString m_ini;
    // Replaced by init before each test; the tests read its messages, launched and ended lists.
    FakeSeams* m_seams = nullptr;

    // Looks up a named child of the dialog through GuiTest::in, so a test can take the dialog by
    // reference.
    template <typename T> static T* child(QWidget& w, const char* name) { return GuiTest::in<T>(&w, name); }
    // Raw bytes in and out, so comparisons see the file's exact text, including the absence of any
    // added keys.
    void writeIni(const QByteArray& text) { TestDb::writeBytes(m_ini, text); }
    QByteArray iniText() { return TestDb::readBytes(m_ini); }

    // Radio buttons answer clicks on their indicator and caption only, not on the rest of their row.
    static void clickRadio(QRadioButton* r) {
        // QTest::mouseClick would otherwise press the widget's centre, which can lie beyond the
        // caption; x = 6 at half height stays at the left edge, where the indicator is.
        QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
    }

private slots:
    // Qt Test calls init before each test function.
    void init() {
        m_ini = m_dir.filePath("config.ini");
        // unwritableFileKeepsTheDialogOpen leaves the file read-only, so write access is restored
        // before removing it; on a missing file the call simply fails.
        QFile::setPermissions(m_ini, QFile::ReadOwner | QFile::WriteOwner);
        // Each test starts with no file; the "no file" row relies on this.
        QFile::remove(m_ini);
        UnitRWini::Init(m_ini);
        m_seams = FakeSeams::install();
    }

    // Each row is the ini text and whether the server radio button must be the checked one.
    void showsTheSettings_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("serverSelected");
        dataRow("embedded",
                QByteArray("[ConnectMode]\nConnectMode=Access\n[Connection]\nData Source=h:1\n"
                           "Initial Catalog=db\nUser ID=u\nPassword=secret\n"),
                false);
        dataRow("server", QByteArray("[ConnectMode]\nConnectMode=SQL\n[Connection]\nData Source=h:1\n"),
                true);
        // The mode shown is the one the program runs in: only "SQL" exactly is the server.
        dataRow("no mode key", QByteArray("[Connection]\nData Source=h:1\n"), false);
        dataRow("lower-case access", QByteArray("[ConnectMode]\nConnectMode=access\n"), false);
        dataRow("lower-case sql", QByteArray("[ConnectMode]\nConnectMode=sql\n"), false);
        // Empty bytes mean the test writes no file at all.
        dataRow("no file", QByteArray(), false);
    }
    void showsTheSettings() {
        QFETCH(QByteArray, ini);
        QFETCH(bool, serverSelected);
        if (!ini.isEmpty())
            writeIni(ini);
        TfrmConnSet dlg;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("配置连接参数"));
        QCOMPARE(child<QRadioButton>(dlg, "rbSQL")->isChecked(), serverSelected);
        QCOMPARE(child<QRadioButton>(dlg, "rbAccess")->isChecked(), !serverSelected);
        QCOMPARE(child<QGroupBox>(dlg, "gbProperty")->isEnabled(), serverSelected);
        // Nothing has changed yet, so confirming is not offered.
        QVERIFY(!child<QPushButton>(dlg, "btnOK")->isEnabled());
        // The expected values come from the same reader, so the fields show the stored connection
        // even in embedded mode (the "embedded" row has "h:1" and a password).
        QCOMPARE(child<QLineEdit>(dlg, "edtServer")->text(), UnitRWini::ReadConnection().dataSource);
        QCOMPARE(child<QLineEdit>(dlg, "edtPassWord")->text(), UnitRWini::ReadConnection().password);
        QCOMPARE(child<QLineEdit>(dlg, "edtPassWord")->echoMode(), QLineEdit::Password);
    }

    // Any change of mode or of a server field enables OK; nothing reaches the file until OK is
    // pressed.
    void changesEnableConfirming() {
        writeIni("[ConnectMode]\nConnectMode=Access\n");
        TfrmConnSet dlg;
        dlg.show();
        auto* ok = child<QPushButton>(dlg, "btnOK");
        auto* group = child<QGroupBox>(dlg, "gbProperty");
        // Leaving the embedded mode enables both OK and the server fields.
        clickRadio(child<QRadioButton>(dlg, "rbSQL"));
        QVERIFY(ok->isEnabled());
        QVERIFY(group->isEnabled());
        // Returning to embedded disables the server fields again; OK is not checked at this point.
        clickRadio(child<QRadioButton>(dlg, "rbAccess"));
        QVERIFY(!group->isEnabled());

        // Showing again starts over: OK disabled, although nothing was saved.
        dlg.hide();
        dlg.show();
        QVERIFY(!ok->isEnabled());
        dlg.hide();
        QCOMPARE(iniText(), QByteArray("[ConnectMode]\nConnectMode=Access\n")); // nothing written before OK

        // With server mode stored, each field is tried alone: every pass shows the dialog again so
        // OK starts disabled, then one keystroke must enable it.
        writeIni("[ConnectMode]\nConnectMode=SQL\n");
        for (const char* box : {"edtServer", "edtDataBase", "edtUser", "edtPassWord"}) {
            dlg.hide();
            dlg.show();
            QVERIFY(!ok->isEnabled());
            QTest::keyClicks(child<QLineEdit>(dlg, box), "x");
            QVERIFY2(ok->isEnabled(), box);
        }
        QCOMPARE(iniText(), QByteArray("[ConnectMode]\nConnectMode=SQL\n"));
    }

    void confirmingServerModeWritesAndRestarts() {
        writeIni("[ConnectMode]\nConnectMode=Access\n");
        TfrmConnSet dlg;
        dlg.show();
        clickRadio(child<QRadioButton>(dlg, "rbSQL"));
        QTest::keyClicks(child<QLineEdit>(dlg, "edtServer"), " db.example:5433 ");
        QTest::keyClicks(child<QLineEdit>(dlg, "edtDataBase"), "Vuzidadur200");
        QTest::keyClicks(child<QLineEdit>(dlg, "edtUser"), "sa");
        // A semicolon, which many ini readers treat as the start of a comment, must survive the
        // round trip.
        QTest::keyClicks(child<QLineEdit>(dlg, "edtPassWord"), "p;w");
        QTest::mouseClick(child<QPushButton>(dlg, "btnOK"), Qt::LeftButton);

        QCOMPARE(UnitRWini::ReadConnectMode(), QString("SQL"));
        const UnitRWini::ConnectionValues v = UnitRWini::ReadConnection();
        QCOMPARE(v.dataSource, QString(" db.example:5433 ")); // saved unchanged, blanks too
        QCOMPARE(v.initialCatalog, QString("Vuzidadur200"));
        QCOMPARE(v.userId, QString("sa"));
        QCOMPARE(v.password, QString("p;w"));
        // After a successful write the dialog closes, shows one warning, launches the program
        // again and ends this one with code 0.
        QVERIFY(!dlg.isVisible());
        QCOMPARE(m_seams->messages.size(), 1);
        QCOMPARE(m_seams->messages[0].caption, QString("警告"));
        QCOMPARE(m_seams->messages[0].text, QString("配置文件中的“连接参数”已经更改，程序将自动重启。"));
        QCOMPARE(m_seams->launched.size(), 1);
        QVERIFY(m_seams->launched[0].endsWith("/quotation"));
        QCOMPARE(m_seams->ended, QList<int>{0});
    }

    // Choosing embedded mode rewrites only the mode key; the [Connection] values stay for a later
    // return to server mode.
    void confirmingEmbeddedModeKeepsServerValues() {
        writeIni("[ConnectMode]\nConnectMode=SQL\n[Connection]\nData Source=old\nInitial Catalog=olddb\n");
        TfrmConnSet dlg;
        dlg.show();
        clickRadio(child<QRadioButton>(dlg, "rbAccess"));
        QTest::mouseClick(child<QPushButton>(dlg, "btnOK"), Qt::LeftButton);
        QCOMPARE(UnitRWini::ReadConnectMode(), QString("Access"));
        QCOMPARE(UnitRWini::ReadConnection().dataSource, QString("old"));
        QCOMPARE(UnitRWini::ReadConnection().initialCatalog, QString("olddb"));
        // Back in server mode later, the old values show again.
        TfrmConnSet again;
        again.show();
        clickRadio(child<QRadioButton>(again, "rbSQL"));
        QCOMPARE(child<QLineEdit>(again, "edtServer")->text(), QString("old"));
    }

    void unwritableFileKeepsTheDialogOpen() {
        writeIni("[ConnectMode]\nConnectMode=Access\n");
        // The read-only file makes the write fail: the dialog stays open, shows an error naming
        // the path, and neither relaunches nor ends.
        QFile::setPermissions(m_ini, QFile::ReadOwner);
        TfrmConnSet dlg;
        dlg.show();
        clickRadio(child<QRadioButton>(dlg, "rbSQL"));
        QTest::mouseClick(child<QPushButton>(dlg, "btnOK"), Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        QCOMPARE(m_seams->messages.size(), 1);
        QCOMPARE(m_seams->messages[0].caption, QString("错误"));
        QCOMPARE(m_seams->messages[0].text, QStringLiteral("Unable to write to %1").arg(m_ini));
        QVERIFY(m_seams->launched.isEmpty());
        QVERIFY(m_seams->ended.isEmpty());
    }

    // Opened because the embedded file is unusable: the dialog says why and offers the server only.
    void unusableFileOffersTheServerOnly() {
        writeIni("[ConnectMode]\nConnectMode=Access\n[Connection]\nData Source=old\n");
        TfrmConnSet dlg;
        // Called before show, it makes the dialog explain the problem, disable the embedded choice
        // and preselect the server even though the file says Access.
        dlg.SetLocalFileUnusable("找不到数据库文件：/x/Quotation.db");
        dlg.show();
        QVERIFY(child<QLabel>(dlg, "lblProblem")->isVisible());
        QVERIFY(child<QLabel>(dlg, "lblProblem")->text().contains("找不到数据库文件：/x/Quotation.db"));
        QVERIFY(!child<QRadioButton>(dlg, "rbAccess")->isEnabled());
        QVERIFY(child<QRadioButton>(dlg, "rbSQL")->isChecked());
        QVERIFY(child<QGroupBox>(dlg, "gbProperty")->isEnabled());
        QCOMPARE(child<QLineEdit>(dlg, "edtServer")->text(), QString("old"));
        // OK works without any edit here, because the forced switch to the server already counts
        // as a change.
        QTest::mouseClick(child<QPushButton>(dlg, "btnOK"), Qt::LeftButton);
        QCOMPARE(UnitRWini::ReadConnectMode(), QString("SQL"));
        QCOMPARE(m_seams->launched.size(), 1);
    }

    // Cancel rejects the dialog and leaves the file and the seams untouched, even after edits.
    void cancelWritesNothing() {
        writeIni("[ConnectMode]\nConnectMode=Access\n");
        TfrmConnSet dlg;
        dlg.show();
        clickRadio(child<QRadioButton>(dlg, "rbSQL"));
        QTest::keyClicks(child<QLineEdit>(dlg, "edtServer"), "x");
        QTest::mouseClick(child<QPushButton>(dlg, "btnCancel"), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(iniText(), QByteArray("[ConnectMode]\nConnectMode=Access\n"));
        QVERIFY(m_seams->launched.isEmpty());
    }
};

QTEST_MAIN(TestConnSet)
#include "tst_connset.moc"
