// The job parameters of a verification job: which jobs and media it verifies,
// the dedup store and kind of a dedup-database run with its orphan-chunk
// flags, and the time window and settings of a data verification.
#include <cstdint>
#include <vector>

#include "platform/jobs/EvTask.h"
#include "tests/chunkhandlers/verifysetup/SetupHandler.h"
#include "tests/support/OwnSql.h"

namespace verifytest {
namespace {

// Seeds a verification job's task options and the catalogue rows they refer to, lets a
// SetupHandler read them, and checks what it learnt, logged and reported. Most cases call
// getJobParameters directly; those that depend on the run mode or on the copy map go through
// initialize instead. The catalogue and the captured log last for a whole test, so loops take a
// new job id for each case and delete or clear what an earlier case could leave behind. The last
// part checks that assigning one handler to another carries the learnt values over.
constexpr int kStore = 7;
constexpr int kStoreCopy = 30;
// Stands for "no such option": option() seeds nothing for it. That keeps a missing option apart
// from one stored as 0 or -1, which the cases below treat differently, so it must stay outside the
// values under test.
constexpr long long kAbsent = -1000;

class JobParametersTest : public VerifyTest {
protected:
    // A dedup store that copy 30 (and copy 20, left out of the store's
    // copies by its dedup flag) writes into.
    void store(bool sealed = false) {
        // Copy 20 has the lower id, so a lookup that ignored the dedup flag would choose it before
        // copy 30.
        copy(20, kSyncCopy, kPrimary, 0, 1, 0x8000000, kStore);
        copy(kStoreCopy, kSyncCopy, kPrimary, 0, 1, kDedupeFlag, kStore);
        exec("INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (20, 7, 2), (30, 7, 2)");
        // The SealedTime decides whether the store counts as sealed: 0 leaves it open, the 1000
        // given here seals it.
        exec("INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, QuadrelId, SealedTime) VALUES (7, 'store7', 2, " +
             std::string(sealed ? "1000" : "0") + ")");
    }
    // A failed ASSERT in here leaves only this helper; the calling test records the failure and
    // runs on.
    void option(int jobId, int optionId, long long value) {
        if (value != kAbsent) {
            ASSERT_TRUE(EvTask::seedTaskOption(jobId, optionId, value));
        }
    }
};

TEST_F(JobParametersTest, VerificationSelectionOptionChoosesTheJobs) {
    struct Case {
        long long value;
        bool accepted;
        int selection;
    };
    // The option's value is translated, not copied: 0 becomes selection 1, 1 becomes 9 and 2
    // becomes 8. The insert procedure takes 1 and 8 as archive-check marks, 9 as both of them, and
    // 0 as no restriction. A missing option and -1 both end at 0 and are accepted, while 3 is
    // refused.
    const Case cases[] = {{kAbsent, true, 0}, {0, true, 1}, {1, true, 9}, {2, true, 8}, {3, false, 0}, {-1, true, 0}};
    int jobId = kVerifyJob;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each case needs its own job id, because the options of the previous case stay stored
        // under the previous id.
        verifyJob(kPrimary, 0, ++jobId);
        option(jobId, kVerifySelectionOption, c.value);
        SetupHandler setup;
        // Lines of the previous case would otherwise satisfy, or spoil, the check for the "Unknown
        // option" line.
        capture.clear();
        EXPECT_EQ(setup.getJobParameters(jobId), c.accepted);
        EXPECT_EQ(setup.verifySelection(), c.selection);
        EXPECT_EQ(capture.contains("Unknown option for Data verification."), !c.accepted);
        // Even the refused value leaves no pending reason; compare the store and listing failures
        // below, which set one.
        EXPECT_EQ(setup.pendingReason(), 0);
    }
}

TEST_F(JobParametersTest, DedupDatabaseKindsSetTheirFlags) {
    struct Case {
        const char* name;
        long long kind;
        // Three states matter here: no row and 1 both add 0x20 to a quick run's 0x1, and 0 leaves
        // it out.
        int simplified;            // MMS2_RUN_DV2_SIMPLIFIED, -1: no row
        const char* listingParam;  // EnableOrphanChunkListing, null: no row
        long long listingOption;   // the job option that runs the listing
        bool sealedStore;
        int flags;
        int oclFlags;
    };
    // Kinds 1 to 4 give the base flags 0x1, 0x2, 0x4 and 0x8, and an unknown kind gives 0 without
    // failing. For a reclamation, 0x40 is added when the orphan-chunk listing is to run: with the
    // job option the listing flags become 0x6, with the global parameter they are its number. The
    // text " 1025" is read past its blank as 0x401, and on the sealed store those flags are kept
    // while 0x40 stays off. Text without digits counts as 0.
    const Case cases[] = {
        {"quick, no setting", 1, -1, nullptr, kAbsent, false, 0x21, 0},
        {"quick, simplified off", 1, 0, nullptr, kAbsent, false, 0x1, 0},
        {"quick, simplified on", 1, 1, nullptr, kAbsent, false, 0x21, 0},
        {"full", 2, -1, nullptr, kAbsent, false, 0x2, 0},
        {"complete", 3, -1, nullptr, kAbsent, false, 0x4, 0},
        {"reclamation", 4, -1, nullptr, kAbsent, false, 0x8, 0},
        {"reclamation with the listing option", 4, -1, nullptr, 1, false, 0x48, 0x6},
        {"reclamation, listing allowed to prune", 4, -1, "1", kAbsent, false, 0x48, 0x1},
        {"reclamation, listing on a sealed store", 4, -1, " 1025", kAbsent, true, 0x8, 0x401},
        {"reclamation, listing flags without digits", 4, -1, "abc", kAbsent, false, 0x8, 0},
        {"another kind", 9, -1, nullptr, kAbsent, false, 0, 0},
    };
    int jobId = kVerifyJob;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store, its copies and both settings are rebuilt for each case, so a setting from the
        // previous row cannot leak into one that expects none.
        exec("DELETE FROM archCopySIDBStore");
        exec("DELETE FROM IdxSIDBStore");
        exec("DELETE FROM MMConfigs WHERE name = 'MMS2_RUN_DV2_SIMPLIFIED'");
        exec("DELETE FROM NBGlobalParam");
        // Copy 10 is the primary copy that verifyJob names and has to survive; copies 20 and 30
        // are made again by store().
        exec("DELETE FROM archGroupCopy WHERE id <> 10");
        store(c.sealedStore);
        if (c.simplified >= 0)
            exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_RUN_DV2_SIMPLIFIED', " +
                 std::to_string(c.simplified) + ")");
        if (c.listingParam)
            exec(std::string("INSERT INTO NBGlobalParam (name, value) VALUES ('EnableOrphanChunkListing', '") +
                 c.listingParam + "')");
        verifyJob(kPrimary, 0, ++jobId);
        option(jobId, kSourceStoreOption, kStore);
        option(jobId, kDedupDatabaseKindOption, c.kind);
        option(jobId, kRunOrphanChunkListingOption, c.listingOption);
        SetupHandler setup;
        // Even the unknown kind 9 reads successfully; it shows up only as flags 0.
        EXPECT_TRUE(setup.getJobParameters(jobId));
        EXPECT_EQ(setup.ddbVerifyFlags(), c.flags);
        EXPECT_EQ(setup.oclFlags(), c.oclFlags);
    }
}

TEST_F(JobParametersTest, InvalidOrphanChunkListingFlagsFailTheJob) {
    store();
    int jobId = kVerifyJob;
    // These are combinations that ValidateOCLFlags refuses. The refusal fails the whole job rather
    // than just switching the listing off, unlike "abc" above, which reads as 0 and passes.
    for (const char* text : {"3", "5", "1024", "-1"}) {
        SCOPED_TRACE(text);
        exec("DELETE FROM NBGlobalParam");
        exec(std::string("INSERT INTO NBGlobalParam (name, value) VALUES ('EnableOrphanChunkListing', '") + text +
             "')");
        verifyJob(kPrimary, 0, ++jobId);
        option(jobId, kSourceStoreOption, kStore);
        option(jobId, kDedupDatabaseKindOption, 4);
        SetupHandler setup;
        capture.clear();
        EXPECT_FALSE(setup.getJobParameters(jobId));
        // The line quotes the number that was set, so a user can find the bad value.
        EXPECT_TRUE(capture.contains(std::string("Invalid Orphan chunk listing flags set by User [") + text + "]"));
        EXPECT_EQ(setup.pendingReason(), kDatabaseFailureReason);
        EXPECT_EQ(setup.getErrorCode(), kDatabaseFailureCode);
    }
}

// Global parameters that cannot be read are logged and leave the listing off:
// the reclamation still runs.
TEST_F(JobParametersTest, UnreadableGlobalParametersLeaveTheListingOff) {
    store();
    // Dropping the table makes the query itself fail, whereas an empty table would merely give no
    // row.
    exec("DROP TABLE NBGlobalParam");
    verifyJob(kPrimary, 0, kVerifyJob + 1);
    option(kVerifyJob + 1, kSourceStoreOption, kStore);
    option(kVerifyJob + 1, kDedupDatabaseKindOption, 4);
    SetupHandler setup;
    EXPECT_TRUE(setup.getJobParameters(kVerifyJob + 1));
    EXPECT_EQ(setup.oclFlags(), 0);
    // The reclamation flag 0x8 stands without 0x40, so the run goes ahead with no listing.
    EXPECT_EQ(setup.ddbVerifyFlags(), 0x8);
    EXPECT_TRUE(capture.contains("Failed to read global params. Error [2001]"));
}

TEST_F(JobParametersTest, ReclamationKeepsTheSavingsItIsGiven) {
    store();
    verifyJob();
    option(kVerifyJob, kSourceStoreOption, kStore);
    option(kVerifyJob, kDedupDatabaseKindOption, 4);
    option(kVerifyJob, kDefragSavingsOption, 25);
    // One handler serves all three readings, which is what lets a flag left over from an earlier
    // one show.
    SetupHandler setup;
    ASSERT_TRUE(setup.getJobParameters(kVerifyJob));
    EXPECT_EQ(setup.defragSavingsPercent(), 25);
    EXPECT_TRUE(capture.contains("Job option: Run Defragmentation when savings percentage is more than 25."));
    // Each reading takes the listing setting afresh: once it is gone, none of its flags stay.
    exec("INSERT INTO NBGlobalParam (name, value) VALUES ('EnableOrphanChunkListing', '1')");
    ASSERT_TRUE(setup.getJobParameters(kVerifyJob));
    EXPECT_EQ(setup.oclFlags(), 0x1);
    exec("DELETE FROM NBGlobalParam");
    ASSERT_TRUE(setup.getJobParameters(kVerifyJob));
    EXPECT_EQ(setup.oclFlags(), 0);
}

TEST(OrphanChunkListingFlags, OneOfTwoRulesDecides) {
    struct Case {
        int flags;
        bool valid;
    };
    // The rows fit two rules chosen by bit 0x1. When it is set, bits 0x2 and 0x4 must be clear:
    // 0x401 passes, 3 and 5 do not. When it is clear, bit 0x400 must be clear too: 0x3fe passes,
    // 1024 and 0x402 do not. Negative numbers are judged by the same bits: -7 ends in binary 001
    // and passes, -3 ends in 101 and fails, and -2 has 0x1 clear but 0x400 set.
    const Case cases[] = {{0, true},     {1, true},   {0x401, true}, {0x3fe, true}, {3, false},  {5, false},
                          {1024, false}, {-1, false}, {-2, false},   {-7, true},    {-3, false}, {0x402, false}};
    for (const Case& c : cases) EXPECT_EQ(ValidateOCLFlags(c.flags), c.valid) << c.flags;
}

TEST_F(JobParametersTest, SourceStoreReplacesTheJobsCopyAndPolicy) {
    store();
    // Copy 25 writes into store 6, not the job's; copy 35 into store 7 as well,
    // after the lower copy 30.
    copy(25, kSyncCopy, kPrimary, 0, 1, kDedupeFlag, 6);
    // Two copies now qualify for store 7, so the expected copy 30 also pins down the choice of the
    // lowest id.
    copy(35, kSyncCopy, kPrimary, 0, 1, kDedupeFlag, kStore);
    exec("INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (25, 6, 2), (35, 7, 2)");
    verifyJob();
    ASSERT_TRUE(EvTask::seedTaskPolicy(kVerifyJob, kPolicy + 1, kPrimary));  // the store's copy brings its own
    option(kVerifyJob, kSourceStoreOption, kStore);
    option(kVerifyJob, kDedupDatabaseKindOption, 2);
    SetupHandler setup;
    // Goes through initialize, not getJobParameters alone, because the copy map checked below is
    // part of the result.
    ASSERT_TRUE(setup.initialize(kVerifyJob, AMChunkVerifyHandler::kDedupDatabaseRun, 0, kVerifyOpType, false));
    EXPECT_EQ(setup.sourceStoreId(), kStore);
    EXPECT_EQ(setup.copyId(), kStoreCopy);
    EXPECT_EQ(setup.policyId(), kPolicy);
    // The map must hold the store's copy and no other, neither the job's own copy 10 nor copy 35.
    // The ASSERT also stops the test before at() could throw on a missing key.
    ASSERT_EQ(setup.copyInfoMap().size(), 1u);
    // A dedup-database run reads its store's copy by segments.
    EXPECT_EQ(setup.copyInfoMap().at(kStoreCopy).spFlags & AMChunkVerifyHandler::kDynamicStreamAllocation,
              AMChunkVerifyHandler::kDynamicStreamAllocation);
}

// A store too wide for its column is fed by no copy either: never by store 7's.
TEST_F(JobParametersTest, StoreWithoutCopyFailsTheJob) {
    const struct {
        bool stored;
        long long storeOption;
    } cases[] = {{false, kStore}, {true, (1LL << 32) + kStore}};
    int jobId = kVerifyJob;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storeOption);
        if (c.stored) store();
        verifyJob(kPrimary, 0, ++jobId);
        option(jobId, kSourceStoreOption, c.storeOption);
        SetupHandler setup;
        EXPECT_FALSE(setup.getJobParameters(jobId));
        // The failure must not leave behind the copy that a narrowed store number would have
        // found.
        EXPECT_NE(setup.copyId(), kStoreCopy);
        EXPECT_EQ(setup.pendingReason(), kDatabaseFailureReason);
        EXPECT_EQ(setup.getErrorCode(), kDatabaseFailureCode);
    }
}

TEST_F(JobParametersTest, MediaListAppendsTheMediaOfEveryRead) {
    verifyJob();
    // The list of job 949 and an item of job 950's list in deployment 1 are not the job's.
    ASSERT_TRUE(EvTask::seedTaskOptionTexts(kVerifyJob - 1, kMediaListOption, {mediaText(91), mediaText(91)}));
    // Same job, option and item name as the list's first item, differing only in deployment, so
    // nothing but a filter on quadrelId keeps medium 92 out.
    ASSERT_EQ(zk::test::execStatement(nullptr,
                                      "INSERT INTO JMJobOptions (jobId, quadrelId, optionType, optionName, numValue,"
                                      " textValue) VALUES (?, 1, ?, ?, 0, ?)",
                                      {kVerifyJob, kMediaListOption,
                                     "TaskOption" + std::to_string(kMediaListOption) + ".0", mediaText(92)}),
              0);
    // The second id is wider than 32 bits; narrowed, it would come back as 5.
    ASSERT_TRUE(EvTask::seedTaskOptionTexts(kVerifyJob, kMediaListOption, {mediaText(77), mediaText(0x100000005LL)}));
    SetupHandler setup;
    ASSERT_TRUE(setup.getJobParameters(kVerifyJob));
    EXPECT_TRUE(capture.contains("Job option: Verify data in given media."));
    ASSERT_TRUE(setup.getJobParameters(kVerifyJob));
    // A second reading adds to the list instead of replacing it, so two media read twice give four
    // entries. Callers that read again with the same handler get duplicates.
    EXPECT_EQ(setup.mediaIdList(), (std::vector<uint64_t>{77, 0x100000005, 77, 0x100000005}));
}

TEST_F(JobParametersTest, MediaListEmptyOrUnreadable) {
    verifyJob();
    // A list stored with no items is accepted: the job reads successfully and logs that it will
    // verify all picked jobs.
    ASSERT_TRUE(EvTask::seedTaskOptionTexts(kVerifyJob, kMediaListOption, {}));
    SetupHandler empty;
    ASSERT_TRUE(empty.getJobParameters(kVerifyJob));
    EXPECT_TRUE(capture.contains("Media List Empty. All Picked jobs will be verified"));

    // A list cut short, its second item gone, is no list: every picked job is verified.
    ASSERT_TRUE(EvTask::seedTaskOptionTexts(kVerifyJob, kMediaListOption, {mediaText(77), mediaText(78)}));
    // Items are stored under the option name with ".0", ".1" and so on, so this removes the second
    // of two. The result must be an empty list, not the remaining medium 77.
    exec("DELETE FROM JMJobOptions WHERE jobId = " + std::to_string(kVerifyJob) + " AND optionName = 'TaskOption" +
         std::to_string(kMediaListOption) + ".1'");
    SetupHandler cut;
    ASSERT_TRUE(cut.getJobParameters(kVerifyJob));
    EXPECT_TRUE(cut.mediaIdList().empty());

    ASSERT_TRUE(EvTask::seedTaskOptionTexts(kVerifyJob, kMediaListOption, {mediaText(77), "not a medium"}));
    SetupHandler unreadable;
    // An item that is present but cannot be unserialized fails the reading, in contrast to the
    // missing item above.
    EXPECT_FALSE(unreadable.getJobParameters(kVerifyJob));
    EXPECT_TRUE(capture.contains("Error. Failed to unserialize media Entity"));
}

TEST_F(JobParametersTest, DataVerificationReadsItsWindowAndSetting) {
    struct Window {
        const char* name;
        int mode;
        long long fromOption, tillOption;
        long long from, till;
    };
    // Times wider than 32 bits, on a clock past them, are kept whole.
    constexpr long long kFrom = (1LL << 33) + 1000, kTill = (1LL << 33) + 5000;
    // Without a till option the window ends at 0x7fffffff, and without a from option it starts at
    // 0. In mode 1 both options are stored yet ignored, so the window stays 0 to 0.
    const Window windows[] = {
        {"from only", 2, kFrom, kAbsent, kFrom, 0x7fffffff},
        {"till only", 2, kAbsent, kTill, 0, kTill},
        {"till overrides the open end", 2, kFrom, kTill, kFrom, kTill},
        {"dedup-database run", 1, kFrom, kTill, 0, 0},
    };
    // A clock that stands still lets lastPopulateTime be compared exactly with nowSeconds() later.
    // Its value, 4294967303, would shrink to 7 if any step narrowed it to 32 bits.
    zk::seams::setWallClock([] { return static_cast<int64_t>((1LL << 32) + 7); });
    // The setting, like the batching option below, is present for all four rows, so the 0 expected
    // of the dedup-database run comes from its mode and not from a missing value.
    zk::settings::set("Hubrix", "DV_NOT_PICK_NEW_BACKUPS", "1");
    int jobId = kVerifyJob;
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        verifyJob(kPrimary, 0, ++jobId);
        option(jobId, kVerifyFromOption, w.fromOption);
        option(jobId, kVerifyTillOption, w.tillOption);
        option(jobId, kBatchingOption, 1);
        SetupHandler setup;
        ASSERT_TRUE(setup.initialize(jobId, w.mode, 0, kVerifyOpType, false));
        EXPECT_EQ(setup.verifyFromTime(), w.from);
        EXPECT_EQ(setup.verifyTillTime(), w.till);
        const bool dataVerification = w.mode == AMChunkVerifyHandler::kDataVerification;
        EXPECT_EQ(setup.batchingSelected(), dataVerification);
        EXPECT_EQ(setup.skipNewBackups(), dataVerification ? 1 : 0);
        EXPECT_EQ(setup.lastPopulateTime(), dataVerification ? zk::seams::nowSeconds() : 0);
        // Only a run of a dedup store reads its copy by segments.
        EXPECT_EQ(setup.copyInfoMap().at(kPrimary).spFlags & AMChunkVerifyHandler::kDynamicStreamAllocation, 0);
        // A handler assigned from this one runs the same window.
        SetupHandler assigned;
        // Declared first and assigned afterwards, so that the assignment operator runs;
        // "SetupHandler assigned = setup" would test the copy constructor.
        assigned = setup;
        EXPECT_EQ(assigned.verifyFromTime(), w.from);
        EXPECT_EQ(assigned.verifyTillTime(), w.till);
        EXPECT_EQ(assigned.batchingSelected(), dataVerification);
        EXPECT_EQ(assigned.skipNewBackups(), dataVerification ? 1 : 0);
    }
}

TEST_F(JobParametersTest, StoreOptionsOfAnyRun) {
    struct Case {
        long long incremental;
        int incrementalDdb;
    };
    int jobId = kVerifyJob;
    // Only the value 2 turns the incremental mark on; 1 behaves like a missing option.
    for (const Case c : {Case{2, 1}, Case{1, 0}, Case{kAbsent, 0}}) {
        verifyJob(kPrimary, 0, ++jobId);
        option(jobId, kIncrementalOption, c.incremental);
        option(jobId, kPreferredSourceMediaAgentOption, 44);
        SetupHandler setup;
        ASSERT_TRUE(setup.getJobParameters(jobId));
        EXPECT_EQ(setup.incrementalDdb(), c.incrementalDdb) << c.incremental;
        EXPECT_EQ(setup.preferredSourceMediaAgent(), 44);
    }
}

// Every value the handler learnt of its job, the base's job id first, then
// the copy of its map and the media of its list.
struct AssignedHandler : SetupHandler {
    // The positions in v are shared with learnt() and with the job rows of the test below. A new
    // member of the handler has to be added at the same index in all three, or it goes unchecked.
    void learn(const std::vector<long long>& v) {
        m_jobId = static_cast<int>(v[0]);
        m_copyInfoMap.clear();
        // Indexing the map inserts a default entry, so the copy id alone is what the test follows.
        m_copyInfoMap[static_cast<int>(v[1])];
        m_jobStatus = static_cast<int>(v[2]);
        m_verifySelection = static_cast<int>(v[3]);
        m_sourceStoreId = static_cast<int>(v[4]);
        m_ddbVerifyKind = static_cast<int>(v[5]);
        m_ddbVerifyFlags = static_cast<int>(v[6]);
        m_incrementalDdb = static_cast<int>(v[7]);
        m_allowBackup = static_cast<int>(v[8]);
        m_defragSavingsPercent = static_cast<int>(v[9]);
        m_oclFlags = static_cast<int>(v[10]);
        m_skipNewBackups = static_cast<int>(v[11]);
        // The flag comes back from learnt() as 0 or 1, so a job row must use one of these two
        // here.
        m_batchingSelected = v[12] != 0;
        m_lastPopulateTime = v[13];
        m_populateIntervalMins = static_cast<int>(v[14]);
        m_verifyFromTime = v[15];
        m_verifyTillTime = v[16];
        m_mediaIdList = {static_cast<uint64_t>(v[17])};
    }
    std::vector<long long> learnt() const {
        // The map and the list are reported by their single element, or as -1 when their size is
        // not 1. An assignment that merged the old contents with the new would therefore show as
        // -1.
        return {m_jobId, m_copyInfoMap.size() == 1 ? m_copyInfoMap.begin()->first : -1, m_jobStatus,
                m_verifySelection, m_sourceStoreId, m_ddbVerifyKind, m_ddbVerifyFlags, m_incrementalDdb,
                m_allowBackup, m_defragSavingsPercent, m_oclFlags, m_skipNewBackups, m_batchingSelected,
                m_lastPopulateTime, m_populateIntervalMins, m_verifyFromTime, m_verifyTillTime,
                m_mediaIdList.size() == 1 ? static_cast<long long>(m_mediaIdList[0]) : -1};
    }
};

// The controller hands a handler on by assignment: every value goes with it.
// Two jobs that differ in every value, each value unlike the next one; times
// and a medium wider than 32 bits.
TEST_F(JobParametersTest, AnAssignedHandlerTakesEveryValueOfTheJob) {
    const std::vector<long long> jobs[] = {
        {kVerifyJob, 11, 3, 8, 7, 2, 0x20, 1, 5, 61, 0x40, 1, 0, (1LL << 33) + 5, 30, (1LL << 32) + 1,
         (1LL << 34) + 3, (1LL << 35) + 9},
        {kVerifyJob + 1, 12, 6, 1, 9, 4, 0x8, 0, 2, 35, 0x3, 0, 1, (1LL << 33) + 7, 50, (1LL << 32) + 11,
         (1LL << 34) + 13, 77},
    };
    // Lives across both rounds on purpose: in the second round a member that assignment forgot
    // would still hold the first job's value, which differs from the second's at every position.
    AssignedHandler target;
    for (const auto& job : jobs) {
        AssignedHandler source;
        source.learn(job);
        target = source;
        EXPECT_EQ(target.learnt(), job);
    }
}

}  // namespace
}  // namespace verifytest
