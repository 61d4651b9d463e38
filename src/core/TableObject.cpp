/*
 * Keeps the rows of a table or a query loaded in a RowStore, and shows them through m_visible, a
 * list of store row indexes after filtering and sorting; m_cur is a position in that list. An edit
 * works on m_work, a copy of one store row (m_workSource), which post writes with INSERT or
 * UPDATE, checking RowVersion, and then stores back into the loaded rows without reading the table
 * again. A detail dataset follows its master's currentChanged signal and reloads its lines, while
 * the master saves the detail's pending line in the same transaction as its own row. aboutToReset
 * and reset bracket every change to the row set, and m_generation counts those changes so that a
 * rollback hook can tell whether a posted row still stands where it was.
 */
#include "TableObject.h"

#include "BulkInsert.h"
#include "DatabaseError.h"
#include "DbConnection.h"
#include "Schema.h"
#include "SqliteRowReader.h"
#include "TransactionGuard.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Used for columns that neither the schema nor a typed query describes; any type not listed here,
// such as a string or a byte array, counts as text.
ColumnKind kindOfMetaType(int typeId) {
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ColumnKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ColumnKind::Number;
    case QMetaType::Bool:
        return ColumnKind::Boolean;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return ColumnKind::Date;
    default:
        return ColumnKind::Text;
    }
}

// Memo counts as text for size checks, database LIKE conditions and locate.
bool isTextKind(ColumnKind k) {
    return k == ColumnKind::Text || k == ColumnKind::Memo;
}

// An identity column compares as a number.
bool isNumericKind(ColumnKind k) {
    return k == ColumnKind::Integer || k == ColumnKind::Number || k == ColumnKind::Identity;
}

// <0, 0, >0 like strcmp; nulls sort first.
int compareValues(ColumnKind kind, const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs) {
    // Two nulls are equal, and a null comes before any value.
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Numeric kinds compare as doubles, so 10 comes after 9 (as text "10" would come first) and an
    // integer 2 equals a number 2.0.
    if (isNumericKind(kind)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (kind == ColumnKind::Date) {
        // Both sides go through fromEngine, so a date held as text and one held as a QDateTime
        // compare by their time.
        const QDateTime x = Dialect::fromEngine(kind, a).toDateTime(),
                        y = Dialect::fromEngine(kind, b).toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (kind == ColumnKind::Boolean)
        return int(a.toBool()) - int(b.toBool());
    // Any other kind compares as text with the given case sensitivity.
    return a.toString().compare(b.toString(), cs);
}

} // namespace

// An unknown field gives an invalid value instead of throwing; names are matched in lower case
// through the shared index.
QVariant RecordView::value(const QString& field) const {
    const auto it = m_index.constFind(field.toLower());
    return it == m_index.constEnd() ? QVariant() : m_values.value(*it);
}

void RecordView::setValue(const QString& field, const QVariant& value) {
    const auto it = m_index.constFind(field.toLower());
    if (it == m_index.constEnd())
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(field));
    m_values[*it] = value;
}

// The connection is kept as a plain pointer and used on every read and write, so it must outlive
// this object.
TableObject::TableObject(DbConnection* connection, const QString& tableName, QObject* parent)
    : QObject(parent), m_conn(connection), m_table(tableName) {}

void TableObject::setSql(const QString& sql) {
    // Plain SQL drops the values and kinds of any earlier typed SQL, so the next load goes through
    // the driver, and buildFields makes every field read-only.
    m_sql = sql;
    m_sqlValues.clear();
    m_sqlKinds.clear();
}

void TableObject::setTypedSql(const QString& sql, const QVariantList& values,
                              const QHash<QString, ColumnKind>& kinds) {
    // With kinds given, load may read through SqliteRowReader, provided every column the query
    // returns has a kind in this hash, keyed by lower-case name.
    m_sql = sql;
    m_sqlValues = values;
    m_sqlKinds = kinds;
}

void TableObject::setParam(const QString& name, const QVariant& value) {
    // The name always begins with ':' and is matched without regard to case, so "code" and ":Code"
    // share one entry. The pairs go to the driver read in load.
    const QString key = name.startsWith(u':') ? name : u':' + name;
    for (auto& p : m_params) {
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    m_params.push_back({key, value});
}

void TableObject::addCalculatedField(const QString& name, ColumnKind kind) {
    // A calculated field comes after the columns read, is read-only, is kept in variant storage
    // and is never written to the database.
    m_extraFields.push_back({name, kind, true, true});
}

void TableObject::setCalculatedColumn(const QString& name) {
    // Marks a column the read returns as calculated; it takes effect at the next buildFields.
    m_calculatedColumns << name.toLower();
}

void TableObject::setReadOnlyField(const QString& name, bool readOnly) {
    // Remembered for the next buildFields and applied now when the field exists. A calculated or
    // identity field stays read-only whatever is passed.
    m_readOnly.insert(name.toLower(), readOnly);
    const int i = fieldIndex(name);
    if (i >= 0)
        m_fields[i].readOnly = readOnly || m_fields[i].calculated || m_fields[i].kind == ColumnKind::Identity;
}

void TableObject::buildFields(const QStringList& names, const QVector<int>& types) {
    m_fields.clear();
    m_index.clear();
    // Schema columns are looked up only when the dataset reads a table; a query's columns are
    // never matched to the schema.
    const TableDef* def = m_sql.isEmpty() ? Schema::table(m_table) : nullptr;
    for (int i = 0; i < names.size(); ++i) {
        FieldInfo f;
        const ColumnDef* col = def ? def->column(names[i]) : nullptr;
        const auto typed = m_sqlKinds.constFind(names[i].toLower());
        f.name = col ? col->name : names[i];
        // The kind comes from the schema column first, then from the typed query's kinds, then
        // from the driver's type.
        f.kind = col ? col->kind : typed != m_sqlKinds.cend() ? *typed : kindOfMetaType(types[i]);
        // An ID column that the schema does not list still counts as an identity when a table is
        // read, so it is never written and the row can be identified.
        if (!col && f.name.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0 && m_sql.isEmpty())
            f.kind = ColumnKind::Identity;
        f.calculated = m_calculatedColumns.contains(f.name.toLower());
        // Every field of a query is read-only; an identity or calculated field is read-only in any
        // dataset.
        f.readOnly = f.kind == ColumnKind::Identity || !m_sql.isEmpty() || f.calculated ||
                     m_readOnly.value(f.name.toLower());
        m_fields.push_back(f);
    }
    for (const FieldInfo& f : m_extraFields)
        m_fields.push_back(f);
    // Keys are lower-case, so lookups ignore case. A name that occurs twice maps to its last
    // position, since insert replaces the value.
    for (int i = 0; i < m_fields.size(); ++i)
        m_index.insert(m_fields[i].name.toLower(), i);
}

void TableObject::load() {
    QString sql = m_sql;
    QVariantList positional = m_sqlValues;
    // A table read is SELECT * with an optional master link and database filter, ordered by ID for
    // schema tables so that rows come in the order they were added.
    if (sql.isEmpty()) {
        const Dialect& d = m_conn->dialect();
        sql = QStringLiteral("SELECT * FROM ") + d.quote(m_table);
        QStringList where;
        if (m_master) {
            where << d.quote(m_detailField) + QStringLiteral(" = ?");
            // The master's value is bound as text, and it comes before any values of the database
            // filter, in the same order as the '?' marks.
            positional << m_master->value(m_masterField).toString();
        }
        if (m_filterInDatabase) {
            // databaseCondition appends its LIKE patterns to positional in the order of its marks.
            const QString condition = databaseCondition(positional);
            if (!condition.isEmpty())
                where << condition;
        }
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        if (Schema::table(m_table))
            sql += QStringLiteral(" ORDER BY ") + d.quote(QStringLiteral("ID"));
    }
    // The row is copied out, calculated and written back by storeRow, which touches only the cells
    // the hook changed.
    auto calcRow = [this](int r) {
        QVector<QVariant> row = m_rows.row(r);
        try {
            calc(row);
        } catch (const DatabaseError&) {
            // A row whose calculation fails (an amount beyond what the hook can hold) is still shown,
            // its calculated values as the hook left them; a change typed into it reports the failure.
        }
        storeRow(r, row);
    };
    auto resetStore = [this] {
        QVector<RowStore::Storage> storage;
        for (const FieldInfo& f : std::as_const(m_fields))
            storage << (f.calculated ? RowStore::Storage::Variant : RowStore::storageOf(f.kind));
        clearWork();
        m_rows.reset(storage);
        // Dropping the work row and counting a new generation make any rollback hook registered
        // earlier reload instead of restoring into rows that are gone.
        ++m_generation;
    };
    // A table's rows on the embedded file are read straight into the store. Anything it cannot do
    // falls back to the driver, which also reports the error.
    const bool typedSql = !m_sql.isEmpty() && !m_sqlKinds.isEmpty();
    // The direct read is tried only for schema tables and typed queries, where every column's kind
    // is known before any row is read.
    if ((m_sql.isEmpty() && Schema::table(m_table)) || typedSql) {
        SqliteRowReader reader(*m_conn, sql, positional);
        const QStringList names = reader.usable() ? reader.columnNames() : QStringList();
        // Only columns the program knows get their kind from it; the driver types any other one.
        const TableDef* def = typedSql ? nullptr : Schema::table(m_table);
        // One column without a known kind sends the whole read to the driver; otherwise
        // buildFields below would have to treat it as text.
        const bool known = std::all_of(names.begin(), names.end(), [this, def](const QString& n) {
            return def ? def->column(n) != nullptr : m_sqlKinds.contains(n.toLower());
        });
        if (reader.usable() && known) {
            // The types passed are never consulted, because each column here takes its kind from
            // the schema or from the typed kinds.
            buildFields(names, QVector<int>(names.size(), QMetaType::QString));
            resetStore();
            // A read that fails part way falls through to the driver read, which builds the fields
            // and the store again from nothing.
            if (reader.readAll(m_rows, onCalcFields ? std::function<void(int)>(calcRow) : nullptr))
                return;
        }
    }

    QSqlQuery q = m_conn->exec(sql, positional, m_params);
    const QSqlRecord rec = q.record();
    QStringList names;
    QVector<int> types;
    for (int i = 0; i < rec.count(); ++i) {
        names << rec.fieldName(i);
        types << rec.field(i).metaType().id();
    }
    buildFields(names, types);
    resetStore();
    // Only the columns of the result are copied; calculated fields after them stay null until
    // calcRow fills them.
    const int stored = rec.count();
    while (q.next()) {
        const int r = m_rows.appendRow();
        for (int i = 0; i < stored; ++i)
            m_rows.setValue(r, i, q.value(i));
        if (onCalcFields)
            calcRow(r);
    }
}

void TableObject::storeRow(int src, const QVector<QVariant>& row) {
    // Only cells that differ are written, and a null against a non-null counts as a change even
    // where the two variants compare equal. The loop stops at the shorter of the row and the
    // store.
    for (int i = 0; i < row.size() && i < m_rows.columnCount(); ++i) {
        const QVariant now = m_rows.value(src, i);
        if (now.isNull() != row[i].isNull() || now != row[i])
            m_rows.setValue(src, i, row[i]);
    }
}

QVariant TableObject::cell(int src, int i) const {
    // The row being edited is read from the work copy, so views show typed values before they are
    // posted.
    if (src == m_workSource && i < m_work.size())
        return m_work[i];
    return m_rows.value(src, i);
}

int TableObject::currentSource() const {
    // Maps the current visible position to its store row; -1 when nothing is current.
    return m_cur >= 0 && m_cur < m_visible.size() ? m_visible[m_cur] : -1;
}

QVector<QVariant>& TableObject::workRow() {
    // Throws unless an append or an edit has set up a work row.
    if (m_workSource < 0)
        throw DatabaseError(QStringLiteral("%1: no current record").arg(m_table));
    return m_work;
}

void TableObject::clearWork() {
    m_work.clear();
    m_workSource = -1;
}

void TableObject::open() {
    if (isActive())
        return;
    // Lines follow their header's current row, so the header is read first.
    if (m_master && !m_master->isActive())
        m_master->open();
    emit aboutToReset();
    try {
        load();
    } catch (...) {
        m_rows.clear();
        clearWork();
        m_visible.clear();
        emit reset();
        throw;
    }
    m_state = DataState::Browse;
    // -1 puts the current position on the first visible row, or on none.
    applyFilter(-1);
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged();
}

void TableObject::close() {
    if (!isActive())
        return;
    emit aboutToReset();
    m_rows.clear();
    // The new generation, together with the Inactive state, makes any pending rollback hook do
    // nothing.
    ++m_generation;
    clearWork();
    m_visible.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    m_pendingSource = -1;
    m_state = DataState::Inactive;
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged();
}

void TableObject::refresh() {
    if (!isActive()) {
        open();
        return;
    }
    // Pending detail lines are saved and this dataset's own edit is cancelled before the rows are
    // read again.
    postDetails();
    if (m_state != DataState::Browse)
        cancel();
    const int idCol = idIndex();
    // The current row's ID and position are kept so the same row can be found after the read.
    const QVariant id = idCol >= 0 ? value(idCol) : QVariant();
    const int oldPos = m_cur;
    emit aboutToReset();
    try {
        load();
    } catch (...) {
        dropLoadedRows(); // views must not count rows that are gone
        throw;
    }
    applyFilter(-1);
    int target = -1;
    if (!id.isNull()) {
        // A query may give its ID as another type than an integer.
        const bool integers = m_rows.storage(idCol) == RowStore::Storage::Integer;
        const qint64 want = id.toLongLong();
        for (int i = 0; i < m_visible.size() && target < 0; ++i) {
            const int src = m_visible[i];
            if (!m_rows.isNull(src, idCol) &&
                (integers ? m_rows.integer(src, idCol) == want : m_rows.value(src, idCol) == id))
                target = i;
        }
    }
    if (target < 0 && !m_visible.isEmpty())
        target = std::clamp(oldPos, 0, int(m_visible.size()) - 1);
    m_cur = target;
    m_bof = m_eof = m_visible.isEmpty();
    emit reset();
    emit currentChanged();
}

int TableObject::fieldIndex(const QString& name) const {
    // Lower-case lookup; -1 for an unknown name.
    return m_index.value(name.toLower(), -1);
}

QStringList TableObject::fieldNames() const {
    QStringList out;
    for (const FieldInfo& f : m_fields)
        out << f.name;
    return out;
}

QVariant TableObject::value(int i) const {
    const int src = currentSource();
    // Returns an invalid value when nothing is current or the index is out of range.
    return src >= 0 && i >= 0 && i < m_fields.size() ? cell(src, i) : QVariant();
}

QVariant TableObject::value(const QString& field) const {
    const int i = fieldIndex(field);
    // An unknown field throws only on an open dataset; a closed one has no fields and returns an
    // empty value.
    if (i < 0 && isActive())
        throw DatabaseError(QStringLiteral("%1: field '%2' not found").arg(m_table, field));
    return value(i);
}

QVariant TableObject::valueAt(int row, int i) const {
    // row is a visible position, not a store row.
    if (row < 0 || row >= m_visible.size() || i < 0 || i >= m_fields.size())
        return {};
    return cell(m_visible[row], i);
}

bool TableObject::storedIsNull(int row, int i) const {
    // Reads the loaded rows directly, so a pending edit in the work row is not seen; an
    // out-of-range cell counts as null.
    if (row < 0 || row >= m_visible.size() || i < 0 || i >= m_rows.columnCount())
        return true;
    return m_rows.isNull(m_visible[row], i);
}

QStringView TableObject::storedText(int row, int i) const {
    // Gives an empty view for a null cell and for any column not held as text.
    if (storedIsNull(row, i) || m_rows.storage(i) != RowStore::Storage::Text)
        return {};
    return m_rows.text(m_visible[row], i);
}

double TableObject::storedNumber(int row, int i) const {
    if (storedIsNull(row, i))
        return 0;
    // Integer storage is widened to double; any other storage gives 0.
    switch (m_rows.storage(i)) {
    case RowStore::Storage::Number:
        return m_rows.number(m_visible[row], i);
    case RowStore::Storage::Integer:
        return double(m_rows.integer(m_visible[row], i));
    default:
        return 0;
    }
}

qint64 TableObject::storedDateKey(int row, int i) const {
    // The key is the one DateKey made when the row was read; 0 for a null cell or a column not
    // held as a date.
    if (storedIsNull(row, i) || m_rows.storage(i) != RowStore::Storage::Date)
        return 0;
    return m_rows.integer(m_visible[row], i);
}

void TableObject::setValue(const QString& field, const QVariant& v) {
    const int i = fieldIndex(field);
    if (i < 0)
        throw DatabaseError(QStringLiteral("%1: field '%2' not found").arg(m_table, field));
    setValue(i, v);
}

void TableObject::setValue(int i, const QVariant& v) {
    // Checked in this order: the state, then read-only, then conversion to the field's kind, so a
    // refused value never reaches the work row.
    if (m_state != DataState::Insert && m_state != DataState::Edit)
        throw DatabaseError(QStringLiteral("%1: not in edit or insert state").arg(m_table));
    if (m_fields[i].readOnly)
        throw DatabaseError(
            QStringLiteral("%1: field '%2' cannot be modified").arg(m_table, m_fields[i].name));
    QVector<QVariant>& row = workRow();
    const QVariant value = Dialect::fromEngine(m_fields[i].kind, v);
    // The embedded file would keep not-a-number as a null and the server as "NaN": neither is a price.
    if (m_fields[i].kind == ColumnKind::Number && !value.isNull() && !std::isfinite(value.toDouble()))
        throw DatabaseError(QStringLiteral("“%1”不是有效的数值。").arg(v.toString()));
    row[i] = value;
    // The modified flag is what makes updateRow write this column.
    m_modified[i] = true;
    // calc fills the calculated fields, then calcStored fills the stored columns its hook derives,
    // before views are told of the change.
    calc(row);
    calcStored();
    emit rowChanged(m_cur);
}

bool TableObject::isModified(const QString& field) const {
    const int i = fieldIndex(field);
    return i >= 0 && i < m_modified.size() && m_modified[i];
}

void TableObject::calc(QVector<QVariant>& row) {
    // Without a hook the row is left as it is. The hook sees the row through the dataset's field
    // index, so it can work by field name.
    if (!onCalcFields)
        return;
    RecordView view(m_index, row);
    onCalcFields(view);
}

void TableObject::calcStored() {
    // Runs only while a work row exists; its hook computes stored columns from what was typed.
    if (!onCalcStored || (m_state != DataState::Insert && m_state != DataState::Edit))
        return;
    QVector<QVariant>& row = workRow();
    const QVector<QVariant> before = row;
    RecordView view(m_index, row);
    try {
        onCalcStored(view);
    } catch (...) {
        // before is a copy taken just before the hook, so a throwing hook undoes only its own
        // changes.
        row = before; // a refused calculation leaves the stored columns as they were
        throw;
    }
    // Every cell the hook changed is flagged modified, so updateRow writes it: a hook that sets
    // Amount from Quantity times Price marks Amount.
    for (int i = 0; i < row.size(); ++i)
        if (before[i].isNull() != row[i].isNull() || before[i] != row[i])
            m_modified[i] = true;
}

// A filter condition with its field found and its value turned into the column's form once, so
// that a million rows are tested without making a value per cell.
struct TableObject::PreparedCondition {
    FilterCondition::Op op;
    int field;
    RowStore::Storage storage;
    Qt::CaseSensitivity cs;
    QString text;
    // Stays true for IsEmpty, Contains and StartsWith, which build no target.
    bool targetNull = true;
    // Holds a boolean's 0 or 1, or a date's key.
    qint64 integer = 0;
    // Integer and number storage both compare against this double.
    double number = 0;
    QVariant target; // for calculated fields
};

QVector<TableObject::PreparedCondition> TableObject::prepare(const QList<FilterCondition>& conditions) const {
    using Op = FilterCondition::Op;
    QVector<PreparedCondition> out;
    for (const FilterCondition& c : conditions) {
        // A condition on an unknown field throws, so a misspelled filter fails when it is applied
        // rather than matching nothing.
        const int i = fieldIndex(c.field);
        if (i < 0)
            throw DatabaseError(QStringLiteral("%1: field '%2' not found").arg(m_table, c.field));
        PreparedCondition p{c.op, i, m_rows.storage(i), c.cs, {}, true, 0, 0, {}};
        // Contains and StartsWith keep the raw text, and IsEmpty needs no value; the other
        // operators convert the value to the column's kind and then into the store's form.
        if (c.op == Op::Contains || c.op == Op::StartsWith) {
            p.text = c.value.toString();
        } else if (c.op != Op::IsEmpty) {
            const ColumnKind kind = m_fields[i].kind;
            p.target = Dialect::fromEngine(kind, c.value);
            p.targetNull = p.target.isNull();
            if (!p.targetNull) {
                switch (p.storage) {
                case RowStore::Storage::Text:
                    p.text = p.target.toString();
                    break;
                case RowStore::Storage::Integer:
                case RowStore::Storage::Number:
                    p.number = p.target.toDouble();
                    break;
                case RowStore::Storage::Boolean:
                    p.integer = p.target.toBool();
                    break;
                case RowStore::Storage::Date:
                    // Turns the date into the same kind of key the store holds for date columns.
                    DateKey::fromValue(p.target, &p.integer);
                    break;
                case RowStore::Storage::Variant:
                    break;
                }
            }
        }
        out << p;
    }
    return out;
}

// A row passes only if it meets every condition; an empty list lets every row pass.
bool TableObject::rowPasses(int src, const QVector<PreparedCondition>& conditions) const {
    using Op = FilterCondition::Op;
    using S = RowStore::Storage;
    for (const PreparedCondition& c : conditions) {
        const bool null = m_rows.isNull(src, c.field);
        bool ok = false;
        switch (c.op) {
        case Op::IsEmpty:
            // A null or an empty text counts as empty; for non-text storage the value's text form
            // is tested.
            ok = null || (c.storage == S::Text ? m_rows.text(src, c.field).isEmpty()
                                               : m_rows.value(src, c.field).toString().isEmpty());
            break;
        case Op::Contains:
            ok = !null &&
                 (c.storage == S::Text ? m_rows.text(src, c.field).contains(c.text, c.cs)
                                       : m_rows.value(src, c.field).toString().contains(c.text, c.cs));
            break;
        case Op::StartsWith:
            ok = !null &&
                 (c.storage == S::Text ? m_rows.text(src, c.field).startsWith(c.text, c.cs)
                                       : m_rows.value(src, c.field).toString().startsWith(c.text, c.cs));
            break;
        default: {
            // A null on either side fails every ordering operator; Equal passes only when both
            // sides are null. NotEqual goes on, so a null against a value differs and two nulls do
            // not.
            if (c.op != Op::NotEqual && (null || c.targetNull)) {
                ok = c.op == Op::Equal && null && c.targetNull;
                break;
            }
            int r = 0;
            if (null || c.targetNull) {
                r = null == c.targetNull ? 0 : (null ? -1 : 1);
            } else {
                switch (c.storage) {
                case S::Text:
                    r = m_rows.text(src, c.field).compare(c.text, c.cs);
                    break;
                case S::Integer: {
                    // Integers are compared as doubles against the prepared number.
                    const double x = double(m_rows.integer(src, c.field));
                    r = x < c.number ? -1 : (x > c.number ? 1 : 0);
                    break;
                }
                case S::Number: {
                    const double x = m_rows.number(src, c.field);
                    r = x < c.number ? -1 : (x > c.number ? 1 : 0);
                    break;
                }
                case S::Boolean:
                case S::Date: {
                    const qint64 x = m_rows.integer(src, c.field);
                    r = x < c.integer ? -1 : (x > c.integer ? 1 : 0);
                    break;
                }
                case S::Variant:
                    // A calculated field has variant storage and compares by its field's kind.
                    r = compareValues(m_fields[c.field].kind, m_rows.value(src, c.field), c.target, c.cs);
                    break;
                }
            }
            ok = (c.op == Op::Equal && r == 0) || (c.op == Op::NotEqual && r != 0) ||
                 (c.op == Op::Less && r < 0) || (c.op == Op::LessEqual && r <= 0) ||
                 (c.op == Op::Greater && r > 0) || (c.op == Op::GreaterEqual && r >= 0);
        }
        }
        if (!ok)
            return false;
    }
    return true;
}

void TableObject::applyFilter(int keepSourceRow) {
    m_visible.clear();
    m_visible.reserve(m_rows.rowCount());
    // The dataset's filter applies only while filtering is on, while the column filter always
    // applies; both are prepared once for all rows.
    const QVector<PreparedCondition> filter =
        m_filtered && !m_filter.isEmpty() ? prepare(m_filter) : QVector<PreparedCondition>();
    const QVector<PreparedCondition> columnFilter = prepare(m_columnFilter);
    for (int i = 0; i < m_rows.rowCount(); ++i) {
        // A row being inserted stays visible even when the filters would hide it, so the edit does
        // not vanish from view.
        if (i == m_pendingSource || (rowPasses(i, filter) && rowPasses(i, columnFilter)))
            m_visible.push_back(i);
    }
    sortVisible();
    const int keep = keepSourceRow >= 0 ? int(m_visible.indexOf(keepSourceRow)) : -1;
    // The current position moves to the kept store row when it is still visible, and otherwise to
    // the first row.
    m_cur = keep >= 0 ? keep : (m_visible.isEmpty() ? -1 : 0);
    m_bof = m_eof = m_visible.isEmpty();
}

QVariantList TableObject::loadedValues(int fieldIndex) const {
    // Returns all loaded rows in store order, ignoring filter and sort; a row being edited gives
    // its typed values.
    QVariantList out;
    if (fieldIndex < 0 || fieldIndex >= m_fields.size())
        return out;
    out.reserve(m_rows.rowCount());
    for (int r = 0; r < m_rows.rowCount(); ++r)
        out << cell(r, fieldIndex);
    return out;
}

void TableObject::sortVisible() {
    using S = RowStore::Storage;
    // With no sort field, or an unknown one, the visible rows keep store order.
    const int f = m_sortField.isEmpty() ? -1 : fieldIndex(m_sortField);
    if (f < 0)
        return;
    const S storage = m_rows.storage(f);
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // Nulls first going up, last going down; then by the column's own order.
    auto order = [&](int a, int b) {
        const bool an = m_rows.isNull(a, f), bn = m_rows.isNull(b, f);
        if (an || bn)
            return an == bn ? 0 : (an ? -1 : 1);
        // Text compares case-sensitively; integer, boolean and date storage all compare as
        // integers in the default case.
        switch (storage) {
        case S::Text:
            return m_rows.text(a, f).compare(m_rows.text(b, f), Qt::CaseSensitive);
        case S::Number: {
            const double x = m_rows.number(a, f), y = m_rows.number(b, f);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case S::Variant:
            return compareValues(m_fields[f].kind, m_rows.value(a, f), m_rows.value(b, f), Qt::CaseSensitive);
        default: {
            const qint64 x = m_rows.integer(a, f), y = m_rows.integer(b, f);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        }
    };
    // The stable sort keeps rows with equal keys in store order. Descending reverses the
    // comparison, which also puts nulls last.
    std::stable_sort(m_visible.begin(), m_visible.end(), [&](int a, int b) {
        const int r = order(a, b);
        return descending ? r > 0 : r < 0;
    });
}

void TableObject::rebuildVisible() {
    if (!isActive())
        return;
    // The current store row is kept, so the current position follows the row, not the position.
    const int keep = m_cur >= 0 && m_cur < m_visible.size() ? m_visible[m_cur] : -1;
    emit aboutToReset();
    applyFilter(keep);
    emit reset();
    emit currentChanged();
}

void TableObject::setColumnFilter(const QList<FilterCondition>& conditions) {
    // Filters and sorting cannot change while a row is being edited or inserted, which keeps an
    // appended row last in the visible list until it is posted or cancelled.
    ensureBrowse();
    m_columnFilter = conditions;
    rebuildVisible();
}

void TableObject::sortBy(const QString& field, Qt::SortOrder order) {
    ensureBrowse();
    m_sortField = field;
    m_sortOrder = order;
    rebuildVisible();
}

void TableObject::setFilter(const QList<FilterCondition>& conditions) {
    ensureBrowse();
    m_filter = conditions;
    // A selection made in the database is lifted first: all rows are read again, and the new
    // conditions are then applied to them locally.
    if (m_filterInDatabase) {
        m_filterInDatabase = false;
        reload();
        return;
    }
    // A closed dataset, or one with filtering off, just keeps the conditions for later.
    if (!isActive() || !m_filtered)
        return;
    emit aboutToReset();
    applyFilter(-1);
    emit reset();
    emit currentChanged();
}

void TableObject::setFiltered(bool on) {
    ensureBrowse();
    m_filtered = on;
    // Lifting a selection made in the database needs a full read; a local filter only needs the
    // visible list rebuilt.
    if (!on && m_filterInDatabase) {
        m_filterInDatabase = false;
        // The row chosen among the selected ones stays current once all rows are read again, as it
        // does when a local filter is lifted: an edit that follows must not land on another row.
        const int idCol = idIndex();
        const QVariant id = idCol >= 0 ? value(idCol) : QVariant();
        reload();
        // Uses the field's own name, since the ID column's name may differ in case.
        if (!id.isNull())
            locate({m_fields[idCol].name}, {id});
        return;
    }
    rebuildVisible();
}

void TableObject::selectInDatabase(const QList<FilterCondition>& conditions) {
    ensureBrowse();
    // The same conditions also stay as the local filter: the database narrows the rows read, and
    // applyFilter then checks every condition, including those the database could not take.
    m_filter = conditions;
    m_filtered = true;
    m_filterInDatabase = true;
    if (isActive())
        reload();
    else
        open();
}

void TableObject::reload() {
    // Does nothing on a closed dataset. Unlike refresh, it neither saves nor cancels pending
    // edits, and the current position moves to the first row.
    if (!isActive())
        return;
    emit aboutToReset();
    try {
        load();
    } catch (...) {
        dropLoadedRows();
        throw;
    }
    applyFilter(-1);
    emit reset();
    emit currentChanged();
}

void TableObject::dropLoadedRows() {
    // Empties the rows after a failed read without touching the state, so views count no rows.
    m_rows.clear();
    ++m_generation;
    m_visible.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    emit reset();
    emit currentChanged();
}

QString TableObject::databaseCondition(QVariantList& values) const {
    using Op = FilterCondition::Op;
    const Dialect& d = m_conn->dialect();
    // The stored column, known before the table was first read; a calculated field has none.
    const TableDef* def = Schema::table(m_table);
    QStringList parts;
    for (const FilterCondition& c : m_filter) {
        const ColumnDef* column = def ? def->column(c.field) : nullptr;
        // Only Contains and StartsWith on stored text columns go to the database; every other
        // condition is tested on the rows read.
        if ((c.op != Op::Contains && c.op != Op::StartsWith) || !column || !isTextKind(column->kind))
            continue; // left to the filter on the rows read
        const QString text = c.value.toString();
        // The engine's LIKE folds only Latin letters of ASCII: a text with other cased letters is
        // matched on the rows read, so that no row the filter keeps is left unread.
        const bool asciiCase = std::all_of(text.begin(), text.end(), [](QChar ch) {
            // A character passes if it is ASCII or has no case, like a digit or a Chinese
            // character; one accented letter keeps the whole condition local.
            return ch.unicode() < 128 || ch.toLower() == ch.toUpper();
        });
        if (!asciiCase)
            continue;
        parts << QStringLiteral("%1 %2 ? ESCAPE '\\'").arg(d.quote(column->name), d.likeOperator());
        // Contains "ab" becomes "%ab%" and StartsWith "ab" becomes "ab%", with the text's own
        // wildcards escaped by likeLiteral for the ESCAPE clause.
        values << (c.op == Op::Contains ? QStringLiteral("%") : QString()) + Dialect::likeLiteral(text) +
                      QStringLiteral("%");
    }
    return parts.join(QStringLiteral(" AND "));
}

void TableObject::ensureBrowse() const {
    // Filter, sort and reread calls throw while a row has unsaved changes.
    if (m_state == DataState::Insert || m_state == DataState::Edit)
        throw DatabaseError(QStringLiteral("%1: post or cancel the changes first").arg(m_table));
}

void TableObject::setCurrent(int row) {
    // With no rows, the position is -1 and both ends are reached.
    if (m_visible.isEmpty()) {
        m_cur = -1;
        m_bof = m_eof = true;
        emit currentChanged();
        return;
    }
    // The end flags come from the requested row before clamping, so next() on the last row sets
    // eof and stays where it is.
    m_bof = row < 0;
    m_eof = row >= m_visible.size();
    const int target = std::clamp(row, 0, int(m_visible.size()) - 1);
    // Moving to the row already current does nothing, and in particular does not post.
    if (target == m_cur)
        return;
    // Leaving a row saves it with the lines being edited under it; a refusal keeps the row.
    post();
    // post() may throw, and then the position stays on the row that could not be saved.
    m_cur = target;
    emit currentChanged();
}

void TableObject::first() {
    setCurrent(0);
    // bof is set even when the dataset was already on the first row.
    m_bof = true;
}

void TableObject::prior() {
    setCurrent(m_cur - 1);
}

void TableObject::next() {
    setCurrent(m_cur + 1);
}

void TableObject::last() {
    setCurrent(int(m_visible.size()) - 1);
    // eof is set even when the dataset was already on the last row.
    m_eof = true;
}
void TableObject::moveTo(int row) {
    setCurrent(row);
}

bool TableObject::locate(const QStringList& fields, const QVariantList& values, LocateOptions options) {
    QVector<int> idx;
    // Every field is checked first, so an unknown one throws before any row is searched.
    for (const QString& f : fields) {
        const int i = fieldIndex(f);
        if (i < 0)
            throw DatabaseError(QStringLiteral("%1: field '%2' not found").arg(m_table, f));
        idx << i;
    }
    const Qt::CaseSensitivity cs =
        options.testFlag(CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Visible rows are searched in order, and the first match becomes current through setCurrent,
    // which posts a pending edit. A missing value in values counts as null.
    for (int r = 0; r < m_visible.size(); ++r) {
        const int src = m_visible[r];
        bool match = true;
        for (int k = 0; k < idx.size() && match; ++k) {
            const QVariant v = cell(src, idx[k]);
            const QVariant want = values.value(k);
            const ColumnKind kind = m_fields[idx[k]].kind;
            const bool lastKey = k == idx.size() - 1;
            // PartialKey applies only to the last field and only when it is text.
            if (isTextKind(kind) && options.testFlag(PartialKey) && lastKey)
                match = v.toString().startsWith(want.toString(), cs);
            else if (isTextKind(kind))
                match = v.toString().compare(want.toString(), cs) == 0 && v.isNull() == want.isNull();
            else
                match = compareValues(kind, v, Dialect::fromEngine(kind, want), cs) == 0;
        }
        if (match) {
            setCurrent(r);
            return true;
        }
    }
    return false;
}

void TableObject::setState(DataState s) {
    // stateChanged is emitted only when the state actually changes.
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void TableObject::requireWritable() const {
    if (!isActive())
        throw DatabaseError(QStringLiteral("%1: dataset is closed").arg(m_table));
    // A query, or a table without an ID column, cannot be written, since update and delete find
    // their row by ID.
    if (!m_sql.isEmpty() || idIndex() < 0)
        throw DatabaseError(QStringLiteral("%1: dataset is read-only").arg(m_table));
}

int TableObject::idIndex() const {
    return fieldIndex(QStringLiteral("ID"));
}

int TableObject::appendRows(const QStringList& fields, const std::function<bool(QVariantList&)>& next) {
    requireWritable();
    // Any pending row is saved before the bulk insert.
    post();
    BulkInsert bulk(*m_conn, m_table, fields);
    QVariantList row;
    // next fills one row per call and returns false when there are no more; the list is cleared
    // after each append, so next starts from an empty row.
    while (next(row)) {
        bulk.append(row);
        row.clear();
    }
    bulk.commit();
    // The rows are read once, with the numbers the database gave them.
    refresh();
    return bulk.count();
}

void TableObject::append() {
    requireWritable();
    post();
    emit aboutToReset();
    // The new row goes at the end of the store and of the visible list, whatever the sort and
    // filter.
    m_pendingSource = m_rows.appendRow();
    ++m_generation;
    // The work row starts all null and nothing is modified yet.
    m_work = QVector<QVariant>(m_fields.size());
    m_workSource = m_pendingSource;
    m_visible.push_back(m_pendingSource);
    m_cur = int(m_visible.size()) - 1;
    m_bof = m_eof = false;
    m_modified = QVector<bool>(m_fields.size(), false);
    m_saved.clear();
    // reset comes before the state change so views already count the new row when they see the
    // Insert state.
    emit reset();
    setState(DataState::Insert);
    if (m_master) {
        const int i = fieldIndex(m_detailField);
        if (i >= 0) {
            // A detail line takes its header's current value in the link field, flagged modified.
            m_work[i] = m_master->value(m_masterField);
            m_modified[i] = true;
        }
    }
    if (onNewRecord)
        onNewRecord(*this);
    calc(m_work);
    calcStored();
    emit currentChanged();
}

void TableObject::edit() {
    requireWritable();
    // Does nothing while a row is already being edited or inserted, so the values typed so far are
    // kept.
    if (m_state != DataState::Browse)
        return;
    const int src = currentSource();
    if (src < 0)
        throw DatabaseError(QStringLiteral("%1: no current record").arg(m_table));
    m_work = m_rows.row(src);
    m_workSource = src;
    // m_saved keeps the row as read: its RowVersion is checked on update, and it is the base a
    // rollback restores.
    m_saved = m_work;
    m_modified = QVector<bool>(m_fields.size(), false);
    setState(DataState::Edit);
}

void TableObject::insertRow(QVector<QVariant>& row) {
    const Dialect& d = m_conn->dialect();
    const int rv = fieldIndex(kRowVersion);
    if (rv >= 0)
        row[rv] = 1;
    QStringList cols, marks;
    QVariantList values;
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldInfo& f = m_fields[i];
        // Null cells are left out so the database fills its defaults; calculated and identity
        // fields are never written.
        if (f.calculated || f.kind == ColumnKind::Identity || row[i].isNull())
            continue;
        cols << d.quote(f.name);
        marks << QStringLiteral("?");
        values << d.toParam(f.kind, row[i]);
    }
    QString sql = QStringLiteral("INSERT INTO ") + d.quote(m_table);
    // When every cell is null, DEFAULT VALUES still adds a row.
    if (cols.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u','));
    sql += d.returningId(QStringLiteral("ID"));
    QSqlQuery q = m_conn->exec(sql, values);
    // The ID is taken from the returned row when the dialect adds one, and otherwise from the
    // driver's last insert ID.
    QVariant id = q.next() ? q.value(0) : q.lastInsertId();
    row[idIndex()] = id.toLongLong();
    // Columns the database fills by default (such as Operator.Type) are read back.
    const TableDef* def = Schema::table(m_table);
    if (def) {
        for (const ColumnDef& c : def->columns) {
            const int i = fieldIndex(c.name);
            // Only text defaults for cells sent as null are copied, so the loaded row matches what
            // the database stored without reading it again.
            if (!c.defaultValue.isEmpty() && i >= 0 && row[i].isNull())
                row[i] = c.defaultValue;
        }
    }
}

void TableObject::updateRow(QVector<QVariant>& row) {
    const Dialect& d = m_conn->dialect();
    const int rv = fieldIndex(kRowVersion);
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldInfo& f = m_fields[i];
        // Only modified columns are written; RowVersion is left out because the statement raises
        // it itself.
        if (!m_modified.value(i) || f.calculated || f.kind == ColumnKind::Identity || i == rv)
            continue;
        sets << d.quote(f.name) + QStringLiteral(" = ?");
        values << d.toParam(f.kind, row[i]);
    }
    // A row with no modified column sends no statement and keeps its RowVersion.
    if (sets.isEmpty())
        return;
    QString where = d.quote(QStringLiteral("ID")) + QStringLiteral(" = ?");
    values << row[idIndex()];
    if (rv >= 0) {
        sets << QStringLiteral("%1 = %1 + 1").arg(d.quote(kRowVersion));
        where += QStringLiteral(" AND %1 = ?").arg(d.quote(kRowVersion));
        // The RowVersion the row was read with must still stand: read 4, set 5 where it is 4. If
        // another station already made it 5, no row is affected.
        values << m_saved.value(rv, row[rv]);
    }
    QSqlQuery q = m_conn->exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                   .arg(d.quote(m_table), sets.join(QStringLiteral(", ")), where),
                               values);
    // No row affected means the row changed or was deleted since it was read.
    if (q.numRowsAffected() != 1)
        staleRow(); // throws
    if (rv >= 0)
        row[rv] = m_saved.value(rv, row[rv]).toLongLong() + 1;
}

QVector<QVariant> TableObject::storedRow(const QVariant& id) const {
    const Dialect& d = m_conn->dialect();
    // SELECT * is mapped to fields by position, as load's table read is.
    QSqlQuery q = m_conn->exec(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(d.quote(m_table), d.quote(QStringLiteral("ID"))),
        {id});
    QVector<QVariant> fresh;
    if (q.next()) {
        fresh = QVector<QVariant>(m_fields.size());
        for (int i = 0; i < q.record().count() && i < m_fields.size(); ++i)
            fresh[i] = Dialect::fromEngine(m_fields[i].kind, q.value(i));
        // Calculated fields are filled so the result can be compared with a loaded row. An empty
        // result means no row has the ID.
        const_cast<TableObject*>(this)->calc(fresh);
    }
    return fresh;
}

bool TableObject::reread() {
    ensureBrowse();
    const int src = currentSource();
    // Returns false when nothing is current or the dataset has no ID column.
    if (src < 0 || idIndex() < 0)
        return false;
    const QVector<QVariant> fresh = storedRow(value(idIndex()));
    // A row that is gone is taken out of the loaded rows, then reported.
    if (fresh.isEmpty()) {
        dropCurrentRow();
        throw RecordChangedError(RecordChangedError::Deleted);
    }
    // Returns false when the stored row equals the loaded one, calculated fields included.
    if (fresh == m_rows.row(src))
        return false;
    storeRow(src, fresh);
    emit rowChanged(m_cur);
    emit currentChanged();
    return true;
}

void TableObject::checkSizes(const QVector<QVariant>& row) const {
    const TableDef* def = Schema::table(m_table);
    if (!def)
        return;
    for (int i = 0; i < m_fields.size() && i < row.size(); ++i) {
        // Only stored text fields of schema tables with a size are checked; null cells are
        // skipped.
        if (!isTextKind(m_fields[i].kind) || m_fields[i].calculated || row[i].isNull())
            continue;
        const ColumnDef* c = def->column(m_fields[i].name);
        // Length is counted as QString::size counts it, in UTF-16 units.
        if (c && c->size > 0 && row[i].toString().size() > c->size)
            throw FieldTooLongError(c->name, c->size);
    }
}

void TableObject::staleRow(bool deleting) {
    // Always ends by throwing. It reads the row again to tell a changed row from a deleted one.
    const QVector<QVariant> fresh = storedRow(value(idIndex()));
    const bool exists = !fresh.isEmpty();
    const int src = m_workSource >= 0 ? m_workSource : currentSource();
    // Input is kept only for an edit of a row that still exists and only when the dataset asks for
    // it.
    if (exists && !deleting && m_keepInputWhenStale && m_state == DataState::Edit) {
        // The input stays pending over the row as it is now: what was typed wins at the next post,
        // the rest shows what the other station left.
        storeRow(src, fresh);
        // The fresh row becomes the base, so the next post checks the RowVersion that is now
        // stored.
        m_saved = fresh;
        for (int i = 0; i < m_work.size() && i < fresh.size(); ++i)
            if (!m_modified.value(i))
                m_work[i] = fresh[i];
        calc(m_work);
        emit rowChanged(m_cur);
        emit currentChanged();
        throw RecordChangedError::inputKept(RecordChangedError::Changed);
    }
    // What this station holds is out of date: show the record as it is now.
    m_saved.clear();
    m_pendingSource = -1;
    clearWork();
    setState(DataState::Browse);
    if (exists) {
        storeRow(src, fresh);
        emit rowChanged(m_cur);
        emit currentChanged();
        throw RecordChangedError(RecordChangedError::Changed, deleting);
    }
    dropCurrentRow();
    throw RecordChangedError(RecordChangedError::Deleted, deleting);
}

// Removes the current visible row from the store and keeps the position, clamped to the rows left.
void TableObject::dropCurrentRow() {
    const int pos = m_cur;
    emit aboutToReset();
    m_rows.removeRow(m_visible[pos]);
    ++m_generation;
    applyFilter(-1);
    m_cur = m_visible.isEmpty() ? -1 : std::min(pos, int(m_visible.size()) - 1);
    emit reset();
    emit currentChanged();
}

void TableObject::post() {
    // Outside an edit this only saves pending detail lines.
    if (m_state != DataState::Insert && m_state != DataState::Edit) {
        postDetails();
        return;
    }
    if (beforePost)
        beforePost(*this);
    // A row opened for editing and left unchanged is not written, and keeps its stored calculation.
    if (m_state == DataState::Insert || m_modified.contains(true))
        calcStored();
    QVector<QVariant>& row = workRow();
    // Sizes are checked before any statement, so an over-long text is refused without touching the
    // database.
    checkSizes(row);
    // The row and the lines pending under it are one unit of work, the row first: a refused row
    // stores no lines, and a refused line undoes the row.
    const QVector<QVariant> before = row;
    // Records the row as typed, its base, its flags and its state, so a rollback of an outer
    // transaction can put the edit back.
    PostedRow posted{m_workSource, m_state, before, m_saved, m_modified, 0};
    try {
        // A row alone is one statement, atomic by itself.
        std::optional<TransactionGuard> work;
        // The transaction is opened only when detail lines are pending; the row alone is one
        // statement.
        if (hasPendingDetails())
            work.emplace(*m_conn);
        if (m_state == DataState::Insert)
            insertRow(row);
        else
            updateRow(row);
        if (work) {
            postDetails();
            work->commit();
        }
    } catch (const RecordChangedError&) {
        // staleRow has already set the row and the state to what the database holds, so nothing is
        // restored.
        throw; // the row already shows what another station left
    } catch (...) {
        // Undoes what insertRow or updateRow wrote into the row, such as the ID and RowVersion, so
        // the post can be tried again.
        row = before; // still pending, as typed, for another try
        throw;
    }
    m_pendingSource = -1;
    m_saved.clear();
    calc(row);
    // The saved row is written into the loaded rows as it stands; the table is not read again.
    storeRow(m_workSource, row);
    clearWork();
    setState(DataState::Browse);
    // Inside a caller's transaction the write is not yet final. The hook restores the pending edit
    // if that transaction rolls back, and QPointer keeps it from touching a deleted object.
    if (m_conn->transactionDepth() > 0) {
        // The generation as it stands after the post, for restorePosted to compare.
        posted.generation = m_generation;
        m_conn->onRollback([self = QPointer<TableObject>(this), posted] {
            if (self)
                self->restorePosted(posted);
        });
    }
    emit rowChanged(m_cur);
    emit currentChanged();
    if (afterPost)
        afterPost(*this);
}

void TableObject::restorePosted(const PostedRow& p) {
    // Restores only when the rows are as they were after the post: Browse state, no new
    // generation, the row still visible, and for an insert the row still last in the store and in
    // the view.
    const int pos = int(m_visible.indexOf(p.source));
    const bool isNew = p.state == DataState::Insert;
    const bool intact = m_state == DataState::Browse && p.generation == m_generation && pos >= 0 &&
                        (!isNew || (p.source == m_rows.rowCount() - 1 && pos == m_visible.size() - 1));
    if (!intact) {
        // The rows were read, added or taken out since: show what the database holds.
        if (m_state == DataState::Browse)
            reload();
        return;
    }
    // The loaded row goes back to its base, or to all nulls for an insert, and the typed values
    // become the pending edit again.
    storeRow(p.source, isNew ? QVector<QVariant>(m_fields.size()) : p.base);
    m_work = p.typed;
    m_workSource = p.source;
    m_saved = p.base;
    m_modified = p.modified;
    if (isNew)
        m_pendingSource = p.source;
    m_cur = pos;
    m_bof = m_eof = false;
    setState(p.state);
    emit rowChanged(m_cur);
    emit currentChanged();
}

void TableObject::cancel() {
    if (m_state == DataState::Edit) {
        clearWork();
        m_saved.clear();
        setState(DataState::Browse);
        emit rowChanged(m_cur);
        emit currentChanged();
    } else if (m_state == DataState::Insert) {
        emit aboutToReset();
        clearWork();
        m_rows.removeRow(m_pendingSource);
        ++m_generation;
        m_pendingSource = -1;
        // The pending row is the last visible entry, because append put it there and ensureBrowse
        // blocks any re-sort until it is posted or cancelled.
        m_visible.removeLast();
        m_cur = int(m_visible.size()) - 1;
        m_bof = m_eof = m_visible.isEmpty();
        emit reset();
        setState(DataState::Browse);
        emit currentChanged();
    }
}

void TableObject::remove() {
    // Removing a row that is being inserted only cancels it, since it is not in the database.
    if (m_state == DataState::Insert) {
        cancel();
        return;
    }
    requireWritable();
    // A pending edit is dropped, so the RowVersion checked below is the one read, not anything
    // typed.
    if (m_state == DataState::Edit)
        cancel();
    if (currentSource() < 0)
        throw DatabaseError(QStringLiteral("%1: no current record").arg(m_table));
    const Dialect& d = m_conn->dialect();
    QString where = d.quote(QStringLiteral("ID")) + QStringLiteral(" = ?");
    QVariantList values{value(idIndex())};
    if (const int rv = fieldIndex(kRowVersion); rv >= 0) {
        where += QStringLiteral(" AND %1 = ?").arg(d.quote(kRowVersion));
        // The delete matches only while RowVersion is as read; no row affected means another
        // station changed or removed the row.
        values << value(rv);
    }
    QSqlQuery q =
        m_conn->exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(d.quote(m_table), where), values);
    if (q.numRowsAffected() != 1)
        staleRow(true); // throws
    dropCurrentRow();
}

void TableObject::setMasterLink(TableObject* master, const QString& masterField, const QString& detailField) {
    // The old master's signals and detail list let go of this dataset; a null master just unlinks.
    if (m_master) {
        disconnect(m_master, nullptr, this, nullptr);
        m_master->m_details.removeAll(this);
    }
    if (master)
        master->m_details.append(this);
    m_master = master;
    m_masterField = masterField;
    m_detailField = detailField;
    if (master)
        connect(master, &TableObject::currentChanged, this, &TableObject::masterMoved);
}

void TableObject::masterMoved() {
    if (!isActive())
        return;
    const int i = fieldIndex(m_detailField);
    // A closed master gives a null value, which load then binds as an empty text.
    const QVariant masterValue = m_master->isActive() ? m_master->value(m_masterField) : QVariant();
    // Nothing to do while the lines already belong to the master's current code.
    if (m_state == DataState::Browse && i >= 0 && m_rows.rowCount() > 0 &&
        m_rows.value(0, i).toString() == masterValue.toString())
        return;
    // The master saves or refuses pending lines before it moves (postDetails); what is still pending
    // here was cancelled with the master.
    if (m_state != DataState::Browse)
        cancel();
    // Read as reload does: a read that fails half-way (a line whose calculation fails) leaves no
    // rows behind that the views still count.
    reload();
}

bool TableObject::hasPendingDetails() const {
    // True when any detail has a row being inserted or edited.
    for (const TableObject* detail : m_details)
        if (detail && (detail->m_state == DataState::Insert || detail->m_state == DataState::Edit))
            return true;
    return false;
}

void TableObject::postDetails() {
    // A dataset holds one pending row, so there is at most one line to save per detail table.
    for (TableObject* detail : std::as_const(m_details)) {
        // Details that are only browsing are skipped.
        if (!detail || (detail->m_state != DataState::Insert && detail->m_state != DataState::Edit))
            continue;
        // The line goes under the code its header has now (a code worked out again on saving, say).
        const int link = detail->fieldIndex(detail->m_detailField);
        const QVariant code = isActive() ? value(detail->m_masterField) : QVariant();
        // The line's link is brought to the header's current code before it is posted. A detail
        // whose post throws stops the loop, so later details stay pending.
        if (link >= 0 && !code.isNull() && detail->value(link).toString() != code.toString())
            detail->setValue(link, code);
        detail->post();
    }
}
