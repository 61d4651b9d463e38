#pragma once

#include <QString>
#include <QStringList>

// The settings file config.ini. Its path is fixed once at start-up (the current directory at that
// moment); every read and write goes straight to the file.
namespace UnitRWini {

struct ConnectionValues {
    QString dataSource;     // "Data Source": host or host:port
    QString initialCatalog; // "Initial Catalog": database name
    QString userId;         // "User ID"
    QString password;       // "Password"
};

// Fixes the file's path; called once before the first window. A test may point it elsewhere.
void Init(const QString& path);
// config.ini in the current directory.
QString DefaultPath();
QString Path();

QString ReadLastOperator();
void WriteLastOperator(const QString& name);

ConnectionValues ReadConnection();
void WriteConnection(const ConnectionValues& values);

QString ReadConnectMode();
void WriteConnectMode(const QString& mode);
// The one reading of the connection mode, for start-up and the connection dialog alike: "SQL"
// exactly selects the server; any other value, a missing key or file included, the embedded file.
bool ServerModeSelected();

QString BuildServerConnectionString();

// YeWu01..YeWu10, then CaiWu01..CaiWu10.
QStringList ReadPrintMenu();
// Bill01..Bill08.
QStringList ReadPBillMenu();
// DeliverMode, PayMode, Coin, Tax, DeliverPlace, PayPlace, CoinSign, Cass.
QStringList ReadPBillJGXJMenu();
// Bill01..Bill08, then YeWu01..YeWu10, then CaiWu01..CaiWu10: 28 values in this order.
void WritePrintMenus(const QStringList& values);

// BillValidity/<type> (KX, BJ, XG, GB): how many days new documents of the type are valid, as the
// text stored; empty when not set.
QString ReadValidityDays(const QString& type);
void WriteValidityDays(const QString& type, int days);

} // namespace UnitRWini
