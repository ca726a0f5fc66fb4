#pragma once

#include <sqlite3.h>

namespace zk::db {

// Makes a connection that finds the catalogue locked try again every short
// while until the time-out has passed, then fail busy.
void setBusyWait(sqlite3* db, int milliseconds);

// Tells the connections of this process waiting on the catalogue that a
// write transaction has ended, so that they try again at once rather than
// after their pause.
void writeTransactionEnded();

}  // namespace zk::db
