#pragma once
// Whether a job has a stream reader that its resource manager may reserve,
// asked of a handler's availability procedure (one reader wanted). Only an
// answer of 1 is yes; no answer or a failed read is no. Neither the handler's
// error code nor its pending reason changes.
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

template <class Procedure>
bool askReaderAvailable(Procedure& procedure, EvDebug& log, int jobId) {
    constexpr const char* kTag = "isReaderAvailableForReservation";
    procedure.setIsolationType(amhx::kIsolationNoTran);
    procedure.setValues(jobId, 1);
    const int rc = getOneRow(procedure, false, -1, 0);
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
        log.DebugJob(kTag, jobId, "Failed to check for available readers [%s]", procedure.getErrorStr(rc));
        return false;
    }
    if (rc == zk::db::DB_OK && procedure.getDataPtr()->IsReaderAvailableForReservation == 1) {
        log.DebugJobLvl(kTag, kDebugEveryItem, jobId, "Readers are available.");
        return true;
    }
    log.DebugJobLvl(kTag, kDebugEveryItem, jobId, "There are no readers available.");
    return false;
}
