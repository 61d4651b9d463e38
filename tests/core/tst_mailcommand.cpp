#include "DataRow.h"
#include "TestDb.h"
#include "core/DbConnection.h"
#include "core/MailCommand.h"
#include "core/MailOutbox.h"
#include "core/TableObject.h"
#include "domain/documents/MailDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

// The widget-free side of "发送邮件…": the addresses taken from a contact's e-mail field, the file
// name made from a code, xdg-email's command line and its run, the private folder of the
// attachments, and each kind of record worded as a mail on both engines.
class TestMailCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp; // the system temporary folder of this test
    QByteArray m_path;

    // A stand-in program in its own folder that records its arguments one per line and runs `tail`.
    QString standIn(const QString& name, const QByteArray& tail) {
        const QString dir = m_tmp.filePath("bin-" + name);
        QDir().mkpath(dir);
        const QString file = dir + "/xdg-email";
        TestDb::writeBytes(
            file, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n" + tail);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }
    // Starts the program and waits for what it reports, once; nullopt when nothing came.
    static std::optional<MailRun> run(const QString& program, const QStringList& args) {
        // Shared with the report, which may outlive a failed wait.
        auto ended = std::make_shared<QList<MailRun>>();
        StartMailProgram(program, args, [ended](const MailRun& r) { ended->push_back(r); });
        if (!QTest::qWaitFor([&] { return !ended->isEmpty(); }, 10000))
            return std::nullopt;
        QTest::qWait(50); // a second report would come now
        if (ended->size() > 1)
            qFatal("reported %d times", int(ended->size()));
        return ended->first();
    }
    static QStringList recorded(const QString& program) {
        QString text = QString::fromUtf8(TestDb::readBytes(program + ".args"));
        text.chop(1);
        return text.split(u'\n');
    }

private slots:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        // The folders of the attachments are made under this test's own temporary folder.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        m_path = qgetenv("PATH");
    }
    void cleanup() { qputenv("PATH", m_path); }

    void addresses_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("addresses");
        dataRow("one", "sales@example.com", QStringList{"sales@example.com"});
        dataRow("spaces around", "  sales@example.com\t", QStringList{"sales@example.com"});
        dataRow("several", "a@x.cn; b@y.cn,c@z.cn ;", QStringList{"a@x.cn", "b@y.cn", "c@z.cn"});
        dataRow("chinese", "王经理@例子.中国", QStringList{"王经理@例子.中国"});
        dataRow("full-width separators", "a@x.cn；b@y.cn，c@z.cn、d@w.cn",
                QStringList{"a@x.cn", "b@y.cn", "c@z.cn", "d@w.cn"});
        dataRow("empty", "", QStringList{});
        dataRow("an option", "-oProxyCommand=x@y.cn", QStringList{});
        dataRow("an option among them", "a@x.cn;--help@y.cn", QStringList{"a@x.cn"});
        dataRow("no at", "sales", QStringList{});
        dataRow("two at", "a@b@c.cn", QStringList{});
        dataRow("nothing before", "@x.cn", QStringList{});
        dataRow("nothing after", "a@", QStringList{});
        dataRow("inner space", "a b@x.cn", QStringList{});
        dataRow("control", QString("a\u0001b@x.cn"), QStringList{});
        dataRow("line break", "a@x.cn\nb@y.cn", QStringList{});
        dataRow("good and bad", "a@x.cn; 不是地址, b@y.cn", QStringList{"a@x.cn", "b@y.cn"});
        // xdg-email's way to Thunderbird decodes escapes and quotes the list in single quotes: these
        // would reach the mail program as other characters or as parameters of its own.
        dataRow("escapes", "x\\x2cattachment\\x3d@y.cn", QStringList{});
        dataRow("single quote", "o'neil@x.cn", QStringList{});
        dataRow("percent", "a%2C@x.cn", QStringList{});
        dataRow("quoted", "\"quoted\"@x.cn", QStringList{});
        dataRow("angle brackets", "<a@x.cn>", QStringList{});
        dataRow("usual specials", "first.last+tag_1@sub-domain.x.cn",
                QStringList{"first.last+tag_1@sub-domain.x.cn"});
    }
    void addresses() {
        QFETCH(QString, field);
        QFETCH(QStringList, addresses);
        QCOMPARE(MailAddresses(field), addresses);
    }

    void fileStem_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("stem");
        dataRow("code", "BJ-2026-12-13-0001", "BJ-2026-12-13-0001");
        dataRow("chinese and space", "报价 单1", "报价 单1");
        dataRow("separators", "a/b\\c", "a_b_c");
        dataRow("climbing", "../../etc/passwd", "_._etc_passwd");
        dataRow("dots only", "..", "document");
        dataRow("hidden", ".profile", "profile");
        dataRow("inner dots", "a..b", "a.b");
        dataRow("control", "a\tb\nc\x07", "a_b_c_");
        dataRow("refused elsewhere", "a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h");
        dataRow("empty", "", "document");
        dataRow("blank", "   ", "document");
        dataRow("long", QString(200, u'报'), QString(80, u'报'));
        dataRow("emoji", QString::fromUtf8("报价\xF0\x9F\x98\x80"),
                QString::fromUtf8("报价\xF0\x9F\x98\x80"));
        // Cut between the halves of a character, the name would end in a replacement character.
        dataRow("emoji at the cut", QString(79, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80"),
                QString(79, u'a'));
    }
    void fileStem() {
        QFETCH(QString, code);
        QFETCH(QString, stem);
        QCOMPARE(MailFileStem(code), stem);
    }

    // The arguments reach the program as they are, without a shell between: quotes, a command
    // substitution and a subject that looks like an option stay text.
    void runsWithTheArgumentsAsGiven() {
        const QString program = standIn("args", "echo started\nexit 0\n");
        const QString subject = "报价客户 BJ-1 $(touch gotcha); 'x' \"y\" --attach";
        const QStringList args = MailCommandArguments(subject, "/tmp/a b/BJ-1.pdf", {"a@x.cn", "b@y.cn"});
        QCOMPARE(args, (QStringList{"--utf8", "--subject", subject, "--attach", "/tmp/a b/BJ-1.pdf", "a@x.cn",
                                    "b@y.cn"}));
        const std::optional<MailRun> ended = run(program, args);
        QVERIFY(ended);
        QCOMPARE(int(ended->result), int(MailRun::Result::Done));
        QCOMPARE(ended->exitCode, 0);
        QCOMPARE(ended->output, QString("started"));
        QCOMPARE(recorded(program), args);
        QVERIFY(!QFile::exists(QFileInfo(program).dir().filePath("gotcha")));
        QVERIFY(!QFile::exists("gotcha"));
        QCOMPARE(MailCommandArguments("s", "f.pdf", {}),
                 (QStringList{"--utf8", "--subject", "s", "--attach", "f.pdf"}));
    }

    void failures_data() {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        dataRow("exit 3", QByteArray("echo 'no method available' >&2\nexit 3\n"), 3, "no method available");
        dataRow("killed", QByteArray("kill -9 $$\n"), -1, "");
    }
    void failures() {
        QFETCH(QByteArray, tail);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        const std::optional<MailRun> ended = run(standIn(QTest::currentDataTag(), tail), {"--utf8"});
        QVERIFY(ended);
        QCOMPARE(int(ended->result), int(MailRun::Result::Failed));
        QCOMPARE(ended->exitCode, exitCode);
        QCOMPARE(ended->output, output);
    }

    void missingProgramDoesNotStart() {
        const std::optional<MailRun> ended = run(m_tmp.filePath("nowhere/xdg-email"), {});
        QVERIFY(ended);
        QCOMPARE(int(ended->result), int(MailRun::Result::NotStarted));
        QVERIFY(!ended->output.isEmpty());
    }

    // Starting returns at once; a mail program that keeps xdg-email waiting past the limit is left
    // running, not killed, and its end is no longer reported.
    void slowProgramIsLeftRunning() {
        const QString program = standIn("slow", "sleep 1\ntouch \"$0.done\"\nexit 3\n");
        bool reported = false;
        QElapsedTimer clock;
        clock.start();
        StartMailProgram(
            program, {}, [&](const MailRun&) { reported = true; }, 200);
        QVERIFY(clock.elapsed() < 500);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(program + ".done"), 5000);
        QTest::qWait(300); // its end, had it been watched, would be reported now
        QVERIFY(!reported);
    }

    // xdg-email often starts the mail program and ends before it: the mail program inherits its
    // output and must not die of a broken pipe when it writes there after xdg-email is gone. What
    // xdg-email itself wrote is still reported.
    void mailProgramOutlivesXdgEmail() {
        const QString program = standIn("outlived", "(sleep 1; echo composing; echo warning >&2; "
                                                    "touch \"$0.alive\") &\necho 'started' >&2\nexit 0\n");
        const std::optional<MailRun> ended = run(program, {});
        QVERIFY(ended);
        QCOMPARE(int(ended->result), int(MailRun::Result::Done));
        QCOMPARE(ended->output, QString("started"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(program + ".alive"), 5000);
    }

    void findsTheProgramOnPath() {
        const QString program = standIn("found", "exit 0\n");
        qputenv("PATH", QFile::encodeName(QFileInfo(program).path() + ":/usr/bin:/bin"));
        QCOMPARE(FindMailProgram(), program);
        qputenv("PATH", QFile::encodeName(m_tmp.filePath("bin-empty")));
        QDir().mkpath(m_tmp.filePath("bin-empty"));
        QCOMPARE(FindMailProgram(), QString());
    }

    // Each send gets a new folder of its own inside the run's folder, both readable by this user
    // only; folders of earlier runs older than a day go when the first is made, newer ones stay, and
    // a link is never followed.
    void privateFolders() {
        const QDir temp(m_tmp.path());
        auto aged = [&](const QString& name, const char* age) {
            QVERIFY(temp.mkpath(name + "/1"));
            TestDb::writeBytes(temp.filePath(name + "/1/old.pdf"), "%PDF");
            QProcess touch;
            touch.start("touch", {"-d", age, temp.filePath(name)});
            QVERIFY(touch.waitForFinished() && touch.exitCode() == 0);
        };
        aged("quotation-mail-stale", "2 days ago");
        aged("quotation-mail-recent", "2 hours ago");
        aged("kept-target", "3 days ago");
        QVERIFY(QFile::link(temp.filePath("kept-target"), temp.filePath("quotation-mail-link")));
        QProcess touch;
        touch.start("touch", {"-h", "-d", "3 days ago", temp.filePath("quotation-mail-link")});
        QVERIFY(touch.waitForFinished());

        QString error;
        const QString first = NewMailFolder(&error);
        const QString second = NewMailFolder(&error);
        QVERIFY2(!first.isEmpty() && !second.isEmpty(), qPrintable(error));
        QVERIFY(first != second);
        const QFileInfo run(QFileInfo(first).path());
        QCOMPARE(run.path(), m_tmp.path());
        QVERIFY(run.fileName().startsWith("quotation-mail-"));
        QCOMPARE(QFileInfo(second).path(), run.filePath());
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        for (const QString& dir : {run.filePath(), first, second})
            QCOMPARE(QFileInfo(dir).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                     ownerOnly);

        QVERIFY(!temp.exists("quotation-mail-stale"));
        QVERIFY(temp.exists("quotation-mail-recent/1/old.pdf"));
        QVERIFY(QFileInfo(temp.filePath("quotation-mail-link")).isSymLink());
        QVERIFY(temp.exists("kept-target/1/old.pdf"));
        // A later sweep leaves the folder of the running program alone however old it looks.
        QProcess age;
        age.start("touch", {"-d", "2 days ago", run.filePath()});
        QVERIFY(age.waitForFinished());
        RemoveStaleMailFolders();
        QVERIFY(QFileInfo(first).isDir());
    }

    // Each kind of record as a mail: the subject, and the addresses of the contact it names, looked
    // up with the name bound as a value.
    void recordsAsMail_data() { TestDb::addEngineRows(); }
    void recordsAsMail() {
        QFETCH(bool, server);
        if (server)
            REQUIRE_SERVER();
        TestDb::Fresh db(server, true);
        DbConnection& conn = db.conn();
        const QString cout =
            "INSERT INTO T_Cout (Code, Name, Type, Contact, Fax, Email) VALUES (?, ?, '01', '张三', '1', ?)";
        conn.exec(cout, {"WL-00001", "甲公司'; DROP TABLE T_Cout; --", "a@x.cn; -x@y.cn, b@y.cn"});
        conn.exec(cout, {"WL-00002", "甲公司'; DROP TABLE T_Cout; --", "second@x.cn"}); // same name, later
        conn.exec(cout, {"WL-00003", "乙公司", ""});
        conn.exec(cout, {"WL-00004", "丙公司", "bing@z.cn"});
        conn.exec(cout, {"WL-00005", " 丁公司 ", "ding@z.cn"}); // typed with spaces around
        conn.exec("INSERT INTO T_Bill (BillCode, Identifier, CoutName) VALUES ('BJ-1', 'BJ', ?), "
                  "('KX-1', 'KX', '乙公司'), ('GB-1', 'GB', '无此公司'), ('XG-1', 'XG', '')",
                  {"甲公司'; DROP TABLE T_Cout; --"});
        // A demand goes by the contact's code, whatever name it shows; without a code by name.
        conn.exec("INSERT INTO T_Model (Code, Client, ClientCode) VALUES ('YP-1', '改名的公司', 'WL-00004'), "
                  "('YP-2', '丙公司', ''), ('YP-3', '乙公司', 'WL-00003')");
        conn.exec("INSERT INTO T_Send (Code, CoutName) VALUES ('JS-1', '丙公司'), ('JS-2', ''), (?, ''), "
                  "('JS-4', ' 丁公司 ')",
                  {QString("JS-3\r\nBcc:\tspy@x.cn\x07")});

        auto mails = [&](const QString& table, const QString& column,
                         MailDocument (*describe)(DbConnection&, const TableObject&)) {
            TableObject t(&conn, table);
            t.open();
            t.sortBy(column);
            QStringList out;
            for (t.first(); !t.eof(); t.next()) {
                const MailDocument m = describe(conn, t);
                out << m.code + "|" + m.subject + "|" + m.addresses.join(',');
            }
            return out;
        };
        QCOMPARE(mails("T_Bill", "BillCode", &BillMail),
                 (QStringList{"BJ-1|报价客户 BJ-1|a@x.cn,b@y.cn", "GB-1|供应报价 GB-1|",
                              "KX-1|客户询价 KX-1|", "XG-1|问询供应 XG-1|"}));
        // Gone once another station deletes it.
        TableObject bills(&conn, "T_Bill");
        bills.open();
        QVERIFY(bills.locate({"BillCode"}, {"KX-1"}));
        QVERIFY(MailRecordStored(conn, bills));
        conn.exec("DELETE FROM T_Bill WHERE BillCode = 'KX-1'");
        QVERIFY(!MailRecordStored(conn, bills));
        QCOMPARE(mails("T_Model", "Code", &SampleDemandMail),
                 (QStringList{"YP-1|样品需求 YP-1|bing@z.cn", "YP-2|样品需求 YP-2|bing@z.cn",
                              "YP-3|样品需求 YP-3|"}));
        QCOMPARE(mails("T_Send", "Code", &ShipmentMail),
                 (QStringList{"JS-1|货物寄送 JS-1|bing@z.cn", "JS-2|货物寄送 JS-2|",
                              "JS-3\r\nBcc:\tspy@x.cn\x07|货物寄送 JS-3 Bcc: spy@x.cn|",
                              "JS-4|货物寄送 JS-4|ding@z.cn"}));
    }
};

QTEST_MAIN(TestMailCommand)
#include "tst_mailcommand.moc"
