#pragma once
// Reading every row of a catalogue family outside any transaction, and the
// 64-bit reply words of its 32-bit columns.
#include <cstdint>

#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "service/common/CatalogReads.h"

namespace amhx {

// A catalogue value as a reply word: sign-extended to 64 bits.
inline uint64_t replyWord(int value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }

// Fetches the rows of table (its statement already set) at isolation type 4
// and hands each record to keep; stops early when keep returns false. Returns
// 100 after the last row, 0 when keep stopped, or the fetch's error code.
template <class Table, class Keep>
int readEveryRow(Table& table, Keep keep) {
    table.setIsolationType(kIsolationNoTran);
    int state = 0;
    int rc;
    while ((rc = getNextRow(table, &state, -1, 0)) == zk::db::DB_OK) {
        if (!keep(*table.getDataPtr())) {
            table.closeCursor();
            return zk::db::DB_OK;
        }
    }
    return rc;
}

}  // namespace amhx
