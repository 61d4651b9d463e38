/*
 * Turns a goods row picked in a grid into a document line. PickedGoods rereads the row from the
 * database. GoodsLineValues maps its fields and the header's dates onto line columns and checks
 * each text against its column size. The result is either set on the line being edited
 * (FillLineFromGoods) or inserted as a stored line under a locked document (StoreGoodsLine). The
 * two filter builders shape the goods list, one for searching and one for hiding goods already
 * picked.
 */
#include "domain/documents/GoodsPick.h"
#include "domain/documents/LineTable.h"

#include "core/BulkInsert.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Schema.h"
#include "core/TransactionGuard.h"

#include <QSqlQuery>

namespace {

QString text(const StoredRow& goods, const QString& field) {
    return goods.value(field).toString();
}

// A stored price, or 0 when there is none.
double price(const StoredRow& goods, const QString& field) {
    const QVariant v = goods.value(field);
    return v.isNull() ? 0.0 : v.toDouble();
}

} // namespace

// Conditions are case-insensitive Contains tests on the box's goods column; when all four boxes
// are empty, the filter is empty.
QList<FilterCondition> GoodsSearchFilter(const QString& code, const QString& name, const QString& spec,
                                         const QString& model) {
    const std::pair<const char*, const QString&> boxes[] = {
        {"Code", code}, {"Name", name}, {"Spec", spec}, {"Model", model}};
    QList<FilterCondition> filter;
    for (const auto& [field, typed] : boxes)
        if (!typed.isEmpty())
            filter = {
                {QString::fromLatin1(field), FilterCondition::Op::Contains, typed, Qt::CaseInsensitive}};
    return filter;
}

// There is one case-sensitive NotEqual per picked code, so "a1" does not hide "A1"; an empty list
// gives no condition.
QList<FilterCondition> GoodsExclusion(const QStringList& pickedCodes) {
    QList<FilterCondition> filter;
    for (const QString& code : pickedCodes)
        filter.append({QStringLiteral("Code"), FilterCondition::Op::NotEqual, code, Qt::CaseSensitive});
    return filter;
}

// Reads the goods row by ID as it is stored now, not as the grid shows it; a row deleted elsewhere
// gives an empty result and an error naming the code the grid still shows.
StoredRow PickedGoods(const TableObject& goods) {
    StoredRow stored =
        ReadStoredRow(*goods.connection(), goods.tableName(), goods.value(QStringLiteral("ID")));
    if (stored.isEmpty())
        throw DatabaseError(QStringLiteral("货物“%1”已被其他工作站删除，没有加入单据。")
                                .arg(goods.value(QStringLiteral("Code")).toString()));
    return stored;
}

QList<std::pair<QString, QVariant>> GoodsLineValues(const StoredRow& goods, const TableObject& header,
                                                    bool withRemark) {
    QList<std::pair<QString, QVariant>> line;
    auto put = [&line](const QString& field, const QVariant& value) { line.append({field, value}); };
    put(QStringLiteral("Estate"), QStringLiteral("处理中"));
    put(QStringLiteral("GoodsName"), text(goods, QStringLiteral("Name")));
    put(QStringLiteral("Text21"), text(goods, QStringLiteral("Code")));
    // Text columns with the same name are copied: i = 3 gives "Text03".
    for (int i = 1; i <= 14; ++i) {
        const QString field = QStringLiteral("Text%1").arg(i, 2, 10, QLatin1Char('0'));
        put(field, text(goods, field));
    }
    put(QStringLiteral("Text15"), text(goods, QStringLiteral("Product")));
    put(QStringLiteral("GoodsModel"), text(goods, QStringLiteral("Model")));
    put(QStringLiteral("GoodsSpec"), text(goods, QStringLiteral("Spec")));
    if (withRemark)
        put(QStringLiteral("Remark"), text(goods, QStringLiteral("TMemo")));
    put(QStringLiteral("Units"), text(goods, QStringLiteral("Units")));
    put(QStringLiteral("GoodsSafety"), text(goods, QStringLiteral("Safety")));
    // The goods' sale price becomes the line's Price and its purchase price the line's InPrice; a
    // missing price is 0.
    put(QStringLiteral("InPrice"), price(goods, QStringLiteral("InPrice")));
    put(QStringLiteral("Price"), price(goods, QStringLiteral("OutPrice")));
    // The header's dates as they are: an empty one leaves the line's date empty rather than stopping
    // half-way through the line.
    const QVariant made = header.value(QStringLiteral("addDate"));
    put(QStringLiteral("AddDate"), made);
    put(QStringLiteral("ValidityDate"), header.value(QStringLiteral("ValidityDate")));
    put(QStringLiteral("SendDate"), made);
    // A text longer than its line column would be refused by the server and kept whole by the
    // embedded file: both refuse the pick, before anything is written, and say which text.
    for (const auto& [field, value] : std::as_const(line)) {
        // Only text values are measured, in QString units, and only against a column with a
        // positive size; prices and dates pass. A 60-unit Spec for a 50-unit GoodsSpec is refused,
        // and the error names GoodsSpec, 50 and 60.
        const int size = Schema::requireColumn(LineTable::Name, field).size;
        const int length = int(value.toString().size());
        if (value.typeId() == QMetaType::QString && size > 0 && length > size)
            throw DatabaseError(
                QStringLiteral("货物“%1”的资料过长：单据明细的 %2 最多存放 %3 个字符，这里有 %4 "
                               "个。请在货物资料中缩短后再选择。")
                    .arg(text(goods, QStringLiteral("Code")), field)
                    .arg(size)
                    .arg(length));
    }
    return line;
}

void FillLineFromGoods(TableObject& line, const TableObject& goods, const TableObject& header,
                       bool withRemark) {
    // All values are built and checked before the first setValue, so a refused pick leaves the
    // line as it was.
    for (const auto& [field, value] : GoodsLineValues(PickedGoods(goods), header, withRemark))
        line.setValue(field, value);
}

void StoreGoodsLine(DbConnection& conn, const QString& billCode, const TableObject& goods,
                    const TableObject& header) {
    // Nothing is committed unless every step below succeeds; the goods values are read and checked
    // before the document is locked.
    TransactionGuard work(conn);
    QStringList fields{QStringLiteral("BillCode")};
    QVariantList values{billCode};
    // Goods stored this way carry no Remark.
    for (const auto& [field, value] : GoodsLineValues(PickedGoods(goods), header, false)) {
        fields << field;
        values << value;
    }
    // The document is held until its line is in: a line of a document another station deleted would
    // belong to nobody, and turn up in the next document given the same code.
    const Dialect& d = conn.dialect();
    QSqlQuery document =
        conn.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                          .arg(d.quote(QStringLiteral("T_Bill")), d.quote(QStringLiteral("BillCode"))) +
                      d.rowLockClause(),
                  {billCode});
    if (!document.next())
        throw DatabaseError(
            QStringLiteral("单据“%1”已不存在（可能已被其他工作站删除），货物没有加入。").arg(billCode));
    // The read is ended before the insert on the same connection; the row lock lasts until the
    // unit ends.
    document.finish();
    // The amount comes from the line-amount module, computed from the same fields, and goes in as
    // one more column.
    const QVariant amount = LineTable::amountOf(fields, values);
    BulkInsert line(conn, LineTable::Name, fields + QStringList{LineTable::Amount});
    line.append(values + QVariantList{amount});
    line.commit();
    work.commit();
}
