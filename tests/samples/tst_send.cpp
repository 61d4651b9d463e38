#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/DbConnection.h"
#include "core/Session.h"
#include "core/TableObject.h"
#include "domain/samples/SendRules.h"
#include "masterdata/ListFrm.h"
#include "samples/SampleLinks.h"
#include "samples/SendFrm.h"
#include "widgets/DMFrm.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QToolButton>

using GuiTest::action;
using GuiTest::in;
using GuiTest::type;

// The sample shipment screen as the samples navigator opens it: new shipments with their dated code
// and the sender from the company profile, the receiver from the list browser, saving against another
// station, deleting, closing and the print entries; on the file and on the server where it writes.
class TestSend : public ProgramTest {
    Q_OBJECT

    void start(bool server = false) { START_PROGRAM_ON(m_fx, server, m_other, m_program); }
    static QString shown(QWidget* w, const char* name) { return in<QLineEdit>(w, name)->text(); }
    // The record toolbar's commands that are enabled.
    static QStringList enabled(QWidget* w) {
        return GuiTest::enabled(w, {"btnNew", "btnEdit", "btnDel", "btnSave", "btnCancel", "btnPrior",
                                    "btnNext", "btnPrint", "btnQuit"});
    }
    QStringList stored(const QString& columns) {
        QSqlQuery q = m_other->exec(QStringLiteral("SELECT %1 FROM T_Send ORDER BY Code").arg(columns));
        QStringList out;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            out << row.join('|');
        }
        return out;
    }
    void shipment(const QString& code, const QString& goods) {
        m_other->exec("INSERT INTO T_Send (Code, Goods) VALUES (?, ?)", {code, goods});
    }
    void profile() {
        m_other->exec("DELETE FROM Company");
        m_other->exec("INSERT INTO Company (Name, Contact, Tel, Fax, Zip, Address) VALUES ('本公司', '李四', "
                      "'020-1', '020-2', '510000', '广州路2号')");
    }
    QStringList messages() const { return m_fx.seams->captionedMessages(); }
    // Opens the screen as the navigator does and runs `steps` while it is shown.
    void open(const QString& caption, const std::function<void(TfrmSend*)>& steps) {
        m_fx.seams->onModal = [&](QDialog* d) {
            if (d == frmSend())
                steps(frmSend());
            else if (m_nested)
                return m_nested(d);
            return 0;
        };
        QVERIFY(SampleLinks::openSendEditor(caption));
        m_fx.seams->onModal = nullptr;
    }

private slots:

    // The code is the computer's date and the day's next serial, whatever the login's business date;
    // the sender is the stored company profile; the new shipment is saved and browsed.
    void newShipment_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("code");
        for (bool server : {false, true}) {
            const char* engine = server ? "postgres" : "sqlite";
            QTest::addRow("%s, first of the day", engine) << server << "JS-2026-12-11-0007"
                                                          << "JS-2026-12-12-0001";
            QTest::addRow("%s, next of the day", engine) << server << "JS-2026-12-12-0003"
                                                         << "JS-2026-12-12-0004";
        }
    }
    void newShipment() {
        QFETCH(bool, server);
        QFETCH(QString, existing);
        QFETCH(QString, code);
        start(server);
        profile();
        shipment(existing, "旧货");
        CurrentSession().businessDate = QDateTime(QDate(2026, 3, 1), QTime(8, 0));
        QString captionAdding, captionAfter;
        QStringList enabledAdding, enabledAfter, sender;
        bool codeLocked = false, readOnlyAfter = false;
        QDateTime sendDate;
        open(TfrmSend::browseCaption(), [&](TfrmSend* d) {
            QCOMPARE(enabled(d), (QStringList{"btnNew", "btnEdit", "btnDel", "btnPrior", "btnNext",
                                              "btnPrint", "btnQuit"}));
            action(d, "btnNew")->trigger();
            captionAdding = d->windowTitle();
            enabledAdding = enabled(d);
            codeLocked = in<QLineEdit>(d, "edtCode")->isReadOnly();
            QCOMPARE(shown(d, "edtCode"), code);
            sendDate = in<QDateTimeEdit>(d, "dtpSendDate")->dateTime();
            for (const char* n :
                 {"edtOurName", "edtOurPrincipal", "edtOurTel", "edtOurFax", "edtOurZip", "edtOurAddress"})
                sender << shown(d, n);
            type(d, "edtSendCop", "顺丰");
            type(d, "edtGoods", "样品灯");
            type(d, "edtNumber", "3");
            type(d, "edtPrice", "2.5");
            action(d, "btnSave")->trigger();
            captionAfter = d->windowTitle();
            enabledAfter = enabled(d);
            readOnlyAfter = in<QLineEdit>(d, "edtGoods")->isReadOnly();
            QCOMPARE(shown(d, "edtCode"), code); // the saved shipment stays current
            d->close();
        });
        QCOMPARE(captionAdding, QString("新增寄送记录"));
        QCOMPARE(enabledAdding, (QStringList{"btnSave", "btnCancel"})); // 退出 waits for 保存 or 取消
        QVERIFY(codeLocked);
        QCOMPARE(sendDate, m_fx.seams->clock);
        QCOMPARE(sender, (QStringList{"李四", "本公司", "020-1", "020-2", "510000", "广州路2号"}));
        QCOMPARE(captionAfter, TfrmSend::browseCaption());
        QCOMPARE(enabledAfter.size(), 7);
        QVERIFY(readOnlyAfter);
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(stored("Code, SendCop, Goods, Number, Price, OurName, OurPrincipal").last(),
                 code + "|顺丰|样品灯|3|2.5|李四|本公司");
    }

    // Another station saves the code this one was shown: the shipment is stored under the next code
    // instead of being refused.
    void codeTakenByAnotherStation_data() { TestDb::addEngineRows(); }
    void codeTakenByAnotherStation() {
        QFETCH(bool, server);
        start(server);
        QString codeShown;
        open(TfrmSend::browseCaption(), [&](TfrmSend* d) {
            action(d, "btnNew")->trigger();
            codeShown = shown(d, "edtCode");
            type(d, "edtGoods", "本站");
            shipment(codeShown, "他站");
            action(d, "btnSave")->trigger();
            QCOMPARE(d->windowTitle(), TfrmSend::browseCaption());
            d->close();
        });
        QCOMPARE(codeShown, QString("JS-2026-12-12-0001"));
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(stored("Code, Goods"), (QStringList{"JS-2026-12-12-0001|他站", "JS-2026-12-12-0002|本站"}));
    }

    // The receiver button picks a contact in the list browser's mode "货物寄送" while a shipment is
    // pending, and does nothing while one is browsed.
    void receiverFromContacts() {
        start();
        m_other->exec(
            "INSERT INTO T_Cout (Code, Name, Type, Contact, Tel, Fax, Zip, Address, Country, "
            "Province, City) VALUES ('WL00001', '甲公司', '01', '张三', '010-1', '010-2', '100000', "
            "'北京路1号', '中国', '北京', '北京市')");
        QStringList receiver;
        QString listMark, choiceMark, unitCaption, focus;
        bool listWhileBrowsing = true;
        m_nested = [&](QDialog* d) {
            if (d != frmList())
                return 0;
            listMark = frmList()->listMark;
            choiceMark = frmList()->ChoiceMark;
            TableObject* contacts = frmDM()->tblT_Cout;
            if (!contacts->locate({"Code"}, {"WL00001"}))
                return 0;
            action(d, "btnSelect")->trigger();
            return d->result();
        };
        open(TfrmSend::browseCaption(), [&](TfrmSend* d) {
            in<QToolButton>(d, "btnReceiver")->click();
            listWhileBrowsing = m_fx.seams->modalShown.contains("frmList");
            action(d, "btnNew")->trigger();
            in<QToolButton>(d, "btnReceiver")->click();
            for (const char* n : {"edtCoutName", "edtCoutPrincipal", "edtCoutTel", "edtCoutFax", "edtCoutZip",
                                  "edtCoutAddress", "edtCcountry", "edtCprovince", "edtCcity"})
                receiver << shown(d, n);
            for (QLabel* l : d->findChildren<QLabel*>())
                if (l->buddy() == in<QLineEdit>(d, "edtCoutName"))
                    unitCaption = l->text();
            focus = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            d->close();
        });
        QVERIFY(!listWhileBrowsing);
        QCOMPARE(listMark, QString("Cout"));
        QCOMPARE(choiceMark, QString("货物寄送"));
        QCOMPARE(receiver, (QStringList{"甲公司", "张三", "010-1", "010-2", "100000", "北京路1号", "中国",
                                        "北京", "北京市"}));
        // The firm goes under the receiving unit's caption, as the shipment grid names the column.
        QCOMPARE(unitCaption, QString("收 件  单 位："));
        QCOMPARE(focus, QString("edtGoods"));
        QCOMPARE(stored("Code").size(), 0); // closed while adding
    }

    // While adding or editing, "退出&Q" is disabled and the close box asks as the document editor
    // does: 保存 stores the shipment, 放弃 drops it, 取消 keeps the screen with the input.
    void closingAsks_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<int>("answer");
        for (bool server : {false, true}) {
            const char* engine = server ? "postgres" : "sqlite";
            QTest::addRow("%s, adding, save", engine) << server << false << int(QMessageBox::Save);
            QTest::addRow("%s, adding, discard", engine) << server << false << int(QMessageBox::Discard);
            QTest::addRow("%s, editing, go back", engine) << server << true << int(QMessageBox::Cancel);
        }
    }
    void closingAsks() {
        QFETCH(bool, server);
        QFETCH(bool, editing);
        QFETCH(int, answer);
        start(server);
        shipment("JS-2026-12-01-0001", "原有");
        bool quitEnabled = true;
        QString kept;
        m_fx.seams->answers = {QMessageBox::StandardButton(answer)};
        open(TfrmSend::browseCaption(), [&](TfrmSend* d) {
            action(d, editing ? "btnEdit" : "btnNew")->trigger();
            type(d, "edtGoods", "新货");
            quitEnabled = action(d, "btnQuit")->isEnabled();
            d->close();
            kept = shown(d, "edtGoods");
            if (frmDM()->tblT_Send->state() != DataState::Browse) {
                action(d, "btnCancel")->trigger(); // back in the screen: the input is still there
                d->close();
            }
        });
        QVERIFY(!quitEnabled);
        QCOMPARE(messages(), QStringList{"询问:当前记录尚未保存，是否保存修改？"});
        QCOMPARE(frmDM()->tblT_Send->state(), DataState::Browse);
        if (answer == QMessageBox::Save)
            QCOMPARE(stored("Goods"), QStringList({"原有", "新货"}));
        else
            QCOMPARE(stored("Goods"), QStringList{"原有"});
        if (answer == QMessageBox::Cancel)
            QCOMPARE(kept, QString("新货"));
    }

    // Editing keeps the code; deleting asks first and deletes only on OK.
    void editAndDelete_data() { TestDb::addEngineRows(); }
    void editAndDelete() {
        QFETCH(bool, server);
        start(server);
        shipment("JS-2026-12-01-0001", "甲");
        shipment("JS-2026-12-01-0002", "乙");
        QString captionEditing;
        open(TfrmSend::browseCaption(), [&](TfrmSend* d) {
            frmDM()->tblT_Send->locate({"Code"}, {"JS-2026-12-01-0001"});
            action(d, "btnEdit")->trigger();
            captionEditing = d->windowTitle();
            QVERIFY(in<QLineEdit>(d, "edtCode")->isReadOnly());
            type(d, "edtGoods", "甲改");
            action(d, "btnSave")->trigger();
            action(d, "btnNext")->trigger();
            QCOMPARE(shown(d, "edtCode"), QString("JS-2026-12-01-0002"));
            m_fx.seams->answers = {QMessageBox::Cancel};
            action(d, "btnDel")->trigger();
            QCOMPARE(stored("Code").size(), 2);
            m_fx.seams->answers = {QMessageBox::Ok};
            action(d, "btnDel")->trigger();
            d->close();
        });
        QCOMPARE(captionEditing, QString("编辑寄送记录"));
        QCOMPARE(messages(), (QStringList{"警告:该操作无法恢复，您确定要删除当前的记录吗？",
                                          "警告:该操作无法恢复，您确定要删除当前的记录吗？"}));
        QCOMPARE(stored("Code, Goods"), QStringList{"JS-2026-12-01-0001|甲改"});
    }

    // Another station changes the company profile after this one logged in: a new shipment takes
    // the new sender, and its printout carries the same firm in its letterhead, not the one read at
    // the login.
    void printedWithTheStoredProfile_data() { TestDb::addEngineRows(); }
    void printedWithTheStoredProfile() {
        QFETCH(bool, server);
        start(server);
        QSqlQuery before = m_other->exec("SELECT Name FROM Company");
        const QString firmAtLogin = before.next() ? before.value(0).toString() : QString();
        before.finish();
        profile(); // the other station's change
        const QString reports = m_fx.programDir + "/Reports/";
        QVERIFY(QDir().mkpath(reports));
        QVERIFY(QFile::copy(TestDb::appDir() + "/Reports/Send_01.fr3", reports + "Send_01.fr3"));
        const QString pdf = QDir(m_fx.workDir).filePath("shipment.pdf");
        m_nested = [&](QDialog* n) {
            m_fx.seams->nextFileName = pdf;
            action(n, "btnPdf")->trigger();
            return 1;
        };
        QString sender;
        open(TfrmSend::browseCaption(), [&](TfrmSend* d) {
            action(d, "btnNew")->trigger();
            sender = shown(d, "edtOurPrincipal");
            type(d, "edtGoods", "样品灯");
            action(d, "btnSave")->trigger();
            action(d, "mniSend01")->trigger();
            d->close();
        });
        QCOMPARE(sender, QString("本公司"));
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(p.waitForFinished(30000));
        const QString page = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        // The letterhead's address and fax are printed only there, after their own captions.
        QVERIFY2(page.contains("地址：广州路2号") && page.contains("传真：020-2"), qPrintable(page));
        QVERIFY2(firmAtLogin.isEmpty() || !page.contains(firmAtLogin), qPrintable(page));
    }

    // "打印&P" lists the ten styles, each printing its own template: a template of the test's own shows
    // in the preview, and a broken one names the file its entry read.
    void printEntries() {
        start();
        shipment("JS-2026-12-01-0001", "甲");
        const QString reports = m_fx.programDir + "/Reports/";
        QDir().mkpath(reports);
        auto write = [&](const QString& name, const QByteArray& text) {
            QFile f(reports + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write("Send_07.fr3",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<report name=\"t\">\n"
              "  <page paper=\"A4\" orientation=\"portrait\" left=\"12\" top=\"12\" right=\"12\" "
              "bottom=\"12\"/>\n  <band type=\"reporttitle\" height=\"20\">\n"
              "    <text x=\"0\" y=\"0\" w=\"100\" h=\"9\">样式七</text>\n  </band>\n</report>\n");
        write("Send_02.fr3", "no template");
        QStringList captions;
        QStringList shownAfter07, messagesAfter07;
        open(TfrmSend::browseCaption(), [&](TfrmSend* d) {
            QMenu* menu = action(d, "btnPrint")->menu();
            QVERIFY(menu);
            for (QAction* a : menu->actions())
                captions << a->text();
            action(d, "mniSend07")->trigger();
            shownAfter07 = m_fx.seams->modalShown;
            messagesAfter07 = messages();
            action(d, "mniSend02")->trigger();
            d->close();
        });
        // The ten styles, then a separator and the mail entry.
        QCOMPARE(captions.size(), 12);
        QCOMPARE(captions.first(), QString("寄送样式01"));
        QCOMPARE(captions[9], QString("寄送样式10"));
        QCOMPARE(captions.last(), QString("发送邮件…"));
        QCOMPARE(shownAfter07, (QStringList{"frmSend", "frmPreview"}));
        QVERIFY2(messagesAfter07.isEmpty(), qPrintable(messagesAfter07.join('\n')));
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QVERIFY2(m_fx.seams->messages[0].text.contains("Reports/Send_02.fr3"),
                 qPrintable(messages().join('\n')));
        const QList<SendPrintEntry> entries = SendPrintEntries();
        QCOMPARE(entries[6].report, QString("\\Reports\\Send_07.fr3"));
        for (const SendPrintEntry& e : entries)
            QVERIFY2(QFile::exists(TestDb::appDir() + QString(e.report).replace('\\', '/')),
                     qPrintable(e.report));
    }
};

QTEST_MAIN(TestSend)
#include "tst_send.moc"
