#pragma once

#include "Dialect.h"
#include "TransactionGuard.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

class DbConnection;

// Appends many rows to one table (an import, a copy) as one unit of work with one prepared INSERT:
// either every row is stored or none. Opened inside another unit of work it runs at a savepoint, so the
// outer unit decides in the end.
//
//     BulkInsert bulk(conn, "T_Goods", {"Code", "Name", "InPrice"});
//     for (...) bulk.append({code, name, price});
//     bulk.commit();
//
// New rows get RowVersion 1 and their ID from the database, so neither may be among the columns.
class BulkInsert {
public:
    // Throws DatabaseError for a table or column the schema does not have.
    BulkInsert(DbConnection& conn, const QString& table, const QStringList& columns);
    // Rolls back unless committed.
    ~BulkInsert();
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    // Stores one row, its values in the order of the columns. A refused row throws DatabaseError
    // saying which row it was and rolls back every row appended so far; no further row is taken.
    void append(const QVariantList& values);
    void commit();
    // The rows appended so far.
    int count() const { return m_count; }

private:
    enum class State { Open, Committed, Failed };
    // Rolls every row back and takes no more.
    void abandon();

    DbConnection& m_conn;
    std::vector<ColumnKind> m_kinds;
    TransactionGuard m_work;
    QSqlQuery m_query;
    int m_count = 0;
    State m_state = State::Open;
};
