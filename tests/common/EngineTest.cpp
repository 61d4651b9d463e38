#include "EngineTest.h"

void EngineTest::init() {
    QFETCH_GLOBAL(bool, server);
    if (server)
        REQUIRE_SERVER();
    m_db = std::make_unique<TestDb::Fresh>(server, m_content);
    m_conn = &m_db->conn();
}

void EngineTest::cleanup() {
    m_db.reset();
    m_conn = nullptr;
}
