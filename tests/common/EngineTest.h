#pragma once

#include "TestDb.h"

#include <QObject>
#include <memory>

// A test class whose every case runs on the embedded SQLite file and on the PostgreSQL server, each
// time on a fresh database (with the shipped rows when asked).
class EngineTest : public QObject {
    Q_OBJECT
public:
    explicit EngineTest(bool withRows) : m_withRows(withRows) {}

protected:
    DbConnection* m_conn = nullptr;

protected slots:
    // A test that has its own cleanup() calls this one from it.
    void initTestCase_data() { TestDb::addEngineRows(); }
    void init();
    void cleanup();

private:
    bool m_withRows;
    std::unique_ptr<TestDb::Fresh> m_db;
};
