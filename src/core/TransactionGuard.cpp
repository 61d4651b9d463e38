/*
 * Opens a transaction level on construction and later closes it through either commit or rollback,
 * whichever comes first. The destructor rolls back whatever was not committed.
 */
#include "TransactionGuard.h"

#include "DbConnection.h"

TransactionGuard::TransactionGuard(DbConnection& conn) : m_conn(conn), m_level(conn.beginLevel()) {}

TransactionGuard::~TransactionGuard() {
    if (!m_done)
        rollback();
}

void TransactionGuard::commit() {
    if (m_done)
        return;
    m_conn.commitLevel(m_level);
    m_done = true;
}

void TransactionGuard::rollback() {
    if (m_done)
        return;
    // Marked done before the rollback call, so a throwing rollback is not attempted a second time
    // by the destructor. Commit sets the flag only after it succeeds, so a refused commit is still
    // rolled back.
    m_done = true;
    m_conn.rollbackLevel(m_level);
}
