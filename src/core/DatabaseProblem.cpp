/*
 * Turns a failure to open the database into a message that tells the user what to mend. For the
 * embedded file it checks existence and readability before opening, reads the SQLite error text
 * after a failed open, and judges write access of both the file and its folder. For the server,
 * classifyServerError sorts the driver's text into a kind by searching for known phrases, and
 * serverOpenFailed picks the message for that kind. Every message names the file in native
 * separators, or the server as host:port.
 */
#include "DatabaseProblem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DatabaseProblem {

namespace {

QString serverName(const ConnectionSettings& s) {
    return QStringLiteral("%1:%2").arg(s.host).arg(s.port);
}

// Case-insensitive substring search. It returns true at the first needle found, and false for an
// empty list.
bool containsAny(const QString& text, std::initializer_list<const char*> needles) {
    for (const char* n : needles)
        if (text.contains(QLatin1String(n), Qt::CaseInsensitive))
            return true;
    return false;
}

// True when any of the owner, group or other write bits is set. It does not check whose bit it is.
bool hasWriteBit(const QString& path) {
    return QFile::permissions(path) & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
}

} // namespace

// The groups are tried in this order and the first match wins. A text that has both a
// name-resolution phrase and "could not connect" is therefore UnknownHost, not Unreachable.
ServerFailure classifyServerError(const QString& e) {
    // The texts of libpq and of the server (in its default English messages).
    if (containsAny(e, {"could not translate host name", "Name or service not known",
                        "Temporary failure in name resolution", "nodename nor servname"}))
        return ServerFailure::UnknownHost;
    // "role \"" matches any text that quotes a role name, so a role the server does not know
    // counts as a refused login.
    if (containsAny(e, {"password authentication failed", "authentication failed", "no pg_hba.conf entry",
                        "no password supplied", "role \""}))
        return ServerFailure::LoginRefused;
    // Both parts must be present, and unlike containsAny this match is case-sensitive. It runs
    // before the Unreachable group.
    if (e.contains(QLatin1String("database \"")) && e.contains(QLatin1String("does not exist")))
        return ServerFailure::DatabaseMissing;
    if (containsAny(e, {"Connection refused", "timeout expired", "could not connect", "No route to host",
                        "Network is unreachable", "server closed the connection", "Connection timed out"}))
        return ServerFailure::Unreachable;
    return ServerFailure::Other;
}

QString fileUnusable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral(
                   "找不到数据库文件：\n%1\n\n该文件不存在。请把数据库文件（例如备份）复制到这个位置，"
                   "然后重新启动程序。")
            .arg(QDir::toNativeSeparators(path));
    // Rejects a directory or other non-file at the path, as well as a file the process cannot
    // read.
    if (!info.isFile() || !info.isReadable())
        return QStringLiteral("无法读取数据库文件：\n%1\n\n请检查该文件的访问权限，然后重新启动程序。")
            .arg(QDir::toNativeSeparators(path));
    // Empty only means the file can be read; its contents are judged later by fileOpenFailed and
    // notOurs.
    return {};
}

QString fileOpenFailed(const QString& path, const QString& driverError) {
    const QString file = QDir::toNativeSeparators(path);
    // Phrases from SQLite's error texts. Any other driver text is shown as it is, after the file
    // name.
    if (containsAny(driverError, {"not a database", "malformed", "corrupt"}))
        return QStringLiteral("数据库文件已损坏，或者不是数据库文件：\n%1\n\n请用备份的数据库文件替换它，"
                              "然后重新启动程序。")
            .arg(file);
    return QStringLiteral("无法打开数据库文件：\n%1\n\n%2").arg(file, driverError);
}

QString serverOpenFailed(const ConnectionSettings& s, const QString& driverError) {
    // Other falls out of the switch to the generic message, which shows the driver text.
    switch (classifyServerError(driverError)) {
    case ServerFailure::Unreachable:
        return QStringLiteral(
                   "数据库服务器 %1 没有响应。\n\n请确认服务器已经开机、数据库服务正在运行、网络畅通，"
                   "并检查连接参数中的服务器地址和端口。")
            .arg(serverName(s));
    case ServerFailure::UnknownHost:
        // Only the host is shown, without the port, since it is the name that failed to resolve.
        return QStringLiteral("找不到数据库服务器“%1”：这个名称无法解析为网络地址。\n\n"
                              "请检查连接参数中的服务器地址。")
            .arg(s.host);
    case ServerFailure::LoginRefused:
        return QStringLiteral("数据库服务器 %1 拒绝了用户“%2”的登录：用户名或密码不正确。\n\n"
                              "请在连接参数中填写正确的用户名和密码。")
            .arg(serverName(s), s.user);
    case ServerFailure::DatabaseMissing:
        return QStringLiteral("数据库服务器 %1 上没有数据库“%2”。\n\n请检查连接参数中的数据库名称，"
                              "或者先在服务器上建立数据库。")
            .arg(serverName(s), s.database);
    case ServerFailure::Other:
        break;
    }
    return QStringLiteral("无法连接数据库服务器 %1：\n%2\n\n请检查连接参数。")
        .arg(serverName(s), driverError);
}

QString notOurs(const ConnectionSettings& s, const QString& missingTable) {
    // The text puts %2 before %1, but arg(a, b) still fills %1 with the path and %2 with the
    // table.
    if (s.mode == ConnectionSettings::Mode::Embedded)
        return QStringLiteral("数据库文件不是本程序的数据库（缺少数据表“%2”）：\n%1\n\n"
                              "请用本程序的数据库文件（例如备份）替换它，然后重新启动程序。")
            .arg(QDir::toNativeSeparators(s.filePath), missingTable);
    return QStringLiteral("数据库服务器 %1 上的数据库“%2”不是本程序的数据库（缺少数据表“%3”）。\n\n"
                          "请检查连接参数中的数据库名称。")
        .arg(serverName(s), s.database, missingTable);
}

bool isReadOnly(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    // One failing test out of the four is enough. The folder counts because the journal is written
    // beside the file. isWritable tests access, and hasWriteBit tests the mode bits that a
    // superuser's access ignores.
    return !file.isWritable() || !hasWriteBit(path) || !folder.isWritable() ||
           !hasWriteBit(folder.absoluteFilePath());
}

QString readOnlyWarning(const QString& path) {
    return QStringLiteral(
               "数据库文件（或者它所在的文件夹）是只读的：\n%1\n\n程序将以只读方式运行："
               "可以查看数据，但任何修改都无法保存。如需修改数据，请取消只读属性，然后重新启动程序。")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace DatabaseProblem
