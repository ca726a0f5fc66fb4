// The media refresh job's work rows: one waiting row per chunk of the files
// added to the transitive copy, read from the source copy, in the shared work
// table whose job status the replication procedures give.
#include <gtest/gtest.h>

#include "Db/Proc/archChunkToReplicateGetJobStatus.h"
#include "tests/chunkhandlers/refreshbodies/RefreshCalls.h"

namespace refreshtest {
namespace {

class RefreshWorkRowsTest : public AddedMediaTest {
protected:
    int jobStatus() {
        ArchChunkToReplicateGetJobStatus procedure(nullptr);
        procedure.setValues(kRefreshJob, 1);
        EXPECT_EQ(getOneRow(procedure, false, -1, 0), 0);
        return procedure.getDataPtr()->jobStatus;
    }
};

TEST_F(RefreshWorkRowsTest, EveryChunkOfTheAddedFilesWaitsOnce) {
    EXPECT_EQ(insertWork(), "0:0:4");
    EXPECT_EQ(workRows(workstate::kWaiting, kTransitiveCopy), 4);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchChunkToReplicate WHERE SrcCopyId = 11 AND VolumeId = 602 "
                             "AND ArchChunkId = 70004 AND BackupJobId = 870 AND MediaId = 602"),
              1);
    EXPECT_EQ(jobStatus(), 3);  // work remains
    EXPECT_EQ(insertWork(), "0:0:0");
    exec("UPDATE ArchChunkToReplicate SET Status = " + std::to_string(workstate::kCopied));
    EXPECT_EQ(jobStatus(), 4);  // done
}

TEST_F(RefreshWorkRowsTest, ANewAttemptPutsAssignedRowsBackAndFilesWithoutSourceDataAreSkipped) {
    insertWork();
    exec("UPDATE ArchChunkToReplicate SET Status = " + std::to_string(workstate::kAssigned) +
         ", streamReaderID = 3 WHERE ArchChunkId = 70001");
    EXPECT_EQ(insertWork(kRefreshJob, kTransitiveCopy, kSourceCopy, 1, 0), "0:0:0");
    EXPECT_EQ(workRows(workstate::kAssigned), 1);
    exec("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 7002 AND archCopyId = 11");
    EXPECT_EQ(insertWork(), "0:1:0");
    EXPECT_EQ(workRows(workstate::kAssigned), 0);
}

}  // namespace
}  // namespace refreshtest
