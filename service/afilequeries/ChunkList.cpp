// The chunk pieces of several jobs merged into one list in (chunk, archive
// file) order, for the chunk-list request and in-process callers.
#include <iterator>

#include "Db/Proc/archChunkByJob.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/ChunkQueryRecords.h"
#include "service/common/CatalogReads.h"

namespace {
constexpr const char* kTag = "ArMgrHX::getChunkListByJob";
constexpr int kReadFailed = 2;

bool greater(const ArchChunkListEl_t& element, const ArchChunkListEl_t& row) {
    if (element.archChunkId != row.archChunkId) return element.archChunkId > row.archChunkId;
    return element.archFileId > row.archFileId;
}

ArchChunkListEl_t pieceOf(const ArchChunkByJob_t& row, const ArchiveJobId_t& job) {
    ArchChunkListEl_t el;
    el.archGroupId = row.archGroupId;
    el.archCopyId = row.archCopyId;
    el.streamNum = row.streamNum;
    el.mediaGroupId = row.mediaGroupId;
    el.mediaId = row.mediaId;
    el.volumeId = row.volumeId;
    el.archChunkId = row.archChunkId;
    el.fileMarkerNo = row.fileMarkerNo;
    el.version = row.version;
    el.chunkPhysicalSize = row.chunkPhysicalSize;
    el.chunkLogicalSize = row.chunkLogicalSize;
    el.jobId = job.jobId;
    el.quadrelId = job.quadrelId;
    el.appId = row.appId;
    el.appType = row.appType;
    el.dataType = row.dataType;
    el.archFileId = row.archFileId;
    el.chunkNumber = row.chunkNumber;
    el.physicalOffset = row.physicalOffset;
    el.logicalOffset = row.logicalOffset;
    el.physicalSize = row.physicalSize;
    el.logicalSize = row.logicalSize;
    return el;
}
}  // namespace

int ArchiveManagerHX::getChunkListByJob(GetChunkListByJobArgs_t* args, GetChunkListByJobRet_t* ret) {
    ArchChunkByJob chunks(nullptr);
    if (args->includeAgedData < 0) args->includeAgedData = getIncludeAgedDataOption();
    const int preferAccessible = getPreferAccessibleOption();
    std::list<ArchChunkListEl_t>& list = ret->chunks;
    for (const ArchiveJobId_t& job : args->jobs) {
        // Rows of one job come in order: the cursor only moves forward, so a
        // job costs one pass over the list.
        auto cursor = list.begin();
        chunks.setIsolationType(amhx::kIsolationNoTran);
        log().DebugLvl(kTag, 4,
                       "Input Paramaters: jobId [%d] quadrelId [%d] dataType [%d] copyPrecedence [%d] includeAgedata "
                       "[%d] excludeSystemState [%d] excludeInvalidAF [%d] preferAccessible [%d].",
                       job.jobId, job.quadrelId, args->dataType, args->copyPrecedence, args->includeAgedData,
                       args->excludeSystemState, args->excludeInvalidAF, preferAccessible);
        chunks.setValues(job.jobId, job.quadrelId, args->dataType, args->copyPrecedence, args->includeAgedData,
                         args->excludeSystemState, args->excludeInvalidAF, preferAccessible);
        int state = 0;
        int rc;
        while ((rc = getNextRow(chunks, &state, -1, 0)) == zk::db::DB_OK) {
            ArchChunkListEl_t piece = pieceOf(*chunks.getDataPtr(), job);
            while (cursor != list.end() && !greater(*cursor, piece)) ++cursor;
            cursor = list.insert(cursor, piece);
        }
        if (rc != zk::db::DB_NO_DATA) {
            log().Debug(kTag,
                        "Error retrieving chunks for job [%d] APP_Quadrel [%d] copyPrecedence [%d] includeAgedData "
                        "[%d]: [%s]",
                        job.jobId, job.quadrelId, args->copyPrecedence, args->includeAgedData, chunks.getErrorStr(rc));
            return kReadFailed;
        }
    }
    return 0;
}
