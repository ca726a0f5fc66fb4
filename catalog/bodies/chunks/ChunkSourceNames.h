#pragma once
// The names that describe where a chunk of a stream reader's source copy lies,
// for the operator: the barcode, type, library and mount path of the medium of
// the chunk's volume, the storage policy, the copy's name, and the reader's
// source media agent. Empty names (0 for the type) where the catalogue has
// none; no row when the copy is unknown.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

// Inputs: chunk, chunk deployment, job, reader, the reader's destination copy
// (0 for a reader with a source side only), source copy. Output: barcode,
// library, media type, mount path, policy, copy, media agent.
inline constexpr const char* kChunkSourceNamesSql =
    "SELECT COALESCE(MD.BarCode, ''), COALESCE(L.AliasName, ''), COALESCE(MD.MediaTypeId, 0),"
    " COALESCE(MP.MountPathName, ''), COALESCE(G.name, ''), C.name, COALESCE(CL.name, '')"
    " FROM archGroupCopy C"
    " LEFT JOIN archGroup G ON G.id = C.archGroupId"
    " LEFT JOIN archChunk K ON K.id = ? AND K.quadrelId = ?"
    " LEFT JOIN MMVolume V ON V.VolumeId = K.volumeId"
    " LEFT JOIN MMMedia MD ON MD.MediaId = V.MediaId"
    " LEFT JOIN MMMediaLocation ML ON ML.MediaId = V.MediaId"
    " LEFT JOIN MMLibrary L ON L.LibraryId = ML.LibraryId"
    " LEFT JOIN MMMountPath MP ON MP.MountPathId = ML.MountPathId"
    " LEFT JOIN ArchJobStreamStatus R ON R.JobId = ? AND R.StreamReaderId = ? AND R.DestCopyId = ?"
    " LEFT JOIN APP_Client CL ON CL.id = R.SrcMAId"
    " WHERE C.id = ?";

// The names of a chunk of a reader with a source side only (the seven
// columns above, empty for a copy the catalogue does not know): 0 or the error.
inline int chunkSourceNames(zk::db::ProcCall& call, const zk::db::DBValue& chunkId, const zk::db::DBValue& quadrelId,
                            const zk::db::DBValue& jobId, const zk::db::DBValue& readerId,
                            const zk::db::DBValue& copyId, zk::db::DBRowValues& names) {
    const int rc = call.queryOne(kChunkSourceNamesSql, {chunkId, quadrelId, jobId, readerId, 0LL, copyId}, names);
    if (rc != zk::db::DB_NO_DATA) return rc;
    names = {std::string(), std::string(), 0LL, std::string(), std::string(), std::string(), std::string()};
    return zk::db::DB_OK;
}

}  // namespace archmgr::catalog
