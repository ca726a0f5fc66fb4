// How many job rows of a copy still wait to be copied there: one per job data
// statistics row, so a job with rows of several data types counts once each.
#include <list>

#include "frame/ArchiveManagerHX.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "service/jobviews/UncopiedMediaRecords.h"

int ArchiveManagerHX::getUncopiedJobsByCopy(GetUncopiedJobsByCopyArgs_t* args, GetUncopiedJobsByCopyRet_t* ret) {
    AuxCopyPruneManager prune;
    std::list<long> jobIds;
    const int rc = prune.getToBeCopiedJobsByCopy(static_cast<long>(args->copyId), jobIds);
    if (rc != 0) {
        log().Debug("", "ArMgrHX::getUncopiedJobsByCopy(): Error getting uncopied jobs for copyId [%lu]. Error [%d]",
                    static_cast<unsigned long>(args->copyId), rc);
        return rc;
    }
    ret->numUncopiedJobs = static_cast<int64_t>(jobIds.size());
    return 0;
}
