#pragma once

#include <QList>
#include <QString>

class DbConnection;
class TableObject;

// The rules of the sample shipments (table T_Send), callable without a window.

// The next shipment code: "JS", the computer's date and the day's serial (JS-yyyy-MM-dd-0001).
QString NewSendCode(DbConnection& conn);

// Writes the stored company profile into the sender fields of the pending shipment: the contact
// person as sender, the firm as sending unit, its telephone, fax, postcode and address. Nothing when
// no profile is stored.
void FillSenderFromCompany(DbConnection& conn, TableObject& send);

// Saves the pending shipment. A new one keeps the code it was shown unless another station has
// saved that code in the meantime; it is then stored under the next free code.
void SaveShipment(DbConnection& conn, TableObject& send);

// The print entries "寄送样式01" to "寄送样式10" and their templates.
struct SendPrintEntry {
    QString caption;
    QString report; // under the program folder, as ShowReport takes it
};
QList<SendPrintEntry> SendPrintEntries();
