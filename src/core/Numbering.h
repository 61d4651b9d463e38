#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <stdexcept>

class DbConnection;
class TableObject;

// The serial at the end of the latest code of a series is not a number (a code typed by hand or
// imported): the next code cannot be worked out.
class InvalidSerialError : public std::runtime_error {
public:
    explicit InvalidSerialError(const QString& code)
        : std::runtime_error(
              QStringLiteral("编码“%1”的流水号不是数字，无法计算下一个编码。").arg(code).toStdString()),
          m_code(code) {}
    QString code() const { return m_code; }

private:
    QString m_code;
};

// Dict_Bill lookups of a document type; empty when the type has no row.
QString GetBillPrefix(DbConnection& conn, const QString& type);
QString GetBillName(DbConnection& conn, const QString& type);

// The next code of a series, worked out from the latest inserted row (largest ID) whose code has the
// series' shape; the first code when there is none. Table and column names come from the program's
// own fixed names; the values are bound.
//   document:  prefix-yyyy-MM-dd-0001, one series per type and date
QString GetNewBillCode(DbConnection& conn, const QString& table, const QString& prefix, const QDate& date,
                       const QString& codeColumn, const QString& type);
//   sample shipment and demand: prefix-yyyy-MM-dd-0001 with today's date
QString GetNewDatedCode(DbConnection& conn, const QString& table, const QString& prefix,
                        const QString& codeColumn);
//   contact: prefix-00001
QString GetNewContactCode(DbConnection& conn, const QString& table, const QString& prefix);
//   goods: category code followed by 00001, one series per category
QString GetNewGoodsCode(DbConnection& conn, const QString& category, const QString& table,
                        const QString& codeColumn);

// The code after `code` in its series: the serial in its last `digits` characters raised by one, so a
// run of new records can be numbered after one look-up. Throws InvalidSerialError when those
// characters are not digits.
QString NextCodeInSeries(const QString& code, int digits);

// Stores something under a code from `nextCode`, each attempt as its own unit of work: when another
// station has taken the code first, a unique index refuses it, that attempt alone is undone (also
// inside a caller's transaction on PostgreSQL) and the code is worked out again. `store` returns false
// to give up without storing; an empty code from `nextCode` gives up too. Returns the code stored, or
// empty after giving up; any other database error is passed on.
QString StoreWithFreshCode(DbConnection& conn, const std::function<QString()>& nextCode,
                           const std::function<bool(const QString& code)>& store);

// Saves the new row of `table` (in the insert state) under a code from `nextCode`. When another
// station has saved the same code in the meantime, the unique index refuses the row; the code is then
// worked out again and the save retried, so the row is stored under a code nobody else has. Returns
// the code stored; any other database error is passed on.
QString PostWithFreshCode(TableObject& table, const QString& codeField,
                          const std::function<QString()>& nextCode);
