#include "MailCommand.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

namespace {

bool isSpaceOrControl(QChar c) {
    return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
}

} // namespace

bool IsPlausibleMailAddress(const QString& address) {
    if (address.isEmpty() || address.startsWith(u'-') || address.count(u'@') != 1)
        return false;
    const qsizetype at = address.indexOf(u'@');
    if (at == 0 || at == address.size() - 1)
        return false;
    for (QChar c : address)
        if (isSpaceOrControl(c))
            return false;
    return true;
}

QStringList MailAddresses(const QString& field) {
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    QStringList addresses;
    for (const QString& part : field.split(separators)) {
        const QString address = part.trimmed();
        if (IsPlausibleMailAddress(address))
            addresses << address;
    }
    return addresses;
}

QString MailFileStem(const QString& code) {
    // Long enough for any code; short enough that a name of Chinese characters stays within the
    // 255 bytes a file name may have.
    constexpr qsizetype kMaxLength = 80;
    QString stem;
    for (QChar c : code.left(kMaxLength)) {
        const bool refused = (isSpaceOrControl(c) && c != u' ') || QStringLiteral("/\\:*?\"<>|").contains(c);
        stem += refused ? QChar(u'_') : c;
    }
    while (stem.contains(QStringLiteral("..")))
        stem.replace(QStringLiteral(".."), QStringLiteral("."));
    // No hidden file and no name of dots only.
    while (stem.startsWith(u'.'))
        stem.remove(0, 1);
    stem = stem.trimmed();
    return stem.isEmpty() ? QStringLiteral("document") : stem;
}

QStringList MailCommandArguments(const QString& subject, const QString& attachment,
                                 const QStringList& addresses) {
    return QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject,
                       QStringLiteral("--attach"), attachment} +
           addresses;
}

QString FindMailProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

MailRun RunMailProgram(const QString& program, const QStringList& arguments, int timeoutMs) {
    // Owned by the application, not by this call: a program still running at the limit is not killed
    // when we return, and is reaped when it ends.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QEventLoop loop;
    bool ended = false;
    QObject::connect(process, &QProcess::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QObject::connect(process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            ended = true;
            loop.quit();
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    process->start(program, arguments);
    limit.start(timeoutMs);
    if (!ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    MailRun run;
    if (!ended) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        run.result = MailRun::Result::StillRunning;
        return run;
    }
    run.output = QString::fromLocal8Bit(process->readAll()).trimmed();
    if (process->error() == QProcess::FailedToStart) {
        run.result = MailRun::Result::NotStarted;
        run.output = process->errorString();
    } else {
        run.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        run.result = run.exitCode == 0 ? MailRun::Result::Done : MailRun::Result::Failed;
    }
    process->deleteLater();
    return run;
}
