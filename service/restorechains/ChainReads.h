#pragma once
// How the restore-chain and Exchange listings read their procedures: rows in
// the procedure's order (newest first), handed one by one to the listing,
// which may stop early.
#include <cstdint>
#include <functional>

#include "Db/Proc/archFileByTimeForE2K.h"
#include "catalog/access/RowVisit.h"
#include "catalog/values/BackupTypes.h"
#include "catalog/values/Times.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"

namespace amhx::restorechains {

using archmgr::catalog::values::kFullBackup;
using archmgr::catalog::values::kLatestTime;

inline const char* textOrEmpty(const char* text) { return text ? text : ""; }

// Fetches the rows of a procedure that setValues prepared; visit(row) returns
// true to read on, and a stop closes the cursor. 0 when the rows ran out or
// visit stopped, else the fetch's result, logged as "%s" under tag.
template <class Family, class Visit>
int readRows(ArchiveManagerHX& hx, const char* tag, Family& family, Visit visit) {
    const int rc = visitRows(family, visit);
    if (rc == zk::db::DB_NO_DATA) return zk::db::DB_OK;
    if (rc != zk::db::DB_OK) hx.log().Debug(tag, "%s", family.getErrorStr(rc));
    return rc;
}

// The inputs of the Exchange procedure.
struct ExchangeQuery {
    uint64_t appId = 0;
    const char* name = "";
    int64_t afterDate = 0;
    int64_t beforeDate = 0;
    int64_t copyPrecedence = 0;
    int includeAgedData = 0;
};

// Runs the Exchange procedure outside any transaction and hands its rows to
// visit as readRows does; a subclient or copy precedence too wide for its
// input has no rows.
int readExchangeRows(ArchiveManagerHX& hx, const char* tag, const ExchangeQuery& query,
                     const std::function<bool(const ArchFileByTimeForE2K_t&)>& visit);

// Which dates the Exchange size and by-time listing search: when either date
// is 0 the latest time stands for beforeDate, written back into the request.
inline void openEndedDates(int64_t afterDate, int64_t& beforeDate) {
    if (afterDate == 0 || beforeDate == 0) beforeDate = kLatestTime;
}

}  // namespace amhx::restorechains
