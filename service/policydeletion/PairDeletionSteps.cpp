/*
 * Gathers, deletes and announces data interface pairs in three separate steps, tied together only
 * by the table object and the list that the caller passes in. The requests are built from the rows
 * themselves, so gathering has to come before the delete, while the submission needs nothing but
 * the list. Starting, committing and rolling back are left to the caller.
 */
#include "service/policydeletion/PairDeletionSteps.h"

#include "Db/Tbl/archPipeline.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"
#include "service/policycreation/WildcardDIPWorkqueueParams.h"

namespace {

constexpr int kWorkTokenWildcardDIP = 54;  // WORK_TOKEN_WILDCARD_DIP
constexpr int kSubmitMode = 2;
constexpr int kSubmitOption = 0;
constexpr int kAccepted = 1;

// The gathering step is handed no log, unlike the submission, so it uses this one, created at
// first use and shared by later calls.
EvDebug& gatherLog() {
    static EvDebug log;
    return log;
}

}  // namespace

// Rows must be read to their end: a fetch that stops early on an error would
// let the callers delete pairs whose requests were never gathered.
int amhx::policydeletion::fillWildCardDIPsDeleteParams(std::vector<std::string>& params, ArchPipeline& table) {
    int state = 0;
    int rc = zk::db::DB_OK;
    while ((rc = getNextRow(table, &state, -1, 0)) == zk::db::DB_OK) {
        std::string entry;
        if (ArchiveManagerHX::PopulateWorkQueueParamsForDIP(table.getDataPtr(), nullptr, App::WILDCARD_DIP_PAIR_DELETED,
                                                            entry) != 0)
            return amhx::kStatusFailed;
        params.push_back(std::move(entry));
    }
    // This is the normal end of the loop, so a condition that matches no row gives 0 and adds
    // nothing to params.
    if (rc == zk::db::DB_NO_DATA) return 0;
    gatherLog().Error("fillWildCardDIPsDeleteParams", "Error during deleting archpipeline entries. Error : [%s]",
                      table.getErrorStr(rc));
    return amhx::kStatusFailed;
}

int amhx::policydeletion::deleteMatchingPairs(ArchPipeline& pipes) {
    const int rc = pipes.rowDelete();
    return rc == zk::db::DB_NO_DATA ? zk::db::DB_OK : rc;
}

int amhx::policydeletion::submitDIPDeleteRequests(EvDebug& log, const char* tag, const std::vector<std::string>& params,
                                                  DBtran* tran) {
    for (const std::string& entry : params) {
        log.Debug(tag, "Submitting workqueue token WORK_TOKEN_WILDCARD_DIP [%d] params:[%s]", kWorkTokenWildcardDIP,
                  entry.c_str());
        // The first refused entry ends the loop: when the second of three is refused, the first
        // has already been submitted on tran and the third is not sent.
        if (ArchiveManagerHX::SubmitWorkQueueRequestInternal(kWorkTokenWildcardDIP, kSubmitMode, kSubmitOption, entry,
                                                             tran) != kAccepted) {
            log.Debug(tag, "Failed to submit workqueue token WORK_TOKEN_WILDCARD_DIP [%d] params:[%s]",
                      kWorkTokenWildcardDIP, entry.c_str());
            return amhx::kStatusFailed;
        }
    }
    return 0;
}
