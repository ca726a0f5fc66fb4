#pragma once
// Runs the archive-file search by time (procedure archFileByTime) outside any
// transaction and hands its rows, in the procedure's order, to the caller.
#include "Db/Proc/archFileByTime.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/ArchFileTypes.h"
#include "catalog/values/BackupTypes.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/AgedDataFlags.h"
#include "platform/db/DBResult.h"

namespace amhx::restorelookups {

using archmgr::catalog::values::kIndexType;
using archmgr::catalog::values::kBlockLevelIndexType;
constexpr long long kQuietType = 5;
using archmgr::catalog::values::kReplacedIndexType;
using archmgr::catalog::values::kFullBackup;

// Bits of the requests' flags besides the aged-data choice: the procedure's
// selection flag and replaced index files included.
constexpr uint64_t kSelectionFlag = 0x1;
constexpr uint64_t kReplacedIndexFlag = 0x20;

// The procedure's ten inputs; ids from peers are checked against their 32-bit
// inputs, times and switches are cut to 32 bits.
struct ArchFileByTimeInputs {
    uint64_t backupSetId = 0;
    uint64_t appId = 0;
    long long dataType = 0;
    long long time = 0;
    int searchForward = 0;
    int selectionFlag = 1;
    uint64_t copyPrecedence = 0;
    int includeAgedData = 0;
    int includeReplacedIndex = 0;
    int countBCDForIndex = 1;
};

// Include-aged-data of the requests' flags: the bit when it is given, else the option.
inline int includeAgedDataOf(uint64_t flags) {
    if (flags & amhx::kAgedDataChoiceGiven) return (flags & amhx::kIncludeAgedData) ? 1 : 0;
    return ArchiveManagerHX::getIncludeAgedDataOption();
}

inline bool sameArchFile(const ArchFileByTime_t& a, const ArchFileByTime_t& b) {
    return a.r_afileId == b.r_afileId && a.r_quadrelId == b.r_quadrelId;
}

// visit(row) returns true to read on. Returns 0 when the rows ran out (an
// input too wide for its column has none) or visit stopped (the cursor then
// closed), else the database result, logged as "%s" under tag.
template <class Visit>
int forEachArchFileByTime(ArchiveManagerHX& hx, const char* tag, const ArchFileByTimeInputs& in, Visit visit) {
    const auto ids = columns32(in.backupSetId, in.appId, in.copyPrecedence);
    if (!ids) return zk::db::DB_OK;
    ArchFileByTime search(nullptr);
    search.setIsolationType(kIsolationNoTran);
    search.setValues((*ids)[0], (*ids)[1], static_cast<int>(in.dataType), static_cast<int>(in.time), in.searchForward,
                     in.selectionFlag, (*ids)[2], in.includeAgedData, in.includeReplacedIndex, in.countBCDForIndex);
    int state = 0;
    int rc;
    while ((rc = getNextRow(search, &state, -1, 0)) == zk::db::DB_OK) {
        if (!visit(*search.getDataPtr())) {
            search.closeCursor();
            return zk::db::DB_OK;
        }
    }
    if (rc == zk::db::DB_NO_DATA) return zk::db::DB_OK;
    hx.log().Debug(tag, "%s", search.getErrorStr(rc));
    return rc;
}

}  // namespace amhx::restorelookups
