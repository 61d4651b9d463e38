#pragma once

#include "DatabaseError.h"
#include "Dialect.h"
#include "RowStore.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class DbConnection;

enum class DataState { Inactive, Browse, Insert, Edit };

// An update or delete found the row changed or deleted by another station since it was read. The
// dataset has already shown the row as it is now (or dropped it); the change was not saved.
class RecordChangedError : public DatabaseError {
public:
    enum Kind { Changed, Deleted };
    // `deleting`: the refused write was a deletion, so no change of the user's was lost.
    explicit RecordChangedError(Kind kind, bool deleting = false)
        : DatabaseError(text(kind, deleting)), m_kind(kind) {}
    RecordChangedError(Kind kind, const QString& message) : DatabaseError(message), m_kind(kind) {}
    // The refusal of a save that keeps what the user typed on screen, over the record as it is now.
    static RecordChangedError inputKept(Kind kind) {
        return kind == Changed ? RecordChangedError(
                                     kind, QStringLiteral("另一个工作站已修改了这条记录，您的修改没有保存。"
                                                          "您输入的内容仍在屏幕上，请核对后再保存。"))
                               : RecordChangedError(kind);
    }
    Kind kind() const { return m_kind; }

private:
    static QString text(Kind kind, bool deleting) {
        if (deleting)
            return kind == Changed
                       ? QStringLiteral(
                             "另一个工作站已修改了这条记录，已重新读取该记录，没有删除。请核对后再删除。")
                       : QStringLiteral("另一个工作站已删除了这条记录。");
        return kind == Changed
                   ? QStringLiteral("另一个工作站已修改了这条记录。已重新读取该记录，您的修改没有保存，"
                                    "请核对后重新修改。")
                   : QStringLiteral("另一个工作站已删除了这条记录，您的修改没有保存。");
    }
    Kind m_kind;
};

// A text longer than its column holds (the columns whose size the program fixes); nothing was stored.
class FieldTooLongError : public DatabaseError {
public:
    FieldTooLongError(const QString& field, int size)
        : DatabaseError(
              QStringLiteral("“%1”最多能存%2个字，输入的内容太长，没有保存。").arg(field).arg(size)),
          m_field(field), m_size(size) {}
    QString field() const { return m_field; }
    int size() const { return m_size; }

private:
    QString m_field;
    int m_size;
};

// One condition of a local filter. Filters come from the program's own code and from list screens,
// never from SQL text typed by a user; all conditions of a filter must hold.
struct FilterCondition {
    enum class Op { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Contains, StartsWith, IsEmpty };
    QString field;
    Op op = Op::Equal;
    QVariant value;
    Qt::CaseSensitivity cs = Qt::CaseInsensitive; // for text comparisons
    bool operator==(const FilterCondition&) const = default;
};

struct FieldInfo {
    QString name;
    ColumnKind kind = ColumnKind::Text;
    bool calculated = false;
    bool readOnly = false;
};

// Read and write access to one row's values by field name, given to the calculation hook.
class RecordView {
public:
    RecordView(const QHash<QString, int>& index, QVector<QVariant>& values)
        : m_index(index), m_values(values) {}
    QVariant value(const QString& field) const;
    void setValue(const QString& field, const QVariant& value);
    // By position: the field's number without regard to case, -1 when there is none.
    int indexOf(const QString& field) const { return m_index.value(field.toLower(), -1); }
    QVariant value(int field) const { return m_values.value(field); }
    void setValue(int field, const QVariant& value) { m_values[field] = value; }

private:
    const QHash<QString, int>& m_index;
    QVector<QVariant>& m_values;
};

// The table object: the loaded rows of one table (or one query) with a current row, the states
// browse/insert/edit, local filters, a master/detail link, calculated columns and post hooks.
// Writes go by the ID identity with bound values. Field names match without regard to case.
class TableObject : public QObject {
    Q_OBJECT
public:
    enum LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    TableObject(DbConnection* connection, const QString& tableName, QObject* parent = nullptr);

    QString tableName() const { return m_table; }
    DbConnection* connection() const { return m_conn; }

    // Query mode: rows come from this statement and are read-only. Parameters bind by name.
    void setSql(const QString& sql);
    QString sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);
    // Query mode with positional values and the kind of every column (lower-case name -> kind): the
    // values read take those kinds, and on the embedded file the rows go straight into the store.
    void setTypedSql(const QString& sql, const QVariantList& values, const QHash<QString, ColumnKind>& kinds);
    void clearParams() { m_params.clear(); }

    // Extra columns that are not stored, filled by the calculation hook.
    void addCalculatedField(const QString& name, ColumnKind kind);
    // A column of the table that the calculation hook fills: read-only, and never written to the
    // database (what the database holds in it is replaced by the hook's value).
    void setCalculatedColumn(const QString& name);
    void setReadOnlyField(const QString& name, bool readOnly);

    void open();
    void close();
    void refresh(); // reloads and stays on the row with the same ID where it can
    bool isActive() const { return m_state != DataState::Inactive; }
    DataState state() const { return m_state; }

    // Fields and values of the current row.
    int fieldCount() const { return m_fields.size(); }
    const FieldInfo& field(int i) const { return m_fields[i]; }
    int fieldIndex(const QString& name) const; // -1 when unknown
    QStringList fieldNames() const;
    QVariant value(const QString& field) const;
    QVariant value(int fieldIndex) const;
    void setValue(const QString& field, const QVariant& value);
    void setValue(int fieldIndex, const QVariant& value);
    bool isModified(const QString& field) const;

    // Rows visible under the filter; row numbers below are among them.
    int recordCount() const { return m_visible.size(); }
    int recNo() const { return m_cur; } // -1 when empty
    QVariant valueAt(int row, int fieldIndex) const;
    // Typed reads of the stored values of a visible row, for going over many rows without making a
    // value per cell (a row being edited gives what is stored, not what is typed): whether it is null,
    // the text of a text column, the number of a number or integer column, the key of a date column
    // (DateKey). A field of another kind gives an empty text or 0.
    bool storedIsNull(int row, int fieldIndex) const;
    QStringView storedText(int row, int fieldIndex) const;
    double storedNumber(int row, int fieldIndex) const;
    qint64 storedDateKey(int row, int fieldIndex) const;
    // The field's values in every loaded row, whatever the filters.
    QVariantList loadedValues(int fieldIndex) const;
    bool isEmpty() const { return m_visible.isEmpty(); }
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void prior();
    void next();
    void last();
    void moveTo(int row);
    bool locate(const QStringList& fields, const QVariantList& values, LocateOptions options = {});

    // Appends many rows at once (an import, a copy, a clearing): one unit of work with one prepared
    // statement, and the views see the rows once all are stored (one reset, the current row kept). A
    // refused row stores none of them. next() fills the values of the next row in the order of the
    // fields and returns false after the last. Returns the number of rows stored.
    int appendRows(const QStringList& fields, const std::function<bool(QVariantList& row)>& next);

    void append();
    void edit();
    // Saves the pending row. Inside a unit of work the row shows as saved at once; should the unit
    // roll back, the row is pending again with what was typed into it.
    void post();
    void cancel();
    void remove();
    // Reads the current row again as it is stored (browsing only); returns whether it had changed. A
    // row another station has deleted is dropped, and RecordChangedError thrown.
    bool reread();
    // When another station has changed the row being saved: off (the default), the row is shown as it
    // is now and the input dropped; on, the input stays pending over the row as it is now, so that the
    // next post stores it. Either way RecordChangedError is thrown.
    void setKeepInputWhenStale(bool keep) { m_keepInputWhenStale = keep; }
    bool keepsInputWhenStale() const { return m_keepInputWhenStale; }

    void setFilter(const QList<FilterCondition>& conditions);
    QList<FilterCondition> filter() const { return m_filter; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    // The same as setFilter and setFiltered(true), but the database selects the rows: what it can
    // of the conditions becomes a bound WHERE of the table's statement and only those rows are read.
    // The filter holds as well, so the rows are the same; turning it off reads the whole table.
    void selectInDatabase(const QList<FilterCondition>& conditions);
    // A grid's own filter (its filter row), always in force and combined with the filter above.
    void setColumnFilter(const QList<FilterCondition>& conditions);
    QList<FilterCondition> columnFilter() const { return m_columnFilter; }
    // Orders the loaded rows by one field (stable; nulls first); an empty field keeps the load order.
    void sortBy(const QString& field, Qt::SortOrder order = Qt::AscendingOrder);
    QString sortField() const { return m_sortField; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Lines that follow the master's current row: only rows whose detailField equals the master's
    // masterField are loaded, and new rows take that value.
    void setMasterLink(TableObject* master, const QString& masterField, const QString& detailField);

    // Fills calculated fields of every row as it is read, and of the row being edited at each change.
    std::function<void(RecordView&)> onCalcFields;
    // Calculates stored columns of the row being inserted or edited only: after each change typed into
    // it, and once more when a new or changed row is posted. What it writes is saved with the row;
    // loaded rows keep what the database holds, so a later change of the calculation leaves them be.
    std::function<void(RecordView&)> onCalcStored;
    std::function<void(TableObject&)> onNewRecord;
    std::function<void(TableObject&)> beforePost; // may throw to refuse the post
    std::function<void(TableObject&)> afterPost;

signals:
    void aboutToReset();
    void reset();             // rows or fields changed as a whole
    void rowChanged(int row); // values of one visible row changed
    void currentChanged();    // another row became current, or the current row's values changed
    void stateChanged(DataState state);

private:
    struct PreparedCondition;
    void load();
    void buildFields(const QStringList& engineNames, const QVector<int>& engineTypes);
    void applyFilter(int keepSourceRow);
    // The WHERE text of the conditions the database can select by, with their values appended.
    QString databaseCondition(QVariantList& values) const;
    void reload();
    // After a read that failed half-way: no rows, and the views told so.
    void dropLoadedRows();
    QVector<PreparedCondition> prepare(const QList<FilterCondition>& conditions) const;
    bool rowPasses(int sourceRow, const QVector<PreparedCondition>& conditions) const;
    void sortVisible();
    void rebuildVisible();
    void calc(QVector<QVariant>& row);
    // Runs onCalcStored on the work row and marks the fields it changed as modified.
    void calcStored();
    // Writes the values of a row that differ from what the store holds.
    void storeRow(int sourceRow, const QVector<QVariant>& row);
    QVariant cell(int sourceRow, int fieldIndex) const;
    void setState(DataState s);
    void ensureBrowse() const;
    void requireWritable() const;
    void setCurrent(int row);
    int currentSource() const;
    QVector<QVariant>& workRow();
    void clearWork();
    int idIndex() const;
    void insertRow(QVector<QVariant>& row);
    void updateRow(QVector<QVariant>& row);
    [[noreturn]] void staleRow(bool deleting = false);
    // The stored row of an ID as the database holds it now, calculated; empty when it is gone.
    QVector<QVariant> storedRow(const QVariant& id) const;
    // Refuses a text longer than its column holds (FieldTooLongError).
    void checkSizes(const QVector<QVariant>& row) const;
    struct PostedRow {
        int source;
        DataState state;
        QVector<QVariant> typed; // the row as typed, before the database filled anything in
        QVector<QVariant> base;  // the stored row it was edited from; empty for a new one
        QVector<bool> modified;
        quint64 generation; // of the loaded rows right after the post
    };
    // A unit of work that saved the row rolled back: the row is pending again as typed, or, when the
    // rows were read or rearranged since, read again as the database holds them.
    void restorePosted(const PostedRow& posted);
    // Removes the current row from the loaded rows (it is gone from the database).
    void dropCurrentRow();
    void masterMoved();
    bool hasPendingDetails() const;
    void postDetails();

    DbConnection* m_conn;
    QString m_table;
    QString m_sql;
    QVector<std::pair<QString, QVariant>> m_params;
    QVariantList m_sqlValues;              // positional values of a typed statement
    QHash<QString, ColumnKind> m_sqlKinds; // its column kinds; empty for an untyped one
    QVector<FieldInfo> m_fields;
    QVector<FieldInfo> m_extraFields; // calculated fields, added after the stored ones
    QHash<QString, int> m_index;      // lower-case name -> field index
    QHash<QString, bool> m_readOnly;
    QStringList m_calculatedColumns; // lower-case names
    RowStore m_rows;
    // The current row's values while it is inserted or edited; the store keeps the saved ones.
    QVector<QVariant> m_work;
    int m_workSource = -1;
    QVector<int> m_visible; // indexes into m_rows
    int m_cur = -1;         // index into m_visible
    bool m_bof = true;
    bool m_eof = true;
    DataState m_state = DataState::Inactive;
    QVector<QVariant> m_saved; // the row as it was before edit
    QVector<bool> m_modified;
    int m_pendingSource = -1; // the appended row not yet posted
    QList<FilterCondition> m_filter;
    bool m_filtered = false;
    bool m_filterInDatabase = false; // the filter also selects the rows read
    QList<FilterCondition> m_columnFilter;
    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    TableObject* m_master = nullptr;
    QList<QPointer<TableObject>> m_details;
    bool m_keepInputWhenStale = false;
    quint64 m_generation = 0; // raised whenever rows are read, added or taken out of the loaded rows
    QString m_masterField;
    QString m_detailField;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TableObject::LocateOptions)
