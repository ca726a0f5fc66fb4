// Dedup-store progress entries of a verification job's chunk reports: which
// entries are processed, the store's verify time, the compaction count saved
// as a job option, the store's orphan-chunk mark, and passes run again after
// a pause when any step fails.
#include <algorithm>

#include "platform/db/DBFaults.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "tests/chunkhandlers/verifyreports/VerifyReportsKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace verifyreportstest {
namespace {

using Engine = CSIDBClientApi::Engine;

constexpr int kDefrag = 8;
constexpr long long kOrphanChunksListed = 0x1000;
constexpr uint64_t kPause = 12777;
constexpr uint32_t kStoreError = 0x10000000;

class StoreProgressTest : public VerifyReportsTest {
protected:
    StoreProgressTest() {
        // Store 7 (not sealed, so orphan chunks may be pruned) feeds the primary copy the job verifies.
        exec("INSERT INTO IdxSIDBStore (SIDBStoreId, SealedTime) VALUES (7, 0)");
        exec("INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId) VALUES (10, 7)");
        work(300, 1000, 77, 1, kReader);
        engine.maxChunkId = 12345;
        engine.thirdValue = 1;
        engine.toBeCompacted = 100;
        engine.compacted = 40;
    }

    // One report with the store's entry: the answer to it.
    bool report(int phase, int oclFlags, int kindBits, int store = kStore) {
        CSIDBClientApi::script(store, engine);
        ChunkReportMsg msg;
        msg.storeProgress(store, phase, oclFlags, kindBits);
        const bool handled = reports.reportStatus(msg.make(), &msg.response);
        status = msg.answer(0).status;
        header = msg.answer(0).copyReports[0].thirdNumber;
        return handled;
    }
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        for (const auto& c : CSIDBClientApi::calls()) out.push_back(c.operation);
        return out;
    }
    long long verifyTime() const {
        return catalog.scalar("SELECT LastDDBVerificationTime FROM IdxSIDBStore WHERE SIDBStoreId = 7");
    }
    bool markedListed() const {
        return (catalog.scalar("SELECT ExtendedFlags FROM IdxSIDBStore WHERE SIDBStoreId = 7") & kOrphanChunksListed) !=
               0;
    }
    // The count of chunks to be compacted saved for the job; -1 when none was.
    long long savedCount() {
        long long value = -1;
        ZKManageDBForJM(nullptr).getJobOptions(2, kVerifyJob, 54, value, nullptr);
        return value;
    }

    Engine engine;
    uint32_t status = 0;
    uint64_t header = 0;
};

// The error code of an earlier entry is reset even for an entry that is then skipped.
TEST_F(StoreProgressTest, EntriesOutsideTheVerificationPhasesOrWithoutAStoreAreSkipped) {
    const struct { int phase, store; } cases[] = {{0, kStore}, {5, kStore}, {2, 0}, {2, -3}};
    for (const auto& c : cases) {
        reports.setErrorCode(0x10000002);
        EXPECT_TRUE(report(c.phase, 0, kDefrag, c.store)) << c.phase << "/" << c.store;
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(header, 12u);
        EXPECT_EQ(reports.getErrorCode(), 0);
    }
    EXPECT_TRUE(calls().empty());
}

// A catalogue failure of an earlier verified chunk of the report no longer shows once the store's entry passes.
TEST_F(StoreProgressTest, AProcessedStoreEntryClearsAnEarlierEntrysFailure) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archChunkToVerify2HandleSuccessReportStatus");
    CSIDBClientApi::script(kStore, engine);
    ChunkReportMsg msg;
    msg.entry(300, 0).storeProgress(kStore, 3, 0, 0);
    EXPECT_TRUE(reports.reportStatus(msg.make(), &msg.response));
    EXPECT_EQ(msg.answer(0).status, kDatabaseError);
    EXPECT_EQ(msg.answer(1).status, 0u);
    EXPECT_EQ(reports.getErrorCode(), 0);
    EXPECT_EQ(reports.messageId(), 0);
    // A pass that goes through leaves no argument of an earlier reason either.
    reports.pendingReasonMessage() << "stale";
    EXPECT_TRUE(report(3, 0, 0));
    EXPECT_EQ(reports.messageId(), 0);
    EXPECT_TRUE(reports.pendingReasonMessage().arguments().empty());
}

// The pruning question names the store and the job.
zk::db::ProcBody g_pruningBody = nullptr;
std::vector<zk::db::DBRowValues> g_pruningCalls;
int recordedPruning(zk::db::ProcCall& call) {
    g_pruningCalls.push_back(call.inputs());
    return g_pruningBody(call);
}

TEST_F(StoreProgressTest, ThePruningQuestionNamesTheStoreAndTheJob) {
    g_pruningBody = zk::db::findProcedure("archChunkToVerifyIsOrphanChunkPruningAllowed");
    g_pruningCalls.clear();
    zk::test::ProcedureStandIn pruning("archChunkToVerifyIsOrphanChunkPruningAllowed", &recordedPruning);
    EXPECT_TRUE(report(4, 2, kDefrag));
    EXPECT_EQ(g_pruningCalls, (std::vector<zk::db::DBRowValues>{{7LL, 950LL}}));
}

TEST_F(StoreProgressTest, ALaterPhaseOfAVerificationOnlyAsksTheStoreHowFarItHasCome) {
    EXPECT_TRUE(report(3, 0, 0));
    EXPECT_EQ(calls(), (std::vector<std::string>{"InitializeByEngineId", "ConnectGroup", "GetDVMaxChunkIdVerified"}));
    EXPECT_EQ(verifyTime(), 0);
    EXPECT_EQ(savedCount(), -1);
    EXPECT_TRUE(logged("Max Chunk id [12345] verified by SIDB StoreID [7] in DV2 job"));
}

// Store 8 feeds copy 11, where only another verification job has work.
TEST_F(StoreProgressTest, TheFirstPhaseOfADefragmentationRecordsTheVerifyTimeAndTheChunksToCompact) {
    exec("INSERT INTO IdxSIDBStore (SIDBStoreId, SealedTime) VALUES (8, 0)");
    exec("INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId) VALUES (11, 8)");
    exec("INSERT INTO archChunkToVerify2 (AdminJobId, CopyId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId,"
         " BackupJobId, ArchGroupId, Status, streamReaderID) VALUES (951, 11, 300, 2, 1000, 2, 77, 1, 0, 0)");
    engine.toBeCompacted = (1ULL << 32) + 100;  // a count wider than 32 bits is saved whole
    EXPECT_TRUE(report(1, 0, kDefrag));
    EXPECT_EQ(verifyTime(), zk::seams::nowSeconds());
    EXPECT_EQ(catalog.scalar("SELECT LastDDBVerificationTime FROM IdxSIDBStore WHERE SIDBStoreId = 8"), 0);
    EXPECT_EQ(savedCount(), (1LL << 32) + 100);
    EXPECT_TRUE(logged("[4294967396] chunks can be compactable on SIDB StoreID [7] in DV2 job"));
    EXPECT_FALSE(markedListed());
    EXPECT_TRUE(slept.empty());
}

// Pruning allowed moves the compaction to phase 3; the store is marked once
// compaction counts as complete and the flags ask for it.
TEST_F(StoreProgressTest, TheCompactionStepFollowsThePhaseAndTheOrphanChunkListingFlags) {
    const struct {
        const char* name;
        int phase, oclFlags;
        unsigned long long toBeCompacted, compacted;
        bool asked;
        long long saved;
        bool marked;
    } cases[] = {
        {"pruning: count saved in phase 3", 3, 2, 100, 0, true, 100, false},
        {"pruning: phase 2 is before compaction", 2, 2, 100, 0, false, -1, false},
        {"90 of 100 compacted", 4, 2, 100, 90, true, -1, true},
        {"89 of 100 compacted", 4, 2, 100, 89, true, -1, false},
        {"9 left with none compacted", 4, 2, 9, 0, true, -1, true},
        {"10 left with none compacted", 4, 2, 10, 0, true, -1, false},
        {"all compacted without the mark asked", 4, 4, 50, 50, true, -1, false},
        {"flag 1 leaves compaction out", 4, 1, 100, 100, false, -1, false},
        {"flags 3 leave compaction out", 4, 3, 100, 100, false, -1, false},
    };
    for (const auto& c : cases) {
        CSIDBClientApi::reset();
        exec("UPDATE IdxSIDBStore SET ExtendedFlags = 1");  // a mark of its own, kept
        exec("DELETE FROM JMJobOptions");
        engine.toBeCompacted = c.toBeCompacted;
        engine.compacted = c.compacted;
        EXPECT_TRUE(report(c.phase, c.oclFlags, kDefrag)) << c.name;
        const auto made = calls();
        EXPECT_EQ(std::count(made.begin(), made.end(), "GetCompactionProgress"), c.asked ? 1 : 0) << c.name;
        EXPECT_EQ(savedCount(), c.saved) << c.name;
        EXPECT_EQ(markedListed(), c.marked) << c.name;
        EXPECT_EQ(catalog.scalar("SELECT ExtendedFlags & 1 FROM IdxSIDBStore WHERE SIDBStoreId = 7"), 1) << c.name;
    }
}

// A sealed store's orphan chunks are not pruned: its compaction stays in the
// first phase, whatever other store is not sealed.
TEST_F(StoreProgressTest, ASealedStoreCompactsInTheFirstPhaseWhateverTheListingFlags) {
    exec("UPDATE IdxSIDBStore SET SealedTime = 5 WHERE SIDBStoreId = 7");
    exec("INSERT INTO IdxSIDBStore (SIDBStoreId, SealedTime) VALUES (8, 0)");
    EXPECT_TRUE(report(1, 2, kDefrag));
    EXPECT_EQ(savedCount(), 100);
}

// Four passes with a bound of 3, each followed by a pause; the failing
// entry stops the report, leaving the next entry as constructed.
TEST_F(StoreProgressTest, AStoreThatCannotBeReachedFailsAfterTheBoundPlusOnePassesAndStopsTheReport) {
    retryBound(3);
    work(301, 1000, 77, 1, kReader, 10, 10);
    ChunkReportMsg msg;
    msg.entry(300, 0).storeProgress(kStore, 2, 0, 0).entry(301, 0);
    EXPECT_FALSE(reports.reportStatus(msg.make(), &msg.response));
    EXPECT_EQ(calls(), std::vector<std::string>(4, "InitializeByEngineId"));
    EXPECT_EQ(slept, std::vector<uint64_t>(4, kPause));
    EXPECT_EQ(msg.answer(1).status, kStoreError);
    EXPECT_EQ(reports.getErrorCode(), 0x10000000);
    EXPECT_EQ(reports.messageId(), kDatabaseMessage);
    EXPECT_TRUE(logged("Unable to get configuration information for SIDB, StoreID[7], Err[dedup engine not found]"));
    EXPECT_EQ(msg.answer(2).chunkId, 0u);
    EXPECT_EQ(msg.answer(2).copyReports, nullptr);
    EXPECT_EQ(rowsOf(301), "1/0/0/3");
    EXPECT_EQ(rowsOf(300), "2/0/0/0");
    EXPECT_TRUE(ZKArchCheckClient::told().empty());
}

TEST_F(StoreProgressTest, AFailedVerifyTimeUpdateFailsThePassEvenWhenCompactionIsSaved) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archChunkToVerifyUpdateVerifyTimeOnStore");
    EXPECT_TRUE(report(1, 0, kDefrag));
    EXPECT_EQ(slept, std::vector<uint64_t>{kPause});
    const auto made = calls();
    EXPECT_EQ(std::count(made.begin(), made.end(), "InitializeByEngineId"), 2);
    EXPECT_TRUE(logged("Unable to update verify time on store [7] MaxChunkId [12345]: "));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(reports.messageId(), 0);
    EXPECT_EQ(savedCount(), 100);
}

TEST_F(StoreProgressTest, CatalogueStepsThatKeepFailingEndWithTheDatabaseError) {
    retryBound(0);
    const struct {
        const char* name;
        int store, thirdValue, phase, oclFlags;
        const char* line;
        const char* failingProcedure = nullptr;
        const char* setup = "";
    } cases[] = {
        {"invalid phase number", kStore, 9, 2, 0,
         "Unable to update verify time on store [7] MaxChunkId [12345], due to invalid phase number [2]"},
        {"store unknown to the catalogue", 9, 1, 4, 2,
         "Failed to update OCL flags on [ArchChunkToVerifyUpdateOCLFlag]. RetValue [1]"},
        {"orphan-chunk mark not written", kStore, 1, 4, 2,
         "Failed to update OCL flags [ArchChunkToVerifyUpdateOCLFlag]. Error [2001]", "archChunkToVerifyUpdateOCLFlag"},
        {"compactable chunks not saved", kStore, 1, 1, 0,
         "Unable to save compactable chunks count [100] for store [7] into job options", nullptr,
         "DROP TABLE JMJobOptions"},
    };
    for (const auto& c : cases) {
        slept.clear();
        exec(c.setup);
        if (c.failingProcedure) zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, c.failingProcedure);
        engine.thirdValue = c.thirdValue;
        engine.compacted = engine.toBeCompacted;
        EXPECT_FALSE(report(c.phase, c.oclFlags, kDefrag, c.store)) << c.name;
        EXPECT_EQ(status, 0x10000002u) << c.name;
        EXPECT_EQ(reports.getErrorCode(), 0x10000002) << c.name;
        EXPECT_EQ(slept.size(), 1u) << c.name;
        EXPECT_TRUE(logged(c.line)) << c.name;
    }
}

// An engine that refuses the connection ends the pass before anything is
// recorded; one that cannot say how far it has verified leaves the verify
// time unset but still has its compaction count saved.
TEST_F(StoreProgressTest, AnEngineThatRefusesTheConnectionOrItsVerifiedChunkEndsThePassAsAStoreError) {
    retryBound(0);
    const struct {
        const char* name;
        int connectResult, maxChunkResult;
        long long savedCount;
        const char* line;
    } cases[] = {
        {"connection refused", 5, 0, -1, "Cannot to connect to SIDB, StoreID [7], Err ["},
        {"verified chunk unknown", 0, 4, 100, "Failed to get max chunk id verified by SIDB StoreID [7] in DV2 job, Ret [4]"},
    };
    const long long before = verifyTime();
    for (const auto& c : cases) {
        exec("DELETE FROM JMJobOptions");
        engine.connectResult = c.connectResult;
        engine.maxChunkResult = c.maxChunkResult;
        EXPECT_FALSE(report(1, 0, kDefrag)) << c.name;
        EXPECT_EQ(status, kStoreError) << c.name;
        EXPECT_EQ(savedCount(), c.savedCount) << c.name;
        EXPECT_EQ(verifyTime(), before) << c.name;
        EXPECT_TRUE(logged(c.line)) << c.name;
    }
}

TEST_F(StoreProgressTest, AFailedCompactionCountEndsThePassAsAStoreError) {
    retryBound(0);
    engine.compactionResult = 6;
    EXPECT_FALSE(report(1, 0, kDefrag));
    EXPECT_EQ(status, kStoreError);
    EXPECT_EQ(savedCount(), -1);
    EXPECT_EQ(verifyTime(), zk::seams::nowSeconds());
    EXPECT_TRUE(logged("Failed to get compactable chunks count from SIDB StoreID [7] in DV2 job, Ret [6]"));
}

}  // namespace
}  // namespace verifyreportstest
