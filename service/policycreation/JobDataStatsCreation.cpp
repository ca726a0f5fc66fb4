// The job data statistics rows of a job, made by the catalogue's procedure
// and stamped with the statistics modification time of the change.
#include "Db/Proc/archJobDataStatsCreate.h"
#include "catalog/access/OwnTransaction.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/StatsDBModifiedTime.h"
#include "service/policycreation/PipelineRecords.h"

namespace {
constexpr const char* kTag = "ArMgrHX::createJobDataStats";
}  // namespace

int ArchiveManagerHX::createJobDataStats(CreateJobDataStatsArgs_t* args, CreateJobDataStatsRet_t*) {
    return amhx::onCallerOrOwnTran(args->tran, log(), kTag, "createJobDataStats", [&](DBtran* tran) {
        ArchJobDataStatsCreate create(tran);
        const int stamp = static_cast<int>(setStatsDBModifiedTime(0));
        create.setValues(args->jobId, args->quadrelId, args->statsInput3, args->statsInput4, stamp, "");
        int fetched = 0;
        const int rc = getNextRow(create, &fetched, -1, 0);
        if (rc == zk::db::DB_OK) return 0;
        log().Debug(kTag, "Error creating JMJobDataStats table entries for job [%d] QuadrelId [%d]: %s", args->jobId,
                    args->quadrelId, create.getErrorStr(rc));
        return amhx::kStatusFailed;
    });
}
