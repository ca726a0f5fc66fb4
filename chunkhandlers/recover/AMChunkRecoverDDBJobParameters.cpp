// The job parameters of a dedup-database recovery job: the store it rebuilds
// (a job option), the copy that feeds that store in place of the task's copy,
// and the copies it reads from with their properties.
#include "Db/Proc/archChunktoRecoverDDBCopyProperties.h"
#include "Db/Tbl/archGroupCopy.h"
#include "chunkhandlers/base/CopyPropertiesRead.h"
#include "chunkhandlers/base/JobOptionSet.h"
#include "chunkhandlers/base/PolicyCopyRow.h"
#include "chunkhandlers/base/StoreCopy.h"
#include "chunkhandlers/recover/AMChunkRecoverDDBHandler.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

namespace {

// Why archChunktoRecoverDDBCopyProperties says the job cannot run: the lines and pending reasons.
using amhx::chunkhandlers::CopyErrorLine;
// Codes 4 and 5 share a line and differ only in the pending reason, while 1 and 4 share a reason
// under different lines. Code 6 carries 0 as its reason.
constexpr amhx::chunkhandlers::CopyErrorRule kCopyErrors[] = {
    {1, CopyErrorLine::CopyInactive, 0xd000045},    {2, CopyErrorLine::CopyGone, 0xd000047},
    {3, CopyErrorLine::DefaultSnapCopyUntagged, 0xd000075}, {4, CopyErrorLine::NoActiveCopy, 0xd000045},
    {5, CopyErrorLine::NoActiveCopy, 0xd0000b3},    {6, CopyErrorLine::WrapperText, 0},
};

}  // namespace

// The base class runs first because the later steps build on its result: readSourceStoreCopy
// replaces the copy and group ids, and readCopyProperties then queries with whichever ids are
// current. A job without the store option skips the replacement.
bool AMChunkRecoverDDBHandler::getJobParameters(int jobId) {
    const std::string tag = logTag("getJobParameters");
    EvAdmTask task(jobId, 0, nullptr);
    if (!AMChunkHandler::getJobParameters(jobId)) return false;
    long long storeId = 0;
    if (jobOptionSet(task, kSourceStoreOption, storeId)) {
        getDebugHandler()->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "Job option: Source Dedup Store ID [%lld].",
                                       storeId);
        const auto store = amhx::chunkhandlers::storeOption(storeId, getDebugHandler(), tag, jobId);
        // A store id that storeOption does not accept leaves 0 here, and the job fails as a
        // database failure instead of running on without its store.
        m_sourceStoreId = store.value_or(0);
        if (!store) {
            setDatabaseFailure();
            return false;
        }
        if (!readSourceStoreCopy(tag, jobId)) return false;
    }
    return readCopyProperties(tag, jobId);
}

// The two refusals are reported differently: a failed read counts as a database failure, while a
// copy without the sync flag gets its own message and error code.
bool AMChunkRecoverDDBHandler::readSourceStoreCopy(const std::string& tag, int jobId) {
    ArchGroupCopy_t copy;
    if (!amhx::chunkhandlers::readStoreCopy(m_sourceStoreId, copy, getDebugHandler(), tag, jobId)) {
        setDatabaseFailure();
        return false;
    }
    // Both ids are replaced before the flag is tested, so they name the store's copy even when the
    // method returns false.
    m_archCopyId = copy.id;
    m_archGroupId = copy.archGroupId;
    if (copy.dedupeFlags & kDedupDatabaseSync) return true;
    getDebugHandler()->DebugJob(tag.c_str(), jobId,
                                "Job [%d] is for copy [%d][%s] only but this copy is not enabled for Dedup DB Sync.",
                                jobId, copy.id, copy.name);
    m_messageContainer.SetMessageID(kCopyNotSyncedMessage, true);
    setErrorCode(kCopyNotSyncedError);
    return false;
}

bool AMChunkRecoverDDBHandler::readCopyProperties(const std::string& tag, int jobId) {
    using Row = ArchChunktoRecoverDDBCopyProperties_t;
    return amhx::chunkhandlers::readJobCopyProperties<ArchChunktoRecoverDDBCopyProperties>(
        {getDebugHandler(), m_messageContainer, kCopyErrors, tag, jobId, m_archGroupId, m_archCopyId},
        [&](const Row& row) {
            CopyInfo copy;
            amhx::chunkhandlers::fillPolicyCopyInfo(copy, row);
            copy.srcCopyId = row.srcCopyId;
            copy.SIDBStoreId = row.SIDBStoreId;
            // A run by dynamic stream allocation reads the store's copy by segments.
            if (m_initArg2 == kDynamicStreamMode && m_sourceStoreId > 0) copy.spFlags |= kDynamicStreamAllocation;
            // A row whose id is already in the map replaces that entry. The spFlags stored here
            // are what segmentVolumesOfCopy looks at later.
            m_copyInfoMap[row.id] = copy;
        });
}
