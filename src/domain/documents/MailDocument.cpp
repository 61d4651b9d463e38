/*
 * Builds the MailDocument of a document, a sample demand or a shipment from the current row of a
 * TableObject. titled makes a one-line subject from a name and a code. ContactMailAddresses reads
 * the e-mail field of the lowest-ID matching contact in T_Cout and splits it with MailAddresses.
 * MailRecordStored checks by ID that the row still exists.
 */
#include "domain/documents/MailDocument.h"

#include "core/DbConnection.h"
#include "core/MailCommand.h"
#include "core/Numbering.h"
#include "core/Schema.h"
#include "core/TableObject.h"
#include "domain/documents/BillRevision.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

// Trimmed, so a value of spaces only counts as empty.
QString text(const TableObject& table, const char* column) {
    return table.value(QString::fromLatin1(column)).toString().trimmed();
}

MailDocument titled(const QString& name, const QString& code) {
    // A subject is one line: a line break in a code would reach the mail program as a header break.
    static const QRegularExpression breaks(QStringLiteral("[\\s\\p{Cc}\\p{Cf}]+"));
    MailDocument mail;
    mail.code = code;
    mail.subject = name.isEmpty() ? code : name + u' ' + code;
    mail.subject = mail.subject.replace(breaks, QStringLiteral(" ")).trimmed();
    return mail;
}

} // namespace

QStringList ContactMailAddresses(DbConnection& conn, const QString& column, const QString& value) {
    // Returns nothing for an empty value before querying, so it never matches contacts whose name
    // is blank.
    if (value.isEmpty())
        return {};
    const QString table = QStringLiteral("T_Cout");
    // The column name is spliced into the SQL text, so it is checked against the schema first.
    Schema::requireColumn(table, column);
    const Dialect& d = conn.dialect();
    // The value is trimmed; so is the stored name, which a careless hand may have typed with spaces.
    QSqlQuery q = conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE TRIM(%3) = ? ORDER BY %4 LIMIT 1")
                                .arg(d.quote(QStringLiteral("Email")), d.quote(table), d.quote(column),
                                     d.quote(QStringLiteral("ID"))),
                            {value});
    return q.next() ? MailAddresses(q.value(0).toString()) : QStringList();
}

bool MailRecordStored(DbConnection& conn, const TableObject& table) {
    const QString id = QStringLiteral("ID");
    Schema::requireColumn(table.tableName(), id);
    const Dialect& d = conn.dialect();
    return conn
        .exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(d.quote(table.tableName()), d.quote(id)),
              {table.value(id)})
        .next();
}

MailDocument BillMail(DbConnection& conn, const TableObject& bill) {
    const QString type = text(bill, "Identifier");
    // With no Identifier the name lookup is skipped and the subject is the code alone.
    MailDocument mail = titled(type.isEmpty() ? QString() : GetBillName(conn, type), text(bill, "BillCode"));
    mail.addresses = ContactMailAddresses(conn, QStringLiteral("Name"), text(bill, "CoutName"));
    // No revision is looked up for a record without a code.
    if (!mail.code.isEmpty())
        mail.revisedBy = LatestRevision(conn, mail.code);
    return mail;
}

MailDocument SampleDemandMail(DbConnection& conn, const TableObject& demand) {
    MailDocument mail = titled(QStringLiteral("样品需求"), text(demand, "Code"));
    // The code picks the very contact the demand was taken from; a demand without one goes by name.
    const QString contactCode = text(demand, "ClientCode");
    mail.addresses = contactCode.isEmpty()
                         ? ContactMailAddresses(conn, QStringLiteral("Name"), text(demand, "Client"))
                         : ContactMailAddresses(conn, QStringLiteral("Code"), contactCode);
    return mail;
}

MailDocument ShipmentMail(DbConnection& conn, const TableObject& shipment) {
    MailDocument mail = titled(QStringLiteral("货物寄送"), text(shipment, "Code"));
    mail.addresses = ContactMailAddresses(conn, QStringLiteral("Name"), text(shipment, "CoutName"));
    return mail;
}
