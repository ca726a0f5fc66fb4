#pragma once
// A replication handler whose reader information is scripted (the reader the
// controller's reservations describe), and procedure rows of the next-chunks
// procedure that a test scripts column by column.
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "Db/Proc/AMChunkReplicateGetNextChunks.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "platform/db/DBCallTimeout.h"
#include "platform/db/DBProcRegistry.h"

namespace nextchunkstest {

namespace col = zkfam::AMChunkReplicateGetNextChunks_col;

class NextChunksHandler : public AMChunkReplicateHandler {
public:
    // The reader that getStreamReaderInfo gives; none when absent is set.
    AMStreamReaderInfo reader;
    bool absent = false;
    // The arguments of every getStreamReaderInfo call.
    std::vector<std::vector<int>> readerCalls;

    bool getStreamReaderInfo(int jobId, int storagePolicyId, int copyId, int streamReaderId, int readerStatus,
                             bool markInitialized, std::map<int, AMStreamReaderInfo>& readers) override {
        readerCalls.push_back({jobId, storagePolicyId, copyId, streamReaderId, readerStatus, markInitialized});
        readers.clear();
        if (!absent) readers[streamReaderId] = reader;
        return true;
    }
    int messageId() const { return m_messageContainer.GetMessageID(); }
    // The job and its destination copies, as initialize reads them.
    bool jobParameters(int jobId) {
        m_jobId = jobId;
        return getJobParameters(jobId);
    }
    void setMessageId(int id) { m_messageContainer.SetMessageID(id, true); }
    void addMessageArgument(int value) { m_messageContainer << value; }
    size_t messageArguments() const { return m_messageContainer.arguments().size(); }
};

// A destination reservation of a reader.
inline AMCopyReservationInfo destination(int copyId, int dedupeFlags = 0, int copyFlags = 0, int encType = 0,
                                         int encKeyLen = 0, int maxMultiplex = 0, int drivePoolType = 0) {
    AMCopyReservationInfo dest;
    dest.copyId = copyId;
    dest.dedupeFlags = dedupeFlags;
    dest.copyFlags = copyFlags;
    dest.encType = encType;
    dest.encKeyLen = encKeyLen;
    dest.maxMultiplex = maxMultiplex;
    dest.drivePoolType = drivePoolType;
    return dest;
}

// A reader of job 900 reading copy 10 through media agent 8.
inline AMStreamReaderInfo readerOf(int readerId, std::initializer_list<AMCopyReservationInfo> destinations) {
    AMStreamReaderInfo reader;
    reader.streamReaderId = readerId;
    reader.jobId = 900;
    reader.opType = 37;
    reader.srcCopy.copyId = 10;
    reader.srcCopy.mediaAgentId = 8;
    for (const AMCopyReservationInfo& dest : destinations) reader.destCopies[dest.copyId] = dest;
    return reader;
}

// One procedure row: chunk, archive file and destination copy, the other columns as given (0 otherwise).
inline zk::db::DBRowValues procedureRow(long long chunkId, int archFileId, int destCopyId,
                                        std::initializer_list<std::pair<std::size_t, zk::db::DBValue>> columns = {}) {
    zk::db::DBRowValues row(zkfam::AMChunkReplicateGetNextChunks_columnCount, zk::db::DBValue(0LL));
    row[col::o_chunkHwEncKey] = std::string();
    row[col::o_archChunkId] = chunkId;
    row[col::o_archFileId] = static_cast<long long>(archFileId);
    row[col::o_archCopyId] = static_cast<long long>(destCopyId);
    row[col::o_quadrelId] = 2LL;
    for (const auto& [column, value] : columns) row[column] = value;
    return row;
}

// The rows the scripted procedure gives, the inputs of its calls, and the
// results of its first runs (0 gives the rows, anything else fails the run).
inline std::vector<zk::db::DBRowValues> g_rows;
inline std::vector<zk::db::DBRowValues> g_calls;
inline std::vector<int> g_runResults;
inline std::vector<int> g_timeouts;  // the query time-out of each call, in seconds

inline int scriptedNextChunks(zk::db::ProcCall& call) {
    const size_t run = g_calls.size();
    g_calls.push_back(call.inputs());
    g_timeouts.push_back(zk::db::runningCallTimeout());
    if (run < g_runResults.size() && g_runResults[run] != 0) return g_runResults[run];
    for (const zk::db::DBRowValues& row : g_rows) call.yield(row);
    return 0;
}

inline void resetScript() {
    g_rows.clear();
    g_calls.clear();
    g_runResults.clear();
    g_timeouts.clear();
}

}  // namespace nextchunkstest
