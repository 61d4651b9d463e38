#pragma once

#include <QString>
#include <stdexcept>

// The error a settings write raises when the file cannot be written.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const QString& path);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A plain INI file read and written key by key, with no cache: every read opens the file and every
// write rewrites it at once. Section and key names match without regard to case; lines the reader
// does not understand are kept byte for byte, and nothing is ever deleted. Values are UTF-8.
class IniFile {
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    QString path() const { return m_path; }
    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    // Throws IniWriteError when the file (or, for a new file, its folder) cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value) const;

private:
    QString m_path;
};
