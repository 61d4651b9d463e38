/*
 * Keeps the stored amount (TMoney) of T_BillDetail lines in step with CalcLineAmount. setUp makes
 * the amount read-only in a TableObject and recalculates it whenever a record is stored. amountOf
 * builds a row as wide as the schema from the given columns for a single calculation.
 * fillEmptyAmounts first reads and computes every line with a null amount, then writes the results
 * back, all inside one TransactionGuard.
 */
#include "LineTable.h"

#include "LineAmount.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Schema.h"
#include "core/TableObject.h"
#include "core/TransactionGuard.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace LineTable {

void setUp(TableObject& lines) {
    lines.setReadOnlyField(Amount, true);
    lines.onCalcStored = [](RecordView& line) { CalcLineAmount(line); };
}

// Columns are matched case-insensitively to schema positions built once; values beyond the shorter
// of the two lists are ignored. For example, {"billcode", "TNumber"} fills two slots and leaves
// the rest null.
QVariant amountOf(const QStringList& columns, const QVariantList& values) {
    // The module sees a whole line: every column of the table, those not given empty.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> out;
        const TableDef* table = Schema::table(Name);
        for (const ColumnDef& c : table->columns)
            out.insert(c.name.toLower(), int(out.size()));
        return out;
    }();
    QVector<QVariant> row(index.size());
    for (int i = 0; i < columns.size() && i < values.size(); ++i) {
        const int at = index.value(columns[i].toLower(), -1);
        if (at < 0)
            throw DatabaseError(QStringLiteral("单据明细表没有栏目 %1。").arg(columns[i]));
        row[at] = values[i];
    }
    // The amount slot is emptied even when the caller gave one, so without the module the result
    // is empty.
    const int amount = index.value(Amount.toLower());
    row[amount] = QVariant();
    RecordView line(index, row);
    CalcLineAmount(line);
    return row.value(amount);
}

int fillEmptyAmounts(DbConnection& conn, const QString& billCode) {
    // Returns 0 without opening a unit of work or reading any line.
    if (!LineAmountModuleAvailable())
        return 0;
    const Dialect& d = conn.dialect();
    const QString id = d.quote(QStringLiteral("ID"));
    const QString amount = Schema::quotedColumn(d, Name, Amount);
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2 IS NULL").arg(d.quote(Name), amount);
    QVariantList values;
    if (!billCode.isEmpty()) {
        sql += QStringLiteral(" AND %1 = ?").arg(Schema::quotedColumn(d, Name, Code));
        values << billCode;
    }
    TransactionGuard work(conn);
    // Ordered by ID, so lines are computed in a stable order.
    QSqlQuery read = conn.exec(sql + QStringLiteral(" ORDER BY ") + id, values);
    const QSqlRecord record = read.record();
    // The positions come from the result's own field names, since SELECT * takes its column order
    // from the database.
    QHash<QString, int> index;
    for (int i = 0; i < record.count(); ++i)
        index.insert(record.fieldName(i).toLower(), i);
    const int idField = index.value(QStringLiteral("id"), -1);
    const int amountField = index.value(Amount.toLower(), -1);
    if (idField < 0 || amountField < 0)
        throw DatabaseError(QStringLiteral("单据明细表缺少 ID 或 TMoney 栏目。"));
    QVector<std::pair<qint64, double>> filled;
    QVector<QVariant> row(record.count());
    // One buffer is reused; every slot is overwritten for each line.
    while (read.next()) {
        for (int i = 0; i < row.size(); ++i)
            row[i] = read.value(i);
        RecordView line(index, row);
        try {
            CalcLineAmount(line);
        } catch (const DatabaseError&) {
            continue; // shown and refused when the line is edited
        }
        // A line the module leaves empty is neither written nor counted.
        if (!row[amountField].isNull())
            filled.push_back({row[idField].toLongLong(), row[amountField].toDouble()});
    }
    // Releases the read result before the updates run on the same connection.
    read.finish();
    // The amount only: the line's own values are untouched, so a station editing it meanwhile is not
    // refused; a line another station filled meanwhile is left as it is.
    QSqlQuery write = conn.prepare(
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %2 IS NULL").arg(d.quote(Name), amount, id));
    // The count returned is the lines computed, including any the IS NULL condition then skips.
    for (const auto& [line, value] : std::as_const(filled)) {
        write.bindValue(0, value);
        write.bindValue(1, line);
        conn.execPrepared(write);
    }
    work.commit();
    return int(filled.size());
}

} // namespace LineTable
