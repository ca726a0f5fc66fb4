// What a media agent asks of a subclient's index history: the index archive
// file of the job that ran at a data time, and whether an erase of migrated
// data was ever recorded.
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/ArchFileTypes.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/restorelookups/AfileSearchMsgs.h"

using amhx::idValue;

namespace {
constexpr const char* kTagIndexTime = "AMHX::dataToIndexTimeStamp";
constexpr const char* kTagErase = "AMHX::wasEraseMigratedDataDone";
using archmgr::catalog::values::kIndexType;
using archmgr::catalog::values::kReplacedIndexType;
}  // namespace

// One read gives three outcomes: a row fills indexTimeStamp, no row sets kStatusNothingFound, any
// other code sets kStatusFailed. The reply goes out in each case and its status is also the return
// value. The job id of the request only tags the log lines; the job searched for comes from the
// subquery.
int ArchiveManagerHX::dataToIndexTimeStamp(ZKA_DataToIndexTimeStampReq_t* req) {
    const long long jobId = idValue(req->jobId);
    ArchFile afiles(nullptr);
    afiles.setIsolationType(amhx::kIsolationNoTran);
    // Both bounds are strict: a job that ran from 100 to 200 answers for data times 101 to 199,
    // not for 100 or 200 themselves. The subquery stands after an equals sign, so it has to yield
    // at most one job; standard SQL treats several rows there as an error. When it yields none,
    // the comparison matches no row and the read ends as no data.
    afiles.setWhere(
        "jobId = (SELECT jobId FROM JMBkpStats WHERE appId = %lld AND quadrelId = %lld AND servStartDate < %lld AND "
        "servEndDate > %lld AND status IN (1, 3, 14)) AND quadrelId = %lld AND fileType = %d AND isValid = 1",
        idValue(req->appId), idValue(req->quadrelId), static_cast<long long>(req->dataTimeStamp),
        static_cast<long long>(req->dataTimeStamp), idValue(req->quadrelId), kIndexType);
    // A job with several index files answers with its newest, not with an error.
    afiles.setOrderBy("cTime DESC");
    afiles.setTop(1);
    const int rc = getOneRow(afiles, false, -1, 0);
    ZKA_DataToIndexTimeStampResp_t reply;
    const auto appId = static_cast<unsigned long>(req->appId);
    const auto quadrelId = static_cast<unsigned long>(req->quadrelId);
    const auto dataTime = static_cast<unsigned long>(req->dataTimeStamp);
    if (rc == zk::db::DB_OK) {
        reply.indexTimeStamp = afiles.getDataPtr()->cTime;
        if (diagnosticLogging > 0)
            log().DebugJob(kTagIndexTime, jobId,
                           "Got indexTimeStamp [%d] for input appId [%lu] quadrelId [%lu] dataTimeStamp [%lu]",
                           afiles.getDataPtr()->cTime, appId, quadrelId, dataTime);
    } else if (rc == zk::db::DB_NO_DATA) {
        // Finding no file is an ordinary answer, so it is logged only under diagnostic logging,
        // while a database error is logged regardless. indexTimeStamp stays as constructed.
        reply.status = amhx::kStatusNothingFound;
        if (diagnosticLogging > 0)
            log().DebugJob(kTagIndexTime, jobId,
                           "No index archive file was found for input appId [%lu] quadrelId [%lu] dataTimeStamp [%lu]",
                           appId, quadrelId, dataTime);
    } else {
        log().DebugJob(kTagIndexTime, jobId, "%s", afiles.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
    }
    sendRequestReply(&reply, sizeof(reply));
    return static_cast<int>(reply.status);
}

// Answers by existence alone: one archive file of kReplacedIndexType for the application is
// enough, and none of its columns is read.
int ArchiveManagerHX::wasEraseMigratedDataDone(ZKA_WasEraseMigratedDataDoneReq_t* req) {
    const long long jobId = idValue(req->jobId);
    ArchFile afiles(nullptr);
    afiles.setIsolationType(amhx::kIsolationNoTran);
    afiles.setTop(1);
    // There is no isValid condition here, unlike in dataToIndexTimeStamp, so a file that has since
    // been made invalid still counts as a record of the erase.
    afiles.setWhere("appId = %lld AND quadrelId = %lld AND fileType = %d", idValue(req->appId),
                    idValue(req->quadrelId), kReplacedIndexType);
    const int rc = getOneRow(afiles, false, -1, 0);
    ZKA_WasEraseMigratedDataDoneResp_t reply;
    // Both codes are proper answers, a row meaning 1 and no data meaning 0. Treating no data as a
    // failure would turn every plain "no" into kStatusFailed.
    if (rc == zk::db::DB_OK || rc == zk::db::DB_NO_DATA) {
        reply.wasDone = rc == zk::db::DB_OK ? 1 : 0;
        if (diagnosticLogging > 0)
            log().DebugJob(kTagErase, jobId, "wasDone [%lu] for appId [%lu] quadrelId [%lu]",
                           static_cast<unsigned long>(reply.wasDone), static_cast<unsigned long>(req->appId),
                           static_cast<unsigned long>(req->quadrelId));
    } else {
        log().DebugJob(kTagErase, jobId, "%s", afiles.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
    }
    sendRequestReply(&reply, sizeof(reply));
    return static_cast<int>(reply.status);
}
