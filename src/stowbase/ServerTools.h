#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A failure of the tool: what the user reads, and the reason below it (a server tool's error output
// or the database's message).
class StowError : public std::runtime_error {
public:
    StowError(const QString& message, const QString& detail = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_detail(detail) {}
    QString message() const { return m_message; }
    QString detail() const { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};

// Where and as whom the server is reached.
struct ServerLogin {
    QString host; // empty: the local socket
    int port = 5432;
    QString user;
    QString password;
};

// One run of a PostgreSQL client program, as QProcess is given it. The password travels only in the
// environment, never among the arguments, so other users cannot read it from the process list.
struct ToolRun {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
};

// PostgreSQL's own client programs: pg_dump, pg_restore and psql.
namespace ServerTools {

// PATH, then the folder of the PostgreSQL 15 packages.
QStringList defaultSearchDirs();
// The program's full path; throws StowError naming the package to install when it is missing.
QString locate(const QString& name, const QStringList& dirs);

// pg_dump in its custom format into the file.
ToolRun dumpRun(const QString& program, const ServerLogin& login, const QString& database,
                const QString& file);
// pg_restore of a custom-format backup into an existing, empty database, in one transaction.
ToolRun restoreRun(const QString& program, const ServerLogin& login, const QString& database,
                   const QString& file);
// psql running a plain SQL backup into an existing, empty database, in one transaction, stopping at
// the first error.
ToolRun scriptRun(const QString& program, const ServerLogin& login, const QString& database,
                  const QString& file);

// Runs it to the end; throws StowError with the program's error output when it fails.
void run(const ToolRun& run, const QString& failure);

} // namespace ServerTools
