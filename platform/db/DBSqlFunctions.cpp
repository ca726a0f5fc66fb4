/*
 * Lets SQL statements turn date-times into Unix seconds. SQLite calls getUnixTime, which chooses
 * by the value's type and leaves text to unixSeconds; an empty result from there becomes SQL null.
 */
#include "platform/db/DBSqlFunctions.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

namespace zk::db {
namespace {

std::optional<long long> unixSeconds(const char* text) {
    std::tm parts{};
    // Fields the text lacks stay 0, so a date alone, with three fields read, counts as midnight.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // A 'T' between date and time is accepted too; fractions of a second are dropped.
    if (std::sscanf(text, "%4d-%2d-%2d%*1[ T]%2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) < 3)
        return std::nullopt;
    // A tm counts years from 1900 and months from 0: 2024-03-01 becomes 124, 2, 1.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return static_cast<long long>(timegm(&parts));
}

void getUnixTime(sqlite3_context* context, int, sqlite3_value** values) {
    switch (sqlite3_value_type(values[0])) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            // A real number loses its fraction: 12.7 gives 12.
            sqlite3_result_int64(context, sqlite3_value_int64(values[0]));
            return;
        case SQLITE_TEXT:
            if (auto seconds = unixSeconds(reinterpret_cast<const char*>(sqlite3_value_text(values[0])))) {
                sqlite3_result_int64(context, *seconds);
                return;
            }
            [[fallthrough]];
        default:
            sqlite3_result_null(context);
    }
}

}  // namespace

int registerSqlFunctions(sqlite3* db) {
    return sqlite3_create_function_v2(db, "GetUnixTime", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      &getUnixTime, nullptr, nullptr, nullptr);
}

}  // namespace zk::db
