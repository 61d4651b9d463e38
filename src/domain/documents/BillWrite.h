#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

class DbConnection;

// A whole document given at once, as an import or another program would hand it over: the header's
// and the lines' columns by name. The code, the dates and the amounts are the program's.
struct BillDraft {
    QString type;             // KX, BJ, XG or GB
    QDate businessDate;       // the date the code carries
    QDateTime now;            // the dates of the document and its lines
    QString operatorName;     // the maker; may be empty
    QVariantMap header;       // further T_Bill columns (CoutName, Coin, ...)
    QList<QVariantMap> lines; // T_BillDetail columns of each line; an amount given is not taken
};

// Stores the document as one unit of work under the next free code of its type and business date (a
// code another station took meanwhile is worked out again), "处理中", its lines with the document's
// dates and the amounts the line-amount module computes. Returns the code. Throws DatabaseError for
// a column the schema does not have or a value the database refuses; nothing is stored then.
QString StoreNewBill(DbConnection& conn, const BillDraft& draft);

// Adds lines to a stored document as one unit of work, the document held meanwhile: a document
// another station deleted takes none (DatabaseError). Each line gives its columns by name; its code
// is the document's, its state "处理中" unless given, its amount the module's (one given is not taken).
void StoreBillLines(DbConnection& conn, const QString& billCode, const QList<QVariantMap>& lines);
