#pragma once
// Internal to the layer: moving values between a family's record and SQLite.
#include <sqlite3.h>

#include "platform/db/DBValue.h"
#include "platform/db/ZKDBFamilyDesc.h"

namespace zk::db {

// Fills the record (and the indicators, when given) from the statement's current row.
void fillRecord(const ZKDBFamilyDesc& desc, void* record, int* indicators, sqlite3_stmt* stmt);
// Fills the record from a row of values in column order (missing values are null).
void fillRecord(const ZKDBFamilyDesc& desc, void* record, int* indicators, const DBRowValues& row);
// Binds every record column except skip (-1: none) to stmt from position 1 on: an SQLite result code.
int bindRecord(const ZKDBFamilyDesc& desc, const void* record, int skip, sqlite3_stmt* stmt);
// The value of one record column.
DBValue recordValue(const ZKDBColumn& column, const void* record);
// Stores a 64-bit number in an integer column (the serial member).
void storeInteger(const ZKDBColumn& column, void* record, long long value);

}  // namespace zk::db
