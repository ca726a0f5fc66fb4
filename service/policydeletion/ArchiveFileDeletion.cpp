// Deletion of archive files: the catalogue's procedure removes them, handed
// their keys in one prune list. A busy or locked catalogue is tried again in a
// fresh transaction after a fixed pause, as often as the media manager's
// setting allows; a caller's transaction is never retried.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Db/Proc/ArchDeleteArchiveFiles.h"
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/OwnTransaction.h"
#include "catalog/access/RetryRule.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/PolicyKeys.h"
#include "frame/records/Status.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/mm/MMConfigsDB.h"
#include "platform/mm/MMDebug.h"

namespace {
constexpr const char* kTag = "ArMgrHX::deleteArchiveFiles";
constexpr const char* kRetrySetting = "DA_CONFIG_NUMBER_OF_RETRY_ON_LOCK";
constexpr int kDefaultRetries = 2;
constexpr uint64_t kLockPauseMillis = 5'000;

// The prune list: every key in list order, duplicates kept, in one document.
std::string pruneListOf(const std::vector<ArchFileKey_t>& keys) {
    std::string document = "<NimbraOperations_PruneArchiveFiles>";
    for (const ArchFileKey_t& key : keys) {
        char element[80];
        std::snprintf(element, sizeof element, "<archFileInfo archFileId=\"%d\" quadreld=\"%d\" />", key.archFileId,
                      key.quadrelId);
        document += element;
    }
    return document + "</NimbraOperations_PruneArchiveFiles>";
}

// Further attempts after a lock error: the setting, 2 when it cannot be read,
// never below 0.
int retryBound(EvDebug& log) {
    MMDebug mmLog;
    int bound = kDefaultRetries;
    if (MMConfigsDB(mmLog).getConfigParamValue(kRetrySetting, bound) != 0) {
        bound = kDefaultRetries;
        log.Debug(kTag,
                  "ArMgrHX::deleteArchiveFiles - Config Parameter \"%s\" not set in MMConfigs table. Use [%d] by "
                  "default!",
                  kRetrySetting, bound);
    } else {
        log.Debug(kTag, "ArMgrHX::deleteArchiveFiles - Config Parameter \"%s\" is set to [%d] in MMConfigs table.",
                  kRetrySetting, bound);
    }
    return std::max(bound, 0);
}
}  // namespace

int ArchiveManagerHX::deleteArchiveFiles(std::vector<ArchFileKey_t>& keys, long long flags, DBtran* tran) {
    const std::string pruneList = pruneListOf(keys);
    const int bound = retryBound(log());
    // Inside a caller's transaction a lock error ends the call: only the
    // caller can run its transaction again.
    const amhx::RetryRule rule{tran ? std::vector<int>{} : std::vector<int>{1012, zk::db::DB_BUSY},
                               [bound] { return bound; }, 0, kLockPauseMillis, 0};
    const int rc = amhx::runWithRetries(rule, [&](int retryCount) {
        int fetchRc = zk::db::DB_OK;
        std::string error;
        const int status = amhx::onCallerOrOwnTran(tran, log(), kTag, "deleteArchiveFiles", [&](DBtran* inUse) {
            ArchDeleteArchiveFiles prune(inUse);
            prune.setValues(pruneList.c_str(), flags, 0);
            int state = 0;
            if ((fetchRc = getNextRow(prune, &state, -1, 0)) != zk::db::DB_OK) error = prune.getErrorStr(fetchRc);
            return fetchRc;
        });
        // A failed start or commit is not retried.
        if (fetchRc == zk::db::DB_OK) return status == 0 ? 0 : amhx::kStatusFailed;
        if (rule.retries(fetchRc) && retryCount < bound)
            log().DebugLvl(kTag, kDebugDetail, "Error in ArMgrHX::deleteArchiveFiles: %s. Going to retry",
                           error.c_str());
        else
            log().Debug(kTag, "Error in ArMgrHX::deleteArchiveFiles: %s", error.c_str());
        return fetchRc;
    });
    return rc == 0 ? 0 : amhx::kStatusFailed;
}

int ArchiveManagerHX::deleteArchiveFiles(int jobId, long long flags, DBtran* tran) {
    // Read outside any transaction, whatever the caller holds.
    ArchFile afiles(nullptr);
    afiles.setIsolationType(amhx::kIsolationNoTran);
    afiles.setWhere("jobID = %d AND QuadrelId = %d", jobId, kLocalDeployment);
    std::vector<ArchFileKey_t> keys;
    int state = 0;
    int rc;
    while ((rc = getNextRow(afiles, &state, -1, 0)) == zk::db::DB_OK)
        keys.push_back({afiles.getDataPtr()->id, afiles.getDataPtr()->quadrelId});
    if (rc != zk::db::DB_NO_DATA) {
        log().Debug(kTag,
                    "ArMgrHX::deleteArchiveFiles: DB error while fetching archive files of job [%d] quadrelId [%d] : "
                    "%s.",
                    jobId, kLocalDeployment, afiles.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    return keys.empty() ? 0 : deleteArchiveFiles(keys, flags, tran);
}
