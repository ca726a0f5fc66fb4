#pragma once
// The fixture of the stream reader tests: the replication fixture with a
// destination copy (11) fed by the primary copy, work rows and readers put in
// by hand, the job's resource manager played by recording reservations, and a
// creating procedure that answers as the test scripts it.
#include <functional>
#include <string>
#include <vector>

#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "platform/db/DBCallTimeout.h"
#include "platform/db/DBProcRegistry.h"
#include "tests/chunkhandlers/ReplicateFixture.h"
#include "tests/platform/NamedMutexTestKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace replicatetest {

constexpr int kDestCopy = 11;
constexpr int kDatabaseError = 0x10000002, kDatabaseMessage = 0xD00003F;
constexpr int kLockRefused = 0x10000000;
constexpr int kLimit = 20054, kLimitMessage = 0x3E0005DA;
constexpr int kNoData = 31;
constexpr int kHardError = 2001;

class ReaderHandler : public AMChunkReplicateHandler {
public:
    explicit ReaderHandler(int jobId = kAuxCopyJob) { m_jobId = jobId; }
    int messageId() const { return m_messageContainer.GetMessageID(); }
    void setMessageId(int id) { m_messageContainer.SetMessageID(id, true); }
    bool pickNewBackupData() const { return m_pickNewBackupData; }
    void setPickNewBackupData(bool pick) { m_pickNewBackupData = pick; }
    void setCopyFlags(bool picksNew, bool needsRepopulate) {
        m_copyPicksNewBackupData = picksNew;
        m_copyNeedsRepopulate = needsRepopulate;
    }
    long long lastPopulateTime() const { return m_lastPopulateTime; }
    void setLastPopulateTime(long long time) { m_lastPopulateTime = time; }
    int populateIntervalMins() const { return m_populateIntervalMins; }
};

// Answers of the scripted creating procedure, one list of rows per call; a
// call past the script answers no row.
inline std::vector<std::vector<zk::db::DBRowValues>> g_createAnswers;
inline std::vector<zk::db::DBRowValues> g_createInputs;
inline std::vector<int> g_createTimeouts;  // the query time-out of each call, in seconds

inline int scriptedCreateBody(zk::db::ProcCall& call) {
    const size_t index = g_createInputs.size();
    g_createInputs.push_back(call.inputs());
    g_createTimeouts.push_back(zk::db::runningCallTimeout());
    if (index < g_createAnswers.size())
        for (const zk::db::DBRowValues& row : g_createAnswers[index]) call.yield(row);
    return 0;
}

// Rows of the creating procedure: a reader made, or an error code.
inline zk::db::DBRowValues madeReader(long long id) { return {id, 0LL}; }
inline zk::db::DBRowValues errorRow(long long code) { return {0LL, code}; }

class ReadersTest : public ReplicateTest {
protected:
    ReadersTest() {
        copy(kDestCopy, kSyncCopy, kPrimary);
        auxCopyJob();
        g_createAnswers.clear();
        g_createInputs.clear();
        g_createTimeouts.clear();
    }

    // A work row of the job: one chunk for a destination copy, read from a source copy.
    void workRow(long long chunkId, int segment, int status = 0, int readerId = 0, int destCopy = kDestCopy,
                 int srcCopy = kPrimary) {
        exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchFileId, QuadrelId, ArchChunkId, ChunkQuadrelId, "
             "SrcCopyId, DestCopyId, segmentId, Status, streamReaderID) VALUES (900, 1, 2, " +
             std::to_string(chunkId) + ", 2, " + std::to_string(srcCopy) + ", " + std::to_string(destCopy) + ", " +
             std::to_string(segment) + ", " + std::to_string(status) + ", " + std::to_string(readerId) + ")");
    }
    // A reader's row for a destination copy, as the creating procedure leaves it.
    void readerRow(int readerId, int destCopy = kDestCopy, int srcCopy = kPrimary, int jobId = kAuxCopyJob) {
        exec("INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, QuadrelId) VALUES (" +
             std::to_string(jobId) + ", " + std::to_string(srcCopy) + ", " + std::to_string(destCopy) + ", " +
             std::to_string(readerId) + ", 2)");
    }
    // The job's readers with their destination copies ("1:11,2:11").
    std::string readers() const {
        return catalog.text("SELECT group_concat(StreamReaderId || ':' || DestCopyId) FROM (SELECT StreamReaderId, "
                            "DestCopyId FROM ArchJobStreamStatus WHERE JobId = 900 ORDER BY 1, 2)");
    }
};

// Run in a child process: takes the job's lock and gives back what lets it go.
inline zk::test::ForkedHolder::Take jobLockTaker(AMChunkHandler& handler, int jobId = kAuxCopyJob) {
    return [&handler, jobId] {
        MDLock* lock = handler.lockJob("child", jobId, "", 0);
        if (!lock) return std::function<void()>();
        return std::function<void()>([&handler, lock] { handler.unlockJob(lock, "child", 0, "", 0); });
    };
}

}  // namespace replicatetest
