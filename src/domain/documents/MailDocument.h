#pragma once

#include <QString>
#include <QStringList>

class DbConnection;
class TableObject;

// What the mail of one record carries: the code its attachment is named after, the subject and the
// counterparty's addresses (none when unknown: the mail program then asks for one).
struct MailDocument {
    QString code;
    QString subject;
    QStringList addresses;
    QString revisedBy; // a document's latest revision when it has been revised (as stored now)
};

// The plausible addresses of the first contact (by ID) whose `column` ("Name" or "Code") holds the
// value; none when the value is empty, no contact has it or its e-mail field is empty.
QStringList ContactMailAddresses(DbConnection& conn, const QString& column, const QString& value);

// Whether the current row of the table is still stored (by its ID): another station may have deleted
// it since it was read, and a mail of it would go out all the same.
bool MailRecordStored(DbConnection& conn, const TableObject& table);

// The current row of each kind of record as a mail. A document: the type's name from Dict_Bill and
// the code as subject, the contact named as its counterparty, and its latest revision. A sample demand:
// "样品需求" and the code, the contact it was taken from (by its code; by name when it has none). A shipment:
// "货物寄送" and the code, the receiving contact by name.
MailDocument BillMail(DbConnection& conn, const TableObject& bill);
MailDocument SampleDemandMail(DbConnection& conn, const TableObject& demand);
MailDocument ShipmentMail(DbConnection& conn, const TableObject& shipment);
