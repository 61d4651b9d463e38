/*
 * Builds the import of sheet rows into a table as one all-or-nothing unit of work. targetOf turns
 * the request's map into parallel lists of fields, sheet columns, column definitions and captions.
 * RunImport reads each non-blank row, converts every mapped cell with convert, and checks the name
 * and code against stored codes and earlier sheet rows. generateCodes then fills codes left empty.
 * Any failure returns before anything is written; otherwise BulkInsert stores the rows and both it
 * and the transaction are committed. LoadMappingRows, SaveMappingHeading and BuildImportMap keep
 * the FieldShow mapping that the request's map is built from.
 */
#include "domain/maintenance/ImportRules.h"

#include "core/BulkInsert.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Numbering.h"
#include "core/Schema.h"
#include "core/TransactionGuard.h"
#include "core/Workbook.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QSqlQuery>
#include <cmath>
#include <optional>

namespace {

// targetOf refuses a table without Code and Name columns; Type is read only for T_Goods, where it
// names the series of a generated code.
const QString kCode = QStringLiteral("Code");
const QString kName = QStringLiteral("Name");
const QString kType = QStringLiteral("Type");

// The cell text as a value of the column's kind; nullopt (and the reason) when it is not one.
std::optional<QVariant> convert(const ColumnDef& column, const QString& text, QString* reason) {
    // An empty cell is a null value of any kind and never fails here; whether a field may be empty
    // (name, code) is decided by RunImport.
    if (text.isEmpty())
        return QVariant();
    // A formula that failed shows its error value; stored as a name or a category it would look like
    // data.
    static const QStringList errorValues{"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                         "#NAME?", "#NUM!",   "#N/A",    "#GETTING_DATA"};
    if (errorValues.contains(text)) {
        *reason = QStringLiteral("“%1”是公式的错误值").arg(text);
        return std::nullopt;
    }
    // With the C locale the reading does not depend on the system's locale settings.
    const QLocale c = QLocale::c();
    bool ok = false;
    switch (column.kind) {
    case ColumnKind::Text:
    case ColumnKind::Memo:
        // A size of 0 or less sets no limit; the length is QString::size, so with size 10 an
        // 11-character text fails.
        if (column.size > 0 && text.size() > column.size) {
            *reason = QStringLiteral("文字超过 %1 个字符").arg(column.size);
            return std::nullopt;
        }
        return text;
    case ColumnKind::Number: {
        // Full-width digits and signs, as a Chinese input method in full-width mode types them.
        const double v = c.toDouble(text.normalized(QString::NormalizationForm_KC), &ok);
        // "inf" and "nan" read as numbers, but no price or amount is one.
        if (ok && std::isfinite(v))
            return v;
        *reason = QStringLiteral("“%1”不是数字").arg(text);
        return std::nullopt;
    }
    case ColumnKind::Integer: {
        // NFKC turns full-width digits and signs into their ASCII forms, so "１２" reads as 12.
        const qlonglong v = c.toLongLong(text.normalized(QString::NormalizationForm_KC), &ok);
        if (ok)
            return v;
        *reason = QStringLiteral("“%1”不是整数").arg(text);
        return std::nullopt;
    }
    case ColumnKind::Date: {
        // A text starting with an ISO date, such as a date followed by a time, is read by its
        // first ten characters; otherwise yyyy/M/d is tried, where month and day may have one or
        // two digits.
        QDate d = QDate::fromString(text.left(10), Qt::ISODate);
        if (!d.isValid())
            d = QDate::fromString(text, QStringLiteral("yyyy/M/d"));
        if (d.isValid())
            return d;
        *reason = QStringLiteral("“%1”不是日期").arg(text);
        return std::nullopt;
    }
    case ColumnKind::Boolean: {
        // Lower-casing lets "TRUE" or "False" through; the Chinese words are unaffected by it.
        const QString t = text.toLower();
        if (t == QStringLiteral("1") || t == QStringLiteral("true") || t == QStringLiteral("是"))
            return true;
        if (t == QStringLiteral("0") || t == QStringLiteral("false") || t == QStringLiteral("否"))
            return false;
        *reason = QStringLiteral("“%1”不是“是”或“否”").arg(text);
        return std::nullopt;
    }
    // An Identity column ends in the refusal below, as a failure of the row rather than an
    // exception.
    case ColumnKind::Identity:
        break;
    }
    *reason = QStringLiteral("此列不能导入");
    return std::nullopt;
}

// The columns the rows are stored in: the first map entry of each field, checked against the table.
struct Target {
    QStringList fields;
    QList<int> sheetColumns; // 0 for a column filled by the import itself (a generated code)
    QList<const ColumnDef*> defs;
    QStringList captions;
    // Case-insensitive, so a map field "code" finds kCode; the index addresses all four parallel
    // lists alike.
    int indexOf(const QString& field) const {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

// Throws before any row is read, so a bad map stores nothing and reports no row failures.
Target targetOf(const ImportRequest& request) {
    const TableDef* table = Schema::table(request.table);
    if (!table || !table->column(kCode) || !table->column(kName))
        throw ImportError(QStringLiteral("不能向表“%1”导入数据。").arg(request.table));
    Target t;
    for (const ImportMapEntry& e : request.map) {
        // The comparison ignores case, while the stored name is c->name, the table's own spelling.
        if (t.indexOf(e.field) >= 0)
            continue; // a later column with the same heading: the first one is imported
        const ColumnDef* c = table->column(e.field);
        if (!c || c->kind == ColumnKind::Identity || c->name == kRowVersion)
            throw ImportError(QStringLiteral("程序字段“%1”（%2）不是表“%3”中可以导入的列，请检查字段映射。")
                                  .arg(e.name, e.field, request.table));
        t.fields << c->name;
        t.sheetColumns << e.column;
        t.defs << c;
        t.captions << (e.name.isEmpty() ? c->name : e.name);
    }
    if (t.fields.isEmpty())
        throw ImportError(QStringLiteral(
            "没有一个程序字段对应到工作表第一行的标题，没有可以导入的数据。请先设置字段映射。"));
    // Appending Code whenever it is unmapped keeps RunImport's code index at 0 or above; its sheet
    // column 0 yields an empty text, so the row's code is either generated or reported as empty.
    if (t.indexOf(kCode) < 0) { // filled by the generator, or reported empty
        t.fields << kCode;
        t.sheetColumns << 0;
        t.defs << table->column(kCode);
        t.captions << QStringLiteral("编码");
    }
    return t;
}

struct PendingRow {
    int sheetRow = 0;
    QVariantList values;
};

// Read inside RunImport's unit of work, before any row, so a sheet code equal to a stored one
// fails before anything is written; Schema::table is not null here because targetOf checked it
// first.
QSet<QString> storedCodes(DbConnection& conn, const QString& table) {
    const Dialect& d = conn.dialect();
    QSqlQuery q = conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL")
                                .arg(d.quote(kCode), d.quote(Schema::table(table)->name)));
    QSet<QString> codes;
    while (q.next())
        codes.insert(q.value(0).toString());
    return codes;
}

// Numbers the rows left without a code, each series continuing from its first look-up, past every
// code already stored or typed in the sheet.
void generateCodes(DbConnection& conn, const QString& table, const Target& t, QList<PendingRow>& rows,
                   const QList<int>& needCode, QSet<QString>& taken, QList<RowFailure>& failures) {
    // Never -1, since targetOf adds the Code column when the map lacks it.
    const int code = t.indexOf(kCode);
    const int type = t.indexOf(kType);
    // For goods the series is the row's Type value; for any other table every row uses the empty
    // series key and so shares one counter.
    const bool goods = table.compare(QStringLiteral("T_Goods"), Qt::CaseInsensitive) == 0;
    QHash<QString, QString> last; // series -> the last code given
    for (int i : needCode) {
        PendingRow& row = rows[i];
        QString series;
        if (goods) {
            series = type < 0 ? QString() : row.values[type].toString();
            if (series.isEmpty()) {
                failures << RowFailure{row.sheetRow, type < 0 ? QStringLiteral("类别") : t.captions[type],
                                       QStringLiteral("类别为空，无法生成货物编码")};
                continue;
            }
        }
        try {
            QString next;
            // Only the first code of a series comes from the database look-up; each later one
            // steps from the last code given, so a series is numbered in sheet order without a
            // look-up per row.
            if (last.contains(series))
                next = NextCodeInSeries(last.value(series), 5);
            else
                next = goods ? GetNewGoodsCode(conn, series, table, kCode)
                             : GetNewContactCode(conn, table, QStringLiteral("WL"));
            // taken holds stored codes and, merged in by RunImport just before this call, the
            // codes typed in the sheet, so a generated code skips both.
            while (taken.contains(next))
                next = NextCodeInSeries(next, 5);
            taken.insert(next);
            last.insert(series, next);
            row.values[code] = next;
        } catch (const InvalidSerialError& e) {
            failures << RowFailure{row.sheetRow, t.captions[code], QString::fromStdString(e.what())};
        }
    }
}

} // namespace

// Only rows with Show = 1 of the given table, ordered by ShowID and then ID; Remark is the heading
// chosen for the field.
QList<MappingRow> LoadMappingRows(DbConnection& conn, const QString& table) {
    const Dialect& d = conn.dialect();
    QSqlQuery q =
        conn.exec(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = 1 AND %7 = ? ORDER BY %8, %1")
                      .arg(d.quote(QStringLiteral("ID")), d.quote(QStringLiteral("Name")),
                           d.quote(QStringLiteral("Field")), d.quote(QStringLiteral("Remark")),
                           d.quote(QStringLiteral("FieldShow")), d.quote(QStringLiteral("Show")),
                           d.quote(QStringLiteral("TableName")), d.quote(QStringLiteral("ShowID"))),
                  {table});
    QList<MappingRow> rows;
    while (q.next())
        rows << MappingRow{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toString()};
    return rows;
}

void SaveMappingHeading(DbConnection& conn, int id, const QString& heading) {
    // The heading is kept in Remark, the column LoadMappingRows reads back as the row's remark.
    const Dialect& d = conn.dialect();
    // The version moves on, so a grid-layout editor holding the row sees that it changed.
    conn.exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = %3 + 1 WHERE %4 = ?")
                  .arg(d.quote(QStringLiteral("FieldShow")), d.quote(QStringLiteral("Remark")),
                       d.quote(kRowVersion), d.quote(QStringLiteral("ID"))),
              {heading, id});
}

QList<ImportMapEntry> BuildImportMap(const QList<MappingRow>& rows, const QStringList& headings) {
    QList<ImportMapEntry> map;
    for (const MappingRow& row : rows) {
        if (row.remark.isEmpty())
            continue;
        // Headings are compared exactly, case included; a heading found in two columns gives two
        // entries for the field, of which targetOf imports the first.
        for (int c = 0; c < headings.size(); ++c)
            if (headings[c] == row.remark)
                map << ImportMapEntry{row.field, row.name, c + 1};
    }
    return map;
}

ImportOutcome RunImport(DbConnection& conn, const ImportRequest& request, const SheetData& sheet,
                        TaskProgress* progress, const std::function<void(int)>& onStored) {
    const Target t = targetOf(request);
    const int code = t.indexOf(kCode);
    const int name = t.indexOf(kName);
    ImportOutcome outcome;
    // Opened before the stored codes are read, so the checks and the insert share one unit of
    // work; any return without work.commit() leaves nothing written.
    TransactionGuard work(conn);
    QSet<QString> taken = storedCodes(conn, request.table);
    QHash<QString, int> sheetCodes; // code -> the sheet row that has it first
    QList<PendingRow> rows;
    QList<int> needCode;
    // Row 1 holds the headings, so data starts at sheet row 2; sheet.rows is indexed from 0, hence
    // r - 1.
    for (int r = 2; r <= sheet.rows.size(); ++r) {
        if (SheetData::isBlank(sheet.rows[r - 1]))
            continue;
        ThrowIfCancelled(progress);
        PendingRow row{r, {}};
        for (int i = 0; i < t.fields.size(); ++i) {
            const QString text =
                t.sheetColumns[i] > 0 ? sheet.cell(r, t.sheetColumns[i]).trimmed() : QString();
            QString reason;
            // A failing cell adds a failure but the row still gets a null value and is checked
            // further, so one run reports every bad cell of every row.
            const std::optional<QVariant> value = convert(*t.defs[i], text, &reason);
            if (!value)
                outcome.failures << RowFailure{r, t.captions[i], reason};
            row.values << value.value_or(QVariant());
        }
        // An unmapped Name column fails every row under the caption 名称.
        if (name < 0 || row.values[name].toString().isEmpty())
            outcome.failures << RowFailure{r, name < 0 ? QStringLiteral("名称") : t.captions[name],
                                           QStringLiteral("名称为空")};
        const QString rowCode = row.values[code].toString();
        // Checks run in order: empty, already stored, then an earlier sheet row. A code X, not
        // stored, in rows 3 and 7: row 3 claims it and row 7 fails as a duplicate of row 3.
        if (rowCode.isEmpty()) {
            // needCode holds the row's position in rows, not its sheet row; every row is kept in
            // rows, failed or not.
            if (request.generateCodes)
                needCode << int(rows.size());
            else
                outcome.failures << RowFailure{r, t.captions[code], QStringLiteral("编码为空")};
        } else if (taken.contains(rowCode)) {
            outcome.failures << RowFailure{r, t.captions[code],
                                           QStringLiteral("编码“%1”已经存在").arg(rowCode)};
        } else if (sheetCodes.contains(rowCode)) {
            outcome.failures << RowFailure{
                r, t.captions[code],
                QStringLiteral("编码“%1”与第 %2 行重复").arg(rowCode).arg(sheetCodes.value(rowCode))};
        } else {
            sheetCodes.insert(rowCode, r);
        }
        rows << row;
    }
    // Sheet codes join taken only after all rows are read, so the duplicate check above compares
    // sheet codes with stored codes only.
    for (auto it = sheetCodes.cbegin(); it != sheetCodes.cend(); ++it)
        taken.insert(it.key());
    generateCodes(conn, request.table, t, rows, needCode, taken, outcome.failures);
    // stable_sort keeps each row's own failures in the order they were found, and puts the
    // code-generation failures among their rows.
    if (!outcome.failures.isEmpty()) {
        std::stable_sort(outcome.failures.begin(), outcome.failures.end(),
                         [](const RowFailure& a, const RowFailure& b) { return a.row < b.row; });
        return outcome; // nothing was written; the unit of work rolls back
    }

    // Reached only when no row failed, so the insert sees only converted, checked rows.
    BulkInsert bulk(conn, request.table, t.fields);
    for (const PendingRow& row : rows) {
        try {
            bulk.append(row.values);
        } catch (const DatabaseError& e) {
            // A lost connection leaves RunImport as a DatabaseError; any other refusal becomes one
            // failure of this row and returns without a commit.
            if (e.isConnectionLost())
                throw;
            // Refused by the database itself (a code another station has just stored): every row
            // appended so far is rolled back with it. The user reads why in Chinese, not the engine's
            // own text.
            if (e.isUniqueViolation())
                outcome.failures << RowFailure{
                    row.sheetRow, t.captions[code],
                    QStringLiteral("编码“%1”刚被其他工作站保存").arg(row.values[code].toString())};
            else
                outcome.failures << RowFailure{row.sheetRow, QString(), e.summary()};
            return outcome;
        }
        // Called after every appended row with the running count, before the cancellation check.
        if (onStored)
            onStored(bulk.count());
        ThrowIfCancelled(progress);
    }
    // The bulk insert is committed before the transaction, and the count is read only after both
    // succeed.
    bulk.commit();
    work.commit();
    outcome.stored = bulk.count();
    return outcome;
}

// The same fixed text for every cause of failure.
QString ImportFailedMessage() {
    return QStringLiteral("导入操作失败，请尝试遵循一下步骤解决问题：\r\n\r\n1、确保Excel文件中，目标工作表的"
                          "名称为“Sheet1”；\r\n"
                          "2、确保“名称”、“编号”等字段的非空性、唯一性；\r\n3、确保各个字段的数据类型匹配，避"
                          "免文本及数字混淆；\r\n"
                          "4、确保字段映射的设置是合法的；\r\n5、联系软件供应商，我们会提供必要的帮助。");
}
