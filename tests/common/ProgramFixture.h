#pragma once

#include "FakeSeams.h"
#include "TestDb.h"
#include "shell/Startup.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class DbConnection;
class QDialog;

// A program folder (the delivered database) apart from the current directory (config.ini and the
// pictures), with FakeSeams in force: what every start-up and screen test begins from.
class ProgramFixture {
public:
    // A fresh pair of folders, with a config.ini naming the embedded database when asked; call from
    // init().
    void prepare(bool withIni = true);
    // The start-up steps; null when the database could not be opened.
    std::unique_ptr<RunningProgram> start() { return StartProgram(); }
    // Starts the program and logs in through the login window; fails the test when that fails. When
    // the login asks to replace the delivered password, it is replaced by replacedAdminPassword().
    // The boxes and dialogs of the login are forgotten afterwards.
    std::unique_ptr<RunningProgram> startLoggedIn(const QString& name = QStringLiteral("admin"),
                                                  const QString& password = QStringLiteral("admin"));

    static QString replacedAdminPassword() { return QStringLiteral("Neu-admin 1"); }
    // Answers the login's request to replace the delivered password with replacedAdminPassword();
    // other dialogs go to the handler that was in force.
    void answerShippedPasswordChange();

    void writeIni(const QByteArray& text);
    // After prepare(): puts the program on a fresh server database with the shipped rows (named in
    // config.ini) when `server`, on its embedded file otherwise, and answers a second station's own
    // connection to that database (null, with the reason, when it cannot be opened).
    std::unique_ptr<DbConnection> useEngine(bool server, QString* error);
    // Drops the server database of useEngine, once the program and the second station are closed.
    void dropServerDatabase();
    // A test's cleanup: closes the program, then the second station, then drops the server database.
    void close(std::unique_ptr<RunningProgram>& program, std::unique_ptr<DbConnection>& other);
    // Runs statements with bound values on the program's database file, outside the program.
    void execOnFile(const QString& sql, const QVariantList& values = {});
    QVariant queryOnFile(const QString& sql, const QVariantList& values = {});
    // Puts the line-amount module of the build into the program folder.
    void placeLineModule();
    // A quotation "BJ-2026-12-12-0001" to 上海测试贸易有限公司 with `lines` goods lines G001…, quantity
    // n, price 2.50, stored on the program's database file as the program stores a document, the
    // module in place (so each line's amount is 2.50 × n). Returns the code.
    QString storeSampleQuotation(int lines);

    // More of config.ini, after what selects the engine, in the files prepare() and useEngine() write.
    QByteArray moreIni;

    QString programDir;
    QString workDir;
    QString dbFile;
    FakeSeams* seams = nullptr;

private:
    QTemporaryDir m_tmp;
    QString m_serverDb;
    int m_count = 0;
};

// A screen test: the fixture, the program it runs and a second station on the program's database,
// all closed after each test function.
class ProgramTest : public QObject {
    Q_OBJECT

public:
    ~ProgramTest() override;

protected:
    ProgramFixture m_fx;
    std::unique_ptr<RunningProgram> m_program;
    std::unique_ptr<DbConnection> m_other;
    // Answers the dialogs the screen under test opens while it shows; without it they are cancelled.
    std::function<int(QDialog*)> m_nested;
    int nested(QDialog* dialog) const { return m_nested ? m_nested(dialog) : 0; }

protected slots:
    // A test that has its own cleanup() calls this one from it.
    void cleanup() {
        m_nested = nullptr;
        m_fx.close(m_program, m_other);
    }
};

// Starts the program logged in on the chosen engine, with `other` as a second station on the same
// database; without the server it skips or fails as REQUIRE_SERVER says.
#define START_PROGRAM_ON(fx, server, other, program)                                                         \
    do {                                                                                                     \
        (fx).prepare();                                                                                      \
        if (server)                                                                                          \
            REQUIRE_SERVER();                                                                                \
        QString startError_;                                                                                 \
        other = (fx).useEngine(server, &startError_);                                                        \
        QVERIFY2(other, qPrintable(startError_));                                                            \
        program = (fx).startLoggedIn();                                                                      \
        QVERIFY(program);                                                                                    \
    } while (0)
