#pragma once

#include "DateKey.h"
#include "Dialect.h"

#include <QByteArrayView>
#include <QStringView>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

// The rows of a table object, kept by column in a compact form: texts in one buffer per column
// (repeated texts stored once), numbers as doubles, integers, booleans and dates as integers. A value
// is made only when it is asked for, so a million rows cost a few hundred bytes each instead of a
// variant per cell.
class RowStore {
public:
    // Variant columns keep whatever a calculation hook puts there.
    enum class Storage { Text, Integer, Number, Boolean, Date, Variant };

    RowStore();
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    void reset(const QVector<Storage>& columns);
    static Storage storageOf(ColumnKind kind);
    void clear(); // keeps the columns
    void reserve(int rows);

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    Storage storage(int column) const;

    // Values go out as the column kind's type (Dialect::fromEngine); they come in as that type or
    // as the engine gives them (dates as text, booleans as integers).
    QVariant value(int row, int column) const;
    void setValue(int row, int column, const QVariant& value);
    QVector<QVariant> row(int row) const;
    void setRow(int row, const QVector<QVariant>& values);
    int appendRow(); // a row of nulls; returns its number
    // Typed setters for loading, without making a value: texts, integers (booleans as 0 and 1, dates
    // as date keys) and numbers, each into a column of that storage.
    void setText(int row, int column, QStringView text);
    // A text as UTF-8 bytes; decode is called only for bytes the column has not met before.
    void setUtf8Text(int row, int column, QByteArrayView bytes,
                     const std::function<QStringView(QByteArrayView)>& decode);
    void setInteger(int row, int column, qint64 value);
    void setNumber(int row, int column, double value);
    void removeRow(int row);

    // Typed access for sorting and filtering without making values.
    bool isNull(int row, int column) const;
    QStringView text(int row, int column) const;
    qint64 integer(int row, int column) const; // integers, booleans, and dates as date keys
    double number(int row, int column) const;

private:
    struct Column;
    std::vector<std::unique_ptr<Column>> m_columns;
    int m_rows = 0;
};
