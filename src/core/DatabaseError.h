#pragma once

#include <QString>
#include <stdexcept>

// A failure reported by the database. message() is what the user reads: for failures of the engine a
// Chinese sentence saying what happened, followed by the engine's own text as detail.
class DatabaseError : public std::runtime_error {
public:
    enum class Kind { Other, Unique, ConnectionLost, ReadOnly, Busy };

    explicit DatabaseError(const QString& message, bool uniqueViolation = false)
        : DatabaseError(uniqueViolation ? Kind::Unique : Kind::Other, message, QString()) {}
    DatabaseError(Kind kind, const QString& message, const QString& detail)
        : std::runtime_error(message.toStdString()), m_message(message), m_detail(detail), m_kind(kind) {}

    QString message() const {
        return m_detail.isEmpty() ? m_message : m_message + QStringLiteral("\n\n详细信息：") + m_detail;
    }
    // What the user reads, without the engine's detail.
    QString summary() const { return m_message; }
    // The engine's own text, empty for errors of the program itself.
    QString detail() const { return m_detail; }
    Kind kind() const { return m_kind; }
    // A unique index refused the row (another station saved the same code first, for example).
    bool isUniqueViolation() const { return m_kind == Kind::Unique; }
    // The server could not be reached; the connection is made again by itself once it can be.
    bool isConnectionLost() const { return m_kind == Kind::ConnectionLost; }

private:
    QString m_message;
    QString m_detail;
    Kind m_kind;
};
