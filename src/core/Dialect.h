#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// What a column holds, independent of the engine.
enum class ColumnKind { Identity, Text, Memo, Integer, Number, Boolean, Date };

// Hides what differs between the embedded SQLite file and the PostgreSQL server: column types,
// identity columns, boolean literals, case-insensitive LIKE, identifier quoting and how dates and
// booleans are bound.
class Dialect {
public:
    virtual ~Dialect() = default;
    virtual QString name() const = 0;
    virtual QString driver() const = 0;
    virtual QString typeName(ColumnKind kind, int size) const = 0;
    virtual QString boolLiteral(bool value) const = 0;
    // The operator that matches a LIKE pattern without regard to case.
    virtual QString likeOperator() const = 0;
    // Text for a LIKE pattern that matches it literally ("%" and "_" escaped with "\"); the statement
    // says ESCAPE '\'.
    static QString likeLiteral(const QString& text);
    // A quoted identifier; safe for reserved words such as Type, Show or Date.
    virtual QString quote(const QString& identifier) const = 0;
    // Appended to an INSERT so that it yields the new identity, or empty where the driver's
    // lastInsertId is used.
    virtual QString returningId(const QString& idColumn) const = 0;
    // Starts a transaction. The embedded file takes its write lock at once, so two connections that
    // both mean to write queue up on the busy timeout instead of refusing each other.
    virtual QString beginStatement() const = 0;
    // A statement with one bound value, a table name, that yields 1 when the table exists.
    virtual QString tableExistsQuery() const = 0;
    // Appended to a SELECT inside a unit of work: the rows read stay locked against other stations'
    // writes until it ends. Empty where the unit's own write lock already does it.
    virtual QString rowLockClause() const = 0;
    // Held until the transaction ends: one station at a time changes the schema. Empty where the
    // transaction's own write lock does it.
    virtual QString schemaLockStatement() const = 0;

    QVariant dateParam(const QDateTime& value) const;
    QVariant boolParam(bool value) const;
    // A bound value for a column of the given kind.
    QVariant toParam(ColumnKind kind, const QVariant& value) const;
    // A value read from the engine turned into the column kind's type (dates and booleans travel as
    // text and integers in SQLite).
    static QVariant fromEngine(ColumnKind kind, const QVariant& value);

    static const Dialect& sqlite();
    static const Dialect& postgres();

protected:
    virtual bool datesAsText() const = 0;
};

// Dates travel as this text in the embedded file, so that text order is date order.
inline constexpr const char* kSqliteDateFormat = "yyyy-MM-dd HH:mm:ss";
