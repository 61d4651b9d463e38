/*
 * Holds the existence check, blank-field check and unique-code save that the record screens share.
 */
#include "domain/masterdata/RecordRules.h"

#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/Schema.h"
#include "core/TableObject.h"

#include <QSqlQuery>

bool ValueExists(DbConnection& conn, const QString& table, const QString& field, const QString& value) {
    Schema::requireColumn(table, field);
    const Dialect& d = conn.dialect();
    QSqlQuery q = conn.exec(
        QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(d.quote(table), d.quote(field)), {value});
    return q.next();
}

QStringList MissingFields(const TableObject& table, const QStringList& fields) {
    QStringList missing;
    for (const QString& f : fields) {
        // Trimmed, so a value of only spaces counts as missing; a null value converts to empty
        // text.
        if (table.value(f).toString().trimmed().isEmpty())
            missing << f;
    }
    return missing;
}

CodeSave PostUniqueCode(TableObject& table, const QString& codeField,
                        const std::function<QString()>& nextCode) {
    if (nextCode) {
        // The first attempt keeps the code the user was shown; only a refusal asks for a fresh one.
        QString shown = table.value(codeField).toString();
        // The generator yields the shown code on its first call, with exchange emptying it, and
        // nextCode() on every later call; when no code was shown, the first call already asks
        // nextCode().
        PostWithFreshCode(table, codeField, [&] {
            if (!shown.isEmpty())
                return std::exchange(shown, QString());
            return nextCode();
        });
        return CodeSave::Saved;
    }
    try {
        table.post();
    } catch (const DatabaseError& e) {
        // Only a unique-index refusal becomes Duplicate; any other error passes on, with the row
        // still pending.
        if (!e.isUniqueViolation())
            throw;
        return CodeSave::Duplicate;
    }
    return CodeSave::Saved;
}
