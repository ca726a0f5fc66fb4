// The full-reconstruction check of a dedup-database recovery: a corrupted
// sub-store whose database has no backup that a restore can still read
// cannot be recovered from that backup, so, when the setting allows it, the
// job rebuilds the whole database instead (reconstruction flag 0x1 written
// back to its task; later populations then skip the check).
#include <vector>

#include "Db/Tbl/IdxSIDBSubStore.h"
#include "catalog/access/IDXSIDBSubStoreDB.h"
#include "catalog/access/JobRestoreValidity.h"
#include "catalog/access/MMConfigSetting.h"
#include "chunkhandlers/recover/AMChunkRecoverDDBHandler.h"
#include "platform/base/LocalDeployment.h"
#include "platform/jobs/EvTask.h"
#include "platform/log/EvDebug.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/ZKMMDBIdxSIDBStoreInfo.h"

namespace {
// Not found by the task's option read: no flags set.
constexpr int kNoSuchOption = 100;
// The unit that the lines of failed reads name.
constexpr const char* kUnit = "AMChunkRecoverDDBReconstruction.cpp";
}  // namespace

bool AMChunkRecoverDDBHandler::checkFullReconstruction() {
    const std::string tag = logTag("setVolumesToRecoverDDB");
    EvAdmTask task(m_jobId, 0, nullptr);
    unsigned long long flags = 0;
    if (const int rc = task.getOptionULong(kReconstructionFlagsOption, flags); rc != 0 && rc != kNoSuchOption) {
        m_event.DebugJob(tag.c_str(), m_jobId, "Unable to fetch reconstruction dedupe flag job option.");
        return false;
    }
    if ((flags & kFullReconstruction) || getMMConfig(MMConfigSetting::DDBAllowAutoFullReconOnInvalidBkpJob) < 1)
        return true;
    bool failed = false;
    if (corruptedSubStoresRestorable(failed)) return true;
    if (failed) return false;
    EvDebug* log = &m_event;
    log->DebugJob(tag.c_str(), m_jobId,
                  "Restore jobId validity check failed. Performing full reconstruction as the config param is ON.");
    if (task.setOptionULong(kReconstructionFlagsOption, flags | kFullReconstruction) != 0) {
        log->DebugJob(tag.c_str(), m_jobId, "Unable to set reconstruction dedupe flag job option.");
        return false;
    }
    return true;
}

bool AMChunkRecoverDDBHandler::corruptedSubStoresRestorable(bool& failed) {
    const std::string tag = logTag("setVolumesToRecoverDDB");
    EvDebug* log = &m_event;
    ZKMMDBIdxSIDBStoreInfo storeInfo;
    std::vector<int> corrupted;
    if (storeInfo.getCorruptedSubStoreListFromTM(m_jobId, corrupted) != 0) {
        log->DebugJob(tag.c_str(), m_jobId, ":%s:%d: Failed to get corrupted substoreId List for jobId [%d]. Err[%d].",
                      kUnit, __LINE__, m_jobId, storeInfo.getErrorCode());
        failed = true;
        return false;
    }
    MMDebug storeLog;
    IDXSIDBSubStoreDB subStores(storeLog);
    for (int subStoreId : corrupted) {
        IdxSIDBSubStore_t record{};
        if (subStores.getInfo(0, subStoreId, kLocalDeployment, record, nullptr) != 0) {
            log->DebugJob(tag.c_str(), m_jobId, ":%s:%d: Failed to get substore Info for SubStoreId [%d]. Err[%d].",
                          kUnit, __LINE__, subStoreId, subStores.getErrorCode());
            failed = true;
            return false;
        }
        if (record.LastSnapJobId <= 0) {
            log->DebugJob(tag.c_str(), m_jobId,
                          "SubStoreId [%d] does not have valid DDB backup job for restore. Marking for full recon.",
                          record.SubStoreId);
            return false;
        }
        bool restorable = true;
        if (amhx::isJobValidForRestore(record.LastSnapJobId, record.quadrelId, 0, restorable, false) != 0) {
            log->DebugJob(tag.c_str(), m_jobId,
                          ":%s:%d: Failed to check job status for DDBjobId[%d] QDId[%d] SubStore[%d]", kUnit, __LINE__,
                          record.LastSnapJobId, record.quadrelId, record.SubStoreId);
            failed = true;
            return false;
        }
        if (!restorable) {
            log->DebugJob(tag.c_str(), m_jobId, "JobId [%d] is not valid for restore.", record.LastSnapJobId);
            return false;
        }
    }
    return true;
}
