/*
 * Answers questions about dedup stores from database tables: the store of a copy, whether a store
 * exists, and the corrupted sub-stores listed for a job. Each look-up clears the error state
 * first, so getErrorCode speaks of the latest call on that object. The corrupted list is kept as
 * rows of JMJobOptions, which seedCorruptedSubStores writes and getCorruptedSubStoreListFromTM
 * reads back through the same name prefix.
 */
#include "platform/mm/ZKMMDBIdxSIDBStoreInfo.h"

#include <atomic>
#include <string>

#include "platform/base/LocalDeployment.h"
#include "platform/db/DBQuery.h"

int ZKMMDBIdxSIDBStoreInfo::getSIDBStoreInfo(MMGetSIDBStoreInfoResp& resp, int, int, int copyId, int, int) {
    clearError();
    zk::db::DBRowValues row;
    std::string error;
    const int rc = zk::db::queryOneRow(
        nullptr, "SELECT SIDBStoreId FROM archCopySIDBStore WHERE CopyId = ? ORDER BY SIDBStoreId LIMIT 1",
        {static_cast<long long>(copyId)}, row, &error);
    if (rc != 0) {
        // Finding no row is reported as 100 with a text written here; for other results the
        // database's own text is kept.
        setError(rc, rc == 100 ? "the copy has no dedup store" : error);
        return rc;
    }
    resp.storeInfo.SIDBStoreId = static_cast<int32_t>(zk::db::asInt64(row[0]));
    return 0;
}

// The query selects the very id it filters on, so it serves as an existence test. Of the answer
// only the store id is written; the other fields stay as the caller left them.
int ZKMMDBIdxSIDBStoreInfo::getSIDBSubStoreList(const MMGetSIDBSubStoreListReq& req, MMGetSIDBSubStoreListResp& resp) {
    clearError();
    zk::db::DBRowValues row;
    std::string error;
    const int rc = zk::db::queryOneRow(nullptr, "SELECT SIDBStoreId FROM IdxSIDBStore WHERE SIDBStoreId = ?",
                                       {static_cast<long long>(req.SIDBStoreId)}, row, &error);
    if (rc != 0) {
        setError(rc, rc == 100 ? "no such dedup store" : error);
        return rc;
    }
    resp.storeInfo.SIDBStoreId = static_cast<int32_t>(zk::db::asInt64(row[0]));
    return 0;
}

namespace {

// The task manager keeps a recovery job's corrupted sub-stores among the job's
// options, one row each, named with the prefix and ordered by position.
constexpr const char* kCorruptedPrefix = "CorruptedSubStore.";
// One slot for the process, where 0 means that no failure is armed.
std::atomic<int> nextListFailure{0};

}  // namespace

int ZKMMDBIdxSIDBStoreInfo::getCorruptedSubStoreListFromTM(int jobId, std::vector<int>& list) {
    clearError();
    // Emptied before anything can fail, so an error never leaves the ids of an earlier call in the
    // list.
    list.clear();
    // Reading and clearing are one atomic step, so an armed code fails a single call even when
    // several threads ask.
    if (const int code = nextListFailure.exchange(0); code != 0) {
        setError(code, "the task manager's list could not be read");
        return code;
    }
    std::vector<zk::db::DBRowValues> rows;
    std::string error;
    const int rc = zk::db::queryRows(nullptr,
                                     "SELECT numValue FROM JMJobOptions WHERE jobId = ? AND quadrelId = ?"
                                     " AND optionName LIKE ? ORDER BY optionType",
                                     {static_cast<long long>(jobId), kLocalDeployment,
                                      std::string(kCorruptedPrefix) + "%"},
                                     rows, &error);
    // 100 means that no sub-stores are listed, which is a valid answer: the call returns 0 with an
    // empty list.
    if (rc != 0 && rc != 100) {
        setError(rc, error);
        return rc;
    }
    for (const zk::db::DBRowValues& row : rows) list.push_back(static_cast<int>(zk::db::asInt64(row[0])));
    return 0;
}

// The position goes into both the option's type, which the reader sorts by, and its name. The ids
// {7, 9} become type 0, "CorruptedSubStore.0" with value 7, and type 1, "CorruptedSubStore.1" with
// value 9. The first insert that does not return 0 ends the loop, and later ids are not tried.
bool ZKMMDBIdxSIDBStoreInfo::seedCorruptedSubStores(long long jobId, const std::vector<int>& subStoreIds) {
    for (size_t position = 0; position < subStoreIds.size(); ++position)
        if (zk::db::execStatement(nullptr,
                                  "INSERT OR REPLACE INTO JMJobOptions (jobId, quadrelId, optionType, optionName,"
                                  " numValue, textValue) VALUES (?, ?, ?, ?, ?, '')",
                                  {jobId, kLocalDeployment, static_cast<long long>(position),
                                   kCorruptedPrefix + std::to_string(position),
                                   static_cast<long long>(subStoreIds[position])}) != 0)
            return false;
    return true;
}

void ZKMMDBIdxSIDBStoreInfo::failNextCorruptedList(int code) { nextListFailure = code; }
