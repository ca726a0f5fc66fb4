// The content-indexing queries of the indexing side: clouds of a subclient,
// policies of a cloud, a backup job's state, the task check, aged files and
// minable jobs, the served ones through post.
#include <string>
#include <vector>

#include "frame/records/InProcessArgs.h"
#include "platform/db/DBProcRegistry.h"
#include "service/snapchecks/ContentIndexMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

// Checks the queries that steer content indexing against one small catalogue which SetUp inserts.
// Clouds of a subclient, aged files and minable jobs are posted as requests, and a sink copies
// each reply into a plain struct for comparison; policies of a cloud, job state and the task check
// are called directly on hx. The first two also have direct forms, which append to the caller's
// list. Tests that replace a catalogue procedure keep the old body and put it back themselves, and
// a fetch fault is armed just before the call it is meant for.
constexpr uint64_t kEngines = 0x0D00010E;
constexpr uint64_t kMinable = 0x0D000150;
constexpr uint64_t kAgedFiles = 0x0D000189;

// Subclient 400 of client 5 (type 29) backs up into policy 10, whose enabled
// backup rule indexes into cloud 7; policy 11 (cloud 7, disabled), 12 (cloud 7,
// operation type 2) and 13 (cloud -3) besides. Cloud 7 is a Solr cloud holding
// aged files 50, 51 and 52; cloud 8 is not. Job 10 has data archive file 100
// on cloud 7 (negative content-indexing time), job 11 only an index file.
class ContentIndexQueriesTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        // Many rows are near misses that only one condition keeps out. Policy 10 has a second rule
        // for cloud 9 with operation type 2, so a query that ignores the type would return 9
        // beside 7. Subclient 402 shares type and policy with 400 but belongs to client 6.
        // Deployment id 3 has number 7, so an id given in place of a number shows.
        sql("INSERT INTO APP_Quadrel (id, number) VALUES (2, 2), (3, 7);"
            "INSERT INTO APP_Application (id, clientId, appTypeId, dataArchGrpID) VALUES"
            " (400, 5, 29, 10), (401, 5, 29, 13), (402, 6, 29, 10);"
            "INSERT INTO archGroup (id, name) VALUES (10, 'p10'), (11, 'p11'), (12, 'p12'), (13, 'p13');"
            "INSERT INTO archContentIndexingRules (archGroupId, enabled, cloudId, operationType) VALUES"
            " (10, 1, 7, 1), (11, 0, 7, 1), (12, 1, 7, 2), (13, 1, -3, 1), (10, 1, 9, 2);"
            "INSERT INTO archContentIndexCloud (cloudId, name, cloudType) VALUES (7, 'solr7', 1), (8, 'other', 2);"
            "INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, jobId, flags, cloudId,"
            " contentIndexTime) VALUES (99, 2, 'index', 10, 400, 2, 10, 0, 0, 0),"
            " (100, 2, 'data', 10, 400, 1, 10, 4, 7, -20), (110, 2, 'index', 10, 400, 2, 11, 0, 0, 0);"
            "INSERT INTO archContentIndexingAged (archFileId, quadrelId, cloudId, appId, pruneType) VALUES"
            " (52, 3, 7, 401, 2), (50, 2, 7, 400, 1), (51, 2, 7, 402, 1), (60, 2, 8, 400, 1);"
            "INSERT INTO TM_Task (taskId, taskType, archGroupId, disabled) VALUES (1, 5, 10, 0), (2, 5, 11, 1)");
    }

    struct Engines {
        // Stays -1 until a reply is read, which keeps a missing reply from looking like success.
        int64_t status = -1;
        std::vector<int64_t> cloudIds;
        bool arrayNull = false;
    };
    // The parameters are 64 bits wide so that a test can send ids that do not fit the columns.
    Engines engines(uint64_t clientId, uint64_t appType, uint64_t appId) {
        Engines answer;
        net.setSink([&answer](uint64_t, uint64_t, const void* data, size_t) {
            const auto& reply = *static_cast<const ZKA_GetContentIndexEnginesResp_t*>(data);
            answer.status = reply.status;
            answer.arrayNull = reply.cloudIds == nullptr;
            // A null array with count 0 is an empty range, so it needs no branch of its own. The
            // elements are widened to 64 bits, where -3 stays -3 only if the reply carries it with
            // its sign.
            answer.cloudIds.assign(reply.cloudIds, reply.cloudIds + reply.count);
        });
        ZKA_GetContentIndexEnginesReq_t request{clientId, appType, appId};
        post(kEngines, request);
        onlyReply<ZKA_GetContentIndexEnginesResp_t>(kEngines + 1);
        net.clearReplies();
        return answer;
    }

    struct AgedFiles {
        int64_t status = -1;
        std::vector<std::vector<int64_t>> files;
        bool arrayNull = false;
    };
    // lastArchiveFileId is the last file of the page before; the answer starts above it, so a
    // caller pages by passing back the highest id it has received.
    AgedFiles agedFiles(uint64_t cloudId, uint64_t lastArchiveFileId, uint64_t maxRows) {
        AgedFiles answer;
        net.setSink([&answer](uint64_t, uint64_t, const void* data, size_t) {
            const auto& reply = *static_cast<const ZKA_GetContentIndexingAgedFilesResp_t*>(data);
            answer.status = reply.status;
            answer.arrayNull = reply.agedFiles == nullptr;
            for (uint32_t i = 0; i < reply.count; ++i) {
                const auto& f = reply.agedFiles[i];
                // The expected rows list their six numbers in this same order, so a change here
                // has to be made there too.
                answer.files.push_back({f.archFileId, f.quadrelNum, f.cloudId, f.clientId, f.appId, f.pruneType});
            }
        });
        ZKA_GetContentIndexingAgedFilesReq_t request{cloudId, lastArchiveFileId, maxRows};
        post(kAgedFiles, request);
        onlyReply<ZKA_GetContentIndexingAgedFilesResp_t>(kAgedFiles + 1);
        net.clearReplies();
        return answer;
    }
};

TEST_F(ContentIndexQueriesTest, CloudsOfASubclientServed) {
    // 5 + 2^32 has 5 as its low half. A lookup that cut the id would find client 5 and return
    // cloud 7, while the expected answer is an empty list with status 0.
    const uint64_t high = 1ull << 32;
    const struct {
        const char* name;
        uint64_t clientId, appType, appId;
        std::vector<int64_t> cloudIds;
    } cases[] = {
        {"backup rule of the subclient's policy", 5, 29, 400, {7}},
        {"client too wide for its column, never client 5", 5 + high, 29, 400, {}},
        {"type too wide for its column, never type 29", 5, 29 + high, 400, {}},
        {"subclient too wide for its column, never subclient 400", 5, 29, 400 + high, {}},
        {"negative cloud id sign-extended", 5, 29, 401, {-3}},
        {"subclient of another client", 5, 29, 402, {}},
        {"no such subclient", 5, 29, 499, {}},
    };
    for (const auto& c : cases) {
        const Engines answer = engines(c.clientId, c.appType, c.appId);
        EXPECT_EQ(answer.status, 0) << c.name;
        EXPECT_EQ(answer.cloudIds, c.cloudIds) << c.name;
        EXPECT_EQ(answer.arrayNull, c.cloudIds.empty()) << c.name;
    }
    // Armed after the loop, so that it meets the call below and not one of the cases.
    injectFetchFault();
    const Engines failed = engines(5, 29, 400);
    EXPECT_EQ(failed.status, 2);
    EXPECT_TRUE(failed.arrayNull);
    EXPECT_TRUE(capture.contains("clientId [5] appType [29] appId [400]: ["));

    // Diagnostics are on around the one call whose success line is looked for below.
    diagnostics("1");
    EXPECT_EQ(engines(5, 29, 401).cloudIds, std::vector<int64_t>{-3});
    diagnostics("0");
    EXPECT_TRUE(capture.contains("Succeeded for clientId [5] appType [29] appId [401]"));
}

// Rows that only one condition keeps out: subclient 403 of policy 11 (its
// rule disabled), a subclient asked for under another application type, the job's data
// file in deployment 3 and its second data file (a higher id) with other
// state, and policy 12's enabled task of another type.
TEST_F(ContentIndexQueriesTest, EachConditionDecidesCloudsJobStateAndTask) {
    // File 98 sorts below the expected file 100 and file 101 above it. Losing the deployment
    // condition or picking the highest id would therefore show as flags 8 or 16 instead of 4.
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, dataArchGrpID) VALUES (403, 5, 29, 11);"
        "INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, jobId, flags, cloudId,"
        " contentIndexTime) VALUES (98, 3, 'data', 10, 400, 1, 10, 8, 8, 5), (101, 2, 'data', 10, 400, 1, 10, 16, 8, 6);"
        "INSERT INTO TM_Task (taskId, taskType, archGroupId, disabled) VALUES (3, 4, 12, 0)");
    EXPECT_EQ(engines(5, 29, 400).cloudIds, std::vector<int64_t>({7}));
    EXPECT_EQ(engines(5, 28, 400).cloudIds, std::vector<int64_t>());
    EXPECT_EQ(engines(5, 29, 403).cloudIds, std::vector<int64_t>());

    GetBackupContentIndexInfoArgs_t args{10, 2};
    GetBackupContentIndexInfoRet_t info;
    EXPECT_EQ(hx.getBackupContentIndexInfo(&args, &info), 0);
    EXPECT_EQ(std::vector<int64_t>({info.CIFlags, info.CITime, info.cloudId}), std::vector<int64_t>({4, -20, 7}));
    EXPECT_EQ(info.cloudName, "solr7");

    // Starts as true, so the false below must have been written by the call.
    bool needsToRun = true;
    EXPECT_EQ(hx.doesContentIndexingTaskNeedToRun(12, needsToRun), 0);
    EXPECT_FALSE(needsToRun);
}

// The in-process forms append to what the caller's list holds.
TEST_F(ContentIndexQueriesTest, CloudsAndPoliciesInProcess) {
    GetContentIndexEngineListArgs_t engineArgs{5, 29, 400};
    GetContentIndexEngineListRet_t clouds;
    // The entry already present makes appending visible: a call that cleared the list first would
    // leave only 7.
    clouds.cloudIds = {1};
    EXPECT_EQ(hx.getContentIndexEngineList(&engineArgs, &clouds), 0);
    EXPECT_EQ(clouds.cloudIds, std::vector<int32_t>({1, 7}));

    GetArchGroupListByCloudIdArgs_t policyArgs{7};
    GetArchGroupListByCloudIdRet_t policies;
    EXPECT_EQ(hx.getArchGroupListByCloudId(&policyArgs, &policies), 0);
    // Policies 11, 12 and 13 each miss by one condition: a disabled rule, operation type 2, and
    // cloud -3.
    EXPECT_EQ(policies.archGroupIds, std::vector<int32_t>({10}));
    // This rule is inserted after policy 10's but its policy is expected first, so the answer is
    // ordered by policy id. The list is cleared before the second call because the call appends.
    sql("INSERT INTO archContentIndexingRules (archGroupId, enabled, cloudId, operationType) VALUES (1, 1, 7, 1)");
    policies.archGroupIds.clear();
    EXPECT_EQ(hx.getArchGroupListByCloudId(&policyArgs, &policies), 0);
    EXPECT_EQ(policies.archGroupIds, std::vector<int32_t>({1, 10}));

    injectFetchFault();
    EXPECT_EQ(hx.getArchGroupListByCloudId(&policyArgs, &policies), 2);
    EXPECT_TRUE(capture.contains("cloudId [7]: ["));
}

TEST_F(ContentIndexQueriesTest, BackupJobState) {
    // The arguments are the job and its deployment. Job 10 also owns index file 99, which has a
    // lower id and zeros in these columns, so 4, -20 and 7 can only come from data file 100. The
    // name solr7 comes from the cloud's own row.
    GetBackupContentIndexInfoArgs_t args{10, 2};
    GetBackupContentIndexInfoRet_t info;
    EXPECT_EQ(hx.getBackupContentIndexInfo(&args, &info), 0);
    EXPECT_EQ(info.CIFlags, 4);
    EXPECT_EQ(info.CITime, -20);
    EXPECT_EQ(info.cloudId, 7);
    EXPECT_EQ(info.cloudName, "solr7");

    GetBackupContentIndexInfoArgs_t indexOnly{11, 2};
    GetBackupContentIndexInfoRet_t untouched;
    untouched.cloudName = "kept";
    // A job without a data file answers 1, apart from the 2 of a database error, and the caller's
    // struct keeps what it held.
    EXPECT_EQ(hx.getBackupContentIndexInfo(&indexOnly, &untouched), 1);
    EXPECT_EQ(untouched.cloudName, "kept");
    EXPECT_TRUE(capture.contains("Data archive file for jobId [11] quadrelId [2] was not found"));

    injectFetchFault();
    EXPECT_EQ(hx.getBackupContentIndexInfo(&args, &untouched), 2);
    EXPECT_TRUE(capture.contains("jobId [10] quadrelId [2]: ["));
}

TEST_F(ContentIndexQueriesTest, TaskCheck) {
    const struct {
        const char* name;
        long long id;
        bool needsToRun;
    } cases[] = {
        {"enabled task", 10, true},
        {"disabled task", 11, false},
        {"no task", 12, false},
        {"an id too wide for its column, never task 10", 10 + (1LL << 32), false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so a call that leaves the flag alone fails
        // the case.
        bool needsToRun = !c.needsToRun;
        EXPECT_EQ(hx.doesContentIndexingTaskNeedToRun(c.id, needsToRun), 0) << c.name;
        EXPECT_EQ(needsToRun, c.needsToRun) << c.name;
    }
    const zk::db::ProcBody own = zk::db::replaceProcedure("archRunnableCITaskPresent", [](zk::db::ProcCall& call) {
        call.yield({zk::db::DBValue(5LL)});
        return 0;
    });
    bool needsToRun = false;
    EXPECT_EQ(hx.doesContentIndexingTaskNeedToRun(12, needsToRun), 0);
    EXPECT_TRUE(needsToRun);
    zk::db::replaceProcedure("archRunnableCITaskPresent", [](zk::db::ProcCall&) { return 0; });
    EXPECT_EQ(hx.doesContentIndexingTaskNeedToRun(10, needsToRun), 0);
    EXPECT_FALSE(needsToRun);
    // The fault check below is meant for the catalogue's own procedure, so it goes back first. A
    // failed EXPECT does not leave the test, so this line is still reached.
    zk::db::replaceProcedure("archRunnableCITaskPresent", own);

    needsToRun = true;
    injectFetchFault();
    // This call reports a failed fetch as the event id made from 2, not as the plain 2 of the
    // other direct calls. It also clears the flag, which was set to true just before.
    EXPECT_EQ(hx.doesContentIndexingTaskNeedToRun(10, needsToRun), ArchBaseError::getEventID(2));
    EXPECT_FALSE(needsToRun);
}

// File 53's deployment and subclient are gone: it is served with 0 for both.
TEST_F(ContentIndexQueriesTest, AgedFilesServed) {
    sql("INSERT INTO archContentIndexingAged (archFileId, quadrelId, cloudId, appId, pruneType) VALUES (53, 4, 7, 499, 1)");
    // File 52 lies in deployment id 3 and is expected with 7, the deployment's number. The client
    // is not in the aged row either; it comes from the subclient, as with client 6 for subclient
    // 402.
    const std::vector<int64_t> f50{50, 2, 7, 5, 400, 1}, f51{51, 2, 7, 6, 402, 1}, f52{52, 7, 7, 5, 401, 2},
        f53{53, 0, 7, 0, 499, 1};
    // The second page passes 51, the last id of the first, and begins with 52, so the bound is
    // exclusive. In the last two cases a cut to 32 bits would show: 50 + 2^32 would return files
    // 51 and 52, and 1 + 2^32 rows would return file 50 alone.
    const struct {
        const char* name;
        uint64_t cloudId, last, maxRows;
        std::vector<std::vector<int64_t>> files;
    } pages[] = {
        {"first page", 7, 0, 2, {f50, f51}},
        {"next page", 7, 51, 2, {f52, f53}},
        {"past the end", 7, 53, 2, {}},
        // no archive file id lies above one too wide for its column, never above 50
        {"last id too wide for its column", 7, 50 + (1ull << 32), 2, {}},
        {"page larger than the input holds", 7, 0, 1 + (1ull << 32), {f50, f51, f52, f53}},
    };
    for (const auto& p : pages) {
        const AgedFiles answer = agedFiles(p.cloudId, p.last, p.maxRows);
        EXPECT_EQ(answer.status, 0) << p.name;
        EXPECT_EQ(answer.files, p.files) << p.name;
        EXPECT_EQ(answer.arrayNull, p.files.empty()) << p.name;
    }

    // Starting above 50 with room for 3 rows takes exactly the rest of cloud 7's files, and the
    // count of 3 appears in both closing log lines.
    diagnostics("1");
    EXPECT_EQ(agedFiles(7, 50, 3).files, (std::vector<std::vector<int64_t>>{f51, f52, f53}));
    diagnostics("0");
    EXPECT_TRUE(capture.contains("Req received. cloudId: [7] lastArchiveFileId: [50], MaxRows: [3]"));
    EXPECT_TRUE(capture.contains("Exiting with success, found information for [3] archfiles"));
    EXPECT_TRUE(capture.contains("getContentIndexingAgedFiles received data for [3] archfiles from db"));
}

TEST_F(ContentIndexQueriesTest, AgedFilesRefused) {
    // A row with file id 0 and deployment 0 says that the cloud is not a Solr cloud. Here it
    // follows two ordinary rows, so the reply has to drop rows already collected.
    const zk::db::ProcBody twoThenMarker = [](zk::db::ProcCall& call) {
        call.yield({zk::db::DBValue(50LL), 2LL, 7LL, 5LL, 400LL, 1LL});
        call.yield({zk::db::DBValue(51LL), 2LL, 7LL, 5LL, 400LL, 1LL});
        call.yield({zk::db::DBValue(0LL), 0LL, 7LL, 0LL, 0LL, 0LL});
        return 0;
    };
    // Each refusal expects its status, its log line and a null array. 4294967303 in the third case
    // is 7 + 2^32, logged at full width.
    const struct {
        const char* name;
        uint64_t cloudId;
        const char* setup;           // SQL run first, or null
        zk::db::ProcBody body;       // null: the catalogue's own
        bool fault;
        int64_t status;
        const char* line;
    } cases[] = {
        {"not a Solr cloud", 8, nullptr, nullptr, false, 2, "The CloudId [8] does not belong to a Solr cloud"},
        {"unknown cloud", 9, nullptr, nullptr, false, 2, "The CloudId [9] does not belong to a Solr cloud"},
        {"cloud too wide for its column, never cloud 7", 7 + (1ull << 32), nullptr, nullptr, false, 2,
         "The CloudId [4294967303] does not belong to a Solr cloud"},
        {"marker after rows", 7, nullptr, twoThenMarker, false, 2, "The CloudId [7] does not belong to a Solr cloud"},
        {"data aging off", 7, "INSERT INTO NBGlobalParam (name, value) VALUES ('DisableDataAging', '1')", nullptr,
         false, 20134,
         "Erroring out for getting aged CI files since Data Aging activity is disabled ... Cloud Id [7]."},
        {"database error", 7, nullptr, nullptr, true, 2, "[injected fault at fetch]"},
    };
    for (const auto& c : cases) {
        // Lines of earlier cases would otherwise satisfy the search below, which looks through all
        // captured text.
        capture.clear();
        if (c.setup) sql(c.setup);
        // Stays null for a case without a body, so the restore below touches only a procedure that
        // was replaced.
        const zk::db::ProcBody own =
            c.body ? zk::db::replaceProcedure("archGetContentIndexingAgedFiles", c.body) : nullptr;
        if (c.fault) injectFetchFault();
        const AgedFiles answer = agedFiles(c.cloudId, 0, 10);
        // Restored before the checks and within the same round, so the next case runs on the
        // catalogue's procedure again.
        if (own) zk::db::replaceProcedure("archGetContentIndexingAgedFiles", own);
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_TRUE(answer.files.empty()) << c.name;
        EXPECT_TRUE(answer.arrayNull) << c.name;
        EXPECT_TRUE(capture.contains(c.line)) << c.name;
    }
    // The in-process form keeps the rows it appended before the marker.
    const zk::db::ProcBody own = zk::db::replaceProcedure("archGetContentIndexingAgedFiles", twoThenMarker);
    // The row that switched data aging off is still in the table from its case above and would
    // bring that refusal here instead of the marker's.
    sql("DELETE FROM NBGlobalParam");
    std::vector<ZKA_ContentIndexingAgedFileInfo_t> files;
    ZKA_GetContentIndexingAgedFilesReq_t request{7, 0, 10};
    // The status is the same 2 as in the served form, but the two rows before the marker stay in
    // the caller's list. A caller must therefore look at the status before using the list.
    EXPECT_EQ(hx.getContentIndexingAgedFiles(&request, files), 2);
    EXPECT_EQ(files.size(), 2u);
    zk::db::replaceProcedure("archGetContentIndexingAgedFiles", own);
}

TEST_F(ContentIndexQueriesTest, MinableJobsServed) {
    // Job 32 has another mining status and job 33 another application, so 900 should get only 30
    // and 31. Job 31 is inserted first, which makes the ascending order in the answer visible.
    sql("INSERT INTO archMiningPickedJobs (miningAppId, jobId, quadrelId, miningStatus) VALUES"
        " (900, 31, 3, 0), (900, 30, 2, 0), (900, 32, 2, 1), (901, 33, 2, 0)");
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    zk::settings::resetOnceValues();
    struct Answer {
        ZKA_GetMinableJobListResp_t reply;
        std::vector<std::pair<int64_t, int64_t>> jobs;
    };
    auto minable = [this](int32_t miningAppId) {
        Answer answer{};
        net.setSink([&answer](uint64_t, uint64_t, const void* data, size_t) {
            // This copies the struct with its jobs pointer, not the array behind it. The pairs are
            // therefore taken here, while the reply is at hand, and the pointer is later only
            // compared with null.
            answer.reply = *static_cast<const ZKA_GetMinableJobListResp_t*>(data);
            for (uint32_t i = 0; i < answer.reply.count; ++i)
                answer.jobs.emplace_back(answer.reply.jobs[i].jobId, answer.reply.jobs[i].quadrelId);
        });
        ZKA_GetMinableJobListReq_t request{77, miningAppId};
        post(kMinable, request);
        onlyReply<ZKA_GetMinableJobListResp_t>(kMinable + 1);
        net.clearReplies();
        return answer;
    };
    const Answer picked = minable(900);
    EXPECT_EQ(picked.reply.status, 0);
    EXPECT_EQ(picked.jobs, (std::vector<std::pair<int64_t, int64_t>>{{30, 2}, {31, 3}}));
    // The OR of both reserved words is zero only if each of them is zero.
    EXPECT_EQ(picked.reply.reserved1 | picked.reply.reserved2, 0u);
    EXPECT_TRUE(capture.contains("Return jobs [30, 31] for miningAppId [900]"));

    EXPECT_EQ(minable(902).jobs.size(), 0u);
    injectFetchFault();
    const Answer failed = minable(900);
    // A failed fetch gives -1 here, where the other two served queries of these tests give 2.
    EXPECT_EQ(failed.reply.status, -1);
    EXPECT_EQ(failed.reply.count, 0u);
    EXPECT_EQ(failed.reply.jobs, nullptr);
    EXPECT_EQ(failed.reply.reserved1 | failed.reply.reserved2, 0u);
}

}  // namespace
