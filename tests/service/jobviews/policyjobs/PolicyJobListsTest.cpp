// The job lists of a storage policy and of a global policy: what the views
// select and how their rows become elements, the inputs the lists hand them,
// and the failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Db/Proc/archViewJobsByPolicy.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBResult.h"
#include "platform/log/LogCapture.h"
#include "service/jobviews/PolicyJobRecords.h"
#include "tests/service/jobviews/policyjobs/PolicyJobsFixture.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

using zk::db::DBRowValues;
using zk::db::faults::Point;

class PolicyJobLists : public policyjobs_test::PolicyJobsFixture {
protected:
    void TearDown() override {
        zk::db::faults::clearAll();
        zk::test::g_recordedInputs.clear();
    }

    // The job keys of the elements, "quadrel:job" each.
    static std::string keys(const GetJobListByPolicyRet_t& ret) {
        std::string text;
        for (const BkpInfoListEl_t& el : ret.jobs)
            text += std::to_string(el.jobKey.quadrelId) + ":" + std::to_string(el.jobKey.jobId) + " ";
        return text;
    }

    // Every field of an element, its numbers and its texts, in the record's order.
    static std::vector<int64_t> numbers(const BkpInfoListEl_t& el) {
        return {el.jobKey.quadrelId, el.jobKey.jobId, el.clientId, el.appTypeId, el.backupSetId, el.subClientId,
                el.instanceId, el.startTime, el.endTime, el.status, el.opType, el.level, el.fullCycleNum,
                el.seqNumInCycle, el.duration, el.streamNum, el.initFrom, el.attributes, el.attributesEx,
                el.totalWriteTime, el.sizeOfApplication, el.sizeOfAppCompressed, el.sizeOnMedia,
                el.sizeOfNWTransfer, el.scanFileFailures, el.scanFolderFailures, el.bkpFileFailures,
                el.bkpFolderFailures, el.numObjects, el.dataState, el.extRetentionFlags, el.retentionEndTime,
                el.agedTime, el.flagsCI, el.spareValue, el.contentIndexTime, el.snapToTapeStatus,
                el.snapDeferredCatalogStatus, el.retainedBy, el.stubDataSize, el.flagsFLA, el.indexBackupJob,
                el.encrypted};
    }
    static std::vector<std::string> texts(const BkpInfoListEl_t& el) {
        return {el.quadrelName, el.clientName, el.appTypeName, el.backupSetName, el.subClientName,
                el.instanceName, el.failReason, el.userName, el.jobDescription, el.policyName,
                el.copyName, el.searchEngine, el.clientDisplayName};
    }

    GetJobListByPolicyRet_t list(GetJobListByPolicyArgs_t args, int expected = 0) {
        GetJobListByPolicyRet_t ret;
        EXPECT_EQ(hx.getJobListByPolicy(&args, &ret), expected);
        return ret;
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(PolicyJobLists, APolicysJobsComeOneElementPerJobAndCopyWithTheirColumns) {
    GetJobListByPolicyArgs_t args;
    args.archGroupId = 1;
    const GetJobListByPolicyRet_t ret = list(args);
    EXPECT_EQ(ret.policyName, "sp1");
    EXPECT_EQ(keys(ret), "2:1 2:1 ") << "job 1 on both copies, its aged job 2 left out";

    // The marks this catalogue does not keep are 0 or empty, and a policy's own
    // list names no copy.
    const BkpInfoListEl_t& el = ret.jobs.front();
    EXPECT_EQ(numbers(el), (std::vector<int64_t>{2, 1, 5, 33, 1, 500, 40,                           // ids
                                                 1000, 1100, 3, 14, 1, 15, 16, 17, 18, 19, 20, 8, 21,  // the run
                                                 4096, 2048, 300, 1024, 22, 23, 24, 25, 26, 27,        // sizes, counts
                                                 2, 9000, 9100,                                        // retention
                                                 0, 0, 1200, 0, 0, 0, 0, 0, 0, 0}));                   // marks
    EXPECT_EQ(texts(el), (std::vector<std::string>{"local", "c5", "File System", "bs1", "sub500", "inst40", "none",
                                                   "admin", "", "", "", "", "Client Five"}));

    args.viewInput3 = 1;  // the aged jobs only
    const BkpInfoListEl_t aged = list(args).jobs.front();
    EXPECT_EQ(std::vector<int64_t>({aged.jobKey.jobId, aged.agedTime, aged.flagsCI}),
              (std::vector<int64_t>{2, 2500, 0}));
}

// Job 4 of deployment 2 names subclient 901, which the catalogue does not
// hold: both views list it without a client, type, backup set or instance.
TEST_F(PolicyJobLists, AJobOfAnUnknownSubclientComesWithoutItsClientAndNames) {
    ASSERT_EQ(catalog.exec("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status) VALUES (4, 2, 901, 1, 1);"
                           "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, appId,"
                           " status) VALUES (4, 2, 1, 10, 1, 901, 100), (4, 2, 2, 21, 1, 901, 100)"),
              0);
    for (int64_t policy : {1, 9}) {
        GetJobListByPolicyArgs_t args;
        args.archGroupId = policy;
        const GetJobListByPolicyRet_t ret = list(args);
        ASSERT_FALSE(ret.jobs.empty()) << policy;
        const BkpInfoListEl_t& el = ret.jobs.back();
        ASSERT_EQ(el.jobKey.jobId, 4) << policy;
        EXPECT_EQ(el.subClientId, 901) << policy;
        EXPECT_EQ(std::vector<int64_t>({el.clientId, el.appTypeId, el.backupSetId, el.instanceId}),
                  std::vector<int64_t>(4, 0))
            << policy;
        EXPECT_EQ(el.clientName + el.appTypeName + el.backupSetName + el.subClientName + el.instanceName +
                      el.clientDisplayName,
                  "")
            << policy;
    }
}

// Inputs 3 to 6 of both views select by aged bit, level set and start time;
// the document narrows the clients of a policy's own list. Copy 10 is tied to
// the global policy 9 too, which lists it beside job 3 of copy 21. Job 4 of
// client 5 on copy 10 (level 4) has a mark other than the aged bit and a start
// before 1970, which only a bound above 0 leaves out.
TEST_F(PolicyJobLists, BothViewsFilterByAgeLevelAndTimeAndThePolicyViewByClient) {
    ASSERT_EQ(catalog.exec("INSERT INTO archCopyToGlobalPolicy (copyId, globalPolicyId) VALUES (10, 9);"
                           "INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate) VALUES"
                           " (4, 2, 500, 4, 1, -100);"
                           "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, appId,"
                           " status, disabled) VALUES (4, 2, 1, 10, 1, 500, 100, 1)"),
              0);
    const struct {
        const char* name;
        int64_t isAged, level, begin, end;
        std::vector<int32_t> clients;
        const char* policyJobs;
        const char* globalJobs;  // null: the global list takes no client filter
    } cases[] = {
        {"not aged", 0, 0, 0, 0, {}, "2:1 2:1 2:4 ", "2:1 2:3 2:4 "},
        {"aged only", 1, 0, 0, 0, {}, "2:2 ", "2:2 "},
        {"both", 2, 0, 0, 0, {}, "2:1 2:1 2:2 2:4 ", "2:1 2:2 2:3 2:4 "},
        {"full levels", 2, 1, 0, 0, {}, "2:1 2:1 ", "2:1 2:3 "},
        {"incremental levels", 2, 2, 0, 0, {}, "2:2 ", "2:2 "},
        {"started from 1500", 2, 0, 1500, 0, {}, "2:2 ", "2:2 2:3 "},
        {"started until 1500", 2, 0, 0, 1500, {}, "2:1 2:1 2:4 ", "2:1 2:4 "},
        {"started from 2000", 2, 0, 2000, 0, {}, "2:2 ", "2:2 2:3 "},
        {"started until 2000", 2, 0, 0, 2000, {}, "2:1 2:1 2:2 2:4 ", "2:1 2:2 2:4 "},
        {"started from 1", 2, 0, 1, 0, {}, "2:1 2:1 2:2 ", "2:1 2:2 2:3 "},
        {"started until 1", 2, 0, 0, 1, {}, "2:4 ", "2:4 "},
        {"client 7", 2, 0, 0, 0, {7}, "2:2 ", nullptr},
        {"clients 5 and 7", 2, 0, 0, 0, {5, 7}, "2:1 2:1 2:2 2:4 ", nullptr},
        {"a client without jobs", 2, 0, 0, 0, {8}, "", nullptr},
    };
    for (const auto& c : cases) {
        GetJobListByPolicyArgs_t args;
        args.archGroupId = 1;
        args.viewInput3 = c.isAged;
        args.viewInput4 = c.level;
        args.viewInput5 = c.begin;
        args.viewInput6 = c.end;
        args.clientIds = c.clients;
        EXPECT_EQ(keys(list(args)), c.policyJobs) << c.name;
        if (!c.globalJobs) continue;
        args.archGroupId = 9;
        EXPECT_EQ(keys(list(args)), c.globalJobs) << c.name << " (global)";
    }
}

// Jobs 11 to 19 on copy 10 of policy 1 have levels 1, 64, 128, 1024, 16384,
// 32768, 2, 256 and 4; job 11 of deployment 3 is an incremental, which does
// not make job 11 of deployment 2 one. Copy 10 is tied to the global policy 9
// too, which lists job 3 of copy 21 besides.
TEST_F(PolicyJobLists, TheLevelSetsHoldEachOfTheirLevelsOfTheJobsOwnDeployment) {
    ASSERT_EQ(catalog.exec("INSERT INTO archCopyToGlobalPolicy (copyId, globalPolicyId) VALUES (10, 9);"
                           "INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate) VALUES"
                           " (11, 2, 500, 1, 1, 1011), (12, 2, 500, 64, 1, 1012), (13, 2, 500, 128, 1, 1013),"
                           " (14, 2, 500, 1024, 1, 1014), (15, 2, 500, 16384, 1, 1015), (16, 2, 500, 32768, 1, 1016),"
                           " (17, 2, 500, 2, 1, 1017), (18, 2, 500, 256, 1, 1018), (19, 2, 500, 4, 1, 1019),"
                           " (11, 3, 500, 2, 1, 1011);"
                           "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, appId,"
                           " status) SELECT jobId, quadrelId, 1, 10, 1, 500, 100 FROM JMBkpStats WHERE jobId > 10"),
              0);
    const struct {
        int64_t level;
        const char* policyJobs;
        const char* globalJobs;
    } cases[] = {
        {1, "2:1 2:1 2:11 2:12 2:13 2:14 2:15 2:16 ", "2:1 2:3 2:11 2:12 2:13 2:14 2:15 2:16 "},
        {2, "2:2 2:17 2:18 3:11 ", "2:2 2:17 2:18 3:11 "},
        {0, "2:1 2:1 2:2 2:11 2:12 2:13 2:14 2:15 2:16 2:17 2:18 2:19 3:11 ",
         "2:1 2:2 2:3 2:11 2:12 2:13 2:14 2:15 2:16 2:17 2:18 2:19 3:11 "},
    };
    for (const auto& c : cases) {
        GetJobListByPolicyArgs_t args;
        args.viewInput3 = 2;
        args.viewInput4 = c.level;
        args.archGroupId = 1;
        EXPECT_EQ(keys(list(args)), c.policyJobs) << c.level;
        args.archGroupId = 9;
        EXPECT_EQ(keys(list(args)), c.globalJobs) << c.level << " (global)";
    }
}

// The view reads its client list with an XML parser: a list it cannot read
// as ids is refused, never pasted into its statement.
TEST_F(PolicyJobLists, ThePolicyViewRefusesAClientListThatIsNotOne) {
    for (const char* document : {"<ClientIdList><Client id=\"5 OR 1=1\"/></ClientIdList>", "5,7", "<Other/>"}) {
        ArchViewJobsByPolicy view(nullptr);
        view.setValues(1, 0, 2, 0, 0, 0, 0, 0, 0, 0, document, 0);
        int state = 0;
        EXPECT_EQ(getNextRow(view, &state, -1, 0), zk::db::DB_BAD_CALL) << document;
    }
}

TEST_F(PolicyJobLists, TheListsHandTheViewsTheLow32BitsTheirDocumentAndZero) {
    zk::test::ProcedureStandIn policyView("archViewJobsByPolicy", &zk::test::recordingBody);
    zk::test::ProcedureStandIn globalView("archViewJobsByGlobalPolicy", &zk::test::recordingBody);
    GetJobListByPolicyArgs_t args;
    args.archGroupId = 1;
    args.viewInput2 = 0x100000002;
    args.viewInput3 = 3, args.viewInput4 = 4, args.viewInput5 = 5, args.viewInput6 = -6;
    args.viewInput7 = 7, args.viewInput8 = 8, args.viewInput9 = 9, args.viewInput12 = 12;
    list(args);
    args.clientIds = {5, 7};
    list(args);
    GetJobListByPolicyRet_t ret;
    ASSERT_EQ(hx.getJobListByGlobalPolicy(&args, &ret), 0);
    EXPECT_EQ(zk::test::g_recordedInputs,
              (std::vector<DBRowValues>{
                  {1LL, 2LL, 3LL, 4LL, 5LL, -6LL, 7LL, 8LL, 9LL, 0LL, std::string(), 12LL},
                  {1LL, 2LL, 3LL, 4LL, 5LL, -6LL, 7LL, 8LL, 9LL, 0LL,
                   std::string("<ClientIdList><Client id=\"5\"/><Client id=\"7\"/></ClientIdList>"), 12LL},
                  {1LL, 2LL, 3LL, 4LL, 5LL, -6LL, 7LL, 8LL, 0LL},
              }));
}

// Policy 9 is global: its list is that of the copies tied to it, named, the
// jobs of a deployment by id and a job's copies by id; copy 20, tied to the
// global policy 8, is not among them. Copy 10 of policy 1 and copy 22 of
// policy 2 (holding job 3 too) are tied to policy 9 here.
TEST_F(PolicyJobLists, AGlobalPolicyListsTheJobsOfTheCopiesTiedToIt) {
    ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (22, 2, 2, 'spare');"
                           "INSERT INTO archCopyToGlobalPolicy (copyId, globalPolicyId) VALUES (20, 8), (10, 9),"
                           " (22, 9);"
                           "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, appId,"
                           " status) VALUES (3, 2, 2, 22, 1, 800, 100)"),
              0);
    for (int flags : {0x100, 0x4000, 0x800000}) {
        catalog.exec("UPDATE archGroup SET flags = " + std::to_string(flags) + " WHERE id = 9");
        GetJobListByPolicyArgs_t args;
        args.archGroupId = 9;
        args.clientIds = {99};  // the global list takes no client filter
        const GetJobListByPolicyRet_t ret = list(args);
        EXPECT_EQ(ret.policyName, "gdp") << flags;
        std::string copies;
        for (const BkpInfoListEl_t& el : ret.jobs)
            copies += std::to_string(el.jobKey.jobId) + " " + el.policyName + "/" + el.copyName + ", ";
        ASSERT_EQ(copies, "1 sp1/primary, 3 sp2/tied, 3 sp2/spare, ") << flags;
        // Job 1 on copy 10 comes whole, without the marks of a policy's own list.
        EXPECT_EQ(numbers(ret.jobs.front()),
                  (std::vector<int64_t>{2, 1, 5, 33, 1, 500, 40,                           // ids
                                        1000, 1100, 3, 14, 1, 15, 16, 17, 18, 19, 20, 0, 21,  // the run
                                        4096, 2048, 300, 1024, 22, 23, 24, 25, 26, 27,        // sizes, counts
                                        2, 9000, 9100,                                        // retention
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))                       // marks
            << flags;
        EXPECT_EQ(texts(ret.jobs.front()), (std::vector<std::string>{"local", "c5", "File System", "bs1", "sub500",
                                                                     "inst40", "none", "admin", "", "sp1", "primary",
                                                                     "", "Client Five"}))
            << flags;
        const BkpInfoListEl_t& el = *std::next(ret.jobs.begin());
        EXPECT_EQ(std::vector<std::string>({el.quadrelName, el.clientName, el.appTypeName, el.backupSetName,
                                            el.instanceName}),
                  (std::vector<std::string>{"local", "c8", "File System", "bs1", "inst40"}));
        EXPECT_EQ(std::vector<int64_t>({el.sizeOnMedia, el.attributes, el.agedTime}),
                  (std::vector<int64_t>{70, 16, 3500}));
        EXPECT_EQ(el.failReason, "media full");
        EXPECT_EQ(std::vector<int64_t>({el.attributesEx, el.flagsCI, el.contentIndexTime, el.snapToTapeStatus,
                                        el.snapDeferredCatalogStatus, el.stubDataSize, el.flagsFLA,
                                        el.indexBackupJob, el.encrypted, el.retainedBy, el.spareValue}),
                  std::vector<int64_t>(11, 0));
        EXPECT_TRUE(el.searchEngine.empty());
    }
    GetJobListByPolicyArgs_t args;
    args.archGroupId = 9;
    GetJobListByPolicyRet_t ret;
    ret.policyName = "caller's";
    ASSERT_EQ(hx.getJobListByGlobalPolicy(&args, &ret), 0);
    EXPECT_EQ(ret.policyName, "caller's") << "the global list reads no policy row";

    // Every other flag leaves a policy to its own view.
    ASSERT_EQ(catalog.exec("UPDATE archGroup SET flags = 0x7F7FBEFF WHERE id = 1"), 0);
    args.archGroupId = 1;
    EXPECT_EQ(keys(list(args)), "2:1 2:1 ");
}

TEST_F(PolicyJobLists, FailuresKeepWhatWasListedAndNameThePolicy) {
    GetJobListByPolicyArgs_t args;
    args.archGroupId = 404;
    GetJobListByPolicyRet_t untouched;
    untouched.policyName = "caller's";
    EXPECT_EQ(hx.getJobListByPolicy(&args, &untouched), 1);
    EXPECT_EQ(untouched.policyName, "caller's");
    EXPECT_TRUE(untouched.jobs.empty());

    // The policy row's fetch, then the view's first row; its second fails.
    args.archGroupId = 1;
    zk::db::faults::injectAfter(Point::Fetch, 2, 2011);
    const GetJobListByPolicyRet_t partial = list(args, 2011);
    EXPECT_EQ(keys(partial), "2:1 ");
    EXPECT_TRUE(log.contains("Error opening getJobListByPolicy for policy [1], error "));

    args.archGroupId = 9;
    zk::db::faults::injectNext(Point::Fetch, 2011);
    GetJobListByPolicyRet_t global;
    EXPECT_EQ(hx.getJobListByGlobalPolicy(&args, &global), 2011);
    EXPECT_TRUE(global.jobs.empty());
    EXPECT_TRUE(log.contains("Error for policy [9], error "));
}

// A policy too wide for its column names no policy: the policy's own list
// answers it unreadable and the global list finds no jobs, never those of
// policy 1 or 9 of the low halves.
TEST_F(PolicyJobLists, APolicyTooWideForItsColumnListsNoJobs) {
    const struct {
        const char* name;
        int64_t archGroupId;
        int (ArchiveManagerHX::*list)(GetJobListByPolicyArgs_t*, GetJobListByPolicyRet_t*);
        int status;
    } cases[] = {
        {"a policy's own list", (int64_t{1} << 32) + 1, &ArchiveManagerHX::getJobListByPolicy, 1},
        {"a global policy's list", (int64_t{1} << 32) + 9, &ArchiveManagerHX::getJobListByGlobalPolicy, 0},
    };
    for (const auto& c : cases) {
        GetJobListByPolicyArgs_t args;
        args.archGroupId = c.archGroupId;
        GetJobListByPolicyRet_t ret;
        ret.policyName = "caller's";
        EXPECT_EQ((hx.*c.list)(&args, &ret), c.status) << c.name;
        EXPECT_TRUE(ret.jobs.empty()) << c.name;
        EXPECT_EQ(ret.policyName, "caller's") << c.name;
    }
}

}  // namespace
