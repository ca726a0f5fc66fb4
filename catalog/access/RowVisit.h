#pragma once
// Reading the rows of a catalogue family one by one, and putting its 32-bit
// columns into 64-bit reply words.
#include <cstdint>

#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"

namespace amhx {

// A catalogue value in a 64-bit reply word, widened with its sign.
inline uint64_t widened(int value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }

// Fetches the rows of family (its statement already set) and hands each record
// to visit, which returns false to stop; a stop closes the cursor. Returns 100
// after the last row, 0 when visit stopped, or the fetch's error code.
template <class Family, class Visit>
int visitRows(Family& family, Visit visit) {
    int state = 0;
    int rc;
    while ((rc = getNextRow(family, &state, -1, 0)) == zk::db::DB_OK) {
        if (!visit(*family.getDataPtr())) {
            family.closeCursor();
            return zk::db::DB_OK;
        }
    }
    return rc;
}

}  // namespace amhx
