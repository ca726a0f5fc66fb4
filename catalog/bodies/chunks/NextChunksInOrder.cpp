/*
 * Queries each copy for waiting and then failed rows, merges the results in a sorted set and
 * copies out the first chunks up to the limit.
 */
#include "catalog/bodies/chunks/NextChunksInOrder.h"

#include <set>

namespace archmgr::catalog {

using namespace zk::db;

int nextChunksInOrder(ProcCall& call, const std::string& nextRowsSql, const DBValue& jobId,
                      const std::vector<DBValue>& copyIds, long long waiting, long long failed, long long limit,
                      std::vector<NextChunk>& chunks, const DBRowValues& furtherInputs) {
    // Tuple order sorts by segment, then volume, chunk and deployment; a chunk found by several
    // queries is kept once.
    std::set<NextChunk> found;
    std::vector<DBRowValues> rows;
    for (const DBValue& copyId : copyIds) {
        for (long long status : {waiting, failed}) {
            // Each query gets the full limit, as the first chunks may all lie on one copy: 2
            // copies make four queries.
            DBRowValues params{jobId, copyId, DBValue(status), DBValue(limit)};
            params.insert(params.end(), furtherInputs.begin(), furtherInputs.end());
            const int rc = call.query(nextRowsSql, params, rows);
            if (rc != DB_OK) return rc;
            for (const DBRowValues& row : rows)
                found.insert({asInt64(row[0]), asInt64(row[1]), asInt64(row[2]), asInt64(row[3])});
        }
    }
    for (const NextChunk& chunk : found) {
        if (static_cast<long long>(chunks.size()) == limit) break;
        chunks.push_back(chunk);
    }
    return DB_OK;
}

}  // namespace archmgr::catalog
