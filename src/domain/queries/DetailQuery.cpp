/*
 * Turns a detail-query request into a bound join of documents and their lines, then runs it into a
 * table object. DetailQueryColumns reads the configured line columns and keeps only those the
 * schema knows. BuildDetailQuery checks the request, selects three document columns plus those
 * line columns, records each column's kind and appends one bound value per placeholder.
 * RunDetailQuery builds the statement and reopens the table with it only when nothing was refused.
 */
#include "domain/queries/DetailQuery.h"

#include "core/DbConnection.h"
#include "core/PeriodBounds.h"
#include "core/Schema.h"
#include "core/TableObject.h"
#include "domain/documents/BillTypeFilter.h"
#include "domain/documents/LineTable.h"

#include <QSqlQuery>

QStringList DetailQueryColumns(DbConnection& conn) {
    const Dialect& d = conn.dialect();
    // The FieldShow rows for the line table, in ShowID order, give the grid layout's column names.
    QSqlQuery q = conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                                .arg(d.quote(QStringLiteral("Field")), d.quote(QStringLiteral("FieldShow")),
                                     d.quote(QStringLiteral("TableName")), d.quote(QStringLiteral("ShowID"))),
                            {LineTable::Name});
    const TableDef* lines = Schema::table(LineTable::Name);
    QStringList columns;
    while (q.next()) {
        // Names are trimmed and resolved through the schema; unknown names, the two columns the
        // document supplies and repeats of a schema name are skipped.
        const ColumnDef* c = lines->column(q.value(0).toString().trimmed());
        if (!c || c->name.compare(kDetailCounterparty, Qt::CaseInsensitive) == 0 ||
            c->name.compare(kDetailBillCode, Qt::CaseInsensitive) == 0 || columns.contains(c->name))
            continue;
        columns << c->name;
    }
    return columns;
}

DetailQueryStatement BuildDetailQuery(DbConnection& conn, const DetailQueryRequest& r) {
    DetailQueryStatement s;
    const std::optional<QString> type = BillTypeOfText(r.typeText);
    // Requests are refused in a fixed order: type, name length, missing dates, reversed dates,
    // then no columns; only the last check reads the database.
    if (!type) {
        s.refusal = QStringLiteral("单据类型“%1”不是可选的类型，请从列表中选择“客户询价单”、“问询供应单”、"
                                   "“供应报价单”、“客户报价单”或“所有单据”。")
                        .arg(r.typeText);
        return s;
    }
    if (r.name.size() > kDetailNameMaxLength) {
        s.refusal = QStringLiteral("名称过长（%1 个字），最多 %2 个字，请缩短后再查询。")
                        .arg(r.name.size())
                        .arg(kDetailNameMaxLength);
        return s;
    }
    if (!r.begin.isValid() || !r.end.isValid()) {
        s.refusal = QStringLiteral("请输入查询期间的开始日期和结束日期。");
        return s;
    }
    if (r.end < r.begin) {
        s.refusal = QStringLiteral("查询期间的结束日期早于开始日期，请重新设置期间。");
        return s;
    }
    const QStringList columns = DetailQueryColumns(conn);
    if (columns.isEmpty()) {
        s.refusal = QStringLiteral("栏目设置中没有单据明细（T_BillDetail）的栏目，无法查询。");
        return s;
    }

    const Dialect& d = conn.dialect();
    auto q = [&d](const QString& name) { return d.quote(name); };
    const TableDef* bills = Schema::table(QStringLiteral("T_Bill"));
    const TableDef* lines = Schema::table(LineTable::Name);
    QStringList select{
        QStringLiteral("a.%1 AS %1").arg(q(kDetailBillCode)),
        QStringLiteral("a.%1 AS %1").arg(q(kDetailCounterparty)),
        QStringLiteral("a.%1 AS %2").arg(q(QStringLiteral("ValidityDate")), q(kDetailBillValidity))};
    // Kinds are keyed by lower-case result name; the validity date is selected under an alias, so
    // its kind is set to Date directly.
    s.kinds.insert(kDetailBillCode.toLower(), bills->column(kDetailBillCode)->kind);
    s.kinds.insert(kDetailCounterparty.toLower(), bills->column(kDetailCounterparty)->kind);
    s.kinds.insert(kDetailBillValidity.toLower(), ColumnKind::Date);
    for (const QString& c : columns) {
        select << QStringLiteral("b.%1 AS %1").arg(q(c));
        s.kinds.insert(c.toLower(), lines->column(c)->kind);
    }

    // The end bound is the day after the end date, exclusive: a document valid until some time on
    // the end day belongs to the period.
    const PeriodBounds period = WholeDays(r.begin, r.end);
    QString sql = QStringLiteral("SELECT %1 FROM %2 a JOIN %3 b ON a.%4 = b.%4 WHERE a.%5 >= ?")
                      .arg(select.join(QStringLiteral(", ")), q(QStringLiteral("T_Bill")), q(LineTable::Name),
                           q(LineTable::Code), q(QStringLiteral("ValidityDate")));
    // Values are appended in placeholder order: start date, optional end bound, optional type,
    // optional pattern.
    s.values << d.dateParam(period.from);
    // When WholeDays gives no end bound, the period has no upper limit.
    if (period.before) {
        sql += QStringLiteral(" AND a.%1 < ?").arg(q(QStringLiteral("ValidityDate")));
        s.values << d.dateParam(*period.before);
    }
    // An empty type stands for all documents and adds no filter.
    if (!type->isEmpty()) {
        sql += QStringLiteral(" AND a.%1 = ?").arg(q(QStringLiteral("Identifier")));
        s.values << *type;
    }
    if (!r.name.isEmpty()) {
        const QString column = r.kind == DetailQueryKind::Goods
                                   ? QStringLiteral("b.") + q(QStringLiteral("GoodsName"))
                                   : QStringLiteral("a.") + q(kDetailCounterparty);
        // The text is escaped for LIKE and wrapped in %, so "50%" matches those three characters
        // anywhere instead of acting as a wildcard.
        sql += QStringLiteral(" AND %1 %2 ? ESCAPE '\\'").arg(column, d.likeOperator());
        s.values << u'%' + Dialect::likeLiteral(r.name) + u'%';
    }
    // No order: sorting a large result in the database costs more than the read, and the grid
    // sorts the loaded rows itself.
    s.sql = sql;
    return s;
}

QString RunDetailQuery(TableObject& table, const DetailQueryRequest& request) {
    const DetailQueryStatement s = BuildDetailQuery(*table.connection(), request);
    // A refused request returns before close(), so the table keeps whatever rows it held.
    if (!s.refusal.isEmpty())
        return s.refusal;
    table.close();
    table.setTypedSql(s.sql, s.values, s.kinds);
    table.open();
    return {};
}
