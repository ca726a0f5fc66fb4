#pragma once
// The fixture of the synthetic-full reader tests: the synthetic-full fixture
// with a second source copy (11) beside the primary (10) and a destination
// copy (20), work rows and readers of job 960 put in by hand, the job's
// resource manager played by recording reservations, and a creating procedure
// that answers as the test scripts it.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "tests/chunkhandlers/SFFixture.h"
#include "tests/platform/NamedMutexTestKit.h"

namespace sftest {

constexpr int kSecondSource = 11;
constexpr int kDestination = 20;
constexpr int kDatabaseError = 0x10000002, kDatabaseMessage = 0xD00003F;
constexpr int kLockRefused = 0x10000000;
constexpr int kLimit = 20054, kLimitMessage = 0x3E0005DA;
constexpr int kNoData = 31;
constexpr int kHardError = 2001;

class ReaderHandler : public AMChunkSFHandler {
public:
    ReaderHandler() { m_jobId = kSFJob; }
    int messageId() const { return m_messageContainer.GetMessageID(); }
};

// Answers of the scripted creating procedure, one list of rows per call; a
// call past the script answers no row.
inline std::vector<std::vector<zk::db::DBRowValues>> g_createAnswers;
inline std::vector<zk::db::DBRowValues> g_createInputs;

inline int scriptedCreateBody(zk::db::ProcCall& call) {
    const size_t index = g_createInputs.size();
    g_createInputs.push_back(call.inputs());
    if (index < g_createAnswers.size())
        for (const zk::db::DBRowValues& row : g_createAnswers[index]) call.yield(row);
    return 0;
}

// Rows of the creating procedure: a reader made, or an error code.
inline zk::db::DBRowValues madeReader(long long id) { return {id, 0LL}; }
inline zk::db::DBRowValues errorRow(long long code) { return {0LL, code}; }

class SFReadersTest : public SFTest {
protected:
    SFReadersTest() {
        copy(kSecondSource, kSyncCopy, kPrimary);
        copy(kDestination, kSyncCopy, kPrimary);
        syntheticFullJob();
        g_createAnswers.clear();
        g_createInputs.clear();
    }
    ~SFReadersTest() override {
        g_createAnswers.clear();
        g_createInputs.clear();
    }

    // A work row of the job: a piece of an archive file in a chunk, read from a source copy.
    void workRow(long long chunkId, int segment, int srcCopy = kPrimary, int status = 0, int readerId = 0,
                 int archFileId = 1) {
        exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchFileId, QuadrelId, ArchChunkId, ChunkQuadrelId, "
             "SrcCopyId, DestCopyId, segmentId, Status, streamReaderID) VALUES (960, " + std::to_string(archFileId) +
             ", 2, " + std::to_string(chunkId) + ", 2, " + std::to_string(srcCopy) + ", 20, " +
             std::to_string(segment) + ", " + std::to_string(status) + ", " + std::to_string(readerId) + ")");
    }
    // A reader's row for a destination copy, as the creating procedure leaves it.
    void readerRow(int readerId, int srcCopy = kPrimary, int destCopy = kDestination) {
        exec("INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, QuadrelId) VALUES (960, " +
             std::to_string(srcCopy) + ", " + std::to_string(destCopy) + ", " + std::to_string(readerId) + ", 2)");
    }
    // The job's resource manager reserves a reader's streams (on one destination copy, or all).
    void reserve(int readerId, int srcRC, int destRC, int destCopy = 0) {
        reserveReader(readerId, srcRC, destRC, destCopy, 0, 0, kSFJob);
    }
    // The job's readers with their source and destination copies ("1:10:20,2:11:20").
    std::string readers() const {
        return catalog.text("SELECT group_concat(StreamReaderId || ':' || SrcCopyId || ':' || DestCopyId) FROM (SELECT "
                            "* FROM ArchJobStreamStatus WHERE JobId = 960 ORDER BY StreamReaderId, DestCopyId)");
    }
};

// Run in a child process: takes the job's lock and gives back what lets it go.
inline zk::test::ForkedHolder::Take jobLockTaker(AMChunkHandler& handler) {
    return [&handler] {
        MDLock* lock = handler.lockJob("child", kSFJob, "", 0);
        if (!lock) return std::function<void()>();
        return std::function<void()>([&handler, lock] { handler.unlockJob(lock, "child", 0, "", 0); });
    };
}

}  // namespace sftest
