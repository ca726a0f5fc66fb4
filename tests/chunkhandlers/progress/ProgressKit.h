#pragma once
// What the progress tests share: the replication fixture with work rows put
// in directly, a handler whose pending reason can be read, and the captured
// lines of one tag.
#include <string>
#include <vector>

#include "tests/chunkhandlers/ReplicateFixture.h"
#include "tests/chunkhandlers/replicatesetup/SetupHandler.h"

namespace replicatetest {

// One work row of the aux copy job: a chunk of an archive file for a
// destination copy, in a state.
struct WorkRow {
    long long chunkId;
    int srcCopyId;
    int srcStream;
    int destCopyId;
    int destStream;
    long long size;
    int status;
};

class ProgressTest : public ReplicateTest {
protected:
    void work(const WorkRow& row, int jobId = kAuxCopyJob) {
        exec("INSERT INTO ArchChunkToReplicate (AdminJobId, BackupJobId, ArchFileId, QuadrelId, ArchChunkId,"
             " ChunkQuadrelId, ArchGroupId, SrcCopyId, SrcStreamNum, DestCopyId, DestStreamNum, PhysicalSize, Status)"
             " VALUES (" + std::to_string(jobId) + ", 1, 7, 2, " + std::to_string(row.chunkId) + ", 2, 1, " +
             std::to_string(row.srcCopyId) + ", " + std::to_string(row.srcStream) + ", " +
             std::to_string(row.destCopyId) + ", " + std::to_string(row.destStream) + ", " +
             std::to_string(row.size) + ", " + std::to_string(row.status) + ")");
    }

    std::vector<std::string> linesOf(const std::string& tag) const {
        std::vector<std::string> texts;
        for (const zk::log::Line& line : capture.lines())
            if (line.tag == tag) texts.push_back(line.text);
        return texts;
    }

    SetupHandler handler;
};

}  // namespace replicatetest
