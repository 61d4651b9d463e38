/*
 * Creates and saves sample demands in T_Model. StartNewModel draws a dated code and appends a row
 * with its starting values. SaveModel posts only when every required field is filled, and for a
 * new row it lets PostUniqueCode draw fresh codes from NewModelCode.
 */
#include "domain/samples/ModelRules.h"

#include "core/Numbering.h"
#include "core/TableObject.h"
#include "domain/masterdata/RecordRules.h"

QStringList RequiredModelFields() {
    return {QStringLiteral("Client"), QStringLiteral("DemandSort"), QStringLiteral("Name"),
            QStringLiteral("ModelType")};
}

QString NewModelCode(DbConnection& conn) {
    return GetNewDatedCode(conn, QStringLiteral("T_Model"), QStringLiteral("YP"), QStringLiteral("Code"));
}

void StartNewModel(TableObject& table, DbConnection& conn, const QDate& today) {
    const QString code = NewModelCode(conn);
    table.append();
    table.setValue(QStringLiteral("Code"), code);
    table.setValue(QStringLiteral("Date"), today);
    table.setValue(QStringLiteral("ProduceDate"), today);
    table.setValue(QStringLiteral("SendType"), QStringLiteral("制作中"));
}

ModelSave SaveModel(TableObject& table, DbConnection& conn) {
    // The check runs before any post, so a Missing answer leaves the pending row exactly as it
    // was.
    if (!MissingFields(table, RequiredModelFields()).isEmpty())
        return ModelSave::Missing;
    if (table.state() == DataState::Insert)
        PostUniqueCode(table, QStringLiteral("Code"), [&conn] { return NewModelCode(conn); });
    else
        table.post(); // the code is never typed: an edited demand keeps the one it has
    return ModelSave::Saved;
}
