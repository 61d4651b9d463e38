#pragma once

#include "TestDb.h"

#include <QObject>
#include <QStringList>
#include <memory>

// A test class whose every case runs on the embedded SQLite file and on the PostgreSQL server, each
// time on a fresh database (with the shipped rows when asked).
class EngineTest : public QObject {
    Q_OBJECT
public:
    explicit EngineTest(bool withRows)
        : m_content(withRows ? TestDb::Content::Rows : TestDb::Content::Schema) {}
    explicit EngineTest(TestDb::Content content) : m_content(content) {}

protected:
    DbConnection* m_conn = nullptr;
    // A second station: another connection to the same database.
    std::unique_ptr<DbConnection> otherStation() const;
    // The texts of one column over all rows, ordered by that column.
    QStringList storedTexts(const QString& table, const QString& column) const;

protected slots:
    // A test that has its own cleanup() calls this one from it.
    void initTestCase_data() { TestDb::addEngineRows(); }
    void init();
    void cleanup();

private:
    TestDb::Content m_content;
    std::unique_ptr<TestDb::Fresh> m_db;
};
