#include "TableObject.h"

#include "DatabaseError.h"
#include "DbConnection.h"
#include "Schema.h"
#include "TransactionGuard.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <optional>

namespace {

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

bool isTextKind(ColumnKind k) {
    return k == ColumnKind::Text || k == ColumnKind::Memo;
}

bool isNumericKind(ColumnKind k) {
    return k == ColumnKind::Integer || k == ColumnKind::Number || k == ColumnKind::Identity;
}

// <0, 0, >0 like strcmp; nulls sort first.
int compareValues(ColumnKind kind, const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs) {
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isNumericKind(kind)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (kind == ColumnKind::Date) {
        const QDateTime x = Dialect::fromEngine(kind, a).toDateTime(),
                        y = Dialect::fromEngine(kind, b).toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (kind == ColumnKind::Boolean)
        return int(a.toBool()) - int(b.toBool());
    return a.toString().compare(b.toString(), cs);
}

} // namespace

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

TableObject::TableObject(DbConnection* connection, const QString& tableName, QObject* parent)
    : QObject(parent), m_conn(connection), m_table(tableName) {}

void TableObject::setSql(const QString& sql) {
    m_sql = sql;
}

void TableObject::setParam(const QString& name, const QVariant& value) {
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
    m_extraFields.push_back({name, kind, true, true});
}

void TableObject::setReadOnlyField(const QString& name, bool readOnly) {
    m_readOnly.insert(name.toLower(), readOnly);
    const int i = fieldIndex(name);
    if (i >= 0)
        m_fields[i].readOnly = readOnly || m_fields[i].calculated || m_fields[i].kind == ColumnKind::Identity;
}

void TableObject::buildFields(const QStringList& names, const QVector<int>& types) {
    m_fields.clear();
    m_index.clear();
    const TableDef* def = m_sql.isEmpty() ? Schema::table(m_table) : nullptr;
    for (int i = 0; i < names.size(); ++i) {
        FieldInfo f;
        const ColumnDef* col = def ? def->column(names[i]) : nullptr;
        f.name = col ? col->name : names[i];
        f.kind = col ? col->kind : kindOfMetaType(types[i]);
        if (!col && f.name.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0 && m_sql.isEmpty())
            f.kind = ColumnKind::Identity;
        f.readOnly = f.kind == ColumnKind::Identity || !m_sql.isEmpty() || m_readOnly.value(f.name.toLower());
        m_fields.push_back(f);
    }
    for (const FieldInfo& f : m_extraFields)
        m_fields.push_back(f);
    for (int i = 0; i < m_fields.size(); ++i)
        m_index.insert(m_fields[i].name.toLower(), i);
}

void TableObject::load() {
    QString sql = m_sql;
    QVariantList positional;
    if (sql.isEmpty()) {
        const Dialect& d = m_conn->dialect();
        sql = QStringLiteral("SELECT * FROM ") + d.quote(m_table);
        if (m_master) {
            sql += QStringLiteral(" WHERE ") + d.quote(m_detailField) + QStringLiteral(" = ?");
            positional << m_master->value(m_masterField).toString();
        }
        if (Schema::table(m_table))
            sql += QStringLiteral(" ORDER BY ") + d.quote(QStringLiteral("ID"));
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

    const int stored = rec.count();
    const int total = m_fields.size();
    QVector<ColumnKind> kinds(stored);
    for (int i = 0; i < stored; ++i)
        kinds[i] = m_fields[i].kind;
    m_rows.clear();
    while (q.next()) {
        QVector<QVariant> row(total);
        for (int i = 0; i < stored; ++i)
            row[i] = Dialect::fromEngine(kinds[i], q.value(i));
        calc(row);
        m_rows.push_back(std::move(row));
    }
}

void TableObject::open() {
    if (isActive())
        return;
    emit aboutToReset();
    try {
        load();
    } catch (...) {
        m_rows.clear();
        m_visible.clear();
        emit reset();
        throw;
    }
    m_state = DataState::Browse;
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
    postDetails();
    if (m_state != DataState::Browse)
        cancel();
    const int idCol = idIndex();
    const QVariant id = idCol >= 0 ? value(idCol) : QVariant();
    const int oldPos = m_cur;
    emit aboutToReset();
    load();
    applyFilter(-1);
    int target = -1;
    if (!id.isNull()) {
        for (int i = 0; i < m_visible.size() && target < 0; ++i)
            if (m_rows[m_visible[i]][idCol] == id)
                target = i;
    }
    if (target < 0 && !m_visible.isEmpty())
        target = std::clamp(oldPos, 0, int(m_visible.size()) - 1);
    m_cur = target;
    m_bof = m_eof = m_visible.isEmpty();
    emit reset();
    emit currentChanged();
}

int TableObject::fieldIndex(const QString& name) const {
    return m_index.value(name.toLower(), -1);
}

QStringList TableObject::fieldNames() const {
    QStringList out;
    for (const FieldInfo& f : m_fields)
        out << f.name;
    return out;
}

const QVector<QVariant>* TableObject::currentRowPtr() const {
    if (m_cur < 0 || m_cur >= m_visible.size())
        return nullptr;
    return &m_rows[m_visible[m_cur]];
}

QVector<QVariant>& TableObject::currentRow() {
    if (m_cur < 0 || m_cur >= m_visible.size())
        throw DatabaseError(QStringLiteral("%1: no current record").arg(m_table));
    return m_rows[m_visible[m_cur]];
}

QVariant TableObject::value(int i) const {
    const QVector<QVariant>* row = currentRowPtr();
    return row && i >= 0 && i < row->size() ? row->at(i) : QVariant();
}

QVariant TableObject::value(const QString& field) const {
    const int i = fieldIndex(field);
    if (i < 0 && isActive())
        throw DatabaseError(QStringLiteral("%1: field '%2' not found").arg(m_table, field));
    return value(i);
}

QVariant TableObject::valueAt(int row, int i) const {
    if (row < 0 || row >= m_visible.size() || i < 0 || i >= m_fields.size())
        return {};
    return m_rows[m_visible[row]][i];
}

void TableObject::setValue(const QString& field, const QVariant& v) {
    const int i = fieldIndex(field);
    if (i < 0)
        throw DatabaseError(QStringLiteral("%1: field '%2' not found").arg(m_table, field));
    setValue(i, v);
}

void TableObject::setValue(int i, const QVariant& v) {
    if (m_state != DataState::Insert && m_state != DataState::Edit)
        throw DatabaseError(QStringLiteral("%1: not in edit or insert state").arg(m_table));
    if (m_fields[i].readOnly)
        throw DatabaseError(
            QStringLiteral("%1: field '%2' cannot be modified").arg(m_table, m_fields[i].name));
    QVector<QVariant>& row = currentRow();
    row[i] = Dialect::fromEngine(m_fields[i].kind, v);
    m_modified[i] = true;
    calc(row);
    emit rowChanged(m_cur);
}

bool TableObject::isModified(const QString& field) const {
    const int i = fieldIndex(field);
    return i >= 0 && i < m_modified.size() && m_modified[i];
}

void TableObject::calc(QVector<QVariant>& row) {
    if (!onCalcFields)
        return;
    RecordView view(m_index, row);
    onCalcFields(view);
}

bool TableObject::rowPasses(const QVector<QVariant>& row, const QList<FilterCondition>& conditions) const {
    using Op = FilterCondition::Op;
    for (const FilterCondition& c : conditions) {
        const int i = fieldIndex(c.field);
        if (i < 0)
            throw DatabaseError(QStringLiteral("%1: field '%2' not found").arg(m_table, c.field));
        const QVariant& v = row[i];
        const ColumnKind kind = m_fields[i].kind;
        bool ok = false;
        switch (c.op) {
        case Op::IsEmpty:
            ok = v.isNull() || v.toString().isEmpty();
            break;
        case Op::Contains:
            ok = !v.isNull() && v.toString().contains(c.value.toString(), c.cs);
            break;
        case Op::StartsWith:
            ok = !v.isNull() && v.toString().startsWith(c.value.toString(), c.cs);
            break;
        default: {
            const QVariant target = Dialect::fromEngine(kind, c.value);
            if (c.op != Op::NotEqual && (v.isNull() || target.isNull())) {
                ok = c.op == Op::Equal && v.isNull() && target.isNull();
                break;
            }
            const int r = compareValues(kind, v, target, c.cs);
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
    m_visible.reserve(m_rows.size());
    const bool use = m_filtered && !m_filter.isEmpty();
    for (int i = 0; i < m_rows.size(); ++i) {
        if (i == m_pendingSource ||
            ((!use || rowPasses(m_rows[i], m_filter)) && rowPasses(m_rows[i], m_columnFilter)))
            m_visible.push_back(i);
    }
    sortVisible();
    const int keep = keepSourceRow >= 0 ? int(m_visible.indexOf(keepSourceRow)) : -1;
    m_cur = keep >= 0 ? keep : (m_visible.isEmpty() ? -1 : 0);
    m_bof = m_eof = m_visible.isEmpty();
}

QVariantList TableObject::loadedValues(int fieldIndex) const {
    QVariantList out;
    if (fieldIndex < 0 || fieldIndex >= m_fields.size())
        return out;
    out.reserve(m_rows.size());
    for (const QVector<QVariant>& row : m_rows)
        out << row[fieldIndex];
    return out;
}

void TableObject::sortVisible() {
    const int f = m_sortField.isEmpty() ? -1 : fieldIndex(m_sortField);
    if (f < 0)
        return;
    const ColumnKind kind = m_fields[f].kind;
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // Keys converted once, not in every comparison (dates may be stored as text).
    QVector<QVariant> keys(m_rows.size());
    for (int row : std::as_const(m_visible))
        keys[row] = Dialect::fromEngine(kind, m_rows[row][f]);
    std::stable_sort(m_visible.begin(), m_visible.end(), [&](int a, int b) {
        const int r = compareValues(kind, keys[a], keys[b], Qt::CaseSensitive);
        return descending ? r > 0 : r < 0; // nulls first going up, last going down
    });
}

void TableObject::rebuildVisible() {
    if (!isActive())
        return;
    const int keep = m_cur >= 0 && m_cur < m_visible.size() ? m_visible[m_cur] : -1;
    emit aboutToReset();
    applyFilter(keep);
    emit reset();
    emit currentChanged();
}

void TableObject::setColumnFilter(const QList<FilterCondition>& conditions) {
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
    rebuildVisible();
}

void TableObject::ensureBrowse() const {
    if (m_state == DataState::Insert || m_state == DataState::Edit)
        throw DatabaseError(QStringLiteral("%1: post or cancel the changes first").arg(m_table));
}

void TableObject::setCurrent(int row) {
    if (m_visible.isEmpty()) {
        m_cur = -1;
        m_bof = m_eof = true;
        emit currentChanged();
        return;
    }
    m_bof = row < 0;
    m_eof = row >= m_visible.size();
    const int target = std::clamp(row, 0, int(m_visible.size()) - 1);
    if (target == m_cur)
        return;
    // Leaving a row saves it with the lines being edited under it; a refusal keeps the row.
    post();
    m_cur = target;
    emit currentChanged();
}

void TableObject::first() {
    setCurrent(0);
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
    m_eof = true;
}
void TableObject::moveTo(int row) {
    setCurrent(row);
}

bool TableObject::locate(const QStringList& fields, const QVariantList& values, LocateOptions options) {
    QVector<int> idx;
    for (const QString& f : fields) {
        const int i = fieldIndex(f);
        if (i < 0)
            throw DatabaseError(QStringLiteral("%1: field '%2' not found").arg(m_table, f));
        idx << i;
    }
    const Qt::CaseSensitivity cs =
        options.testFlag(CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int r = 0; r < m_visible.size(); ++r) {
        const QVector<QVariant>& row = m_rows[m_visible[r]];
        bool match = true;
        for (int k = 0; k < idx.size() && match; ++k) {
            const QVariant& v = row[idx[k]];
            const QVariant want = values.value(k);
            const ColumnKind kind = m_fields[idx[k]].kind;
            const bool lastKey = k == idx.size() - 1;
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
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void TableObject::requireWritable() const {
    if (!isActive())
        throw DatabaseError(QStringLiteral("%1: dataset is closed").arg(m_table));
    if (!m_sql.isEmpty() || idIndex() < 0)
        throw DatabaseError(QStringLiteral("%1: dataset is read-only").arg(m_table));
}

int TableObject::idIndex() const {
    return fieldIndex(QStringLiteral("ID"));
}

void TableObject::append() {
    requireWritable();
    post();
    QVector<QVariant> row(m_fields.size());
    emit aboutToReset();
    m_rows.push_back(row);
    m_pendingSource = int(m_rows.size()) - 1;
    m_visible.push_back(m_pendingSource);
    m_cur = int(m_visible.size()) - 1;
    m_bof = m_eof = false;
    m_modified = QVector<bool>(m_fields.size(), false);
    m_saved.clear();
    emit reset();
    setState(DataState::Insert);
    if (m_master) {
        const int i = fieldIndex(m_detailField);
        if (i >= 0) {
            currentRow()[i] = m_master->value(m_masterField);
            m_modified[i] = true;
        }
    }
    if (onNewRecord)
        onNewRecord(*this);
    calc(currentRow());
    emit currentChanged();
}

void TableObject::edit() {
    requireWritable();
    if (m_state != DataState::Browse)
        return;
    m_saved = currentRow();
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
        if (f.calculated || f.kind == ColumnKind::Identity || row[i].isNull())
            continue;
        cols << d.quote(f.name);
        marks << QStringLiteral("?");
        values << d.toParam(f.kind, row[i]);
    }
    QString sql = QStringLiteral("INSERT INTO ") + d.quote(m_table);
    if (cols.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u','));
    sql += d.returningId(QStringLiteral("ID"));
    QSqlQuery q = m_conn->exec(sql, values);
    QVariant id = q.next() ? q.value(0) : q.lastInsertId();
    row[idIndex()] = id.toLongLong();
    // Columns the database fills by default (such as Operator.Type) are read back.
    const TableDef* def = Schema::table(m_table);
    if (def) {
        for (const ColumnDef& c : def->columns) {
            const int i = fieldIndex(c.name);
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
        if (!m_modified.value(i) || f.calculated || f.kind == ColumnKind::Identity || i == rv)
            continue;
        sets << d.quote(f.name) + QStringLiteral(" = ?");
        values << d.toParam(f.kind, row[i]);
    }
    if (sets.isEmpty())
        return;
    QString where = d.quote(QStringLiteral("ID")) + QStringLiteral(" = ?");
    values << row[idIndex()];
    if (rv >= 0) {
        sets << QStringLiteral("%1 = %1 + 1").arg(d.quote(kRowVersion));
        where += QStringLiteral(" AND %1 = ?").arg(d.quote(kRowVersion));
        values << m_saved.value(rv, row[rv]);
    }
    QSqlQuery q = m_conn->exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                   .arg(d.quote(m_table), sets.join(QStringLiteral(", ")), where),
                               values);
    if (q.numRowsAffected() != 1)
        staleRow(); // throws
    if (rv >= 0)
        row[rv] = m_saved.value(rv, row[rv]).toLongLong() + 1;
}

void TableObject::staleRow() {
    const Dialect& d = m_conn->dialect();
    const QVariant id = currentRow()[idIndex()];
    QSqlQuery q = m_conn->exec(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(d.quote(m_table), d.quote(QStringLiteral("ID"))),
        {id});
    const bool exists = q.next();
    QVector<QVariant> fresh;
    if (exists) {
        fresh = QVector<QVariant>(m_fields.size());
        for (int i = 0; i < q.record().count() && i < m_fields.size(); ++i)
            fresh[i] = Dialect::fromEngine(m_fields[i].kind, q.value(i));
        calc(fresh);
    }
    q.finish();
    // What this station holds is out of date: show the record as it is now.
    m_saved.clear();
    m_pendingSource = -1;
    setState(DataState::Browse);
    if (exists) {
        currentRow() = fresh;
        emit rowChanged(m_cur);
        emit currentChanged();
        throw RecordChangedError(RecordChangedError::Changed);
    }
    dropCurrentRow();
    throw RecordChangedError(RecordChangedError::Deleted);
}

void TableObject::dropCurrentRow() {
    const int pos = m_cur;
    emit aboutToReset();
    m_rows.removeAt(m_visible[pos]);
    applyFilter(-1);
    m_cur = m_visible.isEmpty() ? -1 : std::min(pos, int(m_visible.size()) - 1);
    emit reset();
    emit currentChanged();
}

void TableObject::post() {
    if (m_state != DataState::Insert && m_state != DataState::Edit) {
        postDetails();
        return;
    }
    if (beforePost)
        beforePost(*this);
    QVector<QVariant>& row = currentRow();
    // The row and the lines pending under it are one unit of work, the row first: a refused row
    // stores no lines, and a refused line undoes the row.
    const QVector<QVariant> before = row;
    try {
        // A row alone is one statement, atomic by itself.
        std::optional<TransactionGuard> work;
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
        throw; // the row already shows what another station left
    } catch (...) {
        row = before; // still pending, as typed, for another try
        throw;
    }
    m_pendingSource = -1;
    m_saved.clear();
    calc(row);
    setState(DataState::Browse);
    emit rowChanged(m_cur);
    emit currentChanged();
    if (afterPost)
        afterPost(*this);
}

void TableObject::cancel() {
    if (m_state == DataState::Edit) {
        currentRow() = m_saved;
        m_saved.clear();
        setState(DataState::Browse);
        emit rowChanged(m_cur);
        emit currentChanged();
    } else if (m_state == DataState::Insert) {
        emit aboutToReset();
        m_rows.removeAt(m_pendingSource);
        m_pendingSource = -1;
        m_visible.removeLast();
        m_cur = int(m_visible.size()) - 1;
        m_bof = m_eof = m_visible.isEmpty();
        emit reset();
        setState(DataState::Browse);
        emit currentChanged();
    }
}

void TableObject::remove() {
    if (m_state == DataState::Insert) {
        cancel();
        return;
    }
    requireWritable();
    if (m_state == DataState::Edit)
        cancel();
    const QVector<QVariant>& row = currentRow();
    const Dialect& d = m_conn->dialect();
    QString where = d.quote(QStringLiteral("ID")) + QStringLiteral(" = ?");
    QVariantList values{row[idIndex()]};
    if (const int rv = fieldIndex(kRowVersion); rv >= 0) {
        where += QStringLiteral(" AND %1 = ?").arg(d.quote(kRowVersion));
        values << row[rv];
    }
    QSqlQuery q =
        m_conn->exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(d.quote(m_table), where), values);
    if (q.numRowsAffected() != 1)
        staleRow(); // throws
    dropCurrentRow();
}

void TableObject::setMasterLink(TableObject* master, const QString& masterField, const QString& detailField) {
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
    const QVariant masterValue = m_master->isActive() ? m_master->value(m_masterField) : QVariant();
    // Nothing to do while the lines already belong to the master's current code.
    if (m_state == DataState::Browse && i >= 0 && !m_rows.isEmpty() &&
        m_rows.first()[i].toString() == masterValue.toString())
        return;
    // The master saves or refuses pending lines before it moves (postDetails); what is still pending
    // here was cancelled with the master.
    if (m_state != DataState::Browse)
        cancel();
    emit aboutToReset();
    load();
    applyFilter(-1);
    emit reset();
    emit currentChanged();
}

bool TableObject::hasPendingDetails() const {
    for (const TableObject* detail : m_details)
        if (detail && (detail->m_state == DataState::Insert || detail->m_state == DataState::Edit))
            return true;
    return false;
}

void TableObject::postDetails() {
    // A dataset holds one pending row, so there is at most one line to save per detail table.
    for (TableObject* detail : std::as_const(m_details)) {
        if (!detail || (detail->m_state != DataState::Insert && detail->m_state != DataState::Edit))
            continue;
        // The line goes under the code its header has now (a code worked out again on saving, say).
        const int link = detail->fieldIndex(detail->m_detailField);
        const QVariant code = isActive() ? value(detail->m_masterField) : QVariant();
        if (link >= 0 && !code.isNull() && detail->value(link).toString() != code.toString())
            detail->setValue(link, code);
        detail->post();
    }
}
