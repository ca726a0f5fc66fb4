// The storage policies a media agent writes to through its drive pools, with
// the retention rule of each policy's default copy and the library's threshold.
#include <cstdlib>
#include <vector>

#include "Db/Cursor/archGroupInfoForMediaAgent.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/mediaagentqueries/CopyRetentionMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::getArchGroupInfoForMediaAgent";

// The values are matched to the message's members by position alone, so a change in that record's
// order has to be repeated here. The row must be the stored element itself, not a temporary copy,
// since the entry keeps pointers to its texts.
ArchGroupInfoForMediaAgentMsg_t entryOf(const ArchGroupInfoForMediaAgent_t& row) {
    return {row.archGroupId, row.archGroupCopyId, row.retentionDays,       row.retentionCycles,
            row.retentionFlags, row.libraryId,   row.libraryType,  row.thresholdPercentage,
            row.archGroupName,  row.libraryName, row.libraryAliasName};
}

}  // namespace

// Reads every row before building the reply, because the size of the array is known only then.
// Each return is preceded by a reply that carries the same status.
int ArchiveManagerHX::getArchGroupInfoForMediaAgent(ZKA_GetArchGroupInfoForMediaAgentReq_t* req) {
    ZKA_GetArchGroupInfoForMediaAgentResp_t reply;
    // A request without a name runs the query with an empty one, and the log line below can print
    // it as it is.
    const char* name = req->mediaAgentName ? req->mediaAgentName : "";
    ArchGroupInfoForMediaAgent cursor(nullptr);
    cursor.setIsolationType(amhx::kIsolationNoTran);
    cursor.setValues(name);
    // The rows own the texts the entries point to until the reply is sent.
    std::vector<ArchGroupInfoForMediaAgent_t> rows;
    int state = 0, rc = 0;
    while ((rc = getNextRow(&cursor, &state, -1, 0)) == zk::db::DB_OK) rows.push_back(*cursor.getDataPtr());
    // The loop stops at the first code other than DB_OK, and only DB_NO_DATA means that the list
    // is complete. An error after, say, three rows drops those three and answers with a failure,
    // not a short list.
    if (rc != zk::db::DB_NO_DATA) {
        log().Debug(kTag, "%s", cursor.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    ArchGroupInfoForMediaAgentMsg_t* entries = nullptr;
    // With no rows nothing is allocated, since calloc may return null for a size of zero and that
    // would pass for a lack of memory. Such a reply succeeds with count 0 and null entries.
    if (!rows.empty() && !(entries = static_cast<ArchGroupInfoForMediaAgentMsg_t*>(
                               std::calloc(rows.size(), sizeof(ArchGroupInfoForMediaAgentMsg_t))))) {
        log().Debug(kTag, "Out of memory for [%zu] entries", rows.size());
        reply.status = amhx::kStatusOutOfMemory;
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusOutOfMemory;
    }
    if (diagnosticLogging > 0)
        log().Debug(kTag, "Return [%lu] Storage Policy copies for Media Agent [%s]",
                    static_cast<unsigned long>(rows.size()), name);
    // Entries are made only after the last push_back: a growing vector moves its rows, and
    // pointers taken earlier could be left dangling.
    for (size_t i = 0; i < rows.size(); ++i) {
        entries[i] = entryOf(rows[i]);
        if (diagnosticLogging > 0)
            log().Debug(kTag,
                        "archGroupCopyId [%d] retentionDays [%d] retentionCycles [%d] retentionFlags [%d] "
                        "libraryId [%d] libraryType [%d] thresholdPercentage [%d]",
                        rows[i].archGroupCopyId, rows[i].retentionDays, rows[i].retentionCycles,
                        rows[i].retentionFlags, rows[i].libraryId, rows[i].libraryType, rows[i].thresholdPercentage);
    }
    reply.count = static_cast<uint32_t>(rows.size());
    reply.entries = entries;
    sendRequestReply(&reply, sizeof(reply));
    // Frees the array alone; the texts go with rows.
    std::free(entries);
    return 0;
}
