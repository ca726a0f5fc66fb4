#pragma once
// The fixture of the recovery reader, hand-out and volume-report tests: the
// recovery fixture with work rows (chunks of volumes of the dedup copy) and
// readers put in by hand, the job's resource manager played by recording a
// reader's reservation, and procedures that answer as scripted.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "tests/chunkhandlers/RecoverFixture.h"
#include "tests/platform/NamedMutexTestKit.h"

namespace recovertest {

constexpr int kDatabaseError = 0x10000002, kDatabaseMessage = 0xD00003F;
constexpr int kLockRefused = 0x10000000;
constexpr int kLimit = 20054, kLimitMessage = 0x3E0005DA;
constexpr int kNoData = 31;
constexpr int kHardError = 2001;

class ReaderHandler : public AMChunkRecoverDDBHandler {
public:
    ReaderHandler() { m_jobId = kRecoverJob; }
    int messageId() const { return m_messageContainer.GetMessageID(); }
    void setMessageId(int id) { m_messageContainer.SetMessageID(id, true); }
};

// A scripted procedure: one list of rows per call (no row past the script),
// and the inputs of every call.
inline std::vector<std::vector<zk::db::DBRowValues>> g_answers;
inline std::vector<zk::db::DBRowValues> g_inputs;

inline int scriptedBody(zk::db::ProcCall& call) {
    const size_t index = g_inputs.size();
    g_inputs.push_back(call.inputs());
    if (index < g_answers.size())
        for (const zk::db::DBRowValues& row : g_answers[index]) call.yield(row);
    return 0;
}

inline void resetScript() {
    g_answers.clear();
    g_inputs.clear();
}

class RecoverReadersTest : public RecoverTest {
protected:
    RecoverReadersTest() {
        resetScript();
        store();
        recoverJob();
        exec("INSERT OR REPLACE INTO JMJobInfo (jobId, quadrelId, opType) VALUES (970, 2, 80)");
    }
    ~RecoverReadersTest() override { resetScript(); }

    // A work row of the job: a chunk of a volume of a copy, in a segment.
    void workRow(long long chunkId, int volumeId, int segment, int status = 0, int readerId = 0,
                 int copyId = kDedupCopy, int quadrelId = 2) {
        exec("INSERT INTO archChunkToRecoverDDB (AdminJobId, CopyId, SIDBStoreId, VolumeId, ArchChunkId, "
             "ChunkQuadrelId, MountPathId, CacheMountPathId, VolBlockSize, PhysicalSize, LogicalSize, "
             "ApplicationSize, BatchNumber, segmentId, streamReaderID, Status, SkippedReason, ErrorCode) VALUES "
             "(970, " + std::to_string(copyId) + ", 40, " + std::to_string(volumeId) + ", " +
             std::to_string(chunkId) + ", " + std::to_string(quadrelId) + ", 44, 45, 65536, " +
             std::to_string(chunkId * 10) + ", " + std::to_string(chunkId * 20) + ", " + std::to_string(chunkId * 30) +
             ", 1, " + std::to_string(segment) + ", " + std::to_string(readerId) + ", " + std::to_string(status) +
             ", 0, 0)");
    }
    // A reader of the job as the creating procedure leaves it: a source side only.
    void readerRow(int readerId, int copyId = kDedupCopy) {
        exec("INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, QuadrelId) VALUES "
             "(970, " + std::to_string(copyId) + ", 0, " + std::to_string(readerId) + ", 2)");
    }
    // The job's resource manager reserves a reader's stream on the copy it reads.
    void reserve(int readerId, int rcId, int mediaAgent = 0) {
        reserveReader(readerId, rcId, 0, 0, mediaAgent, 0, kRecoverJob);
    }
    // The job's readers with their copies ("1:20,2:20").
    std::string readers() const {
        return catalog.text("SELECT group_concat(StreamReaderId || ':' || SrcCopyId) FROM (SELECT StreamReaderId, "
                            "SrcCopyId FROM ArchJobStreamStatus WHERE JobId = 970 AND DestCopyId = 0 ORDER BY 1)");
    }
    // "chunk:status:reader" of every work row, by chunk.
    std::string work() const {
        return catalog.text("SELECT group_concat(ArchChunkId || ':' || Status || ':' || streamReaderID) FROM (SELECT "
                            "* FROM archChunkToRecoverDDB ORDER BY ArchChunkId, ChunkQuadrelId)");
    }
};

// Run in a child process: takes the job's lock and gives back what lets it go.
inline zk::test::ForkedHolder::Take jobLockTaker(AMChunkHandler& handler) {
    return [&handler] {
        MDLock* lock = handler.lockJob("child", kRecoverJob, "", 0);
        if (!lock) return std::function<void()>();
        return std::function<void()>([&handler, lock] { handler.unlockJob(lock, "child", 0, "", 0); });
    };
}

}  // namespace recovertest
