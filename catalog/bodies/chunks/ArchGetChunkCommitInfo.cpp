// Body of the commit status of a job's chunks. The input document lists the
// chunks as the media agent sees them:
//   <ChunkCommitInfoXML><CHUNK chunkId="5" volumeId="7" status="0"/>...</ChunkCommitInfoXML>
//
// A chunk is committed once its close has recorded the archive file pieces it
// holds (registration on a volume records none; a chunk committed empty ahead
// of its data holds one piece of size 0). One row per listed chunk, in the
// document's order: status 1 committed, 0 not (registered only, or unknown
// under the deployment), with the volume the catalogue has for it (the
// listed volume for an unknown chunk). The media agent's own status and the
// job and flag inputs do not change the answer. A document that cannot be
// read gives one row with error code 2.
#include "catalog/bodies/rows/XmlNumberRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kUnreadableDocument = 2;
constexpr long long kNotCommitted = 0;
constexpr long long kCommitted = 1;

constexpr const char* kChunkStateSql =
    "SELECT C.volumeId, EXISTS (SELECT 1 FROM archChunkMapping M"
    " WHERE M.archChunkId = C.id AND M.chunkQuadrelId = C.quadrelId)"
    " FROM archChunk C WHERE C.id = ? AND C.quadrelId = ?";

// Inputs: job, deployment, flags, document. Output: o_ErrorCode, o_ChunkId,
// o_VolumeId, o_Status.
int getChunkCommitInfoBody(ProcCall& call) {
    const auto chunks =
        readXmlNumberRows(call.textInput(3), "ChunkCommitInfoXML", "CHUNK", {"chunkId", "volumeId", "status"});
    if (!chunks) {
        call.yield({DBValue(kUnreadableDocument), DBValue(0LL), DBValue(0LL), DBValue(0LL)});
        return DB_OK;
    }
    for (const std::vector<long long>& chunk : *chunks) {
        DBRowValues state;
        const int rc = call.queryOne(kChunkStateSql, {DBValue(chunk[0]), call.input(1)}, state);
        if (rc != DB_OK && rc != DB_NO_DATA) return rc;
        const bool known = rc == DB_OK;
        const DBValue volumeId = known ? state[0] : DBValue(chunk[1]);
        const long long status = known && asInt64(state[1]) != 0 ? kCommitted : kNotCommitted;
        call.yield({DBValue(0LL), DBValue(chunk[0]), volumeId, DBValue(status)});
    }
    return DB_OK;
}

const ProcRegistrar registrar("archGetChunkCommitInfo", &getChunkCommitInfoBody, {kChunkStateSql});

}  // namespace
}  // namespace archmgr::catalog
