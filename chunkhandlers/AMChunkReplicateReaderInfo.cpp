// Stream reader information of a replication job: each reader with its source
// reservation and one reservation per destination copy, as the catalogue
// describes them, and the two forms that ask for the readers holding resources.
#include <map>
#include <string>

#include "Db/Proc/AMChunkReplicateGetReaders.h"
#include "chunkhandlers/AMChunkReplicateHandler.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"

namespace {

constexpr int kReplicationOpType = 37;
constexpr int kLocalDeployment = 2;
// Passed as the reader status of the look-up; it equals streamreader::kReserved.
constexpr int kReadersHoldingResources = 1;
constexpr int kDetailLevel = 2;

// The reader's own fields, as a look-up sets them for any reader of the job.
void setReaderIdentity(AMStreamReaderInfo& reader, int readerId, int jobId) {
    // Shared by readers built from a row and by the bare entry for a reader that gave none, so
    // both carry the same job, operation type and deployment.
    reader.streamReaderId = readerId;
    reader.jobId = jobId;
    reader.opType = kReplicationOpType;
    reader.quadrelId = kLocalDeployment;
    reader.spareInt = 0;
}

// Copies the reader's fields and its source side from one row. The source columns of the reader's
// later rows are not looked at again, except for the RC id that each destination keeps.
void fillSource(AMStreamReaderInfo& reader, const AMChunkReplicateGetReaders_t& row, int jobId) {
    setReaderIdentity(reader, row.o_StreamReaderId, jobId);
    reader.currentSegmentId = row.o_CurrentSegmentId;
    reader.status = row.o_Status;
    reader.storagePolicyId = row.o_StoragePolicyId;
    reader.storagePolicyName = row.o_StoragePolicyName;
    AMCopyReservationInfo& source = reader.srcCopy;
    source.copyId = row.o_SrcCopyId;
    source.copyName = row.o_SrcCopyName;
    source.copyFlags = row.o_SrcCopyFlags;
    source.dedupeFlags = row.o_SrcCopyDedupeFlags;
    source.streamNum = row.o_SrcStreamNum;
    source.mediaAgentId = row.o_SrcMediaAgentId;
    source.mediaAgentName = row.o_SrcMediaAgentName;
    source.drivePoolId = row.o_SrcDrivePoolId;
    source.drivePoolType = row.o_SrcDrivePoolType;
    source.mediaGroupId = row.o_SrcMediaGroupId;
    source.reservationId = row.o_SrcReservationId;
    source.rcId = row.o_SrcRCId;
    source.maxMultiplex = row.o_SrcMaxMultiplex;
}

void fillDestination(AMCopyReservationInfo& destination, const AMChunkReplicateGetReaders_t& row) {
    destination.copyId = row.o_DestCopyId;
    destination.copyName = row.o_DestCopyName;
    destination.copyFlags = row.o_DestCopyFlags;
    destination.dedupeFlags = row.o_DestCopyDedupeFlags;
    destination.mediaAgentId = row.o_DestMediaAgentId;
    destination.mediaAgentName = row.o_DestMediaAgentName;
    destination.drivePoolId = row.o_DestDrivePoolId;
    destination.drivePoolType = row.o_DestDrivePoolType;
    destination.streamNum = row.o_DestStreamNum;
    destination.mediaGroupId = row.o_DestMediaGroupId;
    destination.reservationId = row.o_DestReservationId;
    destination.rcId = row.o_DestRCId;
    destination.encType = row.o_DestEncType;
    destination.encKeyLen = row.o_DestEncKeyLen;
    destination.maxMultiplex = row.o_DestMaxMultiplex;
    // Each destination keeps the source RC id of its own row, while the reader's srcCopy holds
    // that of the reader's first row.
    destination.srcRCId = row.o_SrcRCId;
}

// A row without any reservation adds nothing; the first row of a reader, and
// of a reader and destination copy, wins.
void takeRow(std::map<int, AMStreamReaderInfo>& readers, const AMChunkReplicateGetReaders_t& row, int jobId) {
    // This test must stay ahead of the map accesses below, because operator[] inserts: a reader
    // without reservations would otherwise appear as an empty entry. A row with just one side
    // reserved passes.
    if (row.o_SrcRCId == 0 && row.o_DestRCId == 0) return;
    AMStreamReaderInfo& reader = readers[row.o_StreamReaderId];
    if (!reader.initialized()) fillSource(reader, row, jobId);
    // Rows come one per reader and destination copy. Reader 7 with copies 3 and 4 gives two rows:
    // the first fills the source and copy 3, the second finds the reader filled and adds copy 4
    // only. A row reserved only on its source side still adds its destination, with RC id 0.
    AMCopyReservationInfo& destination = reader.destCopies[row.o_DestCopyId];
    if (!destination.initialized()) fillDestination(destination, row);
}

}  // namespace

// Looks up the job's readers in the catalogue and groups the rows by reader id. The map is emptied
// first, so results of several calls do not add up. After false it may hold readers taken before
// the error and must not be used.
bool AMChunkReplicateHandler::getStreamReaderInfo(int jobId, int storagePolicyId, int copyId, int streamReaderId,
                                                  int readerStatus, bool markInitialized,
                                                  std::map<int, AMStreamReaderInfo>& readers) {
    const std::string tag = logTag("getStreamReaderInfo");
    EvDebug* log = getDebugHandler();
    const char* mark = markInitialized ? "true" : "false";
    readers.clear();
    log->DebugJobLvl("ARCHMANAGER", kDetailLevel, jobId,
                     "Try to get StreamReader Info for JobId [%d] StoragePolicy [%d] Copy [%d] StreamReader [%d] "
                     "StreamReader Status [%d] markInitialized after lookup [%s]",
                     jobId, storagePolicyId, copyId, streamReaderId, readerStatus, mark);
    AMChunkReplicateGetReaders procedure(nullptr);
    procedure.setQueryTimeout(getQueryTimeout());
    procedure.setValues(jobId, storagePolicyId, copyId, streamReaderId, readerStatus, markInitialized ? 1 : 0);
    int fetched = 0, rc;
    // The marking is asked of the same procedure that returns the rows, so there is no separate
    // call that could be left out.
    while ((rc = getNextRow(procedure, &fetched, -1, 0)) == zk::db::DB_OK)
        takeRow(readers, *procedure.getDataPtr(), jobId);
    if (rc != zk::db::DB_NO_DATA) {
        log->DebugJob(tag.c_str(), m_jobId, "Error in stored procedure AMChunkReplicateGetUninitializedReaders: %s",
                      procedure.getErrorStr(rc));
        setDatabaseFailure();
        return false;
    }
    // Tested with count, as indexing would create the entry and hide that the reader was not
    // found. It also applies when the reader has rows but takeRow skipped them all for lack of a
    // reservation.
    if (streamReaderId > 0 && !readers.count(streamReaderId)) {
        log->DebugJob(tag.c_str(), jobId,
                      "Failed to get StreamReader information for JobId [%d] StoragePolicy [%d] Copy [%d] "
                      "StreamReader [%d] StreamReader Status [%d] markInitialized after lookup [%s]",
                      jobId, storagePolicyId, copyId, streamReaderId, readerStatus, mark);
        // The reader asked for still gets an entry, with its identity but no destinations, and the
        // answer stays true. A caller that names a reader can therefore index the map, but must
        // check destCopies before relying on reservations.
        setReaderIdentity(readers[streamReaderId], streamReaderId, jobId);
    }
    return true;
}

// The zeros name no particular policy, copy or reader. Since the reader id is 0, no bare entry is
// added: a job without reservations gives an empty map and true. Nothing is marked, so this form
// suits a mere look.
bool AMChunkReplicateHandler::getAllocatedResources(int jobId, std::map<int, AMStreamReaderInfo>& readers) {
    return getStreamReaderInfo(jobId, 0, 0, 0, kReadersHoldingResources, false, readers);
}

// The same look-up, but it also marks the readers it hands out as initialized. It therefore
// changes the catalogue and should be called only when the reservations really go to the media
// agents.
bool AMChunkReplicateHandler::getAllocatedResourcesForMA(int jobId, std::map<int, AMStreamReaderInfo>& readers) {
    return getStreamReaderInfo(jobId, 0, 0, 0, kReadersHoldingResources, true, readers);
}
