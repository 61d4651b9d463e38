#include "MailCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <memory>
#include <utility>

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
    // Legal in some addresses, but on xdg-email's way to the mail program escapes are decoded and the
    // list is put in single quotes: these would arrive as other characters or as parameters of their own.
    static const QString quoting = QStringLiteral("\\'\"`%<>()[]:");
    for (QChar c : address)
        if (isSpaceOrControl(c) || quoting.contains(c))
            return false;
    return true;
}

QStringList MailAddresses(const QString& field) {
    // The full-width forms too: typed with a Chinese input method they are as common.
    static const QRegularExpression separators(QStringLiteral("[;,；，、]"));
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
    QString cut = code.left(kMaxLength);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1); // not half a character
    QString stem;
    for (QChar c : cut) {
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

void StartMailProgram(const QString& program, const QStringList& arguments,
                      std::function<void(const MailRun&)> ended, int timeoutMs) {
    // Owned by the application, not by the caller: a program still running at the limit is not killed
    // when the caller goes, and is reaped when it ends.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // Its words go to a file, not to a pipe: the mail program it starts inherits them, and writing to
    // a pipe closed once xdg-email has ended would kill it.
    auto* output = new QTemporaryFile(
        QDir(QDir::tempPath()).filePath(QStringLiteral("xdg-email-output-XXXXXX.txt")), process);
    process->setStandardOutputFile(output->open() ? output->fileName() : QProcess::nullDevice());
    // Called once at most: taken out before the call.
    auto report = std::make_shared<std::function<void(const MailRun&)>>(std::move(ended));
    auto tell = [report](const MailRun& run) {
        if (auto call = std::exchange(*report, nullptr))
            call(run);
    };
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, process, [report] { *report = nullptr; });
    QObject::connect(process, &QProcess::finished, process,
                     [process, output, tell](int exitCode, QProcess::ExitStatus status) {
                         MailRun run;
                         run.exitCode = status == QProcess::NormalExit ? exitCode : -1;
                         run.result = run.exitCode == 0 ? MailRun::Result::Done : MailRun::Result::Failed;
                         run.output = QString::fromLocal8Bit(output->readAll()).trimmed();
                         process->deleteLater();
                         tell(run);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, tell](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return; // a crash ends in finished() as well
                         MailRun run;
                         run.output = process->errorString();
                         process->deleteLater();
                         tell(run);
                     });
    limit->start(timeoutMs);
    process->start(program, arguments);
}
