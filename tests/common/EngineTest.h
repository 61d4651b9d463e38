#pragma once

#include "TestDb.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>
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
    // The business date and the clock the document rules are called with.
    const QDate m_business{2026, 12, 10};
    const QDateTime m_now{QDate(2026, 12, 12), QTime(9, 30, 15)};

    // A second station: another connection to the same database.
    std::unique_ptr<DbConnection> otherStation() const;
    // Runs `work` on `stations` stations at the same moment, each in its own thread with its own
    // connection to the test database, and told its number (0, 1, ...); answers what went wrong on
    // them (a connection that did not open, an exception that escaped `work`).
    QStringList atOnce(const std::function<void(DbConnection&, int station)>& work, int stations = 2) const;
    // What the database rules answered when they refused `write` (a DatabaseError's message), or
    // "(not refused)".
    static QString refusalOf(const std::function<void()>& write);
    // The texts of one column over all rows, ordered by that column.
    QStringList storedTexts(const QString& table, const QString& column) const;
    // Every schema column by name of the rows whose `column` holds `value`, in ID order.
    QList<QVariantMap> storedRows(const QString& table, const QString& column, const QVariant& value) const;
    int rowCount(const QString& table) const;
    // One row of fixture data, written as the program's bulk writes do.
    void insertRow(const QString& table, const QVariantMap& values) const;

protected slots:
    // A test that has its own cleanup() calls this one from it.
    void initTestCase_data() { TestDb::addEngineRows(); }
    void init();
    void cleanup();

private:
    TestDb::Content m_content;
    std::unique_ptr<TestDb::Fresh> m_db;
};
