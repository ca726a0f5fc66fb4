// The valid archive files of one name of a subclient, of a job or created
// before a date: as the reply to peers and for in-process callers.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/restorelookups/AfileSearchMsgs.h"

using amhx::idValue;

namespace {
// Copies one row into a record whose texts are std::string, so the result no longer depends on the
// row it came from.
AfileInfoListEl_t inProcessEntry(const ArchFile_t& row) {
    AfileInfoListEl_t entry;
    // Widening passes through the signed 64-bit type, so a negative column keeps its sign: -1
    // becomes 0xFFFFFFFFFFFFFFFF and reads as -1 again when cast back.
    auto word = [](int value) { return static_cast<uint64_t>(int64_t{value}); };
    entry.archFileId = word(row.id);
    entry.archGroupId = word(row.archGroupId);
    entry.quadrelId = word(row.quadrelId);
    entry.name = row.name;
    entry.objName1 = row.objName1;
    entry.appId = word(row.appId);
    entry.fileType = word(row.fileType);
    entry.cTime = word(row.cTime);
    entry.flags = word(row.flags);
    entry.jobId = word(row.jobId);
    entry.backupLevel = word(row.backupLevel);
    entry.isValid = word(row.isValid);
    return entry;
}
}  // namespace

// Reads all matching rows first and then answers in one of two forms. In-process callers get the
// entries in ret; a peer gets one reply, and its status field, not the return value, reports a
// lack of memory. An empty name or a database failure returns kStatusFailed in both forms.
int ArchiveManagerHX::listAfileInfo(ListAfileInfoArgsHX_t* args, ListAfileInfoRetHX_t* ret) {
    ZKA_ListAfileInfoResp_t reply;
    if (args->name.empty()) {
        log().debug("ArchiveManagerHX::ListAfileInfo - archive file name is empty string, exiting.");
        reply.status = amhx::kStatusFailed;
        if (!inProcess()) sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    // The job takes precedence over the date: jobId 7 with beforeDate 1000 filters by job alone.
    // With both 0 the job form is used too and asks for jobId = 0. The date bound is exclusive.
    ArchFile afiles(nullptr);
    afiles.setIsolationType(amhx::kIsolationNoTran);
    // The name is bound as a value, so an apostrophe in it is only a character.
    if (args->jobId != 0 || args->beforeDate == 0)
        afiles.setWhere("appId = %lld and jobId = %lld and fileType = %lld and name = '%s' and isValid = 1",
                        idValue(args->appId), idValue(args->jobId), idValue(args->fileType), args->name.c_str());
    else
        afiles.setWhere("appId = %lld and fileType = %lld and name = '%s' and cTime < %lld and isValid = 1",
                        idValue(args->appId), idValue(args->fileType), args->name.c_str(),
                        static_cast<long long>(args->beforeDate));
    // Oldest first; both forms of the answer keep this order.
    afiles.setOrderBy("cTime ASC");
    std::vector<ArchFile_t> rows;
    int state = 0;
    int rc;
    while ((rc = getNextRow(afiles, &state, 20, 3)) == zk::db::DB_OK) rows.push_back(*afiles.getDataPtr());
    // Only DB_NO_DATA means the list is complete. After any other result the rows read so far are
    // dropped, so no caller sees a partial list.
    if (rc != zk::db::DB_NO_DATA) {
        log().debug("ArchiveManagerHX::ListAfileInfo - Failed to execute query on ArchFile table. Details: appId = %lu, "
                    "fileType = %lu ,name = [%s], beforeDate = %lu, jobId = %lu",
                    static_cast<unsigned long>(args->appId), static_cast<unsigned long>(args->fileType),
                    args->name.c_str(), static_cast<unsigned long>(args->beforeDate),
                    static_cast<unsigned long>(args->jobId));
        log().debug("Error fetching cursor for archive file table: %s", afiles.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
        if (!inProcess()) sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    if (inProcess()) {
        // A null ret is accepted and still returns 0. Entries are appended, so whatever
        // ret->afiles already held stays in front.
        if (ret)
            for (const ArchFile_t& row : rows) ret->afiles.push_back(inProcessEntry(row));
        return 0;
    }
    // An empty result skips the allocation, because calloc of zero elements may return null and
    // would then pass for a lack of memory.
    if (!rows.empty()) {
        reply.entries = static_cast<AfileInfoListMsg_t*>(std::calloc(rows.size(), sizeof(AfileInfoListMsg_t)));
        if (!reply.entries) reply.status = amhx::kStatusOutOfMemory;
    }
    for (size_t i = 0; reply.entries && i < rows.size(); ++i) {
        // An entry whose texts cannot be copied fails the reply as a lack of memory.
        if (copyAfileInfoListEl(&reply.entries[i], &rows[i]) != 0) reply.status = amhx::kStatusOutOfMemory;
        // Counts a failed copy as well, so that the release loop below also visits that entry.
        ++reply.count;
    }
    // Keeps the number to release before count is cleared. If one of 3 copies fails, the peer is
    // told 0 entries while 3 are still freed.
    const uint32_t filled = reply.count;
    if (reply.status != amhx::kStatusSuccess) reply.count = 0;
    sendRequestReply(&reply, sizeof(reply));
    if (diagnosticLogging > 0 && reply.status == amhx::kStatusSuccess)
        log().debug("listAfileInfo(): returns info of [%lu] archive files.", static_cast<unsigned long>(filled));
    // The reply points into these entries, so they are released only after it was sent.
    for (uint32_t i = 0; i < filled; ++i) freeAfileInfoListEl(&reply.entries[i]);
    std::free(reply.entries);
    return 0;
}
