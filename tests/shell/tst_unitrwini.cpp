/*
 * Checks UnitRWini against a config.ini in a temporary folder. Each case starts with the file
 * removed, may write raw bytes into it, and then reads values back through UnitRWini or compares
 * the bytes its writes leave. Data-driven cases pair a _data method that fills rows with a test
 * method that fetches them. In those rows an empty content column means no file is written at all.
 * Reads cover case, blanks, comments, section scope and defaults. Writes cover round trips, values
 * holding line breaks, keeping content UnitRWini does not own, file permissions, and the
 * IniWriteError raised when the file or its folder cannot be written.
 */
#include "DataRow.h"
#include "TestDb.h"
#include "core/IniFile.h"
#include "core/UnitRWini.h"
#include "domain/documents/BillValidity.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestUnitRWini : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set again by init for every case; the folder itself lives as long as the test object.
    QString m_path;

    // Writes raw bytes past UnitRWini, so a case controls exactly what the file holds.
    void writeFile(const QByteArray& content) { TestDb::writeBytes(m_path, content); }
    // Reads the raw bytes back, so checks can see the file's exact layout and line ends.
    QByteArray fileContent() { return TestDb::readBytes(m_path); }

private slots:
    void init() {
        m_path = m_dir.filePath(QStringLiteral("config.ini"));
        // readOnlyFileRefusesWrites leaves the file readable by its owner only, so write
        // permission is given back before the file is removed; every case then starts with no
        // file.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(m_path);
        // Points every later UnitRWini call at this path. It is repeated per case because
        // unwritableFolderRefusesWrites points it at another path.
        UnitRWini::Init(m_path);
    }

    void readsFromFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("lastOperator");

        // With no file, every value reads as an empty string.
        dataRow("missing file", QByteArray(), "", "", "", "");
        // Password=p;w reads back whole, so a semicolon inside a value starts no comment.
        dataRow("exact names",
                QByteArray("[ConnectMode]\nConnectMode=SQL\n[Connection]\nData Source=srv:5433\n"
                           "Password=p;w\n[LastOperator]\nOperatorID=admin\n"),
                "SQL", "srv:5433", "p;w", "admin");
        // Section and key names match in any case, blanks around key and value are dropped, and
        // CRLF line ends read like LF.
        dataRow("other case and blanks",
                QByteArray("[connectmode]\r\n  CONNECTMODE = Access \r\n[CONNECTION]\r\ndata source=h\r\n"),
                "Access", "h", "", "");
        dataRow("chinese value", QByteArray("[LastOperator]\nOperatorID=张三\n"), "", "", "", "张三");
        // A UTF-8 byte order mark before the first section must not hide that section.
        dataRow("byte order mark", QByteArray("\xEF\xBB\xBF[ConnectMode]\nConnectMode=SQL\n"), "SQL", "", "",
                "");
        // Bytes that form no text, a leading NUL among them, give empty values and raise no error.
        dataRow("garbage", QByteArray("\x00\xFF\xFE[[[=\n=\x01\x02garbage\n", 22), "", "", "", "");
        // A key counts only under its own section: the one before any section and the one under
        // [Other] are both ignored.
        dataRow("key outside its section", QByteArray("ConnectMode=SQL\n[Other]\nConnectMode=SQL\n"), "", "",
                "", "");
        // A line starting with ';' is a comment, and of two lines with the same key the first one
        // gives the value.
        dataRow("comments and first key wins",
                QByteArray("[ConnectMode]\n;ConnectMode=X\nConnectMode=SQL\nConnectMode=Access\n"), "SQL", "",
                "", "");
    }
    void readsFromFiles() {
        QFETCH(QByteArray, content);
        // Empty content leaves the file absent, as init left it.
        if (!content.isEmpty())
            writeFile(content);
        QTEST(UnitRWini::ReadConnectMode(), "mode");
        QTEST(UnitRWini::ReadConnection().dataSource, "dataSource");
        QTEST(UnitRWini::ReadConnection().password, "password");
        QTEST(UnitRWini::ReadLastOperator(), "lastOperator");
    }

    // Start-up and the connection dialog read the mode through this one rule.
    void onlySqlExactlySelectsTheServer_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("server");
        dataRow("SQL", QByteArray("[ConnectMode]\nConnectMode=SQL\n"), true);
        // The value is trimmed before it is compared, so blanks around SQL still select the
        // server.
        dataRow("SQL with blanks", QByteArray("[ConnectMode]\nConnectMode = SQL \n"), true);
        // The comparison is case-sensitive, so lower-case sql does not.
        dataRow("lower-case sql", QByteArray("[ConnectMode]\nConnectMode=sql\n"), false);
        dataRow("Access", QByteArray("[ConnectMode]\nConnectMode=Access\n"), false);
        // An empty value, a missing key and a missing file all fall back to no server.
        dataRow("empty value", QByteArray("[ConnectMode]\nConnectMode=\n"), false);
        dataRow("no key", QByteArray("[Connection]\nData Source=h\n"), false);
        dataRow("no file", QByteArray(), false);
    }
    void onlySqlExactlySelectsTheServer() {
        QFETCH(QByteArray, content);
        if (!content.isEmpty())
            writeFile(content);
        QTEST(UnitRWini::ServerModeSelected(), "server");
    }

    // A value is one value: its line breaks make no key or section, and it reads back as written.
    void lineBreaksStayInsideTheValue_data() {
        QTest::addColumn<QString>("password");
        // Written raw, this password would open a second [ConnectMode] section; the checks below
        // count that header.
        dataRow("new section", QString("x\n[ConnectMode]\nConnectMode=SQL"));
        // CRLF pairs inside the value, with a would-be key line between them.
        dataRow("windows line ends", QString("a\r\nConnectMode=SQL\r\n"));
        dataRow("lone carriage return", QString("a\rb"));
        // Backslashes and quotes must survive unchanged, whatever scheme keeps line breaks inside
        // the value.
        dataRow("backslashes and quotes", QString(" \\n\"\\\n\" "));
        // A backslash at the very end must not join the value to the line that follows it.
        dataRow("trailing backslash", QString("a\nb\\"));
    }
    void lineBreaksStayInsideTheValue() {
        QFETCH(QString, password);
        // Writing the mode before the connection and the operator after it puts sections on both
        // sides of the password, so a value spilling into new lines would corrupt one of them.
        UnitRWini::WriteConnectMode("Access");
        UnitRWini::WriteConnection({"h", "db", "u", password});
        UnitRWini::WriteLastOperator("admin");
        QCOMPARE(UnitRWini::ReadConnection().password, password);
        QCOMPARE(UnitRWini::ReadConnection().userId, QString("u"));
        QCOMPARE(UnitRWini::ReadConnectMode(), QString("Access"));
        QVERIFY(!UnitRWini::ServerModeSelected());
        QCOMPARE(UnitRWini::ReadLastOperator(), QString("admin"));
        // Split on LF: exactly one section header and one Password line prove the value stayed on
        // its own line.
        const QList<QByteArray> lines = fileContent().split('\n');
        QCOMPARE(lines.count("[ConnectMode]"), 1);
        QCOMPARE(std::count_if(lines.begin(), lines.end(),
                               [](const QByteArray& l) { return l.startsWith("Password="); }),
                 1);
    }

    // Whoever made the file, it holds the server password: every write leaves it to its owner.
    void writesLeaveTheFileToItsOwner() {
        // The file is made outside UnitRWini and then opened to group read and write and to
        // others' read.
        writeFile("[ConnectMode]\nConnectMode=Access\n");
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::WriteGroup | QFile::ReadOther);
        // A write of an unrelated key must still clear every group and other bit.
        UnitRWini::WriteLastOperator("admin");
        QCOMPARE(QFile::permissions(m_path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                               QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
        // The content that was there before the write survives it.
        QCOMPARE(UnitRWini::ReadConnectMode(), QString("Access"));
    }

    void defaultsOfLabelsAndMenus() {
        // With no file the labels come from built-in defaults, eight of them.
        const QStringList labels = UnitRWini::ReadPBillJGXJMenu();
        QCOMPARE(labels, (QStringList{"交货方式：", "付款方式：", "结算货币：", "课税形式：", "交货地点：",
                                      "付款地点：", "货币符号：", "课税比率："}));
        // Print menus default to 20 empty texts and bill menus to 8.
        QCOMPARE(UnitRWini::ReadPrintMenu(), QStringList(20, QString()));
        QCOMPARE(UnitRWini::ReadPBillMenu(), QStringList(8, QString()));
        QVERIFY(!QFile::exists(m_path)); // reading never creates the file
    }

    // The days new documents of a type are valid: the number the file holds, or the type's default
    // (quotations 30, inquiries 0) when it holds none that can be used.
    void validityDays_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("days");
        // With no file, BJ and GB default to 30 days, KX and XG to 0.
        dataRow("no file, quotation", QByteArray(), "BJ", 30);
        dataRow("no file, supplier quotation", QByteArray(), "GB", 30);
        dataRow("no file, inquiry", QByteArray(), "KX", 0);
        dataRow("no file, supplier inquiry", QByteArray(), "XG", 0);
        dataRow("set", QByteArray("[BillValidity]\nXG=14\n"), "XG", 14);
        // Lower-case section and key, blanks and CRLF still give a stored 0, which differs from
        // BJ's default of 30.
        dataRow("set to none", QByteArray("[billvalidity]\r\nbj = 0 \r\n"), "BJ", 0);
        // A value for KX does not carry over to BJ.
        dataRow("another type set", QByteArray("[BillValidity]\nKX=14\n"), "BJ", 30);
        // 3650 is the largest value kept. 3651, a negative number, a fraction or text fall back to
        // the default, which for KX is 0 in any case.
        dataRow("the most", QByteArray("[BillValidity]\nGB=3650\n"), "GB", 3650);
        dataRow("beyond the most", QByteArray("[BillValidity]\nGB=3651\n"), "GB", 30);
        dataRow("negative", QByteArray("[BillValidity]\nGB=-1\n"), "GB", 30);
        dataRow("no number", QByteArray("[BillValidity]\nKX=abc\n"), "KX", 0);
        dataRow("a fraction", QByteArray("[BillValidity]\nBJ=1.5\n"), "BJ", 30);
    }
    void validityDays() {
        QFETCH(QByteArray, content);
        QFETCH(QString, type);
        QFETCH(int, days);
        if (!content.isEmpty())
            writeFile(content);
        QCOMPARE(ValidityDays(type), days);
        // Writing 21 must take effect whatever the file held, also when there was no file or the
        // stored value could not be used.
        UnitRWini::WriteValidityDays(type, 21);
        QCOMPARE(ValidityDays(type), 21);
    }

    void writesRoundTrip() {
        // The password has blanks at both ends, a semicolon and quotes, so the write must neither
        // trim it nor cut it.
        UnitRWini::WriteConnection({"db.example:5432", "Vuzidadur200", "sa", "  a;b\"c\"  "});
        UnitRWini::WriteConnectMode("SQL");
        UnitRWini::WriteLastOperator("李四");
        QCOMPARE(UnitRWini::ReadConnectMode(), QString("SQL"));
        const UnitRWini::ConnectionValues v = UnitRWini::ReadConnection();
        QCOMPARE(v.dataSource, QString("db.example:5432"));
        QCOMPARE(v.initialCatalog, QString("Vuzidadur200"));
        QCOMPARE(v.userId, QString("sa"));
        QCOMPARE(v.password, QString("  a;b\"c\"  "));
        QCOMPARE(UnitRWini::ReadLastOperator(), QString("李四"));
        // Keys keep their blanks in the file; a new file is readable by its owner only.
        QVERIFY(fileContent().contains("Data Source=db.example:5432"));
        // The operator name must appear in the file as these exact bytes.
        QVERIFY(fileContent().contains("OperatorID=\xE6\x9D\x8E\xE5\x9B\x9B"));
        // init removed the file, so this write created it, and group and others get neither read
        // nor write.
        QCOMPARE(QFile::permissions(m_path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup),
                 QFile::Permissions());
    }

    void writeKeepsEverythingElse() {
        // The file holds a comment, an upper-case section, a lower-case key, a blank line, a
        // foreign section and a line of raw bytes, all with CRLF ends.
        writeFile(
            "; hand-written\r\n[CONNECTMODE]\r\nconnectmode=Access\r\n\r\n[Custom]\r\nKeep=me\r\n\x01\xFF "
            "odd\r\n");
        UnitRWini::WriteConnectMode("SQL");
        UnitRWini::WriteLastOperator("admin");
        const QByteArray after = fileContent();
        // The value is replaced where it stood, keeping the section's and the key's spelling and
        // the CRLF ending.
        QVERIFY(after.startsWith("; hand-written\r\n[CONNECTMODE]\r\nconnectmode=SQL\r\n"));
        // Foreign content, raw bytes included, passes through unchanged.
        QVERIFY(after.contains("[Custom]\r\nKeep=me\r\n\x01\xFF odd\r\n"));
        // A missing section is appended using the file's own CRLF line ends.
        QVERIFY(after.contains("[LastOperator]\r\nOperatorID=admin\r\n"));
        QCOMPARE(UnitRWini::ReadConnectMode(), QString("SQL"));
    }

    void printMenusWriteAll28InOrder() {
        QStringList values;
        // Index 3 is left empty to show that an empty value is still written and keeps its place.
        for (int i = 0; i < 28; ++i)
            values << (i == 3 ? QString() : QStringLiteral("菜单%1").arg(i));
        UnitRWini::WritePrintMenus(values);
        const QStringList bill = UnitRWini::ReadPBillMenu();
        const QStringList print = UnitRWini::ReadPrintMenu();
        // The first 8 values are the bill menus and the remaining 20 the print menus, in the order
        // given.
        QCOMPARE(bill, values.mid(0, 8));
        QCOMPARE(print, values.mid(8, 20));
        // The value at index 3 is stored as Bill04, so bill keys count from 01 with two digits.
        QVERIFY(fileContent().contains("Bill04=\n")); // empty values are written too
        // The last of the 28 values lands under CaiWu10.
        QVERIFY(fileContent().contains("CaiWu10=\xE8\x8F\x9C\xE5\x8D\x95"
                                       "27"));
    }

    void serverConnectionString() {
        // An empty data source and a password holding ';' show that neither is quoted nor dropped.
        UnitRWini::WriteConnection({"", "db", "u", "p;x"});
        // The parts come in a fixed order and end with Data Source, even when it is empty.
        QCOMPARE(
            UnitRWini::BuildServerConnectionString(),
            QString(
                "Provider=SQLOLEDB.1;Password=p;x;Persist Security Info=True;User ID=u;Initial Catalog=db;"
                "Data Source="));
    }

    void readOnlyFileRefusesWrites() {
        writeFile("[ConnectMode]\nConnectMode=Access\n");
        // Only the owner's read bit is left, so the write must fail.
        QFile::setPermissions(m_path, QFile::ReadOwner);
        // A failed write surfaces as an IniWriteError whose message names the path.
        try {
            UnitRWini::WriteConnectMode("SQL");
            QFAIL("no error raised");
        } catch (const IniWriteError& e) {
            QCOMPARE(e.message(), QStringLiteral("Unable to write to %1").arg(m_path));
        }
        // The refused write left the file as it was.
        QCOMPARE(UnitRWini::ReadConnectMode(), QString("Access"));
    }

    void unwritableFolderRefusesWrites() {
        // No folder can be made under /proc, so the file can never be created there.
        const QString path = QStringLiteral("/proc/no-such-dir/config.ini");
        // This path lasts only for this case; init points UnitRWini back at the temporary file.
        UnitRWini::Init(path);
        try {
            UnitRWini::WriteLastOperator("x");
            QFAIL("no error raised");
        } catch (const IniWriteError& e) {
            QCOMPARE(e.message(), QStringLiteral("Unable to write to %1").arg(path));
        }
    }
};

QTEST_GUILESS_MAIN(TestUnitRWini)
#include "tst_unitrwini.moc"
