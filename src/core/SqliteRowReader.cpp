/*
 * Reads the rows of a statement on the SQLite connection through SQLite's C interface and writes
 * each cell into a row store in the storage form the store asks for. The constructor finds the raw
 * sqlite3 handle behind the Qt driver, then prepares the statement and binds the positional
 * values; a null statement marks the reader unusable. readAll then steps through the rows, passing
 * each text to the store as UTF-8 together with a decoder that reuses one buffer for every cell. A
 * cell whose SQLite type does not fit its column's storage is stored as a variant built the way
 * the driver would build it.
 */
#include "SqliteRowReader.h"

#include "DateKey.h"
#include "DbConnection.h"
#include "RowStore.h"

#include <QSqlDriver>
#include <QStringDecoder>
#include <sqlite3.h>

namespace {

// Returns null when the connection is closed or its driver handle is not a sqlite3 pointer (a
// server connection, say), which leaves the reader unusable.
sqlite3* handleOf(const DbConnection& conn) {
    const QSqlDatabase db = conn.database();
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant holds the sqlite3 pointer itself, so its data is read as a pointer to that
    // pointer.
    return *static_cast<sqlite3* const*>(h.data());
}

QStringView textOf(sqlite3_stmt* stmt, int column) {
    const void* p = sqlite3_column_text16(stmt, column);
    const int bytes = sqlite3_column_bytes16(stmt, column);
    // The length from SQLite is in bytes and each UTF-16 unit takes two. A null pointer (a NULL
    // cell) gives an empty view rather than a null one.
    return p ? QStringView(static_cast<const char16_t*>(p), bytes / 2) : QStringView(u"", 0);
}

// The value as the driver would give it, for the rare cell not of its column's usual type.
QVariant variantOf(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                          sqlite3_column_bytes(stmt, column));
    case SQLITE_NULL:
        return {};
    default:
        return textOf(stmt, column).toString();
    }
}

// Takes 1-based parameter indexes, as SQLite numbers them. Integers and booleans are bound as
// 64-bit integers, and any other non-double type as text.
bool bind(sqlite3_stmt* stmt, int i, const QVariant& v) {
    if (v.isNull())
        return sqlite3_bind_null(stmt, i) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        return sqlite3_bind_int64(stmt, i, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, i, v.toDouble()) == SQLITE_OK;
    default: {
        const QString s = v.toString();
        // SQLITE_TRANSIENT makes SQLite copy the text, because s is a local that is destroyed when
        // the function returns.
        return sqlite3_bind_text16(stmt, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    }
}

} // namespace

SqliteRowReader::SqliteRowReader(const DbConnection& conn, const QString& sql, const QVariantList& values) {
    sqlite3* db = handleOf(conn);
    if (!db)
        return;
    // The length is given in bytes (two per UTF-16 unit). Finalizing is needed even on failure,
    // since m_stmt may have been set; finalizing null does nothing.
    if (sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * 2), &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return;
    }
    // The values fill the statement's '?' marks in order, so the first value goes to index 1.
    for (int i = 0; i < values.size(); ++i) {
        if (!bind(m_stmt, i + 1, values[i])) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            return;
        }
    }
}

SqliteRowReader::~SqliteRowReader() {
    // m_stmt is null for an unusable reader, and finalizing null does nothing.
    sqlite3_finalize(m_stmt);
}

QStringList SqliteRowReader::columnNames() const {
    QStringList names;
    for (int i = 0; i < sqlite3_column_count(m_stmt); ++i)
        names << QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_name16(m_stmt, i)));
    return names;
}

bool SqliteRowReader::readAll(RowStore& store, const std::function<void(int)>& eachRow) {
    using S = RowStore::Storage;
    // Only columns that both the statement and the store have are filled; any further store
    // columns stay as appendRow made them.
    const int columns = std::min(sqlite3_column_count(m_stmt), store.columnCount());
    // Texts are taken as SQLite keeps them (UTF-8) and decoded into one reused buffer: SQLite's own
    // UTF-16 conversion allocates for every cell.
    QStringDecoder decoder(QStringDecoder::Utf8);
    std::vector<QChar> buffer;
    auto decode = [&](QByteArrayView bytes) {
        if (bytes.isEmpty())
            return QStringView(u"", 0);
        // UTF-8 never decodes to more UTF-16 units than it has bytes, so a buffer of the byte
        // count plus one always holds the text; the buffer only grows.
        if (buffer.size() < size_t(bytes.size()) + 1)
            buffer.resize(size_t(bytes.size()) + 1);
        const QChar* end = decoder.appendToBuffer(buffer.data(), bytes);
        return QStringView(buffer.data(), end - buffer.data());
    };
    // A std::function wrapping the same lambda, which still writes into the shared buffer, for the
    // store's text setter.
    const std::function<QStringView(QByteArrayView)> decodeFn = decode;
    auto bytes = [&](int c) {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
        return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, c)) : QByteArrayView("", 0);
    };
    // SQLITE_DONE ends the read with success. Any other code than SQLITE_ROW ends it with failure,
    // and the rows appended so far stay in the store.
    for (;;) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_ROW)
            return false;
        const int r = store.appendRow();
        for (int c = 0; c < columns; ++c) {
            const int type = sqlite3_column_type(m_stmt, c);
            // A NULL cell is skipped, so the store keeps the cell as appendRow left it.
            if (type == SQLITE_NULL)
                continue;
            // Inside this switch, continue moves on to the next column once the cell is stored,
            // while break falls through to the variant path below it.
            switch (store.storage(c)) {
            case S::Text:
                store.setUtf8Text(r, c, bytes(c), decodeFn);
                continue;
            case S::Integer:
                if (type == SQLITE_INTEGER) {
                    store.setInteger(r, c, sqlite3_column_int64(m_stmt, c));
                    continue;
                }
                break;
            case S::Boolean:
                if (type == SQLITE_INTEGER) {
                    // A boolean is stored as the integer 0 or 1: any nonzero value counts as true.
                    store.setInteger(r, c, sqlite3_column_int64(m_stmt, c) != 0);
                    continue;
                }
                break;
            case S::Number:
                // A number column takes integer cells as well, since SQLite converts them to
                // doubles.
                if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
                    store.setNumber(r, c, sqlite3_column_double(m_stmt, c));
                    continue;
                }
                break;
            case S::Date:
                // A date counts only when it is text that DateKey can parse. The text is decoded
                // through the same shared buffer, and the parsed key is what the store keeps.
                if (qint64 key; type == SQLITE_TEXT && DateKey::fromStoredText(decode(bytes(c)), &key)) {
                    store.setInteger(r, c, key);
                    continue;
                }
                break;
            case S::Variant:
                break;
            }
            store.setValue(r, c, variantOf(m_stmt, c));
        }
        // The callback runs once a row is complete, with that row's index in the store.
        if (eachRow)
            eachRow(r);
    }
}
