/*
 * Keeps a table's rows column by column. Each Column fills only the vectors its storage needs, and
 * text cells hold ids into a per-column TextPool. A null is marked by id 0 for texts, by an empty
 * variant for variant columns and by a flag byte for the others. Loaders call appendRow and then
 * the typed setters. value, row and setValue convert to and from QVariant at the edge, while text,
 * integer and number read the packed form directly. Cell i of every column vector belongs to row
 * i, so appendRow and removeRow change all columns together.
 */
#include "RowStore.h"

#include "DatabaseError.h"

#include <QHash>
#include <limits>

namespace {

// The distinct texts of one column in one buffer. While a column repeats itself (units, types,
// makers), equal texts share one entry; a column of unique texts stops looking for repeats.
class TextPool {
public:
    // Open-addressing hash set over the pool's entries with linear probing. The table starts at 64
    // slots and only ever doubles, so it stays a power of two and `& mask` wraps the probe. Each
    // slot holds entry + 1, so 0 marks a free slot.
    quint32 add(QStringView s) {
        ++m_adds;
        if (m_dedupe) {
            if (m_slots.empty())
                m_slots.assign(64, 0);
            const size_t mask = m_slots.size() - 1;
            for (size_t i = qHash(s) & mask;; i = (i + 1) & mask) {
                const quint32 slot = m_slots[i];
                if (slot == 0) {
                    const quint32 entry = store(s);
                    m_slots[i] = entry + 1;
                    // The table doubles once the entries exceed half its slots. For example, the
                    // 33rd distinct text in 64 slots (33 * 2 = 66 > 64) grows it to 128, which
                    // keeps probe runs short and always leaves a free slot to end a probe.
                    if (m_start.size() * 2 > m_slots.size())
                        grow();
                    // The repeat check runs only after a new distinct text has been stored, not on
                    // a hit.
                    checkRepeats();
                    return entry;
                }
                if (at(slot - 1) == s)
                    return slot - 1;
            }
        }
        // With deduplication off, every text is appended as its own entry, repeats included.
        return store(s);
    }
    // A text as the embedded file keeps it (UTF-8). While the column repeats itself, a text seen
    // before is found by its bytes and not decoded again; decode turns bytes into the text.
    template <typename Decode> quint32 addUtf8(QByteArrayView bytes, Decode&& decode) {
        // Once the byte-level lookups are off, every call decodes the bytes and goes through add,
        // which may still find the decoded text among the existing entries.
        if (!m_dedupe8)
            return add(decode(bytes));
        ++m_adds8;
        if (m_slots8.empty())
            m_slots8.assign(64, 0);
        const size_t mask = m_slots8.size() - 1;
        // Same probing as in add, but keyed by the raw bytes. A hit returns the entry those bytes
        // were first decoded into, and decode is not called.
        for (size_t i = qHash(bytes) & mask;; i = (i + 1) & mask) {
            const quint32 slot = m_slots8[i];
            if (slot == 0)
                break;
            if (utf8At(slot - 1) == bytes)
                return m_entry8[slot - 1];
        }
        // On a miss the bytes are decoded once and recorded together with the entry they produced.
        // That entry can be an existing one when the same text arrived earlier through add.
        const quint32 entry = add(decode(bytes));
        m_start8.push_back(quint32(m_bytes.size()));
        m_length8.push_back(quint32(bytes.size()));
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        m_entry8.push_back(entry);
        // After the push, m_entry8.size() is the new key plus one, which is the value a slot
        // holds.
        insert8(quint32(m_entry8.size()));
        if (m_entry8.size() * 2 > m_slots8.size())
            grow8();
        // For example, at 4096 byte lookups with more than 3072 distinct byte strings, the byte
        // index and its copies are released. The decoded-text pool keeps all its entries.
        if (hardlyRepeats(m_adds8, m_entry8.size())) {
            m_dedupe8 = false; // the column hardly repeats itself: no more look-ups, and no bytes kept
            std::vector<char>().swap(m_bytes);
            std::vector<quint32>().swap(m_start8);
            std::vector<quint32>().swap(m_length8);
            std::vector<quint32>().swap(m_entry8);
            std::vector<quint32>().swap(m_slots8);
        }
        return entry;
    }
    // Entries are slices of one shared UTF-16 buffer. A view returned here stays valid only until
    // a later store makes m_chars reallocate.
    QStringView at(quint32 entry) const {
        return QStringView(m_chars.data() + m_start[entry], qsizetype(m_length[entry]));
    }
    void clear() { *this = TextPool(); }

private:
    quint32 store(QStringView s) {
        // Offsets and entry numbers are 32-bit, and ids keep entry + 1 with 0 for null, so the
        // entry count stops below max - 1. Going past either limit throws DatabaseError instead of
        // wrapping.
        if (m_chars.size() + size_t(s.size()) > std::numeric_limits<quint32>::max() ||
            m_start.size() >= std::numeric_limits<quint32>::max() - 1)
            throw DatabaseError(QStringLiteral("数据量过大，无法全部载入内存。"));
        m_start.push_back(quint32(m_chars.size()));
        m_length.push_back(quint32(s.size()));
        m_chars.insert(m_chars.end(), s.utf16(), s.utf16() + s.size());
        return quint32(m_start.size() - 1);
    }
    // Rehashes every occupied slot into a table twice the size. Positions change because the mask
    // gains a bit.
    void grow() {
        std::vector<quint32> table(m_slots.size() * 2, 0);
        const size_t mask = table.size() - 1;
        for (quint32 slot : m_slots) {
            if (slot == 0)
                continue;
            size_t i = qHash(at(slot - 1)) & mask;
            while (table[i] != 0)
                i = (i + 1) & mask;
            table[i] = slot;
        }
        m_slots.swap(table);
    }
    QByteArrayView utf8At(quint32 key) const {
        return QByteArrayView(m_bytes.data() + m_start8[key], qsizetype(m_length8[key]));
    }
    void insert8(quint32 slot) {
        const size_t mask = m_slots8.size() - 1;
        size_t i = qHash(utf8At(slot - 1)) & mask;
        while (m_slots8[i] != 0)
            i = (i + 1) & mask;
        m_slots8[i] = slot;
    }
    // Swaps in an empty table of twice the size, then re-inserts each old key through insert8.
    void grow8() {
        std::vector<quint32> old(m_slots8.size() * 2, 0);
        m_slots8.swap(old);
        for (quint32 slot : old)
            if (slot != 0)
                insert8(slot);
    }
    // Looked at now and then (at powers of two from 4096 texts on): a column whose texts hardly
    // repeat is not worth the look-ups.
    static bool hardlyRepeats(size_t adds, size_t distinct) {
        // The power-of-two test makes this true only at 4096, 8192, 16384 and so on. At 4096 adds
        // with 3100 distinct texts, 3100 * 4 = 12400 > 12288, so deduplication stops. With 3000
        // distinct texts (12000) it goes on until the next check at 8192.
        return adds >= 4096 && (adds & (adds - 1)) == 0 && distinct * 4 > adds * 3;
    }
    void checkRepeats() {
        if (hardlyRepeats(m_adds, m_start.size())) {
            m_dedupe = false;
            // Only the hash table is freed; the stored texts stay in m_chars and can still be
            // reached by their ids.
            std::vector<quint32>().swap(m_slots);
        }
    }

    // All the column's texts end to end. m_start and m_length, indexed by entry number, give each
    // entry's slice.
    std::vector<char16_t> m_chars;
    std::vector<quint32> m_start;
    std::vector<quint32> m_length;
    std::vector<quint32> m_slots; // entry + 1; 0 is free
    // Counts every add call, repeats included, so comparing it with the number of distinct entries
    // measures how much the column repeats.
    size_t m_adds = 0;
    bool m_dedupe = true;
    // The same for texts met as UTF-8: their bytes, and the entry each stands for.
    std::vector<char> m_bytes;
    std::vector<quint32> m_start8;
    std::vector<quint32> m_length8;
    std::vector<quint32> m_entry8;
    std::vector<quint32> m_slots8; // key + 1; 0 is free
    size_t m_adds8 = 0;
    bool m_dedupe8 = true;
};

} // namespace

// One column's cells. Only the vectors matching storage are filled: ids for Text, variants for
// Variant, numbers plus nulls for Number, and ints plus nulls for Integer, Boolean and Date. The
// other vectors stay empty.
struct RowStore::Column {
    Storage storage = Storage::Text;
    std::vector<quint32> ids; // texts: entry + 1, 0 for null
    TextPool pool;
    std::vector<qint64> ints; // integers, booleans, date keys
    std::vector<double> numbers;
    std::vector<quint8> nulls;
    std::vector<QVariant> variants;

    void setNull(int row) {
        switch (storage) {
        case Storage::Text:
            // Id 0 means null because stored ids are always entry + 1.
            ids[row] = 0;
            break;
        case Storage::Variant:
            variants[row] = QVariant();
            break;
        default:
            nulls[row] = 1;
            break;
        }
    }
    void appendNull() {
        switch (storage) {
        case Storage::Text:
            ids.push_back(0);
            break;
        case Storage::Variant:
            variants.emplace_back();
            break;
        case Storage::Number:
            numbers.push_back(0);
            nulls.push_back(1);
            break;
        default:
            ints.push_back(0);
            nulls.push_back(1);
            break;
        }
    }
    // Skips the vectors that this column's storage never fills, so remove can pass all five.
    template <typename V> static void erase(V& v, int row) {
        if (!v.empty())
            v.erase(v.begin() + row);
    }
    void remove(int row) {
        erase(ids, row);
        erase(ints, row);
        erase(numbers, row);
        erase(nulls, row);
        erase(variants, row);
    }
    // Swapping with empty vectors gives the memory back, which vector::clear would not. The
    // storage kind stays, so no reset is needed before new rows are loaded.
    void clear() {
        std::vector<quint32>().swap(ids);
        pool.clear();
        std::vector<qint64>().swap(ints);
        std::vector<double>().swap(numbers);
        std::vector<quint8>().swap(nulls);
        std::vector<QVariant>().swap(variants);
    }
    void reserve(int rows) {
        switch (storage) {
        case Storage::Text:
            ids.reserve(rows);
            break;
        case Storage::Variant:
            variants.reserve(rows);
            break;
        case Storage::Number:
            numbers.reserve(rows);
            nulls.reserve(rows);
            break;
        default:
            ints.reserve(rows);
            nulls.reserve(rows);
            break;
        }
    }
    // Sets the value of a row already there; the value is of the column kind's type or null.
    void set(int row, const QVariant& v) {
        if (storage == Storage::Variant) {
            variants[row] = v;
            return;
        }
        if (v.isNull()) {
            setNull(row);
            return;
        }
        switch (storage) {
        case Storage::Text:
            if (v.typeId() == QMetaType::QString)
                ids[row] = pool.add(*static_cast<const QString*>(v.constData())) + 1;
            else
                ids[row] = pool.add(v.toString()) + 1;
            return;
        case Storage::Integer:
            ints[row] = v.toLongLong();
            break;
        case Storage::Boolean:
            // A bool keeps its own value; anything else counts as true when its integer value is
            // non-zero, so 2 gives true and 0 gives false.
            ints[row] = v.typeId() == QMetaType::Bool ? v.toBool() : v.toLongLong() != 0;
            break;
        case Storage::Number:
            numbers[row] = v.toDouble();
            break;
        case Storage::Date: {
            qint64 key = 0;
            // A value that DateKey cannot turn into a key makes the cell null; nothing else is
            // stored.
            if (!DateKey::fromValue(v, &key)) {
                nulls[row] = 1;
                return;
            }
            ints[row] = key;
            break;
        }
        case Storage::Variant:
            break;
        }
        // Only the integer, boolean, number and date cases that stored a value reach this line.
        // Text cells and failed dates returned earlier.
        nulls[row] = 0;
    }
};

RowStore::RowStore() = default;
RowStore::~RowStore() = default;

// Identity and Integer share integer storage. Text, Memo and any value not listed fall through to
// text storage.
RowStore::Storage RowStore::storageOf(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Identity:
    case ColumnKind::Integer:
        return Storage::Integer;
    case ColumnKind::Number:
        return Storage::Number;
    case ColumnKind::Boolean:
        return Storage::Boolean;
    case ColumnKind::Date:
        return Storage::Date;
    case ColumnKind::Text:
    case ColumnKind::Memo:
        break;
    }
    return Storage::Text;
}

// Builds fresh, empty columns with the given storages and drops all old rows and texts. clear, by
// contrast, keeps the columns.
void RowStore::reset(const QVector<Storage>& columns) {
    m_columns.clear();
    for (Storage s : columns) {
        auto c = std::make_unique<Column>();
        c->storage = s;
        m_columns.push_back(std::move(c));
    }
    m_rows = 0;
}

void RowStore::clear() {
    for (auto& c : m_columns)
        c->clear();
    m_rows = 0;
}

void RowStore::reserve(int rows) {
    for (auto& c : m_columns)
        c->reserve(rows);
}

RowStore::Storage RowStore::storage(int column) const {
    return m_columns[column]->storage;
}

// Text and variant columns carry their own nulls. The other storages check the flag byte first and
// then build a typed value, with date keys turned back through DateKey.
QVariant RowStore::value(int row, int column) const {
    const Column& c = *m_columns[column];
    switch (c.storage) {
    case Storage::Text: {
        const quint32 id = c.ids[row];
        if (id == 0)
            return {};
        // An empty text is still a text: a view of a column that holds no characters yet has no
        // buffer, and would give a null string, which the drivers store as a null.
        const QStringView text = c.pool.at(id - 1);
        return QVariant(text.isEmpty() ? QStringLiteral("") : text.toString());
    }
    case Storage::Variant:
        return c.variants[row];
    default:
        break;
    }
    if (c.nulls[row])
        return {};
    switch (c.storage) {
    case Storage::Integer:
        return QVariant(c.ints[row]);
    case Storage::Boolean:
        return QVariant(c.ints[row] != 0);
    case Storage::Number:
        return QVariant(c.numbers[row]);
    case Storage::Date:
        return QVariant(DateKey::toDateTime(c.ints[row]));
    default:
        return {};
    }
}

void RowStore::setValue(int row, int column, const QVariant& value) {
    m_columns[column]->set(row, value);
}

QVector<QVariant> RowStore::row(int row) const {
    QVector<QVariant> out(columnCount());
    for (int c = 0; c < out.size(); ++c)
        out[c] = value(row, c);
    return out;
}

void RowStore::setRow(int row, const QVector<QVariant>& values) {
    for (int c = 0; c < columnCount() && c < values.size(); ++c)
        m_columns[c]->set(row, values[c]);
}

// Every column gets a null cell, so all vectors keep the same length. The typed setters then
// overwrite cells of the returned row.
int RowStore::appendRow() {
    for (auto& c : m_columns)
        c->appendNull();
    return m_rows++;
}

// The column must have text storage; the id is entry + 1, as in set.
void RowStore::setText(int row, int column, QStringView text) {
    Column& c = *m_columns[column];
    c.ids[row] = c.pool.add(text) + 1;
}

// decode runs only when TextPool misses these bytes; a repeat reuses the entry found the first
// time.
void RowStore::setUtf8Text(int row, int column, QByteArrayView bytes,
                           const std::function<QStringView(QByteArrayView)>& decode) {
    Column& c = *m_columns[column];
    c.ids[row] = c.pool.addUtf8(bytes, decode) + 1;
}

// Also clears the null flag, so the cell now reads as a value. This serves Integer, Boolean and
// Date columns, which share ints and nulls.
void RowStore::setInteger(int row, int column, qint64 value) {
    Column& c = *m_columns[column];
    c.ints[row] = value;
    c.nulls[row] = 0;
}

void RowStore::setNumber(int row, int column, double value) {
    Column& c = *m_columns[column];
    c.numbers[row] = value;
    c.nulls[row] = 0;
}

// Erasing from each vector shifts every later row down by one. The removed row's texts stay in the
// pool.
void RowStore::removeRow(int row) {
    for (auto& c : m_columns)
        c->remove(row);
    --m_rows;
}

bool RowStore::isNull(int row, int column) const {
    const Column& c = *m_columns[column];
    switch (c.storage) {
    case Storage::Text:
        return c.ids[row] == 0;
    case Storage::Variant:
        return c.variants[row].isNull();
    default:
        return c.nulls[row] != 0;
    }
}

// A null cell gives a null view. Otherwise the view points into the pool buffer and lasts only
// until the column's next new text is stored.
QStringView RowStore::text(int row, int column) const {
    const Column& c = *m_columns[column];
    const quint32 id = c.ids[row];
    return id == 0 ? QStringView() : c.pool.at(id - 1);
}

// There is no null check: a null cell reads whatever was last stored, which is 0 for a row from
// appendRow, so callers ask isNull first.
qint64 RowStore::integer(int row, int column) const {
    return m_columns[column]->ints[row];
}

double RowStore::number(int row, int column) const {
    return m_columns[column]->numbers[row];
}
