#include "domain/documents/AwokeQuery.h"

#include "core/Dialect.h"
#include "core/PeriodBounds.h"
#include "core/Schema.h"
#include "core/TableObject.h"
#include "domain/documents/BillRevision.h"
#include "domain/documents/BillTypeFilter.h"
#include "domain/documents/LineTable.h"

#include <QDateTime>
#include <QStringList>

namespace {

const QString kInProgress = QStringLiteral("处理中");

struct Period {
    QDate begin;
    QDate end;
};

// `type`: a type code, or empty for every type.
AwokeStatement build(const Dialect& d, AwokeMode mode, const QString& type,
                     const std::optional<Period>& period) {
    const QString rows = mode == AwokeMode::Headers ? QStringLiteral("h") : QStringLiteral("d");
    auto column = [&d](const QString& alias, const char* name) {
        return alias + u'.' + d.quote(QString::fromLatin1(name));
    };
    AwokeStatement s;
    s.mode = mode;
    if (mode == AwokeMode::Headers) {
        s.sql = QStringLiteral("SELECT h.* FROM %1 h").arg(d.quote(AwokeTable(mode)));
    } else {
        // Lines carry neither their document's type nor its counterparty themselves, so both are read
        // from the header; BillCode is unique among headers, so the join repeats no line, and a line
        // without a stored document is still listed.
        s.sql = QStringLiteral("SELECT d.*, %1 AS %2 FROM %3 d LEFT JOIN %4 h ON %5 = %6")
                    .arg(column(QStringLiteral("h"), "CoutName"), d.quote(kAwokeLineCounterparty),
                         d.quote(AwokeTable(mode)), d.quote(QStringLiteral("T_Bill")),
                         column(QStringLiteral("h"), "BillCode"), column(QStringLiteral("d"), "BillCode"));
    }
    QStringList where{column(rows, "Estate") + QStringLiteral(" = ?")};
    s.values << kInProgress;
    if (period) {
        // Whole days: from the start of the first day to the start of the day after the last one, so
        // a validity date later in the day than the box's time is still found.
        const PeriodBounds bounds = WholeDays(period->begin, period->end);
        where << column(rows, "ValidityDate") + QStringLiteral(" >= ?");
        s.values << d.dateParam(bounds.from);
        if (bounds.before) {
            where << column(rows, "ValidityDate") + QStringLiteral(" < ?");
            s.values << d.dateParam(*bounds.before);
        }
    }
    // A revised document's lines are offered again in its revision; a line without a stored
    // document is still listed.
    if (mode == AwokeMode::Lines) {
        where << QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 r WHERE %2 = %3 AND %4 = ?)")
                     .arg(d.quote(QStringLiteral("T_Bill")), column(QStringLiteral("r"), "BillCode"),
                          column(QStringLiteral("d"), "BillCode"), column(QStringLiteral("r"), "Estate"));
        s.values << kEstateRevised;
    }
    if (!type.isEmpty()) {
        where << column(QStringLiteral("h"), "Identifier") + QStringLiteral(" = ?");
        s.values << type;
    }
    s.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ") +
             column(rows, "ID");
    return s;
}

} // namespace

QString AwokeTable(AwokeMode mode) {
    return mode == AwokeMode::Headers ? QStringLiteral("T_Bill") : LineTable::Name;
}

std::optional<AwokeStatement> AwokeInPeriod(const Dialect& dialect, AwokeMode mode, const QString& typeText,
                                            const QDate& begin, const QDate& end) {
    const std::optional<QString> type = BillTypeOfText(typeText);
    if (!type)
        return std::nullopt;
    return build(dialect, mode, *type, Period{begin, end});
}

AwokeStatement AwokeAll(const Dialect& dialect, AwokeMode mode, const QString& typeText) {
    return build(dialect, mode, BillTypeOfText(typeText).value_or(QString()), std::nullopt);
}

QVariant AwokeDaysLeft(const QVariant& validity, const QDate& today) {
    const QDateTime end = validity.toDateTime();
    if (!end.isValid())
        return {};
    return today.daysTo(end.date());
}

TableObject* NewAwokeResult(DbConnection* conn, AwokeMode mode, std::function<QDate()> today,
                            QObject* parent) {
    auto* result = new TableObject(conn, AwokeTable(mode), parent);
    result->addCalculatedField(kAwokeDaysLeft, ColumnKind::Integer);
    result->onCalcFields = [today = std::move(today)](RecordView& row) {
        row.setValue(kAwokeDaysLeft, AwokeDaysLeft(row.value(QStringLiteral("ValidityDate")), today()));
    };
    return result;
}

void OpenAwoke(TableObject& result, const AwokeStatement& statement) {
    QHash<QString, ColumnKind> kinds;
    for (const ColumnDef& c : Schema::table(AwokeTable(statement.mode))->columns)
        kinds.insert(c.name.toLower(), c.kind);
    if (statement.mode == AwokeMode::Lines)
        kinds.insert(kAwokeLineCounterparty.toLower(), ColumnKind::Text);
    result.close();
    result.setTypedSql(statement.sql, statement.values, kinds);
    result.open();
}
