// Space reclamation of a dedup store: how much it must save to run, and the
// listing and pruning of orphan chunks, which the deployment's global
// parameter "EnableOrphanChunkListing" and a job option ask for.
#include <cstdlib>
#include <string>

#include "Db/Proc/archChunkToVerifyIsOrphanChunkPruningAllowed.h"
#include "catalog/access/GlobalParam.h"
#include "chunkhandlers/base/JobOptionSet.h"
#include "chunkhandlers/verify/AMChunkVerifyHandler.h"
#include "platform/db/DBtable.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

namespace {

constexpr int kDefragSavingsOption = 0x6bbc4eae;
constexpr int kRunOrphanChunkListingOption = 0x4bfe4c14;

constexpr const char* kOrphanChunkListingParam = "EnableOrphanChunkListing";

// Orphan-chunk listing flags.
constexpr int kListOrphanChunks = 0x1;
constexpr int kListingConflicts = 0x2 | 0x4;  // not together with kListOrphanChunks
constexpr int kHighestPlainFlag = 0x3ff;      // above it only with kListOrphanChunks
// What the job option asks for beside the stored flags.
constexpr int kJobOptionListingFlags = 0x2 | 0x4;

}  // namespace

bool ValidateOCLFlags(int flags) {
    if (flags & kListOrphanChunks) return (flags & kListingConflicts) == 0;
    return (flags & ~kHighestPlainFlag) == 0;
}

bool AMChunkVerifyHandler::readSpaceReclamationOptions(EvTask& task, const std::string& tag, int jobId) {
    EvDebug* log = getDebugHandler();
    long long value = 0;
    if (jobOptionSet(task, kDefragSavingsOption, value)) {
        m_defragSavingsPercent = static_cast<int>(value);
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId,
                         "Job option: Run Defragmentation when savings percentage is more than %d.",
                         m_defragSavingsPercent);
    }
    m_oclFlags = 0;
    std::string text;
    const int rc = readGlobalParam(kOrphanChunkListingParam, text);
    if (rc == 0) {
        // Leading blanks, an optional sign, then digits: 0 without digits.
        m_oclFlags = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
        if (!ValidateOCLFlags(m_oclFlags)) {
            log->DebugJob(tag.c_str(), jobId, "Invalid Orphan chunk listing flags set by User [%d]", m_oclFlags);
            setDatabaseFailure();
            return false;
        }
        if (m_oclFlags > 0) readOrphanChunkPruning(jobId);
    } else if (rc != zk::db::DB_NO_DATA) {
        log->DebugJob(tag.c_str(), jobId, "Failed to read global params. Error [%d]", rc);
    }
    if (jobOptionSet(task, kRunOrphanChunkListingOption, value)) {
        m_oclFlags |= kJobOptionListingFlags;
        m_ddbVerifyFlags |= kOrphanChunkPruning;
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "Job option: Run OCL [%lu]",
                         static_cast<unsigned long>(value));
    }
    log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "Job option: Enable Orphan Chunk Listing flags [%X].",
                     static_cast<unsigned>(m_oclFlags));
    return true;
}

// Whether the store's orphan chunks may be pruned as well as listed; any
// failure to learn it leaves the flags as they are.
void AMChunkVerifyHandler::readOrphanChunkPruning(int jobId) {
    ArchChunkToVerifyIsOrphanChunkPruningAllowed pruning(nullptr);
    pruning.setValues(m_sourceStoreId, jobId);
    if (getOneRow(pruning, false, -1, 0) == 0 && pruning.getDataPtr()->o_allowed > 0)
        m_ddbVerifyFlags |= kOrphanChunkPruning;
}
