#pragma once
// The stream readers of a chunk-handler job as its reader look-up procedure
// describes them (one row per reader, or per reader and destination copy),
// mapped into AMStreamReaderInfo records. Every handler's look-up returns the
// same columns; what differs between handlers is data: the reader kind, and
// whether the destination columns are read (readers of replication and
// synthetic full write copies; readers of verification and dedup-database
// recovery have a source side only).
#include <map>
#include <string>

#include "chunkhandlers/base/AMChunkHandlerTypes.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"

class EvDebug;

struct StreamReaderShape {
    int readerKind;         // AMStreamReaderInfo::opType of every record made
    bool readsDestinations;  // destination columns fill destCopies
};

// The arguments of one look-up, as the handler's getStreamReaderInfo gets them.
struct StreamReaderQuery {
    int jobId;
    int storagePolicyId;
    int copyId;
    int streamReaderId;
    int readerStatus;
    bool markInitialized;
};

// The fields every record of a reader carries, also one the look-up did not return.
void setReaderIdentity(AMStreamReaderInfo& reader, int readerId, int jobId, const StreamReaderShape& shape);

// "Try to get StreamReader Info ..." before the look-up.
void logReaderQuery(EvDebug& log, const StreamReaderQuery& query);
// At the end of the rows: a requested reader that no row named gets a bare record (logged).
void addMissingReader(EvDebug& log, const std::string& tag, const StreamReaderQuery& query,
                      const StreamReaderShape& shape, std::map<int, AMStreamReaderInfo>& readers);

namespace amhx::chunkhandlers {

template <class Row>
void fillSource(AMStreamReaderInfo& reader, const Row& row, int jobId, const StreamReaderShape& shape) {
    setReaderIdentity(reader, row.o_StreamReaderId, jobId, shape);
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
    if constexpr (requires { row.o_SrcMaxMultiplex; }) source.maxMultiplex = row.o_SrcMaxMultiplex;
}

template <class Row>
void fillDestination(AMCopyReservationInfo& destination, const Row& row) {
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
    if constexpr (requires { row.o_DestMaxMultiplex; }) destination.maxMultiplex = row.o_DestMaxMultiplex;
    destination.srcRCId = row.o_SrcRCId;
}

}  // namespace amhx::chunkhandlers

// One row of a look-up: a row without any reservation adds nothing; the first
// row of a reader, and of a reader and destination copy, wins.
template <class Row>
void takeReaderRow(std::map<int, AMStreamReaderInfo>& readers, const Row& row, int jobId,
                   const StreamReaderShape& shape) {
    if (row.o_SrcRCId == 0 && row.o_DestRCId == 0) return;
    AMStreamReaderInfo& reader = readers[row.o_StreamReaderId];
    if (!reader.initialized()) amhx::chunkhandlers::fillSource(reader, row, jobId, shape);
    if (!shape.readsDestinations) return;
    AMCopyReservationInfo& destination = reader.destCopies[row.o_DestCopyId];
    if (!destination.initialized()) amhx::chunkhandlers::fillDestination(destination, row);
}

// Runs a bound look-up procedure and maps its rows into readers (cleared
// first): DB_NO_DATA when every row was read, else the failing fetch result,
// with the records made so far left in readers.
template <class Procedure>
int lookUpStreamReaders(Procedure& procedure, EvDebug& log, const std::string& tag, const StreamReaderQuery& query,
                        const StreamReaderShape& shape, std::map<int, AMStreamReaderInfo>& readers) {
    readers.clear();
    logReaderQuery(log, query);
    procedure.setValues(query.jobId, query.storagePolicyId, query.copyId, query.streamReaderId, query.readerStatus,
                        query.markInitialized ? 1 : 0);
    int fetched = 0, rc;
    while ((rc = getNextRow(procedure, &fetched, -1, 0)) == zk::db::DB_OK)
        takeReaderRow(readers, *procedure.getDataPtr(), query.jobId, shape);
    if (rc == zk::db::DB_NO_DATA) addMissingReader(log, tag, query, shape, readers);
    return rc;
}
