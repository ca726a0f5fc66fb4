// Bodies of the stream-reader procedures of synthetic-full jobs:
// AMChunkSynFullCreateNewReaders, AMChunkSynFullGetReaders,
// AMChunkSynFullGetNextChunks, AMChunkSynFullRemoveUnreservedReaders and
// archChunkToSFIsReaderAvailableForReservation. A synthetic-full job's work
// rows are rows of ArchChunkToReplicate (its destination copy, each row from
// the first source copy that holds the archive file valid) and its readers
// rows of ArchJobStreamStatus, so these are the auxiliary-copy bodies with
// this job's data:
// - a reader reads one source copy and writes the destination; the job has at
//   most one reader of a source copy per segment of that source's work left.
//   The creating procedure has no trial input: a trial runs in the caller's
//   transaction, which it rolls back;
// - look-up rows carry no maximum multiplexing;
// - a reader is handed the rows of the source copy it reads only, with the
//   subclient's name in column 30 and nothing after the uncompressed size.
#include "Db/Proc/AMChunkReplicateGetReaders.h"
#include "catalog/bodies/streams/ReplicationReaderBodies.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
using namespace replicationreaders;

// Inputs: job, destination copy, waiting, assigned, failed: each source copy of its work left.
constexpr const char* kSourcesSql =
    "SELECT DISTINCT SrcCopyId FROM ArchChunkToReplicate WHERE AdminJobId = ? AND DestCopyId = ?"
    " AND Status IN (?, ?, ?) ORDER BY SrcCopyId";
// ?1 job, ?2 destination copy, ?3 status, ?4 most rows, ?5 source copy.
constexpr const char* kNextRowsSql =
    "SELECT segmentId, VolumeId, ArchChunkId, ChunkQuadrelId FROM ArchChunkToReplicate"
    " WHERE AdminJobId = ?1 AND DestCopyId = ?2 AND Status = ?3 AND SrcCopyId = ?5"
    " ORDER BY segmentId, VolumeId, ArchChunkId LIMIT ?4";

int createNewReadersBody(ProcCall& call) { return createReaders(call, kSourcesSql, false); }

int getReadersBody(ProcCall& call) {
    namespace column = zkfam::AMChunkReplicateGetReaders_col;
    return lookUpReaders(call, {column::o_SrcMaxMultiplex, column::o_DestMaxMultiplex});
}

const HandOutForm& syntheticFullForm() {
    static const HandOutForm form{kNextRowsSql, assignedRowsSql("COALESCE(A.subclientName, '')", ""), true};
    return form;
}

int getNextChunksBody(ProcCall& call) { return handOutNextChunks(call, syntheticFullForm()); }

const ProcRegistrar creation("AMChunkSynFullCreateNewReaders", &createNewReadersBody,
                             creationStatements(kSourcesSql));
const ProcRegistrar lookUp("AMChunkSynFullGetReaders", &getReadersBody, lookUpStatements());
const ProcRegistrar handOut("AMChunkSynFullGetNextChunks", &getNextChunksBody, handOutStatements(syntheticFullForm()));
const ProcRegistrar removal("AMChunkSynFullRemoveUnreservedReaders", &removeUnreservedReaders, removalStatements());
const ProcRegistrar availability("archChunkToSFIsReaderAvailableForReservation", &readerAvailable,
                                 availabilityStatements());

}  // namespace
}  // namespace archmgr::catalog
