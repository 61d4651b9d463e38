#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;
class TableObject;

// The rules of the contact and postal-area screens, callable without a window.

// The countries the contact screen's country box offers, in this order; other text may be typed.
QStringList ContactCountries();

// Every distinct province of the postal areas.
QStringList PostAreaProvinces(DbConnection& conn);
// The provinces a contact of this country may choose: only China's are kept in the postal areas.
QStringList ProvinceChoices(DbConnection& conn, const QString& country);
// The cities of the province; none for an empty province. The province is bound.
QStringList CityChoices(DbConnection& conn, const QString& province);

// The next contact code, "WL-" and five digits.
QString NewContactCode(DbConnection& conn);

// The fields a contact cannot be saved without (their captions are red).
QStringList RequiredContactFields();

enum class ContactSave { Saved, Missing, Duplicate };
// Saves the pending contact of `table`. Missing: a required field is empty, nothing written.
// A new contact under `generatedCode` (the code the screen proposed, unchanged) always ends under a
// code nobody else has, worked out again when another station took it meanwhile. A typed code, or
// any edited contact, whose code another contact has answers Duplicate; the row stays pending.
ContactSave SaveContact(DbConnection& conn, TableObject& table, const QString& generatedCode);

// One entry of the waybill menu: its caption from config.ini and the template it prints.
struct WaybillEntry {
    QString caption;
    QString report; // relative to the program folder, such as "\Reports\YeWu_01.fr3"
};
// The ten business ("YeWu") or finance ("CaiWu") waybills, captions from section PrintMenu.
QList<WaybillEntry> WaybillEntries(const QString& stem);
