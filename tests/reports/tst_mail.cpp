#include "DataRow.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/Authority.h"
#include "core/TableObject.h"
#include "documents/BillFrm.h"
#include "documents/BillLinks.h"
#include "samples/ModelFrm.h"
#include "samples/SampleLinks.h"
#include "samples/SendFrm.h"
#include "widgets/DMFrm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// "发送邮件…" at the end of the print menus of documents, sample demands and shipments: the chosen
// template as a PDF in a private folder, handed to a stand-in xdg-email that records its arguments;
// without xdg-email or when it fails, the offer to save the PDF elsewhere.
class TestMail : public ProgramTest {
    Q_OBJECT

    QTemporaryDir m_bin;     // the stand-in xdg-email
    QTemporaryDir m_nothing; // a PATH without it
    QByteArray m_path;
    QStringList m_choices; // the entries the last choice offered

    QString argsFile() const { return m_bin.filePath("args"); }
    // The stand-in's arguments of the last run, one per element, once it has run (it is started and
    // left to run); empty when it did not run within `waitMs`.
    QStringList recorded(int waitMs = 10000) const {
        if (!QTest::qWaitFor([this] { return QFile::exists(argsFile()); }, waitMs))
            return {};
        QString text = QString::fromUtf8(TestDb::readBytes(argsFile()));
        text.chop(1);
        return text.split(u'\n');
    }
    QStringList texts() const { return m_fx.seams->captionedMessages(); }
    static QString pdfText(const QString& file) {
        QProcess p;
        p.start("pdftotext", {"-layout", file, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression("\\s"));
    }

    // The program with the shipped templates, a quotation, a sample demand and a shipment to one
    // contact whose e-mail field is `email`, and the stand-in xdg-email ending with `tail`.
    void start(const QString& email, const QByteArray& tail = "exit 0\n") {
        m_fx.prepare();
        m_fx.writeIni("[ConnectMode]\nConnectMode=Access\n[PBillMenu]\nBill01=报价单\nBill02=询价单\n");
        const QDir from(TestDb::appDir() + "/Reports");
        QVERIFY(QDir().mkpath(m_fx.programDir + "/Reports"));
        for (const QString& f : from.entryList({"*.fr3"}))
            QVERIFY(QFile::copy(from.filePath(f), m_fx.programDir + "/Reports/" + f));
        m_fx.storeSampleQuotation(3);
        m_fx.execOnFile("INSERT INTO T_Cout (Code, Name, Type, Contact, Fax, Email) VALUES ('WL-00001', "
                        "'上海测试贸易有限公司', '01', '王经理', '021-5678', ?)",
                        {email});
        m_fx.execOnFile(
            "INSERT INTO T_Model (Code, Client, ClientCode, DemandSort, Name, ModelType) VALUES "
            "('YP-2026-12-12-0001', '上海测试贸易有限公司', 'WL-00001', '01', '电源样品', '电源')");
        m_fx.execOnFile("INSERT INTO T_Send (Code, CoutName, CoutPrincipal, Goods) VALUES "
                        "('JS-2026-12-12-0001', '上海测试贸易有限公司', '王经理', '电源样品')");
        QFile::remove(argsFile());
        const QString program = m_bin.filePath("xdg-email");
        TestDb::writeBytes(program,
                           "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0\"-args.tmp\n"
                           "mv \"$0\"-args.tmp \"$(dirname \"$0\")/args\"\n" +
                               tail);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
        m_program = m_fx.startLoggedIn();
        QVERIFY(m_program);
    }
    // The choice of entry: answered with the row, or cancelled with -1.
    void choose(int row) {
        m_nested = [this, row](QDialog* d) {
            if (d->objectName() != "frmMailChoice")
                return 0;
            auto* list = d->findChild<QListWidget*>("lstReports");
            m_choices.clear();
            for (int i = 0; i < list->count(); ++i)
                m_choices << list->item(i)->text();
            if (list->currentRow() != 0)
                qFatal("the first entry is not chosen");
            if (row < 0)
                return 0;
            list->setCurrentRow(row);
            d->findChild<QPushButton*>("btnOK")->click();
            return d->result();
        };
    }
    // Opens the screen on its record as its navigator does and runs `steps` while it is shown.
    void open(const QString& screen, const std::function<void(QDialog*)>& steps) {
        QDialog* shown = nullptr;
        m_fx.seams->onModal = [&](QDialog* d) {
            if (d == shown) {
                steps(d);
                d->close();
                return 0;
            }
            return nested(d);
        };
        TfrmDM* dm = frmDM();
        if (screen == "bill") {
            shown = frmBill();
            QVERIFY(dm->use(dm->tblT_Bill)->locate({"BillCode"}, {"BJ-2026-12-12-0001"}));
            QVERIFY(BillLinks::openEditor("BJ", "浏览"));
        } else if (screen == "demand") {
            shown = frmModel();
            QVERIFY(dm->use(dm->tblT_Model)->locate({"Code"}, {"YP-2026-12-12-0001"}));
            QVERIFY(SampleLinks::openModelEditor(TfrmModel::browseCaption()));
        } else {
            shown = frmSend();
            QVERIFY(dm->use(dm->tblT_Send)->locate({"Code"}, {"JS-2026-12-12-0001"}));
            QVERIFY(SampleLinks::openSendEditor(TfrmSend::browseCaption()));
        }
        m_fx.seams->onModal = nullptr;
    }
    // Sends the quotation through the second entry (Rpt_02) of the editor's print menu.
    void mailQuotation() {
        choose(1);
        open("bill", [](QDialog* d) { d->findChild<QAction*>("mniMail")->trigger(); });
    }

private slots:
    void initTestCase() {
        QVERIFY(m_bin.isValid() && m_nothing.isValid());
        m_path = qgetenv("PATH");
    }
    void cleanup() {
        qputenv("PATH", m_path);
        m_choices.clear();
        ProgramTest::cleanup();
    }

    // The chosen template over the shown document, as "<code>.pdf" in a folder of this user's only,
    // handed over with the contact's address and the document's name and code as subject.
    void documentMailed() {
        start("sales@example.com");
        mailQuotation();
        const QStringList args = recorded();
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(texts().join('\n')));
        QCOMPARE(m_choices, (QStringList{"报价单", "询价单", "Rpt_03.fr3", "Rpt_04.fr3", "Rpt_05.fr3",
                                         "Rpt_06.fr3", "Rpt_07.fr3", "Rpt_08.fr3"}));
        QCOMPARE(args.size(), 6);
        QCOMPARE(args.mid(0, 4),
                 (QStringList{"--utf8", "--subject", "报价客户 BJ-2026-12-12-0001", "--attach"}));
        QCOMPARE(args[5], QString("sales@example.com"));
        const QFileInfo pdf(args[4]);
        QCOMPARE(pdf.fileName(), QString("BJ-2026-12-12-0001.pdf"));
        QVERIFY(pdf.isAbsolute() && pdf.isReadable());
        QVERIFY(TestDb::readBytes(pdf.filePath()).startsWith("%PDF"));
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const auto userFlags = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        QCOMPARE(QFileInfo(pdf.path()).permissions() & ~userFlags, ownerOnly);
        QCOMPARE(QFileInfo(QFileInfo(pdf.path()).path()).permissions() & ~userFlags, ownerOnly);
        QVERIFY(pdf.path().startsWith(QDir::tempPath() + "/quotation-mail-"));
        qputenv("PATH", m_path);
        const QString text = pdfText(pdf.filePath());
        QVERIFY2(text.contains("客户询价单") && text.contains("BJ-2026-12-12-0001") &&
                     text.contains("样品货物3"),
                 qPrintable(text));

        // A second send of the same document leaves the first attachment as it was.
        QFile::remove(argsFile());
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
        choose(0);
        open("bill", [](QDialog* d) { d->findChild<QAction*>("mniMail")->trigger(); });
        QCOMPARE(recorded().size(), 6);
        QVERIFY(recorded()[4] != pdf.filePath());
        QVERIFY(pdf.exists());
    }

    // Only plausible addresses become arguments; without one the mail program asks for it.
    void addressArguments_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QStringList>("addresses");
        dataRow("none stored", "", QStringList{});
        dataRow("an option", "-oProxyCommand=x@y.cn", QStringList{});
        dataRow("several", "a@x.cn; 不是地址, b@y.cn", QStringList{"a@x.cn", "b@y.cn"});
    }
    void addressArguments() {
        QFETCH(QString, email);
        QFETCH(QStringList, addresses);
        start(email);
        mailQuotation();
        QCOMPARE(recorded().mid(5), addresses);
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(texts().join('\n')));
    }

    // A document whose counterparty is no contact goes without an address.
    void noContactNoAddress() {
        start("sales@example.com");
        m_fx.execOnFile("UPDATE T_Bill SET CoutName = '别的公司'");
        frmDM()->tblT_Bill->refresh();
        mailQuotation();
        QCOMPARE(recorded().size(), 5);
        QCOMPARE(recorded()[2], QString("报价客户 BJ-2026-12-12-0001"));
    }

    // Every print menu ends with the entry, after a separator; it sends the screen's record with its
    // own subject and the contact's address.
    void everyPrintMenu_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("printed");
        dataRow("document", "bill", 8, "报价客户 BJ-2026-12-12-0001", "客户询价单");
        dataRow("sample demand", "demand", 3, "样品需求 YP-2026-12-12-0001", "样品需求表（其它要求）");
        dataRow("shipment", "send", 10, "货物寄送 JS-2026-12-12-0001", "样品寄送单（样式02）");
    }
    void everyPrintMenu() {
        QFETCH(QString, screen);
        QFETCH(int, entries);
        QFETCH(QString, subject);
        QFETCH(QString, printed);
        start("sales@example.com");
        choose(1);
        QStringList tail;
        open(screen, [&](QDialog* d) {
            const QList<QAction*> actions = d->findChild<QMenu*>("pmPrint")->actions();
            QVERIFY(actions.size() >= 2);
            QVERIFY(actions[actions.size() - 2]->isSeparator());
            tail << actions.last()->objectName() << actions.last()->text();
            actions.last()->trigger();
        });
        QCOMPARE(tail, (QStringList{"mniMail", "发送邮件…"}));
        const QStringList args = recorded();
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(texts().join('\n')));
        QCOMPARE(m_choices.size(), entries);
        QCOMPARE(args.size(), 6);
        QCOMPARE(args[2], subject);
        QCOMPARE(args[5], QString("sales@example.com"));
        QCOMPARE(QFileInfo(args[4]).fileName(), subject.section(' ', 1) + ".pdf");
        qputenv("PATH", m_path);
        const QString text = pdfText(args[4]);
        QVERIFY2(text.contains(printed) && text.contains(subject.section(' ', 1)), qPrintable(text));
    }

    // Without xdg-email the program says so and, on yes, saves the PDF where the user names it; on no
    // nothing is written and no dialog asks for a name.
    void withoutMailProgram_data() {
        QTest::addColumn<bool>("save");
        dataRow("saved", true);
        dataRow("declined", false);
    }
    void withoutMailProgram() {
        QFETCH(bool, save);
        start("sales@example.com");
        qputenv("PATH", QFile::encodeName(m_nothing.path()));
        const QString target = QDir(m_fx.workDir).filePath("报价单.pdf");
        m_fx.seams->nextFileName = target;
        m_fx.seams->answers = {save ? QMessageBox::Yes : QMessageBox::No};
        mailQuotation();
        QCOMPARE(texts(), QStringList{"询问:没有找到邮件程序 xdg-email。是否将 PDF 文件另存到其他位置？"});
        QVERIFY(recorded(1000).isEmpty());
        qputenv("PATH", m_path);
        if (save) {
            QCOMPARE(m_fx.seams->lastDialog.value(2), QString("PDF 文件 (*.pdf)"));
            QCOMPARE(QFileInfo(m_fx.seams->lastDialog.value(1)).fileName(),
                     QString("BJ-2026-12-12-0001.pdf"));
            QVERIFY(TestDb::readBytes(target).startsWith("%PDF"));
            QVERIFY(pdfText(target).contains("客户询价单"));
        } else {
            QVERIFY(m_fx.seams->lastDialog.isEmpty());
            QVERIFY(!QFile::exists(target));
        }
        QCOMPARE(QDir(m_fx.workDir).entryList({"*.pdf", "*.pdf.*"}, QDir::Files | QDir::Hidden).size(),
                 save ? 1 : 0);
    }

    // Without a temporary folder to put the attachment in, the program says why and, on yes, saves
    // the PDF where the user names it.
    void withoutTempFolder() {
        start("sales@example.com");
        mailQuotation();
        const QStringList args = recorded();
        QCOMPARE(args.size(), 6);
        // The run's folder goes, and no new one can be made.
        QVERIFY(QDir(QFileInfo(QFileInfo(args[4]).path()).path()).removeRecursively());
        const QString notAFolder = QDir(m_fx.workDir).filePath("not-a-folder");
        TestDb::writeBytes(notAFolder, "x");
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(notAFolder));
        QFile::remove(argsFile());
        const QString target = QDir(m_fx.workDir).filePath("报价单.pdf");
        m_fx.seams->nextFileName = target;
        m_fx.seams->answers = {QMessageBox::Yes};
        mailQuotation();
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
        QVERIFY(recorded(1000).isEmpty());
        const QStringList shown = texts();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith("询问:无法建立存放邮件附件的临时文件夹：") &&
                     shown[0].endsWith("是否将 PDF 文件另存到其他位置？"),
                 qPrintable(shown[0]));
        QCOMPARE(QFileInfo(m_fx.seams->lastDialog.value(1)).fileName(), QString("BJ-2026-12-12-0001.pdf"));
        QVERIFY(TestDb::readBytes(target).startsWith("%PDF"));
    }

    // A mail program that fails shows its exit code and its words, and offers the PDF to save; a name
    // typed without ".pdf" gets it, and a file already there under that name is replaced only on yes.
    void failingMailProgram_data() {
        QTest::addColumn<bool>("replace");
        dataRow("replaced", true);
        dataRow("kept", false);
    }
    void failingMailProgram() {
        QFETCH(bool, replace);
        start("sales@example.com", "echo 'xdg-email: no method available for opening' >&2\nexit 3\n");
        const QString typed = QDir(m_fx.workDir).filePath("报价");
        TestDb::writeBytes(typed + ".pdf", "old");
        m_fx.seams->nextFileName = typed;
        m_fx.seams->answers = {QMessageBox::Yes, replace ? QMessageBox::Yes : QMessageBox::No};
        mailQuotation();
        QCOMPARE(recorded().size(), 6);
        // The box comes when the mail program has ended, after the screen has closed.
        QTRY_COMPARE(texts().size(), 2);
        const QStringList shown = texts();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0], QString("错误:邮件程序 xdg-email 未能打开邮件（退出码 3）：\n"
                                   "xdg-email: no method available for opening\n\n"
                                   "是否将 PDF 文件另存到其他位置？"));
        QCOMPARE(shown[1], "询问:文件 " + QDir::toNativeSeparators(typed + ".pdf") + " 已存在，是否替换？");
        QCOMPARE(TestDb::readBytes(typed + ".pdf").startsWith("%PDF"), replace);
        QVERIFY(!QFile::exists(typed));
    }

    // A template gone from the program folder sends no empty page: the user is told which one.
    void missingTemplateNotSent() {
        start("sales@example.com");
        const QString file = m_fx.programDir + "/Reports/Rpt_02.fr3";
        QVERIFY(QFile::remove(file));
        mailQuotation();
        QVERIFY(recorded(1500).isEmpty());
        QCOMPARE(texts(),
                 QStringList{"错误:报表模板 " + QDir::toNativeSeparators(file) + " 不存在，无法发送邮件。"});
    }

    // A record another station deleted while the screen showed it is not mailed: the user is told.
    void deletedElsewhereNotSent_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("code");
        dataRow("document", "bill", "DELETE FROM T_Bill", "BJ-2026-12-12-0001");
        dataRow("sample demand", "demand", "DELETE FROM T_Model", "YP-2026-12-12-0001");
        dataRow("shipment", "send", "DELETE FROM T_Send", "JS-2026-12-12-0001");
    }
    void deletedElsewhereNotSent() {
        QFETCH(QString, screen);
        QFETCH(QString, sql);
        QFETCH(QString, code);
        start("sales@example.com");
        choose(0);
        open(screen, [&](QDialog* d) {
            m_fx.execOnFile(sql);
            d->findChild<QAction*>("mniMail")->trigger();
        });
        QVERIFY(recorded(1500).isEmpty());
        QCOMPARE(texts(),
                 QStringList{"错误:“" + code + "”已不存在（可能已被其他工作站删除），没有发送邮件。"});
    }

    // A document revised (by another station, say) since the screen read it goes out only when the
    // user says so, told which revision is the latest.
    void revisedAsked_data() {
        QTest::addColumn<bool>("send");
        dataRow("sent", true);
        dataRow("kept", false);
    }
    void revisedAsked() {
        QFETCH(bool, send);
        start("sales@example.com");
        m_fx.seams->answers = {send ? QMessageBox::Yes : QMessageBox::No};
        choose(0);
        open("bill", [&](QDialog* d) {
            m_fx.execOnFile("INSERT INTO T_Bill (BillCode, Identifier, CoutName, RevisionOf, addDate) VALUES "
                            "('BJ-2026-12-13-0001', 'BJ', '上海测试贸易有限公司', 'BJ-2026-12-12-0001', "
                            "'2026-12-13 00:00:00')");
            m_fx.execOnFile("UPDATE T_Bill SET Estate = '已修订' WHERE BillCode = 'BJ-2026-12-12-0001'");
            d->findChild<QAction*>("mniMail")->trigger();
        });
        QCOMPARE(texts(), QStringList{"询问:“BJ-2026-12-12-0001”已被修订，最新的修订是“BJ-2026-12-13-0001”。"
                                      "是否仍要发送这份旧单据？"});
        const QStringList args = recorded(send ? 10000 : 1500);
        QCOMPARE(args.size(), send ? 6 : 0);
        if (send)
            QCOMPARE(QFileInfo(args[4]).fileName(), QString("BJ-2026-12-12-0001.pdf"));
    }

    // Nothing is sent without the right the print entries check, from a record being edited, or when
    // the choice is cancelled.
    void nothingSent_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("shown");
        const QStringList refusal{"提示:您没有此权限，请与管理员系统！"};
        dataRow("document without the right", "bill", true, false, 0, refusal);
        dataRow("demand without the right", "demand", true, false, 0, refusal);
        dataRow("shipment being edited", "send", false, true, 0,
                QStringList{"提示:当前记录尚未保存，请先保存后再发送邮件。"});
        dataRow("choice cancelled", "send", false, false, -1, QStringList{});
    }
    void nothingSent() {
        QFETCH(QString, screen);
        QFETCH(bool, refused);
        QFETCH(bool, editing);
        QFETCH(int, choice);
        QFETCH(QStringList, shown);
        start("sales@example.com");
        const Right right = screen == "bill" ? Rights::PrintBill : Rights::PrintSample;
        if (refused)
            frmDM()->UserAuthority =
                Authority::writeFlag(frmDM()->UserAuthority, right.group, right.position, false);
        choose(choice);
        open(screen, [&](QDialog* d) {
            if (editing)
                d->findChild<QAction*>("btnEdit")->trigger();
            d->findChild<QAction*>("mniMail")->trigger();
            if (editing)
                d->findChild<QAction*>("btnCancel")->trigger();
        });
        QVERIFY(recorded(1500).isEmpty());
        QCOMPARE(texts(), shown);
        QCOMPARE(m_fx.seams->modalShown.contains("frmMailChoice"), choice < 0);
        QVERIFY(!m_fx.seams->modalShown.contains("frmPreview"));
    }
};

QTEST_MAIN(TestMail)
#include "tst_mail.moc"
