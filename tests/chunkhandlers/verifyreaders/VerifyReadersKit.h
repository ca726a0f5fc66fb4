#pragma once
// The fixture of the verification reader tests: the verification fixture with
// work rows and readers put in by hand, the job's resource manager played by
// recording a reader's reservation, a handler whose repopulation timer and
// job choices a test sets, and creating procedures that answer as scripted.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "tests/chunkhandlers/VerifyFixture.h"
#include "tests/platform/NamedMutexTestKit.h"

namespace verifytest {

constexpr int kDatabaseError = 0x10000002, kDatabaseMessage = 0xD00003F;
constexpr int kLockRefused = 0x10000000;
constexpr int kLimit = 20054, kLimitMessage = 0x3E0005DA;
constexpr int kNoData = 31;
constexpr int kHardError = 2001;
constexpr int kOtherCopy = 11;

class ReaderHandler : public AMChunkVerifyHandler {
public:
    ReaderHandler() { m_jobId = kVerifyJob; }
    int messageId() const { return m_messageContainer.GetMessageID(); }
    void setMessageId(int id) { m_messageContainer.SetMessageID(id, true); }
    void addMessageArgument(int value) { m_messageContainer << value; }
    size_t messageArguments() const { return m_messageContainer.arguments().size(); }
    void setNewBackupChoices(bool skipNewBackups, bool batching) {
        m_skipNewBackups = skipNewBackups;
        m_batchingSelected = batching;
    }
    long long lastPopulateTime() const { return m_lastPopulateTime; }
    void setLastPopulateTime(long long time) { m_lastPopulateTime = time; }
    int populateIntervalMins() const { return m_populateIntervalMins; }
    void forCopy(int copyId) { m_archCopyId = copyId; }
};

// Answers of a scripted creating procedure, one list of rows per call; a call
// past the script answers no row. The inputs of every call, and the name of
// the procedure that got it.
inline std::vector<std::vector<zk::db::DBRowValues>> g_createAnswers;
inline std::vector<zk::db::DBRowValues> g_createInputs;
inline std::vector<std::string> g_createdBy;

inline int scriptedCreateBody(zk::db::ProcCall& call) {
    const size_t index = g_createInputs.size();
    g_createInputs.push_back(call.inputs());
    g_createdBy.push_back(call.object());
    if (index < g_createAnswers.size())
        for (const zk::db::DBRowValues& row : g_createAnswers[index]) call.yield(row);
    return 0;
}

inline void resetCreateScript() {
    g_createAnswers.clear();
    g_createInputs.clear();
    g_createdBy.clear();
}

// Rows of a creating procedure: a reader made, or an error code.
inline zk::db::DBRowValues madeReader(long long id) { return {id, 0LL}; }
inline zk::db::DBRowValues errorRow(long long code) { return {0LL, code}; }

class VerifyReadersTest : public VerifyTest {
protected:
    VerifyReadersTest() {
        copy(kOtherCopy, kSyncCopy, kPrimary);
        resetCreateScript();
    }
    ~VerifyReadersTest() override { resetCreateScript(); }

    // A work row of the job: a piece of an archive file in a chunk of a copy.
    void workRow(long long chunkId, int segment, int status = 0, int readerId = 0, int copyId = kPrimary,
                 int archFileId = 1) {
        exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, "
             "QuadrelId, segmentId, Status, streamReaderID) VALUES (950, " + std::to_string(copyId) + ", " +
             std::to_string(chunkId) + ", 2, " + std::to_string(archFileId) + ", 2, " + std::to_string(segment) +
             ", " + std::to_string(status) + ", " + std::to_string(readerId) + ")");
    }
    // A reader of the job as the creating procedure leaves it: a source side only.
    void readerRow(int readerId, int copyId = kPrimary) {
        exec("INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, QuadrelId) VALUES "
             "(950, " + std::to_string(copyId) + ", 0, " + std::to_string(readerId) + ", 2)");
    }
    // The job's resource manager reserves a reader's stream on the copy it reads.
    void reserve(int readerId, int rcId, int mediaAgent = 0) {
        reserveReader(readerId, rcId, 0, 0, mediaAgent, 0, kVerifyJob);
    }
};

// Run in a child process: takes the job's lock and gives back what lets it go.
inline zk::test::ForkedHolder::Take jobLockTaker(AMChunkHandler& handler) {
    return [&handler] {
        MDLock* lock = handler.lockJob("child", kVerifyJob, "", 0);
        if (!lock) return std::function<void()>();
        return std::function<void()>([&handler, lock] { handler.unlockJob(lock, "child", 0, "", 0); });
    };
}

}  // namespace verifytest
