/*
 * Moves values between a record in memory, laid out as its family description says, and SQLite or
 * a row of DBValues. A column's letter selects the member's type, and its offset the place. Any
 * letter without a case of its own means text: a heap string when size is 0, else a char array of
 * size bytes. The fillRecord overloads write records, recordValue and bindRecord read them, and
 * their switches must agree on the letters, or a member is read as a type it was not written as.
 */
#include "platform/db/DBRecord.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/db/ZKDBDataType.h"

namespace zk::db {
namespace {

// T must be the type that the column's letter stands for; nothing here checks it.
template <class T>
T& member(const ZKDBColumn& c, void* record) {
    return *reinterpret_cast<T*>(static_cast<char*>(record) + c.offset);
}

template <class T>
const T& member(const ZKDBColumn& c, const void* record) {
    return *reinterpret_cast<const T*>(static_cast<const char*>(record) + c.offset);
}

// An owned string is freed before it is replaced, so the member must be null or a malloc'd pointer
// before the first fill, and text must not point into the old string. An array takes at most size
// - 1 bytes: with size 8, a text of 10 bytes keeps 7 and the terminator goes to array[7]. Null
// leaves an array empty, so only the indicator tells it from an empty text.
void storeText(const ZKDBColumn& c, void* record, const char* text, size_t length, bool null) {
    if (c.size == 0) {
        char*& owned = member<char*>(c, record);
        std::free(owned);
        owned = null ? nullptr : strndup(text, length);
        return;
    }
    char* array = static_cast<char*>(record) + c.offset;
    size_t n = null ? 0 : std::min(length, size_t(c.size) - 1);
    std::memcpy(array, text, n);
    array[n] = 0;
}

void storeTime(const ZKDBColumn& c, void* record, const char* text) {
    DB_DATETIME& value = member<DB_DATETIME>(c, record);
    tagTIMESTAMP_STRUCT stamp;
    // Cleared first, so a null or unreadable text does not leave the previous row's time behind.
    value.clear();
    if (text && zkdbParseTimestamp(text, stamp)) value = stamp;
}

}  // namespace

// Each column is read as the family declares it, through its value: one
// call that takes the connection's lock per column, the type coming with it.
void fillRecord(const ZKDBFamilyDesc& desc, void* record, int* indicators, sqlite3_stmt* stmt) {
    // With fewer result columns than declared, the members and indicators past the last one keep
    // their old contents.
    int n = std::min(desc.columnCount, sqlite3_column_count(stmt));
    for (int i = 0; i < n; ++i) {
        const ZKDBColumn& c = desc.columns[i];
        sqlite3_value* value = sqlite3_column_value(stmt, i);
        // The type is taken before the reads below, since sqlite3_value_text may convert the value
        // in place.
        bool null = sqlite3_value_type(value) == SQLITE_NULL;
        if (indicators) indicators[i] = null ? -1 : 0;
        switch (c.letter) {
            case 'i': member<int>(c, record) = sqlite3_value_int(value); break;
            case 'b':
            case 'x': member<long long>(c, record) = sqlite3_value_int64(value); break;
            case 'f': member<float>(c, record) = static_cast<float>(sqlite3_value_double(value)); break;
            case 't': storeTime(c, record, reinterpret_cast<const char*>(sqlite3_value_text(value))); break;
            default: {
                // The text is fetched before its byte count, so that the count is that of the
                // UTF-8 form.
                const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
                storeText(c, record, text ? text : "", text ? size_t(sqlite3_value_bytes(value)) : 0, null);
            }
        }
    }
}

// Unlike the statement overload, this one writes every declared column: those past the end of a
// short row are filled as null.
void fillRecord(const ZKDBFamilyDesc& desc, void* record, int* indicators, const DBRowValues& row) {
    static const DBValue kNull;
    for (int i = 0; i < desc.columnCount; ++i) {
        const ZKDBColumn& c = desc.columns[i];
        const DBValue& v = size_t(i) < row.size() ? row[size_t(i)] : kNull;
        if (indicators) indicators[i] = isNull(v) ? -1 : 0;
        switch (c.letter) {
            case 'i': member<int>(c, record) = static_cast<int>(asInt64(v)); break;
            case 'b':
            case 'x': member<long long>(c, record) = asInt64(v); break;
            case 'f': member<float>(c, record) = static_cast<float>(asDouble(v)); break;
            // The temporary string lives until storeTime returns, which is long enough because the
            // text is parsed there.
            case 't': storeTime(c, record, isNull(v) ? nullptr : asText(v).c_str()); break;
            default: {
                std::string text = asText(v);
                storeText(c, record, text.c_str(), text.size(), isNull(v));
            }
        }
    }
}

// Only an owned string can come back as null; a null once stored in an array returns as an empty
// text.
DBValue recordValue(const ZKDBColumn& c, const void* record) {
    switch (c.letter) {
        case 'i': return DBValue(static_cast<long long>(member<int>(c, record)));
        case 'b':
        case 'x': return DBValue(member<long long>(c, record));
        case 'f': return DBValue(static_cast<double>(member<float>(c, record)));
        case 't': return DBValue(zkdbFormatTimestamp(member<DB_DATETIME>(c, record).stamp));
        default:
            if (c.size == 0) {
                const char* owned = member<char*>(c, record);
                return owned ? DBValue(std::string(owned)) : DBValue();
            }
            const char* array = static_cast<const char*>(record) + c.offset;
            return DBValue(std::string(array, strnlen(array, c.size)));
    }
}

// Positions count bound columns only: of columns 0, 1 and 2 with skip 1, column 2 goes to position
// 2. The statement's placeholders must follow the same order. The first failure ends the binding.
int bindRecord(const ZKDBFamilyDesc& desc, const void* record, int skip, sqlite3_stmt* stmt) {
    int index = 1;
    for (int i = 0; i < desc.columnCount; ++i) {
        if (i == skip) continue;
        const ZKDBColumn& c = desc.columns[i];
        int rc;
        switch (c.letter) {
            case 'i': rc = sqlite3_bind_int(stmt, index, member<int>(c, record)); break;
            case 'b':
            case 'x': rc = sqlite3_bind_int64(stmt, index, member<long long>(c, record)); break;
            case 'f': rc = sqlite3_bind_double(stmt, index, member<float>(c, record)); break;
            case 't': {
                std::string text = zkdbFormatTimestamp(member<DB_DATETIME>(c, record).stamp);
                // SQLite must copy the text, which is gone when this case ends, before the
                // statement is stepped.
                rc = sqlite3_bind_text(stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
            default:
                if (c.size == 0) {
                    const char* owned = member<char*>(c, record);
                    rc = owned ? sqlite3_bind_text(stmt, index, owned, -1, SQLITE_TRANSIENT) : sqlite3_bind_null(stmt, index);
                } else {
                    const char* array = static_cast<const char*>(record) + c.offset;
                    rc = sqlite3_bind_text(stmt, index, array, int(strnlen(array, c.size)), SQLITE_TRANSIENT);
                }
        }
        if (rc != SQLITE_OK) return rc;
        ++index;
    }
    return SQLITE_OK;
}

// Any letter but 'i' is written as a long long, so the column must be an integer one, or
// neighbouring members are overwritten.
void storeInteger(const ZKDBColumn& c, void* record, long long value) {
    if (c.letter == 'i')
        member<int>(c, record) = static_cast<int>(value);
    else
        member<long long>(c, record) = value;
}

}  // namespace zk::db
