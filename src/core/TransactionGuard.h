#pragma once

class DbConnection;

// One unit of work on a connection. It begins on construction: a transaction, or a savepoint when a
// unit of work is already open, so that one unit can call another. It commits when told and rolls
// back on destruction unless committed; an inner unit that rolls back undoes only its own work and
// leaves the outer one usable, also on PostgreSQL after a refused statement.
//
//     TransactionGuard work(conn);
//     ... statements ...
//     work.commit();
class TransactionGuard {
public:
    explicit TransactionGuard(DbConnection& conn);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    // Throws DatabaseError when the engine refuses; the guard then still rolls back on destruction.
    void commit();
    // Undoes the work now instead of at destruction.
    void rollback();
    bool isNested() const { return m_level > 1; }

private:
    DbConnection& m_conn;
    int m_level;
    bool m_done = false;
};
