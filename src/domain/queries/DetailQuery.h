#pragma once

#include "core/Dialect.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

class DbConnection;
class TableObject;

// The detail query over document lines: lines of one document type (or all) whose document's
// validity date falls in a period, narrowed by a text the goods name or the counterparty must contain.
enum class DetailQueryKind { Goods = 1, Counterparty = 2 };

struct DetailQueryRequest {
    QString typeText; // a text of the document-type box (BillTypeChoices)
    QString name;     // matched literally anywhere in the name; empty matches every line
    QDate begin;
    QDate end; // the whole end day belongs to the period
    DetailQueryKind kind = DetailQueryKind::Goods;
};

// Besides the line columns the result has the document's code, counterparty and validity date.
inline const QString kDetailBillCode = QStringLiteral("BillCode");
inline const QString kDetailCounterparty = QStringLiteral("CoutName");
inline const QString kDetailBillValidity = QStringLiteral("BillValidityDate");

// No stored name comes near this length; a longer text (the box holds 32,767 characters) would make
// a pattern SQLite refuses as too complex, so it is refused with a message instead.
inline constexpr int kDetailNameMaxLength = 1000;

struct DetailQueryStatement {
    QString refusal; // set when the request cannot be run; the text says why
    QString sql;
    QVariantList values;
    QHash<QString, ColumnKind> kinds; // lower-case column name -> kind, for every column selected
};

// The line columns the grid layout lists for T_BillDetail, in its order, each a column of the table
// (others are left out: only checked names go into the statement), without repeats and without the
// code and counterparty, which come from the document.
QStringList DetailQueryColumns(DbConnection& conn);
DetailQueryStatement BuildDetailQuery(DbConnection& conn, const DetailQueryRequest& request);
// Builds and runs the query into the table object (closed first). Returns the refusal, empty when
// the rows were read; a database failure throws DatabaseError.
QString RunDetailQuery(TableObject& table, const DetailQueryRequest& request);
