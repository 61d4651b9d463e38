#include "ReportSnapshot.h"

#include "ReportEngine.h"
#include "core/Clock.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"

#include <QRegularExpression>
#include <QSet>

int ReportRows::addField(const QString& name, QVector<QVariant> values) {
    const int f = int(m_names.size());
    m_names << name;
    m_columns << std::move(values);
    m_index.insert(name.toLower(), f);
    return f;
}

namespace {

// Every "Source.Field" the template writes, by lower-case source: the fields its expressions, group
// conditions and pictures can read. A name in quotes may come along; it costs a column, nothing more.
QHash<QString, QSet<QString>> namedFields(const ReportTemplate& layout) {
    static const QRegularExpression ref(QStringLiteral("\\b([A-Za-z_]\\w*)\\.([A-Za-z_]\\w*)"));
    QHash<QString, QSet<QString>> out;
    auto scan = [&](const QString& text) {
        for (auto it = ref.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            out[m.captured(1).toLower()].insert(m.captured(2));
        }
    };
    for (const ReportBand& band : layout.bands) {
        scan(band.condition);
        for (const ReportItem& item : band.items) {
            scan(item.text);
            scan(item.field);
        }
    }
    return out;
}

ReportRows copyRows(TableObject* table, const QSet<QString>& fields) {
    ReportRows rows;
    const int count = table->isActive() ? table->recordCount() : 0;
    rows.setRows(count, table->isActive() ? table->recNo() : -1);
    QHash<int, int> copied; // the table's field -> the copy's
    for (const QString& name : fields) {
        const int f = table->fieldIndex(name);
        if (f < 0)
            continue; // preparing the report names the missing field
        if (copied.contains(f)) {
            rows.addAlias(name, copied.value(f));
            continue;
        }
        QVector<QVariant> values(count);
        for (int r = 0; r < count; ++r)
            values[r] = table->valueAt(r, f);
        copied.insert(f, rows.addField(table->field(f).name, std::move(values)));
        rows.addAlias(name, copied.value(f));
    }
    return rows;
}

// The rows of a detail band's table under one master row, read through a table object of the same
// table: the values as every other reader of the table sees them.
ReportRows detailRows(TableObject* table, const QVariant& code) {
    TableObject lines(table->connection(), table->tableName());
    lines.selectInDatabase(
        {{QStringLiteral("BillCode"), FilterCondition::Op::Equal, code, Qt::CaseSensitive}});
    const QStringList names = lines.fieldNames();
    return copyRows(&lines, QSet<QString>(names.cbegin(), names.cend()));
}

} // namespace

ReportSnapshot TakeReportSnapshot(const ReportTemplate& layout, const ReportData& data) {
    ReportSnapshot out;
    out.names = data.names();
    out.today = appClock().now().date();
    QHash<QString, QSet<QString>> fields = namedFields(layout);
    // A detail band follows its master's rows by their BillCode.
    QString master;
    for (const ReportBand& band : layout.bands) {
        if (band.kind == ReportBand::Kind::MasterData)
            master = band.source;
        else if (band.kind == ReportBand::Kind::DetailData && !master.isEmpty())
            fields[master.toLower()].insert(QStringLiteral("BillCode"));
    }
    for (const QString& name : out.names)
        if (TableObject* t = data.source(name))
            out.sources.insert(name.toLower(), copyRows(t, fields.value(name.toLower())));
    master.clear();
    for (int b = 0; b < layout.bands.size(); ++b) {
        const ReportBand& band = layout.bands[b];
        if (band.kind == ReportBand::Kind::MasterData)
            master = band.source;
        if (band.kind != ReportBand::Kind::DetailData || master.isEmpty())
            continue;
        TableObject* table = data.source(band.source);
        const ReportRows* masterRows = out.source(master);
        const int key = masterRows ? masterRows->fieldIndex(QStringLiteral("BillCode")) : -1;
        if (!table || key < 0)
            continue; // preparing the report says what is wrong
        QVector<ReportRows>& under = out.details[b];
        for (int r = 0; r < masterRows->rowCount(); ++r)
            under << detailRows(table, masterRows->value(r, key));
    }
    return out;
}
