/*
 * Captures the list browser's current row as lower-cased column-to-text pairs, then copies chosen
 * columns of it into the opener's fields through a fixed table of selection modes. ListRow::stored
 * lays the stored row, read again by ID, over the shown one. Calculated columns keep their shown
 * text, and stored ones are fresh. ChoiceCopy::values pairs each Field's target with the row's
 * text, and writeInto sets those texts on the record.
 */
#include "domain/masterdata/ChoiceCopy.h"

#include "core/DatabaseError.h"
#include "core/StoredRow.h"
#include "core/TableObject.h"

namespace {
// A null value becomes empty text, the same as text() gives for a column the row lacks.
QString textOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}
} // namespace

ListRow::ListRow(const TableObject& table) {
    // An inactive table, or one with no current record, yields a row with no texts, so isEmpty()
    // is true.
    if (!table.isActive() || table.recNo() < 0)
        return;
    for (int i = 0; i < table.fieldCount(); ++i)
        m_texts.insert(table.field(i).name.toLower(), textOf(table.value(i)));
}

ListRow ListRow::stored(const TableObject& table) {
    ListRow row(table);
    if (row.isEmpty())
        return row;
    const StoredRow now =
        ReadStoredRow(*table.connection(), table.tableName(), table.value(QStringLiteral("ID")));
    if (now.isEmpty())
        throw DatabaseError(QStringLiteral("这条记录已被其他工作站删除，没有选择。请刷新列表后再选。"));
    // Stored columns overwrite the shown text, and columns the stored row lacks, such as
    // calculated ones, keep what the table showed.
    for (const QString& column : now.columns())
        row.m_texts.insert(column.toLower(), textOf(now.value(column)));
    return row;
}

QString ListRow::text(const QString& column) const {
    return m_texts.value(column.toLower());
}

QList<std::pair<QString, QString>> ChoiceCopy::values(const ListRow& row) const {
    QList<std::pair<QString, QString>> out;
    // Gives one pair per field, in field order; a column the row lacks gives empty text, so
    // writeInto then empties that target.
    for (const Field& f : fields)
        out.append({f.target, row.text(f.listColumn)});
    return out;
}

void ChoiceCopy::writeInto(TableObject& record, const ListRow& row) const {
    for (const auto& [target, text] : values(row))
        record.setValue(target, text);
}

std::optional<ChoiceCopy> ChoiceCopyFor(const QString& choiceMark) {
    using F = ChoiceCopy::Field;
    // The counterparty's four fields of a document header, on its side or on ours.
    static const QList<F> counterparty{
        {"Name", "CoutName"}, {"Contact", "CoutPrincipal"}, {"Tel", "CoutTel"}, {"Fax", "CoutFax"}};
    // Built once and keyed by exact text; "货物寄送" copies the four counterparty fields plus five
    // address fields, nine in all, while the last two modes set no focus field.
    static const QHash<QString, ChoiceCopy> copies{
        {QStringLiteral("报价单据"), {counterparty, QStringLiteral("DeliverMode")}},
        {QStringLiteral("报价单据(我方)"),
         {{{"Name", "OurName"}, {"Contact", "OurPrincipal"}, {"Tel", "OurTel"}, {"Fax", "OurFax"}},
          QStringLiteral("DeliverMode")}},
        {QStringLiteral("需求记录"),
         {{{"Name", "Client"}, {"Code", "ClientCode"}}, QStringLiteral("DemandSort")}},
        {QStringLiteral("货物寄送"),
         {counterparty + QList<F>{{"Zip", "CoutZip"},
                                  {"Address", "CoutAddress"},
                                  {"Country", "Ccountry"},
                                  {"Province", "Cprovince"},
                                  {"City", "Ccity"}},
          QStringLiteral("Goods")}},
        {QStringLiteral("货物汇总"), {{{"Name", "Object"}}, QString()}},
        {QStringLiteral("客户汇总"), {{{"Name", "Object"}}, QString()}},
    };
    const auto it = copies.constFind(choiceMark);
    // An unknown mark yields no copy at all, not an empty one.
    if (it == copies.constEnd())
        return std::nullopt;
    return it.value();
}
