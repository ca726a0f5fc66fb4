#pragma once
// The first chunks that a stream reader's next-chunks procedure hands out,
// shared by the work tables of auxiliary copy and verification: the rows
// waiting or failed on the reader's copies, as (segment, volume, chunk id,
// chunk deployment), merged in that order and cut to the call's limit.
#include <string>
#include <tuple>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

using NextChunk = std::tuple<long long, long long, long long, long long>;

// nextRowsSql takes (job, copy, status, limit), then the further inputs
// (narrowing the rows, such as to a source copy), and selects the four values
// of a chunk; it runs for each copy and for both states. The database's code
// of a failed query, else DB_OK with at most limit chunks.
int nextChunksInOrder(zk::db::ProcCall& call, const std::string& nextRowsSql, const zk::db::DBValue& jobId,
                      const std::vector<zk::db::DBValue>& copyIds, long long waiting, long long failed,
                      long long limit, std::vector<NextChunk>& chunks, const zk::db::DBRowValues& furtherInputs = {});

}  // namespace archmgr::catalog
