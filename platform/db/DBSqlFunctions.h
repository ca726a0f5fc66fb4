#pragma once
// Functions that catalogue statements call beyond SQLite's own, registered on
// every connection to the catalogue.
#include <sqlite3.h>

namespace zk::db {

// GetUnixTime(t): a date-time ("YYYY-MM-DD HH:MM:SS", UTC) as whole seconds
// since 1970; a number stays as it is; null or an unreadable text gives null.
// 0, or SQLite's code when a function cannot be registered.
int registerSqlFunctions(sqlite3* db);

}  // namespace zk::db
