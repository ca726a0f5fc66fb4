// The wrapper's initialisation in the job process: copy levels, the check for
// copies with jobs to copy (archHasToBeCopiedJobs), and the population request
// (kind 0) that a new attempt sends to the populator service.
#include <vector>

#include "Db/Proc/archHasToBeCopiedJobs.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtable.h"
#include "tests/chunkhandlers/wrapper/WrapperFixture.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace wrappertest {
namespace {

// Copy rows that the scripted copy properties answer: id, level, source copy, active.
struct CopyRow {
    int id, level, source;
    bool active = true;
};
std::vector<CopyRow> g_copyRows;

int scriptedCopyProperties(zk::db::ProcCall& call) {
    for (const CopyRow& c : g_copyRows) {
        zk::db::DBRowValues row{0LL, static_cast<long long>(c.id), std::string("SP1"),
                                "copy" + std::to_string(c.id), 1LL, static_cast<long long>(c.source)};
        for (int column = 0; column < 16; ++column) row.push_back(0LL);
        row[11] = static_cast<long long>(c.level);  // copyLevel
        row[21] = c.active ? 1LL : 0LL;             // isActive
        call.yield(row);
    }
    return 0;
}

// Every copy has jobs to copy.
int everyCopyHasWork(zk::db::ProcCall& call) {
    for (const CopyRow& c : g_copyRows)
        call.yield({1LL, static_cast<long long>(c.id), 0LL, std::string("SP1"), "copy" + std::to_string(c.id)});
    return 0;
}

using InitializeTest = WrapperTest;

TEST_F(InitializeTest, CopyLevelsOrderTheDestinationCopiesOfThePopulationRequest) {
    struct Case {
        const char* name;
        std::vector<CopyRow> copies;
        std::vector<int> levels;  // by copy id, after initialize
        Args::IntList sent;
    };
    const Case cases[] = {
        {"a chain with an inactive copy", {{21, 1, 10}, {22, 0, 21}, {23, 0, 22}, {24, 0, 21, false}}, {1, 2, 3, 2},
         {21, 22, 23}},
        {"every copy at level 0", {{23, 0, 10}, {21, 0, 10}, {22, 0, 10}}, {1, 1, 1}, {21, 22, 23}},
        {"a level above the last one reached", {{21, 1, 10}, {22, 4, 21}}, {1, 4}, {21}},
        {"one level, by copy id; left out", {{25, 1, 10}, {21, 1, 10}, {22, -1, 21}}, {1, -1, 1}, {21, 25}},
    };
    zk::test::ProcedureStandIn properties("archGetCopyProperties", &scriptedCopyProperties);
    zk::test::ProcedureStandIn work("archHasToBeCopiedJobs", &everyCopyHasWork);
    for (const Case& c : cases) {
        g_copyRows = c.copies;
        Wrapper wrapper;
        ASSERT_TRUE(wrapper.initialize(kAuxCopyJob, 0, 0, kAuxCopy, true)) << c.name;
        std::vector<int> levels;
        for (const auto& [id, info] : wrapper.copyInfoMap()) levels.push_back(info.copyLevel);
        EXPECT_EQ(levels, c.levels) << c.name;
        const Args request = lastRequest();
        ASSERT_NE(request.destCopies(), nullptr) << c.name;
        EXPECT_EQ(*request.destCopies(), c.sent) << c.name;
    }
}

// The request's fields are read back with the check values of each field.
TEST_F(InitializeTest, ANewAttemptWithWorkSendsThePopulationRequestWithEveryActiveCopy) {
    toBeCopied(kCopy);
    copy(13, kSyncCopy, kPrimary, 0, 0);  // inactive: not sent
    Wrapper wrapper;
    ASSERT_TRUE(wrapper.initialize(kAuxCopyJob, -5, 7, kAuxCopy, true));
    EXPECT_TRUE(capture.contains("No To Be Copied Jobs returned for copy [copy12], [12]"));
    EXPECT_TRUE(capture.contains("Sending population request to ZKJobReplicatorPopulator"));
    const auto launches = ZKOnDemandSvcClient::launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].service, "ZKJobReplicatorPopulator");
    EXPECT_EQ(launches[0].host, "cs.example*cs.example*0*0");
    ASSERT_EQ(ZKOnDemandSvcClient::attaches().size(), 1u);

    const Args request = lastRequest();
    constexpr int kRecordCheck = 171133172;
    const struct {
        int field, check;
        long long value;
    } numbers[] = {{1, 14249897, kAuxCopyJob}, {3, 1405963, -5}, {4, 1331577, 7}, {5, 9246313, 0}, {6, 6511342, 37}};
    for (const auto& n : numbers) {
        const long long* value = request.getint64(n.field, n.field, kRecordCheck, n.check);
        ASSERT_NE(value, nullptr) << n.field;
        EXPECT_EQ(*value, n.value) << n.field;
        EXPECT_EQ(request.getint64(n.field, n.field, kRecordCheck, n.check + 1), nullptr) << n.field;
    }
    const Args::IntList* copies = request.getlistint(2, 2, kRecordCheck, 13975299);
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(*copies, (Args::IntList{kCopy, kSecondCopy}));
    for (const VLField& unset : {Args::kCoordinatorFlag, Args::kFromCoordinator, Args::kReaderTestFlag,
                                 Args::kResetPartialChunks, Args::kRepopulateFirst, Args::kAttemptStatus,
                                 Args::kCoordinatorValue})
        EXPECT_FALSE(request.has(unset)) << unset.index;
    // The job process populates nothing itself.
    EXPECT_EQ(workRows(kCopy), "");
}

TEST_F(InitializeTest, AJobWithoutJobsToCopyFailsWithNoDataAndSendsNothing) {
    Wrapper wrapper;
    EXPECT_FALSE(wrapper.initialize(kAuxCopyJob, 0, 0, kAuxCopy, true));
    EXPECT_EQ(wrapper.getErrorCode(), 31);
    EXPECT_EQ(wrapper.messageId(), 31);
    EXPECT_TRUE(capture.contains("No To Be Copied Jobs returned for copy [copy11], [11]"));
    EXPECT_TRUE(capture.contains("No To Be Copied Jobs returned for copy [copy12], [12]"));
    EXPECT_TRUE(capture.contains("populateToBeReplicatedArchFilesInBatches did not return success"));
    EXPECT_TRUE(ZKOnDemandSvcClient::launches().empty());

    // A read error ends the rows without a line.
    toBeCopied(kCopy);
    capture.clear();
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 1011, "archHasToBeCopiedJobs");
    Wrapper failing;
    EXPECT_FALSE(failing.initialize(kAuxCopyJob, 0, 0, kAuxCopy, true));
    EXPECT_EQ(failing.getErrorCode(), 31);
    EXPECT_FALSE(capture.contains("No To Be Copied Jobs returned"));
}

// The check for work runs under the handler's query time-out.
TEST_F(InitializeTest, TheCheckForWorkRunsUnderTheHandlersQueryTimeout) {
    zk::test::ProcedureStandIn check("archHasToBeCopiedJobs", &zk::test::recordingBody);
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedTimeouts.clear();
    zk::test::g_recordedAnswer = {1LL, static_cast<long long>(kCopy), 0LL, std::string("SP1"), std::string("copy11")};
    Wrapper wrapper;
    const bool sent = wrapper.initialize(kAuxCopyJob, 0, 0, kAuxCopy, true);
    zk::test::g_recordedAnswer.clear();
    EXPECT_TRUE(sent);
    EXPECT_EQ(zk::test::g_recordedInputs, std::vector<zk::db::DBRowValues>{{static_cast<long long>(kAuxCopyJob)}});
    EXPECT_EQ(zk::test::g_recordedTimeouts, std::vector<int>{wrapper.getQueryTimeout()});
    EXPECT_NE(wrapper.getQueryTimeout(), zk::db::defaultQueryTimeout());
}

TEST_F(InitializeTest, ALaterAttemptLevelsTheCopiesAndSendsNothing) {
    Wrapper wrapper;
    ASSERT_TRUE(wrapper.initialize(kAuxCopyJob, 0, 0, kAuxCopy, false));
    EXPECT_EQ(wrapper.copyInfoMap().at(kSecondCopy).copyLevel, 2);
    EXPECT_TRUE(ZKOnDemandSvcClient::launches().empty());
    EXPECT_FALSE(capture.contains("No To Be Copied Jobs returned"));
}

// A job whose parameters cannot be read fails either attempt and sends nothing.
TEST_F(InitializeTest, AJobWhoseParametersCannotBeReadFails) {
    for (bool newAttempt : {true, false}) {
        SCOPED_TRACE(newAttempt);
        zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archGetCopyProperties");
        Wrapper wrapper;
        EXPECT_FALSE(wrapper.initialize(kAuxCopyJob, 0, 0, kAuxCopy, newAttempt));
        EXPECT_TRUE(ZKOnDemandSvcClient::launches().empty());
    }
}

// The catalogue's answer per destination copy: 0 with jobs marked to be
// copied there, 31 without; a job for one copy asks about that copy alone,
// and a job without its row about none.
TEST_F(InitializeTest, TheToBeCopiedCheckAnswersPerDestinationCopyOfTheJob) {
    toBeCopied(kSecondCopy);
    onCopy(100, kApp, kCopy, 101);
    exec("UPDATE JMJobDataStats SET disabled = 1 WHERE archGrpCopyId = 11");
    onCopy(102, kApp, kCopy, 102);  // being copied, no longer waiting
    copy(13, kSyncCopy, kPrimary, 0, 0);  // inactive, with a job marked
    toBeCopied(13);
    onCopy(103, kApp, kCopy, 100);  // copied already
    exec("INSERT INTO archGroup (id, name, defaultCopy) VALUES (2, 'SP2', 20)");  // not the copies' policy
    // The job id of another deployment, for the second copy.
    exec("INSERT INTO JMAdminJobInfoTable (jobId, quadrelId, opType, archGrpID, archGrpCopyID) VALUES (" +
         std::to_string(kAuxCopyJob) + ", 3, 37, 1, " + std::to_string(kSecondCopy) + ")");
    struct Case {
        const char* name;
        int jobCopy;
        std::vector<std::vector<long long>> rows;  // policy, copy, code
    };
    const Case cases[] = {{"every copy", 0, {{1, kCopy, 31}, {1, kSecondCopy, 0}}},
                          {"one copy", kSecondCopy, {{1, kSecondCopy, 0}}}};
    for (const Case& c : cases) {
        auxCopyJob(c.jobCopy);
        ArchHasToBeCopiedJobs procedure(nullptr);
        procedure.setValues(kAuxCopyJob);
        std::vector<std::vector<long long>> rows;
        int fetched = 0;
        while (getNextRow(procedure, &fetched, -1, 0) == zk::db::DB_OK) {
            const ArchHasToBeCopiedJobs_t& row = *procedure.getDataPtr();
            rows.push_back({row.o_archGrpId, row.o_archGrpCopyId, row.o_errorCode});
            EXPECT_STREQ(row.o_archGroupName, "SP1");
            EXPECT_EQ(row.o_archGroupCopyName, "copy" + std::to_string(row.o_archGrpCopyId));
        }
        EXPECT_EQ(rows, c.rows) << c.name;
    }
    ArchHasToBeCopiedJobs other(nullptr);
    other.setValues(kAuxCopyJob + 1);
    EXPECT_EQ(getOneRow(other, false, -1, 0), zk::db::DB_NO_DATA);
}

}  // namespace
}  // namespace wrappertest
