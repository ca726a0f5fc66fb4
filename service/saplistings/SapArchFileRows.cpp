/*
 * Runs a SAP list's search one query entry at a time and gathers the rows in one vector, which the
 * caller owns and turns into its reply. Database codes stop here: they are logged as text, and
 * callers see only the shared status values. The two flag helpers translate between request or
 * catalogue bits and the values used by the search and the reply.
 */
#include "service/saplistings/SapArchFileRows.h"

#include <string>

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/saplistings/SapListMsgs.h"

namespace amhx::saplistings {

int includeAgedOf(uint64_t flags) {
    // The include bit counts only when the choice bit is set too; alone it is ignored and the
    // option decides.
    if (flags & amhx::kAgedDataChoiceGiven) return (flags & amhx::kIncludeAgedData) ? 1 : 0;
    return ArchiveManagerHX::getIncludeAgedDataOption();
}

uint64_t afileFlagsOf(const ArchFileByNameJob_t& row) {
    // The mask leaves out 0x2 because that bit reports the archive file's flag: copy flags 0x7
    // with archive file flags 0 give 0x5, not 0x7.
    constexpr uint64_t kCopyFlagsPassed = 0x1 | 0x4 | 0x10;
    uint64_t flags = static_cast<uint64_t>(static_cast<uint32_t>(row.r_archFileCopyFlags)) & kCopyFlagsPassed;
    if (row.r_archFileFlags & 0x1) flags |= 0x2;
    return flags;
}

// The rows of one query entry appended to rows: 0, or the database's code
// with its text in error. Numbers that no 32-bit input holds find nothing.
static int queryRows(const SapSearch& search, const SapQuery& query, std::vector<ArchFileByNameJob_t>& rows,
                     std::string& error) {
    const auto inputs = columns32(query.appId, query.quadrelId, query.jobId, search.copyPrecedence, query.clientId,
                                  query.instance, query.afileId);
    if (!inputs) return 0;
    const auto& [appId, quadrelId, jobId, copyPrecedence, clientId, instance, afileId] = *inputs;
    ArchFileByNameJob proc(nullptr);
    proc.setIsolationType(kIsolationNoTran);
    proc.setValues(appId, query.afileName, quadrelId, jobId, copyPrecedence, search.includeAged, clientId, instance,
                   afileId, search.fromTime, search.toTime);
    int state = 0;
    int rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) {
        rows.push_back(*proc.getDataPtr());
        if (search.firstRowOnly) {
            // The loop ends before the end of the data, so the cursor is closed by hand.
            proc.closeCursor();
            return 0;
        }
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    error = proc.getErrorStr(rc);
    return rc;
}

int collectRows(ArchiveManagerHX& hx, const SapSearch& search, std::vector<ArchFileByNameJob_t>& rows) {
    for (const SapQuery& query : search.queries) {
        std::string error;
        const auto appId = static_cast<unsigned long>(query.appId);
        const auto jobId = static_cast<long long>(query.jobId);
        if (queryRows(search, query, rows, error) != 0) {
            hx.log().Debug(search.tag, search.failedLine, appId, jobId);
            // The database's text goes in as an argument, so a percent sign in it is not read as a
            // format.
            hx.log().Debug(search.tag, "%s", error.c_str());
            return kStatusFailed;
        }
        // This tests the rows of all entries so far: if the first entry found three and the second
        // none, the search goes on.
        if (rows.empty()) {
            hx.log().Debug(search.tag, search.noneLine, appId, jobId);
            return kStatusNothingFound;
        }
    }
    return kStatusSuccess;
}

}  // namespace amhx::saplistings
