/*
 * Sets up a program folder and working folder in a temporary directory and drives the program
 * through start-up and login. prepare() must run first: it copies the delivered database and
 * pictures, points AppPaths and the current directory at the new folders and installs FakeSeams.
 * useEngine() may then move the program to a server database, and close() ends program, second
 * station and server database in that order.
 */
#include "ProgramFixture.h"

#include "TestDb.h"
#include "core/AppPaths.h"
#include "core/DbConnection.h"
#include "domain/documents/BillWrite.h"
#include "shell/MainFrm.h"
#include "users/LoginFrm.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

std::unique_ptr<DbConnection> ProgramFixture::useEngine(bool server, QString* error) {
    // The embedded file is the default; a server run replaces these settings and rewrites
    // config.ini, while an embedded run keeps the one prepare() wrote.
    ConnectionSettings settings = ConnectionSettings::embedded(dbFile);
    if (server) {
        m_serverDb = TestDb::createServerDatabase(true, true);
        settings = TestDb::serverSettings(m_serverDb);
        // Host and port are filled one at a time, the port being a number; the other three strings
        // go in one multi-argument call.
        writeIni(QStringLiteral("[ConnectMode]\nConnectMode=SQL\n[Connection]\nData Source=%1:%2\n"
                                "Initial Catalog=%3\nUser ID=%4\nPassword=%5\n")
                     .arg(settings.host)
                     .arg(settings.port)
                     .arg(settings.database, settings.user, settings.password)
                     .toUtf8() +
                 moreIni);
    }
    auto other = std::make_unique<DbConnection>();
    if (!other->open(settings, error))
        return nullptr;
    return other;
}

void ProgramFixture::dropServerDatabase() {
    if (!m_serverDb.isEmpty())
        TestDb::dropServerDatabase(std::exchange(m_serverDb, QString()));
}

ProgramTest::~ProgramTest() = default;

void ProgramFixture::close(std::unique_ptr<RunningProgram>& program, std::unique_ptr<DbConnection>& other) {
    // Closing in this order leaves no connection on the server database when it is dropped.
    program.reset();
    other.reset();
    dropServerDatabase();
}

void ProgramFixture::prepare(bool withIni) {
    const QDir root(m_tmp.path());
    // m_count gives each call new folders in the same temporary directory: app0 and cwd0, then
    // app1 and cwd1.
    programDir = root.filePath(QStringLiteral("app%1").arg(m_count));
    workDir = root.filePath(QStringLiteral("cwd%1").arg(m_count++));
    QDir().mkpath(programDir + QStringLiteral("/Database"));
    QDir().mkpath(workDir + QStringLiteral("/Images"));
    dbFile = programDir + QStringLiteral("/Database/Quotation.db");
    QFile::copy(TestDb::deliveredDatabase(), dbFile);
    QFile::setPermissions(dbFile, QFile::ReadOwner | QFile::WriteOwner);
    for (const char* pic : {"Logo.bmp", "About.bmp", "Login.bmp"})
        QFile::copy(TestDb::appDir() + QStringLiteral("/Images/") + QLatin1String(pic),
                    workDir + QStringLiteral("/Images/") + QLatin1String(pic));
    AppPaths::setProgramDir(programDir);
    QDir::setCurrent(workDir);
    seams = FakeSeams::install();
    if (withIni)
        writeIni("[ConnectMode]\nConnectMode=Access\n" + moreIni);
}

std::unique_ptr<RunningProgram> ProgramFixture::startLoggedIn(const QString& name, const QString& password) {
    std::unique_ptr<RunningProgram> program = StartProgram();
    // Without a running program there is no login window, so the test fails here and returns null.
    if (!program) {
        QTest::qFail("the program did not start", __FILE__, __LINE__);
        return nullptr;
    }
    frmLogin()->findChild<QComboBox*>(QStringLiteral("cbbName"))->setEditText(name);
    auto* pw = frmLogin()->findChild<QLineEdit*>(QStringLiteral("edtPassWord"));
    pw->setText(password);
    // The handler in force is kept and restored after the Return key, so the password-change
    // answer lasts only for this login.
    const std::function<int(QDialog*)> before = seams->onModal;
    answerShippedPasswordChange();
    QTest::keyClick(pw, Qt::Key_Return);
    seams->onModal = before;
    if (!frmMain()->isVisible())
        QTest::qFail("the login failed", __FILE__, __LINE__);
    // The login's boxes and dialogs are cleared so a test sees only its own.
    seams->messages.clear();
    seams->modalShown.clear();
    return program;
}

void ProgramFixture::answerShippedPasswordChange() {
    const std::function<int(QDialog*)> other = seams->onModal;
    seams->onModal = [other](QDialog* d) {
        if (d->objectName() != QLatin1String("frmReword"))
            return other ? other(d) : int(QDialog::Rejected);
        for (const char* box : {"edtNewPassWord", "edtCheckNewPassWord"})
            d->findChild<QLineEdit*>(QLatin1String(box))->setText(replacedAdminPassword());
        d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        // Both boxes get the same password; the answer is whatever result the OK button left on
        // the dialog.
        return d->result();
    };
}

void ProgramFixture::writeIni(const QByteArray& text) {
    // config.ini goes into workDir, the directory prepare() made current.
    TestDb::writeBytes(QDir(workDir).filePath(QStringLiteral("config.ini")), text);
}

void ProgramFixture::execOnFile(const QString& sql, const QVariantList& values) {
    DbConnection conn;
    QString error;
    if (!conn.open(ConnectionSettings::embedded(dbFile), &error))
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    conn.exec(sql, values);
}

void ProgramFixture::placeLineModule() {
    // The old copy is removed first, as QFile::copy does not overwrite an existing file.
    QFile::remove(programDir + QStringLiteral("/libdvCalc.so"));
    if (!QFile::copy(TestDb::appDir() + QStringLiteral("/libdvCalc.so"),
                     programDir + QStringLiteral("/libdvCalc.so")))
        QTest::qFail("the line-amount module could not be placed", __FILE__, __LINE__);
}

QString ProgramFixture::storeSampleQuotation(int lines) {
    placeLineModule();
    DbConnection conn;
    QString error;
    if (!conn.open(ConnectionSettings::embedded(dbFile), &error))
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    BillDraft bill;
    bill.type = QStringLiteral("BJ");
    bill.businessDate = QDate(2026, 12, 12);
    bill.now = QDateTime(bill.businessDate, QTime(0, 0));
    bill.header = {{"CoutName", QStringLiteral("上海测试贸易有限公司")},
                   {"Coin", QStringLiteral("人民币")},
                   {"CoinSign", QStringLiteral("¥")}};
    // Codes are padded to three digits: with lines = 3 the lines are G001, G002 and G003,
    // quantities 1, 2 and 3, each at price 2.5, so the module gives amounts 2.5, 5 and 7.5.
    for (int i = 1; i <= lines; ++i)
        bill.lines << QVariantMap{{"GoodsCode", QStringLiteral("G%1").arg(i, 3, 10, QChar(u'0'))},
                                  {"GoodsName", QStringLiteral("样品货物%1").arg(i)},
                                  {"Units", QStringLiteral("个")},
                                  {"TNumber", i},
                                  {"Price", 2.5}};
    return StoreNewBill(conn, bill);
}

QVariant ProgramFixture::queryOnFile(const QString& sql, const QVariantList& values) {
    DbConnection conn;
    QString error;
    if (!conn.open(ConnectionSettings::embedded(dbFile), &error))
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    QSqlQuery q = conn.exec(sql, values);
    // The first column of the first row, or an invalid QVariant when there is no row.
    return q.next() ? q.value(0) : QVariant();
}
