// The completion check and the attempt end of a media refresh job. The check
// marks the backup jobs of each transitive copy that the job has work rows of
// as copied, repopulates when asked and reads the work list's status; an
// attempt that ends finished, killed or failed (statuses 1, 14, 16) moves the
// refreshed chunks and gives the lent active volumes back.
#include <algorithm>
#include <iterator>
#include <string>

#include "Db/Proc/archChunkToMediaRefreshMoveRefreshedChunks.h"
#include "Db/Proc/archMediaRefreshingMoveRefreshedMedia.h"
#include "Db/Tbl/ArchChunkToReplicate.h"
#include "catalog/values/CopyTypes.h"
#include "chunkhandlers/refresh/AMChunkRefreshHandler.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"
#include "retention/prune/AuxCopyPruneManager.h"

namespace {

using archmgr::catalog::values::kTransitiveCopyType;
constexpr int kRefreshWorkMediaType = 10001;
constexpr int kRefreshedMediaEvent = 0xD0000BC;
constexpr int kMovingAttemptStatuses[] = {1, 14, 16};

}  // namespace

bool AMChunkRefreshHandler::checkForJobCompletion(int& status, bool resetPartialChunks, bool repopulateFirst) {
    const std::string tag = logTag("checkForJobCompletion");
    AuxCopyPruneManager jobCopyMgr;
    for (const auto& [copyId, copy] : m_copyInfoMap) {
        if (copy.copyType != kTransitiveCopyType) continue;
        ArchChunkToReplicate work(nullptr);
        work.setTop(1);  // whether the job has refresh work for the copy, not how much
        work.setWhere("AdminJobId = %d AND destCopyId = %d AND mediaType = %d", m_jobId, copyId,
                      kRefreshWorkMediaType);
        const int rc = getOneRow(work, false, -1, 0);
        if (rc == zk::db::DB_OK) {
            jobCopyMgr.markCopiedJobCopies(m_quadrelId, copy.archGroupId, copyId, m_jobId);
        } else if (rc != zk::db::DB_NO_DATA) {
            getDebugHandler()->DebugJob(tag.c_str(), m_jobId, "%s", work.getErrorStr(rc));
            setDatabaseFailure();
            return false;
        }
    }
    if (repopulateFirst && !repopulate(resetPartialChunks, false)) return false;
    return readWorkListStatus(tag, resetPartialChunks, status);
}

// Moving back the active volumes runs whatever moving the chunks gave, and
// neither is retried: a failure stays the job's error.
void AMChunkRefreshHandler::updateOnAttemptEnd(ZKJobStatus attemptStatus, long) {
    const int status = static_cast<int>(attemptStatus);
    if (std::find(std::begin(kMovingAttemptStatuses), std::end(kMovingAttemptStatuses), status) ==
        std::end(kMovingAttemptStatuses))
        return;
    if (!moveRefreshedChunks()) {
        getDebugHandler()->DebugJob(logTag("finish").c_str(), m_jobId, "moveRefreshedChunks did not return success");
        setDatabaseFailure();
    }
    if (!moveBackActiveVolumes(m_archGroupId, m_archCopyId)) setDatabaseFailure();
}

bool AMChunkRefreshHandler::moveRefreshedChunks() {
    const std::string tag = logTag("moveRefreshedChunks");
    EvDebug* log = getDebugHandler();
    for (const auto& [copyId, copy] : m_copyInfoMap) {
        ArchChunkToMediaRefreshMoveRefreshedChunks move(nullptr);
        move.setValues(m_jobId, copyId, copy.srcCopyId);
        const ArchChunkToMediaRefreshMoveRefreshedChunks_t& row = *move.getDataPtr();
        std::string barcodes;
        int fetched = 0;
        int rc = 0;
        while ((rc = getNextRow(move, &fetched, -1, 0)) == zk::db::DB_OK) {
            if (row.retVal != 0) {
                log->DebugJob(tag.c_str(), m_jobId, "moveRefreshedChunks failed with retVal[%d]", row.retVal);
            } else if (row.barCode[0] != '\0') {
                if (!barcodes.empty()) barcodes += ", ";
                barcodes += row.barCode;
            }
        }
        if (rc != zk::db::DB_NO_DATA) {
            log->DebugJob(tag.c_str(), m_jobId, " Error in ArchChunkToMediaRefreshMoveRefreshedChunks [%d]", rc);
            return false;
        }
        if (!barcodes.empty()) {
            log->DebugJob(tag.c_str(), m_jobId, "refreshed Media [%s]", barcodes.c_str());
            m_event << barcodes.c_str();
            m_event.InfoEvent(kRefreshedMediaEvent, m_jobId, 0);
        }
        log->DebugJob(tag.c_str(), m_jobId,
                      "moveRefreshedChunks succeeded with retVal[%d] for source copy [%d] and target copy [%d]",
                      row.retVal, copy.srcCopyId, copyId);
    }
    return true;
}

bool AMChunkRefreshHandler::moveBackActiveVolumes(int archGroupId, int copyId) {
    ArchMediaRefreshingMoveRefreshedMedia move(nullptr);
    move.setValues(archGroupId, copyId);
    const int rc = getOneRow(move, false, -1, 0);
    EvDebug* log = getDebugHandler();
    if (rc == zk::db::DB_OK) {
        log->DebugJob("moveBackActiveVolumes", m_jobId, "Succeeded for archGroupId [%d] targetCopyId [%d]",
                      archGroupId, copyId);
        return true;
    }
    log->DebugJob("moveBackActiveVolumes", m_jobId, "archGroupId [%d] targetCopyId [%d]: %s", archGroupId, copyId,
                  move.getErrorStr(rc));
    return false;
}
