#pragma once
// Small helpers of the media-agent look-ups.
#include "platform/db/DBtable.h"

namespace amhx::mediaagents {

constexpr int kIsolationNoTran = 4;

// A read on the caller's transaction, or outside any at isolation type 4.
inline void readOutsideTran(DBtable& table, DBtran* tran) {
    if (!tran) table.setIsolationType(kIsolationNoTran);
}

// Catalogue ids are 32-bit columns and procedure inputs.
inline int id32(unsigned long long id) { return static_cast<int>(id); }

}  // namespace amhx::mediaagents
