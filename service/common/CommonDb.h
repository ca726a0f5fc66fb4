#pragma once
// Small helpers of the common look-ups over the database layer.
#include "platform/db/DBtable.h"

namespace amhx::common {

// Isolation type of reads outside any transaction.
constexpr int kIsolationNoTran = 4;

// A read on the caller's transaction, or outside any at isolation type 4.
inline void readOutsideTran(DBtable& table, DBtran* tran) {
    if (!tran) table.setIsolationType(kIsolationNoTran);
}

// Catalogue ids are 32-bit columns: a 64-bit id goes into a where text at the
// column's width.
inline int column32(unsigned long id) { return static_cast<int>(id); }

}  // namespace amhx::common
