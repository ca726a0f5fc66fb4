// The copy a restore read from and chunk mappings marked unusable for restore.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

class RestoreCopyChecks : public zk::test::CatalogTest {
protected:
    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(RestoreCopyChecks, CopyUsedForRestore) {
    // Job 70 noted copy 51; job 71 has another item only; job 72's note is of
    // another deployment. Job 2^31 + 70 noted copy 54 under the negative
    // number its column holds.
    sql("INSERT INTO JMMisc (id, jobId, quadrelId, itemType, intData) VALUES"
        " (1, 70, 2, 84, 51), (2, 71, 2, 83, 52), (3, 72, 3, 84, 53), (4, " + std::to_string(INT32_MIN + 70) +
        ", 2, 84, 54)");
    const struct {
        long long jobId;
        int copyId;
    } cases[] = {{70, 51}, {71, -5}, {72, -5}, {99, -5}, {0x80000046, 54}, {INT32_MIN + 70, 54},
                 {(1LL << 32) + 70, -5}};
    for (const auto& c : cases) {
        int copyId = -5;
        EXPECT_EQ(hx.getCopyIdUsedForRestore(c.jobId, copyId, nullptr), 0) << c.jobId;
        EXPECT_EQ(copyId, c.copyId) << c.jobId;
    }
    zk::db::faults::injectNext(Point::Fetch, 2601);
    int copyId = -5;
    EXPECT_EQ(hx.getCopyIdUsedForRestore(70, copyId, nullptr), -1);
    EXPECT_EQ(copyId, -5);
    EXPECT_TRUE(log.contains("Failed to lookup JMMisc JId[70] due to Err[2601, "));
}

TEST_F(RestoreCopyChecks, ChunksMarkedUnusableForRestore) {
    // Job 80 has one chunk on copy 51 marked 0x2000 among others; its chunks
    // on copy 52 carry other flags only, but in deployment 3, where one is marked.
    // Job 2^31 + 80's marked chunk on copy 54 is held under its negative number.
    sql("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, chunkQuadrelId, archCopyId, jobId, flags)"
        " VALUES (1, 10, 2, 2, 51, 80, 1), (2, 10, 2, 2, 51, 80, 8193), (3, 11, 2, 2, 52, 80, 4096),"
        " (4, 12, 3, 3, 51, 80, 8192), (5, 13, 3, 3, 52, 80, 8192), (6, 11, 2, 2, 52, 80, 8191),"
        " (7, 14, 2, 2, 54, " + std::to_string(INT32_MIN + 80) + ", 8192)");
    const struct {
        long long jobId;
        int quadrelId, copyId, result;
        bool valid;
    } cases[] = {{80, 2, 51, 0, false},
                 {80, 2, 52, 100, true},
                 {80, 3, 51, 0, false},
                 {80, 3, 52, 0, false},
                 {80, 2, 53, 100, true},
                 {(1LL << 32) + 80, 2, 51, 100, true},  // too wide for its column: no chunks, never job 80's
                 {0x80000050, 2, 54, 0, false}};
    for (const auto& c : cases) {
        bool valid = !c.valid;
        EXPECT_EQ(hx.isJobDataValidForRestore(c.jobId, c.quadrelId, c.copyId, valid, nullptr), c.result) << c.copyId;
        EXPECT_EQ(valid, c.valid) << c.copyId;
    }
    zk::db::faults::injectNext(Point::Fetch, 2601);
    bool valid = false;
    EXPECT_EQ(hx.isJobDataValidForRestore(80, 2, 51, valid, nullptr), 2601);
    EXPECT_TRUE(valid);
}

}  // namespace
