#pragma once
// The fixture of the synthetic-full reader tests: the synthetic-full fixture
// with a second source copy (11) beside the primary (10) and a destination
// copy (20), work rows and readers of job 960 put in by hand, the job's
// resource manager played by recording reservations, and the reader tests'
// scripted creating procedure, error codes and job lock taker.
#include <string>

#include "tests/chunkhandlers/SFFixture.h"
#include "tests/chunkhandlers/readers/ReadersKit.h"

namespace sftest {

constexpr int kSecondSource = 11;
constexpr int kDestination = 20;

class ReaderHandler : public AMChunkSFHandler {
public:
    ReaderHandler() { m_jobId = kSFJob; }
    int messageId() const { return m_messageContainer.GetMessageID(); }
    void setMessageId(int id) { m_messageContainer.SetMessageID(id, true); }
};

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
};

}  // namespace sftest
