/*
 * Drives the print-menu dialog through the logged-in main window, with a seam that takes over the
 * modal dialog. One test reads the 28 captions the dialog loads from the ini file, edits three of
 * them and saves, then reads the ini back. The other test edits a caption, cancels and checks that
 * the ini bytes are unchanged. init writes a fresh ini and starts the program before each test, so
 * both tests begin from the same menu entries.
 */
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/UnitRWini.h"
#include "shell/MainFrm.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

// The print-menu window opened from the main menu.
class TestPrintMenu : public ProgramTest {
    Q_OBJECT

    static QStringList editNames() {
        // Builds the 28 field names in the order the test indexes them: edtQ01..edtQ08, then
        // edtYeWu01..edtYeWu10, then edtCaiWu01..edtCaiWu10. The arg call pads to two digits, so 5
        // becomes "05".
        QStringList names;
        for (int i = 1; i <= 8; ++i)
            names << QStringLiteral("edtQ%1").arg(i, 2, 10, QChar(u'0'));
        for (const char* prefix : {"edtYeWu", "edtCaiWu"})
            for (int i = 1; i <= 10; ++i)
                names << QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, 2, 10, QChar(u'0'));
        return names;
    }

private slots:
    void init() {
        m_fx.prepare();
        // Only Bill01, Bill03, YeWu01 and CaiWu10 are set, so a loaded caption can be told from an
        // empty field at known positions.
        m_fx.writeIni("[ConnectMode]\nConnectMode=Access\n[PBillMenu]\nBill01=报价单\nBill03=-\n"
                      "[PrintMenu]\nYeWu01=SF顺丰速运(业务)\nCaiWu10=UPS联合包裹服务\n");
        m_program = m_fx.startLoggedIn();
    }

    void showsAndSavesAllCaptions() {
        QStringList shown, tabs;
        QString note;
        // Runs while the dialog is modal. It reads every field, tab title and the note label
        // before any edit, then changes Q02, clears YeWu01, sets CaiWu05 and clicks save.
        m_fx.seams->onModal = [&](QDialog* d) {
            for (const QString& n : editNames())
                shown << d->findChild<QLineEdit*>(n)->text();
            auto* pages = d->findChild<QTabWidget*>("pgcMenu");
            for (int i = 0; i < pages->count(); ++i)
                tabs << pages->tabText(i);
            for (QLabel* l : d->findChildren<QLabel*>())
                if (l->text().startsWith("说明"))
                    note = l->text();
            d->findChild<QLineEdit*>("edtQ02")->setText("询价单");
            d->findChild<QLineEdit*>("edtYeWu01")->clear();
            d->findChild<QLineEdit*>("edtCaiWu05")->setText("DHL敦豪快递");
            d->findChild<QPushButton*>("btnSave")->click();
            return int(d->isVisible()); // stays open after saving
        };
        frmMain()->findChild<QAction*>("mnuPrintMenu")->trigger();
        QCOMPARE(m_fx.seams->modalShown, QStringList{"frmMenu"});
        QCOMPARE(tabs, (QStringList{"询价报价打印菜单", "寄送(业务)菜单", "寄送(财务)菜单"}));
        QCOMPARE(note, QString("说明：保存修改后，重启程序才能刷新菜单内容。"));
        // Indexes follow editNames: 0 is edtQ01, 2 is edtQ03 and 8 is edtYeWu01, after the eight Q
        // fields. 27 is edtCaiWu10, and 1 is edtQ02, which is empty because Bill02 is absent from
        // the ini.
        QCOMPARE(shown.size(), 28);
        QCOMPARE(shown[0], QString("报价单"));
        QCOMPARE(shown[2], QString("-"));
        QCOMPARE(shown[8], QString("SF顺丰速运(业务)"));
        QCOMPARE(shown[27], QString("UPS联合包裹服务"));
        QCOMPARE(shown[1], QString());
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("提示"));
        QCOMPARE(m_fx.seams->messages[0].text, QString("所有菜单项目已经保存！重启程序后更改才能生效。"));
        const QStringList bill = UnitRWini::ReadPBillMenu();
        QCOMPARE(bill.mid(0, 3), (QStringList{"报价单", "询价单", "-"}));
        // The print menu comes back without the Q fields. Index 0 is YeWu01, cleared in the
        // dialog. Index 14 is CaiWu05, since the ten YeWu entries put CaiWu01 at 10. Index 19 is
        // CaiWu10, which was left unchanged.
        const QStringList print = UnitRWini::ReadPrintMenu();
        QCOMPARE(print[0], QString());
        QCOMPARE(print[14], QString("DHL敦豪快递"));
        QCOMPARE(print[19], QString("UPS联合包裹服务"));
    }

    void cancelWritesNothing() {
        // Raw bytes are compared, so any rewrite of config.ini fails the check, even one with
        // equal values.
        const QByteArray before = TestDb::readBytes(QDir(m_fx.workDir).filePath("config.ini"));
        m_fx.seams->onModal = [&](QDialog* d) {
            d->findChild<QLineEdit*>("edtQ01")->setText("changed");
            d->findChild<QPushButton*>("btnCancel")->click();
            return d->result();
        };
        frmMain()->findChild<QAction*>("mnuPrintMenu")->trigger();
        QCOMPARE(TestDb::readBytes(QDir(m_fx.workDir).filePath("config.ini")), before);
        QVERIFY(m_fx.seams->messages.isEmpty());
    }
};

QTEST_MAIN(TestPrintMenu)
#include "tst_printmenu.moc"
