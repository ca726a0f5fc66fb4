// The archive file ids of a subclient that a copy's dedup store already holds,
// and whether the copy has a usable mount path (or none at all).
#include <cstdlib>
#include <vector>

#include "Db/Proc/MMGetListOfMountPathStatusForCopy.h"
#include "Db/Proc/archFileByAppAndSIDBStore.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/AfileIdsByAppMsgs.h"

namespace {

// Answers one request with two catalogue reads in a row: the archive file ids are first gathered
// in a local vector, then the copy's mount paths are scanned until a usable one turns up. The id
// array of the response is allocated only after both reads have ended well, so the failure returns
// leave the caller no array to release. Failures are reported twice, in the status of the response
// and in the return value.
constexpr const char* kTag = "AMHX::listAfileIdByAppId";
constexpr uint32_t kListOwnJobToo = 0x1;
constexpr uint32_t kUsableMountPath = 0x1;
constexpr int kEveryMountPath = 1;

}  // namespace

int ArchiveManagerHX::listAfileIdByAppId(ZKA_ListAfileIdByAppIdReq_t* req, ZKA_ListAfileIdByAppIdResp_t& resp) {
    resp = ZKA_ListAfileIdByAppIdResp_t{};
    const long long jobId = req->jobId;
    std::vector<uint32_t> ids;
    ArchFileByAppAndSIDBStore afiles(nullptr);
    afiles.setIsolationType(amhx::kIsolationNoTran);
    afiles.setValues(static_cast<int>(req->appId), static_cast<int>(req->copyId), static_cast<int>(req->SIDBStoreId),
                     static_cast<int>(req->oldestArchFileId));
    int state = 0;
    int rc;
    while ((rc = getNextRow(afiles, &state, -1, 0)) == zk::db::DB_OK) {
        const ArchFileByAppAndSIDBStore_t& row = *afiles.getDataPtr();
        // Rows written by the asking job itself are left out unless the flag asks for them. With
        // jobId 7 and flags 0, a row of job 7 is dropped and one of job 8 kept; with flags 1 both
        // are kept.
        if ((req->flags & kListOwnJobToo) != 0 || static_cast<uint32_t>(row.o_jobId) != req->jobId)
            ids.push_back(static_cast<uint32_t>(row.o_archFileId));
    }
    // The loop ends normally with DB_NO_DATA; any other code means the list is incomplete, so the
    // ids gathered so far are dropped and the count stays 0.
    if (rc != zk::db::DB_NO_DATA) {
        log().DebugJob(kTag, jobId,
                       "Encountered a DB error for appId [%d] oldestArchFileId [%d] copyId [%d] SIDBStoreId [%d]: %s",
                       static_cast<int>(req->appId), static_cast<int>(req->oldestArchFileId),
                       static_cast<int>(req->copyId), static_cast<int>(req->SIDBStoreId), afiles.getErrorStr(rc));
        resp.status = amhx::kStatusFailed;
        return amhx::kStatusFailed;
    }
    MMGetListOfMountPathStatusForCopy mountPaths(nullptr);
    mountPaths.setIsolationType(amhx::kIsolationNoTran);
    mountPaths.setValues(static_cast<int>(req->copyId), kEveryMountPath);
    int mountPathRows = 0;
    while ((rc = getNextRow(mountPaths, &mountPathRows, -1, 0)) == zk::db::DB_OK) {
        const MMGetListOfMountPathStatusForCopy_t& row = *mountPaths.getDataPtr();
        // Both columns must be 0 for a mount path to count as usable; one such row settles the
        // answer, so the cursor is closed before its rows run out.
        if (row.o_Status == 0 && row.o_reserveParam == 0) {
            resp.flags |= kUsableMountPath;
            mountPaths.closeCursor();
            break;
        }
    }
    // DB_OK is accepted here because the break above leaves the loop with it; DB_NO_DATA means
    // every row was read without a usable one.
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
        log().DebugJob(kTag, jobId, "Encountered a DB error copyId [%d]: %s", static_cast<int>(req->copyId),
                       mountPaths.getErrorStr(rc));
        resp = ZKA_ListAfileIdByAppIdResp_t{};
        resp.status = amhx::kStatusFailed;
        return amhx::kStatusFailed;
    }
    // A copy that lists no mount path gets the flag too, so a clear flag means that rows exist and
    // none of them was usable.
    if (mountPathRows == 0) resp.flags |= kUsableMountPath;
    if (!ids.empty()) {
        resp.archFileIds = static_cast<uint32_t*>(std::malloc(ids.size() * sizeof(uint32_t)));
        if (!resp.archFileIds) {
            log().DebugJob(kTag, jobId, ":%s:%d: Out of memory", __FILE__, __LINE__);
            resp.status = amhx::kStatusOutOfMemory;
            return amhx::kStatusOutOfMemory;
        }
        for (size_t i = 0; i < ids.size(); ++i) resp.archFileIds[i] = ids[i];
        // The count is set only once the array is filled; without ids it stays 0 and the pointer
        // null.
        resp.count = static_cast<uint32_t>(ids.size());
    }
    return 0;
}
