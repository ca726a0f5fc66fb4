#pragma once
// The progress figures of a job from a handler's progress procedure (inputs:
// job and a selector the procedure reads or not; one row of TotalData,
// TotalDataProcessed and TotalDataTobeProcessed). No row leaves the figures
// as they were; a database error is logged under the tag and gives false.
#include <string>

#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"

namespace amhx::chunkhandlers {

template <class Progress>
bool readJobProgress(EvDebug* log, const std::string& tag, int jobId, int selector, long long& totalData,
                     long long& dataProcessed, long long& dataToProcess) {
    Progress progress(nullptr);
    progress.setValues(jobId, selector);
    const int rc = getOneRow(progress, false, -1, 0);
    if (rc == zk::db::DB_NO_DATA) return true;
    if (rc != zk::db::DB_OK) {
        log->DebugJob(tag.c_str(), jobId, "Failed to getJobProgress information, Error: [%d][%s]", rc,
                      progress.getErrorStr(rc));
        return false;
    }
    const auto& row = *progress.getDataPtr();
    totalData = row.TotalData;
    dataProcessed = row.TotalDataProcessed;
    dataToProcess = row.TotalDataTobeProcessed;
    return true;
}

}  // namespace amhx::chunkhandlers
