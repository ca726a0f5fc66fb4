// The replication handler's job parameters: the order of deployments, the job
// options and the destination copies that archGetCopyProperties gives.
#include <string>
#include <vector>

#include "Db/Proc/archGetCopyProperties.h"
#include "tests/chunkhandlers/CopyPropertyFields.h"
#include "tests/chunkhandlers/ReplicateFixture.h"
#include "tests/chunkhandlers/replicatesetup/SetupHandler.h"
#include "tests/support/ProcedureStandIn.h"

namespace replicatetest {
namespace {

using zk::db::DBRowValues;
namespace col = zkfam::ArchGetCopyProperties_col;

class JobParametersTest : public ReplicateTest {
protected:
    ~JobParametersTest() override {
        for (const char* key : {"AUXCOPY_LOCAL_QUADREL_ONLY", "AUXCOPY_LOCAL_QUADREL_LAST"})
            zk::settings::erase("Hubrix", key);
    }
};

TEST_F(JobParametersTest, DeploymentOrderFollowsTheTwoSettings) {
    struct Case {
        const char* localOnly;  // null: not set
        const char* localLast;
        int order;
    };
    const Case cases[] = {
        {nullptr, nullptr, 2}, {nullptr, "0", 1}, {nullptr, "1", 2}, {"0", "0", 1}, {"1", "0", 3}, {"5", nullptr, 3},
    };
    copy(11, kSyncCopy);
    auxCopyJob();
    for (const Case& c : cases) {
        for (auto [key, value] : {std::pair{"AUXCOPY_LOCAL_QUADREL_ONLY", c.localOnly},
                                  std::pair{"AUXCOPY_LOCAL_QUADREL_LAST", c.localLast}}) {
            if (value)
                zk::settings::set("Hubrix", key, value);
            else
                zk::settings::erase("Hubrix", key);
        }
        SetupHandler handler;
        ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
        EXPECT_EQ(handler.quadrelDataOrder(), c.order)
            << (c.localOnly ? c.localOnly : "-") << " " << (c.localLast ? c.localLast : "-");
    }
}

TEST_F(JobParametersTest, JobOptionsAreRecordedAndMissingOnesLogged) {
    copy(11, kSyncCopy);
    auxCopyJob();
    {
        SetupHandler handler;
        ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
        EXPECT_FALSE(handler.startNewMedia());
        EXPECT_FALSE(handler.waitForAllCopyResources());
        EXPECT_EQ(handler.preferredSourceMediaAgentId(), -1);
        EXPECT_FALSE(handler.pickLatestFullJobs());
        EXPECT_TRUE(capture.contains("Error. [task.getOptionBool(MEDIAOPT_START_NEW_MEDIA, bRetVal)] failed."));
        EXPECT_TRUE(capture.contains(
            "Error. [task.getOptionBool(MEDIABKPOPTION_MARK_MEDIA_FULL_ON_SUCCESS, bRetVal)] failed."));
    }
    // A preferred media agent of 0 is none.
    ASSERT_TRUE(EvTask::seedTaskOption(kAuxCopyJob, 0x5d399495, 0));
    {
        SetupHandler handler;
        ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
        EXPECT_EQ(handler.preferredSourceMediaAgentId(), -1);
    }
    capture.clear();
    for (int option : {0x4acb0293, 0x79ac2169, 0x7373e604, 0x17933a21})
        ASSERT_TRUE(EvTask::seedTaskOption(kAuxCopyJob, option, 1));
    ASSERT_TRUE(EvTask::seedTaskOption(kAuxCopyJob, 0x5d399495, 42));
    SetupHandler handler;
    ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
    EXPECT_TRUE(handler.startNewMedia());
    EXPECT_TRUE(handler.waitForAllCopyResources());
    EXPECT_EQ(handler.preferredSourceMediaAgentId(), 42);
    EXPECT_TRUE(handler.pickLatestFullJobs());
    for (const char* line : {"Job option: Start with new media.", "Job option: Mark media full when job completes.",
                             "Job option: Wait for resources for all destination copies written in parallel.",
                             "Job option: Preferred Source MediaAgent ID [42].",
                             "Job option: Pick jobs for Most Recent Full selective copy."})
        EXPECT_TRUE(capture.contains(line)) << line;
    EXPECT_FALSE(capture.contains("failed."));
    // A handler assigned from this one runs with the same options.
    SetupHandler assigned;
    assigned = handler;
    EXPECT_TRUE(assigned.startNewMedia());
    EXPECT_TRUE(assigned.waitForAllCopyResources());
    EXPECT_EQ(assigned.preferredSourceMediaAgentId(), 42);
    EXPECT_TRUE(assigned.pickLatestFullJobs());
    // The parameters of a job without the option: the latest fulls are not picked.
    auxCopyJob(0, kAuxCopyJob + 1);
    ASSERT_TRUE(assigned.jobParameters(kAuxCopyJob + 1));
    EXPECT_FALSE(assigned.pickLatestFullJobs());
}

// Every value the handler learnt of its job, the base's job id first.
struct AssignedHandler : SetupHandler {
    void learn(const std::vector<long long>& v) {
        m_jobId = static_cast<int>(v[0]);
        m_preferredSourceMediaAgentId = static_cast<int>(v[1]);
        m_pickLatestFullJobs = v[2] != 0;
        m_startNewMedia = v[3] != 0;
        m_waitForAllCopyResources = v[4] != 0;
        m_quadrelDataOrder = static_cast<int>(v[5]);
        m_byArchiveFileOrder = v[6] != 0;
        m_copyInfoMap.clear();
        m_copyInfoMap[static_cast<int>(v[7])];
        m_isInitialized = v[8] != 0;
        m_jobStatus = static_cast<int>(v[9]);
        m_pickNewBackupData = v[10] != 0;
        m_lastPopulateTime = v[11];
        m_populateIntervalMins = static_cast<int>(v[12]);
        m_copyPicksNewBackupData = v[13] != 0;
        m_copyNeedsRepopulate = v[14] != 0;
    }
    std::vector<long long> learnt() const {
        return {m_jobId, m_preferredSourceMediaAgentId, m_pickLatestFullJobs, m_startNewMedia,
                m_waitForAllCopyResources, m_quadrelDataOrder, m_byArchiveFileOrder,
                m_copyInfoMap.size() == 1 ? m_copyInfoMap.begin()->first : -1, m_isInitialized, m_jobStatus,
                m_pickNewBackupData, m_lastPopulateTime, m_populateIntervalMins, m_copyPicksNewBackupData,
                m_copyNeedsRepopulate};
    }
};

// The controller hands a handler on by assignment: every value goes with it.
// Two jobs that differ in every value, each value unlike the next one.
TEST_F(JobParametersTest, AnAssignedHandlerTakesEveryValueOfTheJob) {
    const std::vector<long long> jobs[] = {
        {kAuxCopyJob, 42, 1, 0, 1, 3, 0, 11, 1, 0, 1, (1LL << 33) + 5, 0, 1, 0},
        {kAuxCopyJob + 1, 7, 0, 1, 0, 1, 1, 12, 0, 6, 0, (1LL << 34) + 9, 45, 0, 1},
    };
    AssignedHandler target;
    for (const auto& job : jobs) {
        AssignedHandler source;
        source.learn(job);
        target = source;
        EXPECT_EQ(target.learnt(), job);
    }
}

// A new handler takes the stored settings of the copy order and of picking
// new backup data, noting the time it was made (wider than 32 bits here).
TEST_F(JobParametersTest, ANewHandlerTakesTheStoredSettings) {
    exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_AUXCOPY_BY_ARCHIVE_FILE_ORDER', 1), "
         "('MMS2_CONFIG_AUXCOPY_PICK_NEW_BACKUP_DATA', 1), ('MMS2_CONFIG_AUXCOPY_CHUNK_POPULATE_INTERVAL_MINS', 17)");
    zk::seams::setWallClock([] { return static_cast<int64_t>((1LL << 32) + 100); });
    const std::vector<long long> learnt = AssignedHandler().learnt();
    EXPECT_EQ(learnt[6], 1);                  // by archive file order
    EXPECT_EQ(learnt[10], 1);                 // picks new backup data
    EXPECT_EQ(learnt[11], (1LL << 32) + 100);  // when it last populated
    EXPECT_EQ(learnt[12], 17);                // minutes between populations
}

TEST_F(JobParametersTest, DestinationCopiesComeWithTheirSourcesLevelsAndFlags) {
    copy(11, kSyncCopy, 0, 0, 1, kDedupeFlag);
    copy(12, kSelectiveCopy, 11);
    copy(13, kSyncCopy, 99);                 // its source copy is gone
    copy(14, kSyncCopy, 12, 0x80000, 0);     // stands on its own; inactive
    copy(15, kSyncCopy, 98);                 // its source copy is policy 2's
    copy(1, kSyncCopy);
    copy(16, kSyncCopy, 1, 1);               // copies from copy 1, with another flag
    exec("INSERT INTO archGroup (id, name, defaultCopy) VALUES (2, 'SP2', 97);"
         "INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive) VALUES (97, 2, 1, 'copy97', 1),"
         " (98, 2, 2, 'copy98', 1)");
    exec("UPDATE archGroupCopy SET extendedFlags = 131072, delayedDays = 3, encType = 3, encKeyLen = 256 "
         "WHERE id = 11");
    // Copy 12 holds a value of its own in each property, so that a column read into its neighbour shows.
    exec("UPDATE archGroup SET flags = " + std::to_string(chunkhandlertest::kDistinctPolicyFlags));
    exec(chunkhandlertest::distinctCopyProperties(12, kDedupeFlag));
    auxCopyJob();
    SetupHandler handler;
    ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
    const auto& copies = handler.copyInfoMap();
    ASSERT_EQ(copies.size(), 7u);  // every copy of the policy but the primary
    struct Expected {
        int id, srcCopyId, level, type;
        bool active;
    };
    for (const Expected& e : {Expected{11, kPrimary, 1, kSyncCopy, true}, Expected{12, 11, 0, kSelectiveCopy, true},
                              Expected{13, 99, -1, kSyncCopy, true}, Expected{14, 12, 1, kSyncCopy, false},
                              Expected{15, 98, -1, kSyncCopy, true}, Expected{1, kPrimary, 1, kSyncCopy, true},
                              Expected{16, 1, 0, kSyncCopy, true}}) {
        const auto& c = copies.at(e.id);
        EXPECT_EQ(c.srcCopyId, e.srcCopyId) << e.id;
        EXPECT_EQ(c.copyLevel, e.level) << e.id;
        EXPECT_EQ(c.copyType, e.type) << e.id;
        EXPECT_EQ(c.isActive, e.active) << e.id;
        EXPECT_EQ(c.policyName, "SP1") << e.id;
        EXPECT_EQ(c.copyName, "copy" + std::to_string(e.id)) << e.id;
        EXPECT_EQ(c.archGroupId, kPolicy) << e.id;
        EXPECT_EQ(c.markCopiedTime, 0) << e.id << ": the catalogue keeps no time of a copy's last marks";
        EXPECT_FALSE(c.isNasCopy) << e.id << ": nor a network-attached kind of copy";
        EXPECT_EQ(c.isMirrorCopy, e.id == 12) << e.id;
    }
    chunkhandlertest::expectDistinctProperties(copies.at(12), kDedupeFlag, 0);
    const auto& dedup = copies.at(11);
    EXPECT_EQ(dedup.dedupeFlags, kDedupeFlag);
    EXPECT_EQ(dedup.copyFlagsExt, 0x20000);
    EXPECT_EQ(dedup.deferredDays, 3);
    EXPECT_EQ(dedup.encType, 3);
    EXPECT_EQ(dedup.encKeyLen, 256);
    EXPECT_TRUE(handler.copyNeedsRepopulate());
    EXPECT_EQ(handler.messageId(), 0);

    // A neighbouring extended flag asks for no repopulation.
    exec("UPDATE archGroupCopy SET extendedFlags = 1 WHERE id = 11");
    SetupHandler neighbourFlag;
    ASSERT_TRUE(neighbourFlag.jobParameters(kAuxCopyJob));
    EXPECT_FALSE(neighbourFlag.copyNeedsRepopulate());
}

TEST_F(JobParametersTest, ACopyRowThatSaysWhyTheJobCannotRunFailsWithItsReason) {
    struct Case {
        const char* name;
        int jobCopy;
        int activeCopies;  // copies 11 and 12: how many of them are active (-1: neither exists)
        bool snapshot12;   // copy 12 is the policy's default snapshot copy
        int message;
        std::string line;
    };
    const Case cases[] = {
        {"job's copy inactive", 12, 1, false, 0xd000045,
         "Job [900] is for copy [12][copy12] only but this copy is not active."},
        {"no copy active", 0, 0, false, 0xd000045, "No active copy for storage policy [SP1]"},
        {"job's copy gone", 13, 2, false, 0xd000047,
         "Job [900] is for Storage Policy [1] copy [13] only but this copy no longer exists."},
        {"no copy besides the primary", 0, -1, false, 0xd000045, "No active copy for storage policy [SP1]"},
        {"primary copy", kPrimary, 2, false, 0xd0000c2,
         "Job [900] is for a default copy [10][copy10] and auxiliary copy can not run for a default copy."},
        {"default snapshot copy", 12, 2, true, 0xd000075,
         "Job [900] is for a default snap copy [12][copy12] and auxiliary copy can not run for a default snapshot "
         "copy."},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM archGroupCopy WHERE id <> 10");
        exec(std::string("UPDATE archGroup SET defaultSnapCopy = ") + (c.snapshot12 ? "12" : "0"));
        if (c.activeCopies >= 0) {
            copy(11, kSyncCopy, 0, 0, c.activeCopies >= 1 ? 1 : 0);
            copy(12, kSyncCopy, 0, 0, c.activeCopies >= 2 ? 1 : 0);
        }
        auxCopyJob(c.jobCopy);
        capture.clear();
        SetupHandler handler;
        EXPECT_FALSE(handler.jobParameters(kAuxCopyJob)) << c.name;
        EXPECT_EQ(handler.messageId(), c.message) << c.name;
        EXPECT_TRUE(capture.contains(c.line)) << c.name;
        EXPECT_TRUE(handler.copyInfoMap().empty()) << c.name;
        EXPECT_EQ(handler.getErrorCode(), 0) << c.name;
    }
}

// Rows that the catalogue's body does not give: what the handler makes of them.
std::vector<DBRowValues> g_rows;
int scriptedCopies(zk::db::ProcCall& call) {
    for (const DBRowValues& row : g_rows) call.yield(row);
    return 0;
}

DBRowValues copyRow(int errorCode, int id, int isActive, const std::string& name) {
    DBRowValues row(zkfam::ArchGetCopyProperties_columnCount, zk::db::DBValue(0LL));
    row[col::errorCode] = static_cast<long long>(errorCode);
    row[col::id] = static_cast<long long>(id);
    row[col::policyName] = std::string("SP1");
    row[col::copyName] = name;
    row[col::isActive] = static_cast<long long>(isActive);
    row[col::copyStartTime] = -5LL;
    return row;
}

TEST_F(JobParametersTest, RowsAreTakenAsTheyComeUntilAReasonStopsThem) {
    auxCopyJob();
    zk::test::ProcedureStandIn standIn("archGetCopyProperties", &scriptedCopies);
    g_rows = {copyRow(0, 11, 2, "first"), copyRow(0, 12, -1, "other"), copyRow(0, 11, 1, "second")};
    {
        SetupHandler handler;
        ASSERT_TRUE(handler.jobParameters(kAuxCopyJob));
        EXPECT_EQ(handler.copyInfoMap().at(11).copyName, "second");  // the later row replaces the earlier
        EXPECT_TRUE(handler.copyInfoMap().at(11).isActive);
        EXPECT_FALSE(handler.copyInfoMap().at(12).isActive);
        EXPECT_EQ(handler.copyInfoMap().at(12).copyStartTime, -5);
    }
    // An unknown reason fails without a pending reason; the rows before it stay.
    g_rows = {copyRow(0, 11, 1, "kept"), copyRow(3, 12, 1, "x")};
    {
        SetupHandler handler;
        EXPECT_FALSE(handler.jobParameters(kAuxCopyJob));
        EXPECT_EQ(handler.messageId(), 0);
        EXPECT_EQ(handler.copyInfoMap().size(), 1u);
    }
    // A database error is logged and fails.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, zk::db::DB_BUSY, "archGetCopyProperties");
    SetupHandler handler;
    EXPECT_FALSE(handler.jobParameters(kAuxCopyJob));
    EXPECT_EQ(handler.messageId(), 0);
    g_rows.clear();
}

}  // namespace
}  // namespace replicatetest
