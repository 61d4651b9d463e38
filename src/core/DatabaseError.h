#pragma once

#include <QString>
#include <stdexcept>

// A failure reported by the database, carrying the engine's own text.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message, bool uniqueViolation = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_unique(uniqueViolation) {}
    QString message() const { return m_message; }
    // A unique index refused the row (another station saved the same code first, for example).
    bool isUniqueViolation() const { return m_unique; }

private:
    QString m_message;
    bool m_unique;
};
