/*
 * Handles sample shipments in T_Send: dated JS codes, sender fields copied from the first Company
 * row, saving a pending row (new ones through PostUniqueCode with fresh codes), and the ten print
 * choices.
 */
#include "domain/samples/SendRules.h"

#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/TableObject.h"
#include "domain/masterdata/RecordRules.h"

#include <QSqlQuery>

QString NewSendCode(DbConnection& conn) {
    return GetNewDatedCode(conn, QStringLiteral("T_Send"), QStringLiteral("JS"), QStringLiteral("Code"));
}

void FillSenderFromCompany(DbConnection& conn, TableObject& send) {
    // The profile is read from the database, so a change another station made is taken too.
    static const std::pair<const char*, const char*> kCopy[] = {
        {"Contact", "OurName"}, {"Name", "OurPrincipal"}, {"Tel", "OurTel"},
        {"Fax", "OurFax"},      {"Zip", "OurZip"},        {"Address", "OurAddress"}};
    // Only the lowest-ID profile row is read, and its column order matches kCopy, so value(i)
    // belongs to kCopy[i].second.
    QSqlQuery q = conn.exec(
        QStringLiteral("SELECT Contact, Name, Tel, Fax, Zip, Address FROM Company ORDER BY ID LIMIT 1"));
    if (!q.next())
        return;
    // A null column writes an empty QString rather than skipping the field, so an earlier sender
    // value is replaced.
    for (int i = 0; i < int(std::size(kCopy)); ++i)
        send.setValue(QString::fromLatin1(kCopy[i].second),
                      q.value(i).isNull() ? QString() : q.value(i).toString());
}

void SaveShipment(DbConnection& conn, TableObject& send) {
    if (send.state() == DataState::Insert)
        PostUniqueCode(send, QStringLiteral("Code"), [&conn] { return NewSendCode(conn); });
    else
        send.post();
}

QList<SendPrintEntry> SendPrintEntries() {
    QList<SendPrintEntry> out;
    for (int n = 1; n <= 10; ++n) {
        // n is zero-padded to two digits: n = 3 gives "03", so the template is Send_03.fr3.
        const QString nn = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        out.append({QStringLiteral("寄送样式") + nn, QStringLiteral("\\Reports\\Send_%1.fr3").arg(nn)});
    }
    return out;
}
