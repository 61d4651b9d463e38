/*
 * Reads and writes the fixed keys of the settings file through a fresh IniFile for every call, so
 * nothing is cached between calls. Init sets the path; without it, each access resolves config.ini
 * against the current directory at that moment. The menu readers and WritePrintMenus share one key
 * naming: a stem plus a two-digit number.
 */
#include "UnitRWini.h"

#include "IniFile.h"

#include <QDir>

namespace UnitRWini {

namespace {

// Empty until Init is called; empty means the default path is worked out again on each access.
QString g_path;

IniFile file() {
    return IniFile(g_path.isEmpty() ? DefaultPath() : g_path);
}

// Pads to two digits, so ("Bill", 3) gives "Bill03" and ("YeWu", 10) gives "YeWu10".
QString numbered(const QString& stem, int n) {
    return stem + QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}

const QString kConnection = QStringLiteral("Connection");

} // namespace

void Init(const QString& path) {
    g_path = path;
}

QString DefaultPath() {
    return QDir::current().absoluteFilePath(QStringLiteral("config.ini"));
}

QString Path() {
    return file().path();
}

QString ReadLastOperator() {
    return file().readString(QStringLiteral("LastOperator"), QStringLiteral("OperatorID"));
}

void WriteLastOperator(const QString& name) {
    file().writeString(QStringLiteral("LastOperator"), QStringLiteral("OperatorID"), name);
}

ConnectionValues ReadConnection() {
    const IniFile f = file();
    return {f.readString(kConnection, QStringLiteral("Data Source")),
            f.readString(kConnection, QStringLiteral("Initial Catalog")),
            f.readString(kConnection, QStringLiteral("User ID")),
            f.readString(kConnection, QStringLiteral("Password"))};
}

void WriteConnection(const ConnectionValues& v) {
    const IniFile f = file();
    f.writeString(kConnection, QStringLiteral("Data Source"), v.dataSource);
    f.writeString(kConnection, QStringLiteral("Initial Catalog"), v.initialCatalog);
    f.writeString(kConnection, QStringLiteral("User ID"), v.userId);
    f.writeString(kConnection, QStringLiteral("Password"), v.password);
}

QString ReadConnectMode() {
    return file().readString(QStringLiteral("ConnectMode"), QStringLiteral("ConnectMode"));
}

// Exact, case-sensitive match, so "sql" or " SQL" selects the embedded file.
bool ServerModeSelected() {
    return ReadConnectMode() == QLatin1String("SQL");
}

void WriteConnectMode(const QString& mode) {
    file().writeString(QStringLiteral("ConnectMode"), QStringLiteral("ConnectMode"), mode);
}

// Built anew from the stored values on each call, with no escaping, in a fixed order of Password,
// User ID, Initial Catalog and Data Source.
QString BuildServerConnectionString() {
    const ConnectionValues v = ReadConnection();
    return QStringLiteral("Provider=SQLOLEDB.1;Password=") + v.password +
           QStringLiteral(";Persist Security Info=True;User ID=") + v.userId +
           QStringLiteral(";Initial Catalog=") + v.initialCatalog + QStringLiteral(";Data Source=") +
           v.dataSource;
}

QStringList ReadPrintMenu() {
    const IniFile f = file();
    QStringList out;
    // Twenty values in all: positions 0 to 9 are YeWu01 to YeWu10, and positions 10 to 19 are
    // CaiWu01 to CaiWu10.
    for (const char* stem : {"YeWu", "CaiWu"})
        for (int i = 1; i <= 10; ++i)
            out << f.readString(QStringLiteral("PrintMenu"), numbered(QString::fromLatin1(stem), i));
    return out;
}

QStringList ReadPBillMenu() {
    const IniFile f = file();
    QStringList out;
    for (int i = 1; i <= 8; ++i)
        out << f.readString(QStringLiteral("PBillMenu"), numbered(QStringLiteral("Bill"), i));
    return out;
}

// Each key has a default label, which is returned when the key is missing; the list always has
// eight entries in this order.
QStringList ReadPBillJGXJMenu() {
    static const std::pair<const char*, const char*> keys[] = {
        {"DeliverMode", "交货方式："}, {"PayMode", "付款方式："},      {"Coin", "结算货币："},
        {"Tax", "课税形式："},         {"DeliverPlace", "交货地点："}, {"PayPlace", "付款地点："},
        {"CoinSign", "货币符号："},    {"Cass", "课税比率："}};
    const IniFile f = file();
    QStringList out;
    for (const auto& [key, def] : keys)
        out << f.readString(QStringLiteral("PBillJGXJMenu"), QString::fromLatin1(key),
                            QString::fromUtf8(def));
    return out;
}

void WritePrintMenus(const QStringList& values) {
    const IniFile f = file();
    // Indexes past the end of the list write an empty text, and values beyond the twenty-eighth
    // are ignored.
    auto value = [&](int i) { return i < values.size() ? values[i] : QString(); };
    int i = 0;
    // Positions 0 to 7 go to Bill01 to Bill08, 8 to 17 to YeWu01 to YeWu10, and 18 to 27 to
    // CaiWu01 to CaiWu10.
    for (int n = 1; n <= 8; ++n)
        f.writeString(QStringLiteral("PBillMenu"), numbered(QStringLiteral("Bill"), n), value(i++));
    for (const char* stem : {"YeWu", "CaiWu"})
        for (int n = 1; n <= 10; ++n)
            f.writeString(QStringLiteral("PrintMenu"), numbered(QString::fromLatin1(stem), n), value(i++));
}

QString ReadValidityDays(const QString& type) {
    return file().readString(QStringLiteral("BillValidity"), type);
}

// Stored as decimal text; ReadValidityDays hands back that text unparsed.
void WriteValidityDays(const QString& type, int days) {
    file().writeString(QStringLiteral("BillValidity"), type, QString::number(days));
}

} // namespace UnitRWini
