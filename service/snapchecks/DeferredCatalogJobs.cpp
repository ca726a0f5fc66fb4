// The snapshot jobs due for deferred catalog, and the child jobs of a
// virtual-server job still due for catalog or backup copy, as the catalogue
// lists them.
#include "Db/Proc/archGetVSAChildJobsToCatalog.h"
#include "Db/Proc/archGetVSAChildJobsToMaterialize.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/snapchecks/SnapJobListFetch.h"
#include "service/snapchecks/SnapJobRecords.h"

namespace {

// This value alone selects the catalog procedure in getVSAChildJobsToProcess; each other operation
// type goes to the backup-copy procedure.
constexpr int kCatalogWorkflow = 96;
constexpr const char* kChildTag = "ArMgrHX::getVSAChildJobsToProcess";

// Appends the procedure's child jobs: 0, or 2 after logging the error.
template <class Proc>
int appendChildJobs(ArchiveManagerHX& hx, int first, int second, std::vector<JobId>& jobs, const char* failedLine) {
    // Proc is built without a transaction and is taken as a template parameter, so both child-job
    // procedures share one read loop. Each must offer o_childJobId and o_quadrelId in its row.
    Proc proc(nullptr);
    proc.setValues(first, second);
    int state = 0;
    int rc;
    // Rows are appended as they arrive and nothing is cleared first, so entries already in jobs
    // stay. If the third fetch fails, the two jobs read before it remain in the list although 2 is
    // returned; callers must check the result before using it.
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK)
        jobs.push_back({proc.getDataPtr()->o_childJobId, proc.getDataPtr()->o_quadrelId});
    // Running out of rows is the normal end of the loop, so a job with no children gives success
    // and adds nothing.
    if (rc == zk::db::DB_NO_DATA) return amhx::kStatusSuccess;
    hx.log().Debug(kChildTag, failedLine, proc.getErrorStr(rc));
    return amhx::kStatusFailed;
}

}  // namespace

int ArchiveManagerHX::getJobsToDeferredCatalog(GetJobsToDeferredCatalogArgs_t args,
                                               GetJobsToDeferredCatalogRet_t& ret) {
    ArchGetJobsToDeferredCatalog proc(nullptr);
    proc.setValues(args.archGroupId, args.maxJobs, args.catalogJobId);
    return amhx::snapchecks::fetchJobList(*this, proc, ret.jobs, "ArchiveManagerHX::getJobsToDeferredCatalog",
                                          "Problem while executing ArchGetJobsToDeferredCatalog [%s]");
}

int ArchiveManagerHX::getVSAChildJobsToProcess(int first, int second, ZKOpType opType, std::vector<JobId>& jobs) {
    // For example, 96 lists the children due for catalog, while 95 or any other value lists those
    // due for backup copy.
    if (opType == kCatalogWorkflow)
        return appendChildJobs<ArchGetVSAChildJobsToCatalog>(*this, first, second, jobs,
                                                             "Problem while executing ArchGetVSAChildJobsToCatalog [%s]");
    return appendChildJobs<ArchGetVSAChildJobsToMaterialize>(
        *this, first, second, jobs, "Problem while executing ArchGetVSAChildJobsToMaterialize [%s]");
}
