#pragma once
// Reading every row of a catalogue family outside any transaction.
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RowVisit.h"

namespace amhx::joblookups {

// Fetches the rows of table (its statement already set) at isolation type 4
// and hands each record to keep; stops early when keep returns false. Returns
// 100 after the last row, 0 when keep stopped, or the fetch's error code.
template <class Table, class Keep>
int readEveryRow(Table& table, Keep keep) {
    table.setIsolationType(kIsolationNoTran);
    return visitRows(table, keep);
}

}  // namespace amhx::joblookups
