/*
 * Runs the name procedure for the look-ups by name and turns its refusal rows into reply statuses.
 * Callers fetch first, test the row with isRefusal, and only then ask refusalStatus for the
 * reason.
 */
#include "service/archfiles/ArchFileByNameQuery.h"

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

namespace amhx::archfiles {

int fetchFirstByName(ArchFileByName& proc, const NameQuery& q) {
    const auto ids = amhx::columns32(q.appId, q.instanceId, q.clientId, q.copyPrecedence);
    // A client id of 4294967296, for example, fits no 32-bit column and ends here without a
    // database call.
    if (!ids) return zk::db::DB_NO_DATA;
    proc.setIsolationType(amhx::kIsolationNoTran);
    // Only the low 32 bits of the flags go in: 0x100000200 is passed as 0x200.
    proc.setValues(q.name, (*ids)[0], (*ids)[1], (*ids)[2], (*ids)[3], q.includeAgedData, q.firstOption,
                   q.secondOption, static_cast<int>(static_cast<uint32_t>(q.flags)));
    int state = 0;
    return getNextRow(proc, &state, -1, 0);
}

int refusalStatus(ArchiveManagerHX& hx, const char* tag, long long jobId, const ArchFileByName_t& row,
                  const char* name) {
    // In a refusal row this field holds the reason and not a job, so it must not be used as a job
    // id.
    switch (row.r_jobId) {
        case kNameNotFound:
            hx.log().DebugJob(tag, jobId, "Archive file name [%s] was not found in database.", name);
            return kNameNotFound;
        case kDuplicateName:
            hx.log().DebugJob(tag, jobId, "Duplicate archive files found for name [%s]", name);
            return kDuplicateName;
        default:
            hx.log().DebugJob(tag, jobId, "Unknown failure code from ArchFileByName");
            return amhx::kStatusFailed;
    }
}

}  // namespace amhx::archfiles
