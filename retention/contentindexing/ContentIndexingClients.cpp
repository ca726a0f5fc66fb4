// The content-indexing side around the picking: whether a job's content
// indexing is done, the pruning of jobs' content-index entries, the clients
// taking part in content indexing as a comma-separated text, and the entity
// ids.
#include <string>

#include "Db/Cursor/archContentIndexDeleteCursor.h"
#include "Db/Proc/archContentIndexingClients.h"
#include "Db/Proc/archContentIndexingClientsByOperationType.h"
#include "Db/Tbl/APP_EntityTokens.h"
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/log/EvDebug.h"
#include "retention/contentindexing/AMContentIndexingProp.h"

using amhx::kStatusFailed;

namespace {

constexpr const char* kDoneTag = "AMContentIndexingProp::isContentIndexingDoneOnAF";
constexpr const char* kPruneTag = "AMContentIndexingProp::pruneContentIndex";
constexpr const char* kEntitiesTag = "AMContentIndexingProp::getAllEntityIds";
constexpr int kNoClients = 62;
constexpr int kIndexingDone = 64;
// Limits the length of the rows text sent in one call: 120 jobs go out as batches of 50, 50 and
// 20.
constexpr std::size_t kPruneBatch = 50;

// Appends a client id to the comma-separated text.
void appendClient(std::string& text, int clientId) {
    // The comma depends on the text so far, so ids 7 and 9 give "7,9", and a text that already
    // holds ids is continued.
    text += text.empty() ? std::to_string(clientId) : "," + std::to_string(clientId);
}

// The rows text of one batch: "SELECT <job>,<deployment>" per job.
std::string pruneRows(const std::vector<ArchiveJobId_t>& jobs, std::size_t from, std::size_t to) {
    std::string rows;
    for (std::size_t i = from; i < to; ++i) {
        // The separator goes before each row but the first, so jobs 12 and 15 of deployment 2 give
        // "SELECT 12,2", UNION ALL and "SELECT 15,2" with nothing trailing. The values are all
        // numbers, so no quoting is needed.
        if (i != from) rows += " UNION ALL\n";
        rows += "SELECT " + std::to_string(jobs[i].jobId) + "," + std::to_string(jobs[i].quadrelId);
    }
    return rows;
}

// Reads a client list: every o_clientId handed to take in order; a negative
// one ends the list with its negation (logged); a list that ends with an
// error gives 2 (logged). 0 after the whole list.
template <class List, class Take>
int readClients(List& list, const char* name, Take take) {
    EvDebug log;
    int fetched = 0;
    int rc = 0;
    while ((rc = getNextRow(list, &fetched, -1, 0)) == zk::db::DB_OK) {
        const int clientId = list.getDataPtr()->o_clientId;
        // A negative id is an error code, not a client: -5 closes the cursor, with rows possibly
        // still unread, and returns 5. It never reaches take, but the ids before it already have.
        if (clientId < 0) {
            list.closeCursor();
            log.debug("%s does not return clientIDs. %d", name, -clientId);
            return -clientId;
        }
        take(clientId);
    }
    if (rc != zk::db::DB_NO_DATA) {
        log.debug("%s failed. %s", name, list.getErrorStr(rc));
        return kStatusFailed;
    }
    return 0;
}

}  // namespace

int AMContentIndexingProp::isContentIndexingDoneOnAF(int64_t jobId, int quadrelId, bool& done) {
    // Cleared first, so a failed read or a job without a matching file leaves false rather than
    // the caller's old value.
    done = false;
    ArchFile files(nullptr);
    files.setIsolationType(amhx::kIsolationNoTran);
    // One matching file is enough to answer the question, so the read stops at the first.
    files.setTop(1);
    files.setWhere("jobId = %lld AND quadrelId = %d AND flags & %d > 0", amhx::idValue(static_cast<uint64_t>(jobId)),
                   quadrelId, kIndexingDone);
    const int rc = getOneRow(files, false, -1, 0);
    if (rc == zk::db::DB_OK) done = true;
    if (rc == zk::db::DB_OK || rc == zk::db::DB_NO_DATA) return 0;
    log.Debug(kDoneTag, "GetOneRow failed on ArchFile table. Error[%d] [%s]", rc, files.getErrorStr(rc));
    return kStatusFailed;
}

int AMContentIndexingProp::pruneContentIndex(std::vector<ArchiveJobId_t>& jobs, int pruneType) {
    // One transaction spans all batches, so a failure in the last one also undoes the earlier
    // ones. An empty job list skips the loop and just commits.
    DBtran own;
    if (const int rc = own.startTran(); rc != zk::db::DB_OK) {
        log.Debug(kPruneTag, "Error starting transaction: %s", own.getErrorStr(rc));
        return kStatusFailed;
    }
    for (std::size_t from = 0; from < jobs.size(); from += kPruneBatch) {
        const std::size_t to = std::min(jobs.size(), from + kPruneBatch);
        const std::string rows = pruneRows(jobs, from, to);
        ArchContentIndexDeleteCursor batch(&own);
        // The first and third values mark the first and last batch. With 120 jobs the calls carry
        // 1 and 0, then 0 and 0, then 0 and 1; with 30 jobs the single call carries 1 for both.
        // The batches must therefore run in order.
        batch.setValues(from == 0 ? 1 : 0, rows.c_str(), to == jobs.size() ? 1 : 0, pruneType);
        int rc = getOneRow(batch, false, -1, 0);
        // A fetched row only shows that the call ran; its retVal tells whether the pruning worked,
        // and any non-zero value stops the loop.
        if (rc == zk::db::DB_OK) rc = batch.getDataPtr()->retVal;
        if (rc != 0) {
            own.rollbackTran();
            log.Debug(kPruneTag, "Failed to prune content index: \n%s\n%s", rows.c_str(), batch.getErrorStr(rc));
            return kStatusFailed;
        }
    }
    return own.commitTran();
}

int AMContentIndexingProp::getContentIndexClients(int cloudId, std::string& text) {
    ArchContentIndexingClients list(nullptr);
    list.setValues(cloudId);
    // The ids are gathered apart from text, so a list that breaks off midway adds nothing to it.
    std::vector<int> clients;
    const int rc = readClients(list, "ArchContentIndexingClients", [&](int id) { clients.push_back(id); });
    if (rc != 0) return rc;
    for (const int id : clients) appendClient(text, id);
    // The test looks at the whole text, so an empty list still gives 0 when the caller passed in a
    // text with ids.
    return text.empty() ? kNoClients : 0;
}

int AMContentIndexingProp::getContentIndexClientsByOperationType(int cloudId, int enabledOnly, std::string& text,
                                                                 int operationType) {
    ArchContentIndexingClientsByOperationType list(nullptr);
    list.setValues(cloudId, operationType, enabledOnly);
    // Ids go straight into text here, so a list of 4, 9 and -5 leaves "4,9" appended and returns
    // 5. Callers must not use the text without checking the result.
    const int rc =
        readClients(list, "ArchContentIndexingClientsByOperationType", [&](int id) { appendClient(text, id); });
    if (rc != 0) return rc;
    return text.empty() ? kNoClients : 0;
}

int AMContentIndexingProp::getAllEntityIds(std::vector<int>& ids, std::vector<int>& msgIds) {
    APP_EntityTokens entities(nullptr);
    entities.setIsolationType(amhx::kIsolationNoTran);
    int fetched = 0;
    int rc = 0;
    while ((rc = getNextRow(entities, &fetched, -1, 0)) == zk::db::DB_OK) {
        // Both vectors grow together and neither is cleared, so an id and its message id share an
        // index only if the vectors came in with equal lengths.
        ids.push_back(entities.getDataPtr()->id);
        msgIds.push_back(entities.getDataPtr()->entityMsgId);
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    log.Debug(kEntitiesTag, "%s", entities.getErrorStr(rc));
    return kStatusFailed;
}
