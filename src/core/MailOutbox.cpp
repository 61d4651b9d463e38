#include "MailOutbox.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("quotation-mail-");

struct Outbox {
    std::unique_ptr<QTemporaryDir> dir; // removes itself when the program ends
    int sends = 0;
};

Outbox& outbox() {
    static Outbox box;
    return box;
}

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

int RemoveStaleMailFolders(qint64 maxAgeSeconds) {
    const QDateTime oldest = QDateTime::currentDateTime().addSecs(-maxAgeSeconds);
    const QDir temp(QDir::tempPath());
    int removed = 0;
    for (const QFileInfo& f :
         temp.entryInfoList({kPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // Only this user's own folders, never through a link, and never this run's.
        if (f.isSymLink() || f.ownerId() != ::geteuid() || f.lastModified() >= oldest)
            continue;
        if (outbox().dir && f.absoluteFilePath() == QFileInfo(outbox().dir->path()).absoluteFilePath())
            continue;
        if (QDir(f.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

QString NewMailFolder(QString* error) {
    Outbox& box = outbox();
    // Made again when it has gone meanwhile (another run took it for stale).
    if (!box.dir || !QFileInfo(box.dir->path()).isDir() || QFileInfo(box.dir->path()).isSymLink()) {
        if (!box.dir)
            RemoveStaleMailFolders();
        auto dir = std::make_unique<QTemporaryDir>(
            QDir(QDir::tempPath()).filePath(kPrefix + QStringLiteral("XXXXXX")));
        if (!dir->isValid()) {
            if (error)
                *error = dir->errorString();
            return {};
        }
        // QTemporaryDir makes it 0700 already; said here, as the attachments' privacy rests on it.
        QFile::setPermissions(dir->path(), kOwnerOnly);
        if (box.dir)
            box.dir->setAutoRemove(false); // gone already: nothing of ours to remove there
        box.dir = std::move(dir);
    }
    const QString name = QString::number(++box.sends);
    QDir root(box.dir->path());
    if (!root.mkdir(name, kOwnerOnly)) {
        if (error)
            *error =
                QStringLiteral("无法建立临时文件夹 %1。").arg(QDir::toNativeSeparators(root.filePath(name)));
        return {};
    }
    return root.filePath(name);
}
