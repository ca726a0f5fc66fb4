// The backup and restore roads through the service object on a fresh
// catalogue: the rows each run leaves (runs add to the catalogue under jobs of
// their own), every committed chunk found again, the data keys of an
// encrypted copy given back, and a failed reply named.
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/db/DBFaults.h"
#include "programs/road/RoadRun.h"
#include "tests/road/RoadTestKit.h"
#include "tests/support/OwnSql.h"

namespace {

using roadtest::RoadFolder;

// Drives whole backup and restore runs through road::runRoad and checks each from two sides: the
// counts in the Outcome it fills, and SQL reads of the catalogue file it leaves. The plan built
// here fixes files, chunks and sizes, so a run's expected counts follow from its stream count. The
// first test keeps one catalogue across its runs, so their order matters and the per-run counts
// are tied to a job id. The second arms a database fault before the run and expects a named
// failure with no chunk written.
class RoadRun : public RoadFolder {
protected:
    // Each stream writes two archive files of three 1 MiB chunks. The tests compute their expected
    // values from these fields, so the numbers can change here without touching the checks.
    road::Plan plan(int streams, bool encrypted) const {
        road::Plan p;
        p.catalogPath = catalogPath;
        p.streams = streams;
        p.archiveFiles = 2;
        p.chunks = 3;
        p.chunkBytes = 1 << 20;
        p.encrypted = encrypted;
        p.progress = false;
        return p;
    }
};

TEST_F(RoadRun, EachRunLeavesItsRowsAndTheRestoreFindsEveryChunk) {
    const struct {
        int streams;
        bool encrypted;
    } cases[] = {{1, false}, {3, false}, {2, true}, {1, true}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.streams) + (c.encrypted ? " encrypted" : " plain");
        const road::Plan p = plan(c.streams, c.encrypted);
        road::Outcome outcome;
        ASSERT_EQ(road::runRoad(p, outcome), 0) << what << ": " << outcome.failure;
        const road::Target target = c.encrypted ? road::kEncrypted : road::kPlain;
        // With three streams this gives 3 * 2 = 6 archive files and 6 * 3 = 18 chunks.
        const long long files = c.streams * p.archiveFiles, chunks = files * p.chunks;
        EXPECT_EQ(outcome.archiveFiles, static_cast<uint64_t>(files)) << what;
        EXPECT_EQ(outcome.chunks, static_cast<uint64_t>(chunks)) << what;
        EXPECT_EQ(outcome.chunksRestored, static_cast<uint64_t>(chunks)) << what;
        EXPECT_EQ(outcome.keysMatched, c.encrypted ? static_cast<uint64_t>(files) : 0u) << what;
        EXPECT_EQ(outcome.stats["close and commit"].count, static_cast<uint64_t>(chunks)) << what;

        const std::string job = std::to_string(outcome.jobs.backupJob);
        // Narrowed to the job because rows of earlier runs stay in the catalogue, and to the
        // target's application and copy so that a file written to the other target lowers the
        // count.
        const std::string ofJob = " FROM archFileCopy FC JOIN archFile F ON F.id = FC.archFileId WHERE F.jobId = " +
                                  job + " AND F.appId = " + std::to_string(target.app) +
                                  " AND FC.archCopyId = " + std::to_string(target.copy);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM archFile WHERE jobId = " + job), files) << what;
        // The copy row has to sum up its chunks: last chunk number 3 and 3 * 1048576 = 3145728
        // bytes.
        EXPECT_EQ(scalar("SELECT COUNT(*)" + ofJob + " AND FC.lastChunkNumber = " + std::to_string(p.chunks) +
                         " AND FC.physicalSize = " + std::to_string(p.chunks * p.chunkBytes)),
                  files)
            << what;
        // The encrypted copy's files carry AES with 256-bit keys (key type 5).
        EXPECT_EQ(scalar("SELECT COUNT(*)" + ofJob + (c.encrypted ? " AND FC.encRSA = 2 AND FC.encKey <> ''"
                                                                    " AND FC.encKeyType = 5"
                                                                  : " AND FC.encKeyType = 0")),
                  files)
            << what;
        const std::string mappings = " FROM archChunkMapping M JOIN archFile F ON F.id = M.archFileId JOIN archChunk C"
                                     " ON C.id = M.archChunkId WHERE F.jobId = " + job;
        // Distinct chunks here and plain mapping rows below together prove a one-to-one link: a
        // chunk shared by two files lowers this count, and a chunk mapped twice raises the next
        // one.
        EXPECT_EQ(scalar("SELECT COUNT(DISTINCT M.archChunkId)" + mappings + " AND C.physicalSize = " +
                         std::to_string(p.chunkBytes) + " AND C.volumeId > 0"),
                  chunks)
            << what;
        EXPECT_EQ(scalar("SELECT COUNT(*)" + mappings), chunks) << what;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM MMResourceToJob WHERE JobId_l = " + job + " AND InUse <> 0"), 0)
            << what << ": every stream released";
        // From the next run on the road's client has a network password of its
        // own: the data keys travel under the media agent's.
        std::string clientPassword;
        // Set at the end of the turn, so the first run works without it and both encrypted runs,
        // the third and fourth, come after it.
        ASSERT_EQ(ZKPassword::encrypt("the client's own", clientPassword), ZKPassword::kOk);
        ASSERT_EQ(zk::test::execStatement(nullptr, "UPDATE APP_Client SET client_password = ?1 WHERE id <> ?2",
                                          {clientPassword, static_cast<long long>(road::kMediaAgent)}),
                  0);
    }
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT jobId) FROM archFile"), 4) << "a job of its own for each run";
    for (const char* table : {"APP_ClientProp", "APP_SubClientProp"})
        EXPECT_EQ(scalar(std::string("SELECT COUNT(*) FROM ") + table), 3) << table << ": each encryption setting once";
    // Each copy's streams are its own policy's, and write to a disk library.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM archStream S JOIN archGroupCopy C ON C.id = S.archGroupCopyId"
                     " WHERE S.archGroupId <> C.archGroupId"),
              0);
    ArchiveManagerHX hx(nullptr);
    for (const road::Target& target : {road::kPlain, road::kEncrypted}) {
        // Reset for each copy, so a call that returns 0 without setting it fails the check below.
        bool disk = false;
        EXPECT_EQ(hx.isMagneticCopy(target.copy, disk), 0) << target.copy;
        EXPECT_TRUE(disk) << target.copy;
    }
}

TEST_F(RoadRun, AFailedReplyStopsTheRunAndIsNamed) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archBackupEncryptionInfo");
    road::Outcome outcome;
    EXPECT_NE(road::runRoad(plan(1, false), outcome), 0);
    EXPECT_NE(outcome.failure.find("archive file (0x0D0001BD): status "), std::string::npos) << outcome.failure;
    EXPECT_EQ(outcome.chunks, 0u);
    // scalar gives -1 when the query cannot run, so 0 also shows that the catalogue and its
    // archChunk table were there.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM archChunk"), 0);
}

}  // namespace
