#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class DbConnection;
class RowStore;
struct sqlite3_stmt;

// Reads the rows of one statement on the embedded file straight through SQLite's own interface into
// a row store. The driver's way makes a variant for every cell, which costs more than reading the
// file; this way a text goes from SQLite's buffer into the store's.
class SqliteRowReader {
public:
    // Prepares the statement; usable() is false when the connection is not the embedded file or
    // SQLite refused the statement (the caller then reads the usual way and reports the error).
    SqliteRowReader(const DbConnection& conn, const QString& sql, const QVariantList& values);
    ~SqliteRowReader();
    SqliteRowReader(const SqliteRowReader&) = delete;
    SqliteRowReader& operator=(const SqliteRowReader&) = delete;

    bool usable() const { return m_stmt != nullptr; }
    QStringList columnNames() const;
    // Reads every row into the store, whose columns must follow the statement's. False when SQLite
    // failed part way (the store then holds only part of the rows).
    bool readAll(RowStore& store, const std::function<void(int row)>& eachRow);

private:
    sqlite3_stmt* m_stmt = nullptr;
};
