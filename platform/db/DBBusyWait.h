#pragma once

#include <sqlite3.h>

namespace zk::db {

// Makes a connection that finds the catalogue locked try again every short
// while until the time-out has passed, then fail busy.
void setBusyWait(sqlite3* db, int milliseconds);

}  // namespace zk::db
