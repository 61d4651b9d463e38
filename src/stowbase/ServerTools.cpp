#include "ServerTools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace ServerTools {

namespace {

ToolRun baseRun(const QString& program, const ServerLogin& login, const QString& database) {
    ToolRun r;
    r.program = program;
    if (!login.host.isEmpty())
        r.arguments << QStringLiteral("-h") << login.host;
    r.arguments << QStringLiteral("-p") << QString::number(login.port);
    if (!login.user.isEmpty())
        r.arguments << QStringLiteral("-U") << login.user;
    // Never ask for a password on a terminal the user cannot see.
    r.arguments << QStringLiteral("-w") << QStringLiteral("-d") << database;
    r.environment = QProcessEnvironment::systemEnvironment();
    // Settings of the user's shell must not send the tool to another server or database.
    for (const char* name : {"PGPASSWORD", "PGPASSFILE", "PGSERVICE", "PGSERVICEFILE", "PGDATABASE", "PGHOST",
                             "PGHOSTADDR", "PGPORT", "PGUSER", "PGOPTIONS"})
        r.environment.remove(QString::fromLatin1(name));
    if (!login.password.isEmpty())
        r.environment.insert(QStringLiteral("PGPASSWORD"), login.password);
    r.environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    r.environment.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    return r;
}

} // namespace

QStringList defaultSearchDirs() {
    QStringList dirs = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    dirs << QStringLiteral("/usr/lib/postgresql/15/bin");
    return dirs;
}

QString locate(const QString& name, const QStringList& dirs) {
    for (const QString& dir : dirs) {
        const QFileInfo f(QDir(dir).filePath(name));
        if (f.isFile() && f.isExecutable())
            return f.absoluteFilePath();
    }
    throw StowError(
        QStringLiteral("找不到PostgreSQL的程序 %1。请先安装软件包 postgresql-client（例如：apt-get install "
                       "postgresql-client-15），再运行本程序。")
            .arg(name),
        QStringLiteral("searched: %1").arg(dirs.join(u':')));
}

ToolRun dumpRun(const QString& program, const ServerLogin& login, const QString& database,
                const QString& file) {
    ToolRun r = baseRun(program, login, database);
    r.arguments << QStringLiteral("-Fc") << QStringLiteral("-f") << file;
    return r;
}

ToolRun restoreRun(const QString& program, const ServerLogin& login, const QString& database,
                   const QString& file) {
    ToolRun r = baseRun(program, login, database);
    // The objects belong to the user who installs; a backup from another server names owners and
    // grants this one may not have.
    r.arguments << QStringLiteral("--no-owner") << QStringLiteral("--no-privileges")
                << QStringLiteral("--exit-on-error") << QStringLiteral("--single-transaction") << file;
    return r;
}

ToolRun scriptRun(const QString& program, const ServerLogin& login, const QString& database,
                  const QString& file) {
    ToolRun r = baseRun(program, login, database);
    // One transaction: the server then refuses CREATE and DROP DATABASE in whatever form the script
    // writes them (after another statement on a line, over several lines), so it cannot drop the
    // database the user has while the new one is restored.
    r.arguments << QStringLiteral("-X") << QStringLiteral("-q") << QStringLiteral("-1")
                << QStringLiteral("-v") << QStringLiteral("ON_ERROR_STOP=1") << QStringLiteral("-f") << file;
    return r;
}

void run(const ToolRun& r, const QString& failure) {
    QProcess p;
    p.setProgram(r.program);
    p.setArguments(r.arguments);
    p.setProcessEnvironment(r.environment);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(-1))
        throw StowError(failure, QStringLiteral("%1: %2").arg(r.program, p.errorString()));
    p.waitForFinished(-1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw StowError(failure, err.isEmpty() ? QStringLiteral("%1 exited with code %2")
                                                     .arg(QFileInfo(r.program).fileName())
                                                     .arg(p.exitCode())
                                               : err.right(2000));
}

} // namespace ServerTools
