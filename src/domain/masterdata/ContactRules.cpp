/*
 * Supplies the contact screen's choice lists and its save rule, reading the postal-area and
 * contact tables through the connection. Province and city choices chain: provinces are offered
 * only for the first country in the list, then the cities of the chosen province follow.
 * SaveContact checks the required fields first, then either posts under the proposed code with
 * regeneration or checks a typed code before posting. WaybillEntries maps configured menu captions
 * to report template paths.
 */
#include "domain/masterdata/ContactRules.h"

#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/TableObject.h"
#include "core/UnitRWini.h"
#include "domain/masterdata/RecordRules.h"

#include <QSqlQuery>

namespace {

// Collects column 0 of every remaining row as text; no rows gives an empty list.
QStringList firstColumn(QSqlQuery q) {
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

const QString kCode = QStringLiteral("Code");

} // namespace

QStringList ContactCountries() {
    return {QStringLiteral("中国"),      QStringLiteral("United States"), QStringLiteral("United Kingdom"),
            QStringLiteral("Singapore"), QStringLiteral("Australia"),     QStringLiteral("New Zealand"),
            QStringLiteral("Japan"),     QStringLiteral("South Korea"),   QStringLiteral("Canada"),
            QStringLiteral("France"),    QStringLiteral("Germany")};
}

QStringList PostAreaProvinces(DbConnection& conn) {
    const Dialect& d = conn.dialect();
    const QString province = d.quote(QStringLiteral("Province"));
    return firstColumn(conn.exec(QStringLiteral("SELECT DISTINCT %1 FROM %2 ORDER BY %1")
                                     .arg(province, d.quote(QStringLiteral("Post_Area")))));
}

QStringList ProvinceChoices(DbConnection& conn, const QString& country) {
    // The text must match the first entry of ContactCountries exactly; any other text, empty
    // included, gets no provinces.
    if (country != QStringLiteral("中国"))
        return {};
    return PostAreaProvinces(conn);
}

QStringList CityChoices(DbConnection& conn, const QString& province) {
    if (province.isEmpty())
        return {};
    const Dialect& d = conn.dialect();
    // Cities come in ID order, not alphabetically.
    return firstColumn(
        conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                      .arg(d.quote(QStringLiteral("City")), d.quote(QStringLiteral("Post_Area")),
                           d.quote(QStringLiteral("Province")), d.quote(QStringLiteral("ID"))),
                  {province}));
}

QString NewContactCode(DbConnection& conn) {
    return GetNewContactCode(conn, QStringLiteral("T_Cout"), QStringLiteral("WL"));
}

QStringList RequiredContactFields() {
    return {kCode, QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Contact"),
            QStringLiteral("Fax")};
}

ContactSave SaveContact(DbConnection& conn, TableObject& table, const QString& generatedCode) {
    // Checked before any code work, so a Missing contact leaves the table untouched.
    if (!MissingFields(table, RequiredContactFields()).isEmpty())
        return ContactSave::Missing;
    const bool adding = table.state() == DataState::Insert;
    const QString code = table.value(kCode).toString();
    // Only a new contact still showing the proposed code takes the regenerating path; an empty
    // generatedCode never does, so the typed-code path handles it.
    if (adding && !generatedCode.isEmpty() && code == generatedCode) {
        PostUniqueCode(table, kCode, [&conn] { return NewContactCode(conn); });
        return ContactSave::Saved;
    }
    // A typed code is looked up first; the unique index still refuses one another station saved
    // after the look-up, and it guards an edited contact's code.
    if (adding && ValueExists(conn, QStringLiteral("T_Cout"), kCode, code))
        return ContactSave::Duplicate;
    return PostUniqueCode(table, kCode) == CodeSave::Saved ? ContactSave::Saved : ContactSave::Duplicate;
}

QList<WaybillEntry> WaybillEntries(const QString& stem) {
    // config.ini holds the ten business captions first, then the ten finance ones.
    const QStringList captions = UnitRWini::ReadPrintMenu();
    // Any stem other than "CaiWu" reads the first ten captions; "CaiWu" with i = 3 takes caption
    // index 12 and report \Reports\CaiWu_03.fr3.
    const int offset = stem == QStringLiteral("CaiWu") ? 10 : 0;
    QList<WaybillEntry> out;
    for (int i = 1; i <= 10; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        out.push_back(
            {captions.value(offset + i - 1), QStringLiteral("\\Reports\\%1_%2.fr3").arg(stem, number)});
    }
    return out;
}
