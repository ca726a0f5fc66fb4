// The job lists served through post: the archive file names of a job, the
// jobs of a subclient and the jobs of an instance.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame/records/InProcessArgs.h"
#include "platform/db/DBProcRegistry.h"
#include "service/joblookups/JobLookupsMsgs.h"
#include "tests/service/joblookups/JobFixture.h"

namespace {

// Sends list requests to the service over the fixture's catalogue and compares the copied replies
// with lists worked out by hand. The list helpers share one path: install a sink that copies the
// entries while the reply is delivered, send the request, then check that exactly one reply with
// the expected code arrived and clear it, so that requests can follow one another within a test.
// Larger tests first add rows through sql or arm a fetch fault, then run tables of named requests.
// In these replies status 0 goes with a filled list, 1 with an empty one, 2 with a failure and 75
// with a refused instance number.
constexpr uint64_t kNamesOfJob = 0x0D0000C1;
constexpr uint64_t kJobsOfSubclient = 0x0D0000D8;
constexpr uint64_t kJobsOfInstance = 0x0D00012D;

// A reply copied out of the service's memory, so it can be compared after the reply itself is
// gone.
template <class Entry>
struct Listing {
    // Stays at -1 when no reply of the expected size arrives, which keeps a missing reply apart
    // from status 0.
    int64_t status = -1;
    std::vector<Entry> entries;
};

// Each helper installs its own sink before it sends, because the sink writes into that helper's
// local listing.
class JobListsTest : public jobtest::JobLookupsTest {
protected:
    // Reads a list reply {count, entries, status} while its entries are valid.
    template <class Resp, class Entry, class Keep>
    void listInto(Listing<Entry>& listing, Keep keep) {
        // The listing is captured by reference and filled during delivery; keep turns one wire
        // entry into an owned value. A reply of another size is ignored rather than read as Resp,
        // so the listing then keeps status -1 and no entries.
        net.setSink([&listing, keep](uint64_t, uint64_t, const void* data, size_t size) {
            if (size != sizeof(Resp)) return;
            const auto& reply = *static_cast<const Resp*>(data);
            listing.status = static_cast<int64_t>(reply.status);
            for (uint32_t i = 0; i < reply.count; ++i) listing.entries.push_back(keep(reply.entries[i]));
        });
    }

    // Goes through session.post with a hand-made buffer instead of the post helper, because the
    // request's length is not the size of a C++ struct. The reply code is 0x0D00007D here, not the
    // request code plus one as for the other two lists.
    Listing<std::string> namesOf(uint64_t jobId, int32_t quadrelId) {
        Listing<std::string> listing;
        listInto<ZKA_GetAfileNameListByJobResp_t>(listing,
                                                  [](const NameStringMsg_t& e) { return std::string(e.name); });
        // The fields fill 8 + 4 = 12 bytes, but the struct is padded to a multiple of 8, so sizeof
        // would give 16. The lengths in the buffer are therefore written out as 12.
        struct {
            uint64_t jobId;
            int32_t quadrelId;
        } request{jobId, quadrelId};
        zksDatabuf buffer{12, 12, 0, &request};
        session.post(kNamesOfJob, 0, &buffer);
        EXPECT_EQ(onlyReplyCode(), 0x0D00007Du);
        return listing;
    }

    // Each entry comes back as {job, deployment}, job first; jobsOfInstance puts the deployment
    // first.
    Listing<std::vector<uint64_t>> jobsOfSubclient(uint64_t appId) {
        Listing<std::vector<uint64_t>> listing;
        listInto<ZKA_GetJobListByAppId60Resp_t>(listing, [](const JobOfAppMsg_t& e) {
            return std::vector<uint64_t>{e.jobId, e.quadrelId};
        });
        ZKA_GetJobListByAppId60Req_t request{appId};
        post(kJobsOfSubclient, request);
        EXPECT_EQ(onlyReplyCode(), kJobsOfSubclient + 1);
        return listing;
    }

    // Flattens each entry into seven signed words, so that a whole row can be compared at once and
    // a mismatch prints every field. Tests index into this order: word 0 is the deployment and
    // word 1 the job.
    Listing<std::vector<int64_t>> jobsOfInstance(const ZKA_GetJobListByInstanceId80Req_t& request) {
        Listing<std::vector<int64_t>> listing;
        listInto<ZKA_GetJobListByInstanceId80Resp_t>(listing, [](const JobOfInstanceMsg_t& e) {
            return std::vector<int64_t>{int64_t(e.quadrelId),        int64_t(e.jobId),        int64_t(e.appId),
                                        int64_t(e.jobReferenceTime), int64_t(e.isSnapBackup), int64_t(e.snapStatus),
                                        int64_t(e.matStatus)};
        });
        ZKA_GetJobListByInstanceId80Req_t copy = request;
        post(kJobsOfInstance, copy);
        EXPECT_EQ(onlyReplyCode(), kJobsOfInstance + 1);
        return listing;
    }

    // Expects exactly one reply, returns its code and empties the reply list, without which the
    // next request in the same test would count two. With no reply it returns 0 instead of
    // indexing an empty list, and the caller's comparison of the code then fails as well.
    uint64_t onlyReplyCode() {
        EXPECT_EQ(net.replies().size(), 1u);
        const uint64_t code = net.replies().empty() ? 0 : net.replies()[0].code;
        net.clearReplies();
        return code;
    }
};

// {instanceId, showNonSnapshotBackupsOnly, includeAgedData, quadrelNumber, quadrelId, jobId, includeRunningJobs}
ZKA_GetJobListByInstanceId80Req_t instanceRequest(uint64_t instanceId, uint64_t filter = 0, uint64_t running = 0) {
    // Names no job and no deployment, so the request covers the whole instance. The filter goes
    // into the second word: 0 keeps every kind of job, 1 drops snapshot jobs that are not
    // materialised, 2 keeps snapshot jobs only.
    return {instanceId, filter, 0, 0, 0, 0, running};
}
// The parameters run job, deployment id, deployment number, while the request stores them the
// other way round: number, id, job. Callers give either the id or the number and leave the other
// 0.
ZKA_GetJobListByInstanceId80Req_t jobRequest(uint64_t instanceId, uint64_t jobId, uint64_t quadrelId,
                                             uint64_t quadrelNumber) {
    return {instanceId, 0, 0, quadrelNumber, quadrelId, jobId, 0};
}

// Relies on word 1 of a jobsOfInstance entry being the job id; it does not suit the {job,
// deployment} pairs of jobsOfSubclient.
std::vector<int64_t> jobIdsOf(const Listing<std::vector<int64_t>>& listing) {
    std::vector<int64_t> ids;
    for (const auto& entry : listing.entries) ids.push_back(entry[1]);
    return ids;
}

TEST_F(JobListsTest, NamesOfAJobAreDistinctAndAscending) {
    // Job 10 has three valid files in deployment 2: 100 'data', 101 'index' and 102 'data'. The
    // repeated name is listed once, and the total in the log counts the two names, not the three
    // files.
    const auto listing = namesOf(10, 2);
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.entries, (std::vector<std::string>{"data", "index"}));
    EXPECT_TRUE(capture.contains("Total [2] archive file names found for job [10]"));

    const auto other = namesOf(12, 3);  // the job's archive files of another deployment only
    EXPECT_EQ(other.entries, (std::vector<std::string>{"other deployment"}));
    // The request's job word is read whole: too wide for its column, it names
    // no job, never job 10 of its low half.
    EXPECT_TRUE(namesOf((7ull << 32) | 10, 2).entries.empty());
}

// Each request names a job, subclient, instance or deployment of the fixture
// in its low 32 bits: an id too wide for its column lists nothing.
TEST_F(JobListsTest, IdsTooWideForTheirColumnsListNothing) {
    // Bit 32 is the first one outside a 32-bit column. Setting it leaves the low half a valid id,
    // so a lookup that cut the value down would find the real row and return a filled list.
    constexpr uint64_t kHigh = uint64_t{1} << 32;
    // Calls the session method directly with a 64-bit job id, so that the check covers callers
    // that do not come through post.
    const auto namesFromAnInProcessCaller = [&](int64_t jobId) {
        Listing<std::string> listing;
        listInto<ZKA_GetAfileNameListByJobResp_t>(listing,
                                                  [](const NameStringMsg_t& e) { return std::string(e.name); });
        GetAfileNameListByJobArgsHX_t args{jobId, 2};
        session.getArchFileNameListByJob(&args);
        EXPECT_EQ(onlyReplyCode(), 0x0D00007Du);
        return listing.entries.size();
    };
    // Shows that the lambda does list two names for the plain id; otherwise an empty result in the
    // table could come from a broken helper.
    ASSERT_EQ(namesFromAnInProcessCaller(10), 2u);
    // The requests are wrapped in functions so that each one runs inside the loop, one at a time,
    // and a failure is reported under its own label.
    const std::pair<const char*, std::function<size_t()>> lists[] = {
        {"names of job 10", [&] { return namesFromAnInProcessCaller(static_cast<int64_t>(kHigh | 10)); }},
        {"jobs of subclient 400", [&] { return jobsOfSubclient(kHigh | 400).entries.size(); }},
        {"jobs of instance 40", [&] { return jobsOfInstance(instanceRequest(kHigh | 40)).entries.size(); }},
        {"job 10", [&] { return jobsOfInstance(jobRequest(40, kHigh | 10, 2, 0)).entries.size(); }},
        {"job 10 of deployment 2", [&] { return jobsOfInstance(jobRequest(40, 10, kHigh | 2, 0)).entries.size(); }},
        {"job 18 of deployment number 7",
         [&] { return jobsOfInstance(jobRequest(0, 18, 0, kHigh | 7)).entries.size(); }},
    };
    for (const auto& [what, count] : lists) EXPECT_EQ(count(), 0u) << what;
}

TEST_F(JobListsTest, JobsOfASubclientByDeploymentThenJobDescending) {
    // The list follows the archive files, not the job statistics: job 9 appears through its
    // invalid file 99 alone and job 20 while still running, whereas jobs 16 to 19 have no files
    // and are absent. Job 12 appears twice because file 122 belongs to deployment 3. Deployments
    // descend first, so {12, 3} precedes {20, 2}.
    const auto listing = jobsOfSubclient(400);
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.entries,
              (std::vector<std::vector<uint64_t>>{{12, 3}, {20, 2}, {14, 2}, {12, 2}, {10, 2}, {9, 2}}));
    EXPECT_TRUE(capture.contains("Total [6] backup jobs found for appId [400]"));
}

TEST_F(JobListsTest, EmptyAndFailedListsOfJobsAndNames) {
    // 99 is the id of an archive file, not of a job, so no name qualifies. An empty result is
    // reported as status 1 and a failed fetch as 2, each with its own log line.
    const auto noNames = namesOf(99, 2);
    EXPECT_EQ(noNames.status, 1);
    EXPECT_TRUE(noNames.entries.empty());
    EXPECT_TRUE(capture.contains("No qualified archive file found for job [99]"));
    const auto noJobs = jobsOfSubclient(999);
    EXPECT_EQ(noJobs.status, 1);
    EXPECT_TRUE(capture.contains("No qualified backup job found for appId [999]"));

    // The fault is armed straight before the request it is meant for. Job 10 and subclient 400
    // both have rows, so status 2 and the empty lists can only come from the fault.
    injectFetchFault();
    const auto namesFailed = namesOf(10, 2);
    EXPECT_EQ(namesFailed.status, 2);
    EXPECT_TRUE(namesFailed.entries.empty());
    EXPECT_TRUE(capture.contains("Failed to find archive file for job [10]"));
    injectFetchFault();
    const auto jobsFailed = jobsOfSubclient(400);
    EXPECT_EQ(jobsFailed.status, 2);
    EXPECT_TRUE(jobsFailed.entries.empty());
    EXPECT_TRUE(capture.contains("Failed to find backup jobs for appId [400]"));
}

// Entry words: deployment, job, subclient, reference time, snapshot mark,
// snapshot status (a snapshot job) or index mark (any other), materialisation.
TEST_F(JobListsTest, JobsOfAnInstanceNewestReferenceFirst) {
    // Of the other jobs in instance 40, 14 and 30 have no data row, 16 failed, 17 has data status
    // 101, 20 is still running and 18 belongs to deployment 3 of type 2. Job 19 is listed although
    // its data is aged.
    const auto listing = jobsOfInstance(instanceRequest(40));
    EXPECT_EQ(listing.status, 0);
    // The reference time is the index file's time where there is one and the start time otherwise:
    // job 12 started at 2000 but shows 2001 from index 121, while job 19 has no index and keeps
    // 3200 with index mark 0.
    EXPECT_EQ(listing.entries, (std::vector<std::vector<int64_t>>{{2, 19, 400, 3200, 0, 0, 0},
                                                                  {2, 15, 401, 2600, 1, 100, 101},
                                                                  {2, 13, 401, 2500, 1, 100, 100},
                                                                  {2, 12, 400, 2001, 0, 1, 0},
                                                                  {2, 10, 400, 1001, 0, 1, 0}}));
    EXPECT_TRUE(capture.contains("Total [5] backup jobs found for instanceId [40]"));
}

TEST_F(JobListsTest, FiltersAndSingleJobsOfAnInstance) {
    // Job 20 is placed by its index time 2900, between 19 at 3200 and 15 at 2600. Filter 1 drops
    // 15, whose materialisation is 101, but keeps 13 with 100.
    const struct {
        const char* name;
        ZKA_GetJobListByInstanceId80Req_t request;
        std::vector<int64_t> jobs;
    } cases[] = {
        {"running jobs once they have an index", instanceRequest(40, 0, 1), {19, 20, 15, 13, 12, 10}},
        {"snapshot jobs on media only", instanceRequest(40, 1), {19, 13, 12, 10}},
        {"snapshot jobs only", instanceRequest(40, 2), {15, 13}},
        {"one job by deployment id", jobRequest(40, 10, 2, 0), {10}},
        {"one job of another deployment type by number", jobRequest(0, 18, 0, 7), {18}},
        {"instance 0 with a job", jobRequest(0, 13, 0, 2), {13}},
    };
    for (const auto& c : cases) {
        const auto listing = jobsOfInstance(c.request);
        EXPECT_EQ(listing.status, 0) << c.name;
        EXPECT_EQ(jobIdsOf(listing), c.jobs) << c.name;
    }
    // Job 18 is missing from the list of the whole instance and comes out only when it is named
    // together with its deployment.
    const auto other = jobsOfInstance(jobRequest(0, 18, 0, 7));
    ASSERT_EQ(other.entries.size(), 1u);
    EXPECT_EQ(other.entries[0], (std::vector<int64_t>{3, 18, 400, 2700, 0, 0, 0}));  // no index: the start time
}

// Rows of the same job id on another deployment, invalid files and log
// indexes: job 12 and 14 of deployment 3 have data on the copy, and job 18 of
// deployment 2 is of instance 42; job 15 of deployment 3 is materialised.
// Job 10 has a log index (type 6) at 1005, an invalid index at 1009 and its
// id's index on deployment 3 at 1008. Of the running jobs of 400, 21 has a
// log index, 22 an invalid index only and 23 an index of deployment 3 only.
// Job 24 runs on deployments 2 and 4, on 4 for another subclient, and only
// deployment 4's has an index.
TEST_F(JobListsTest, InstanceListKeepsEachJobToItsDeploymentAndValidIndexes) {
    // Job 24 must stay out of the running list: its row on deployment 2 belongs to subclient 400
    // but has no index there, and the row that has index 240 belongs to subclient 999. Joining on
    // the job id alone would combine the two.
    sql("INSERT INTO APP_Quadrel (id, number, type) VALUES (4, 9, 0);"
        "INSERT INTO JMJobInfo (jobId, quadrelId, jobStartTime, opType) VALUES (24, 2, 2880, 4), (24, 4, 2890, 4);"
        "INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId) VALUES (24, 2, 400), (24, 4, 999);"
        "INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, backupLevel,"
        " isValid) VALUES (240, 4, 'running index of deployment 4', 10, 999, 2, 2990, 24, 2, 1)");
    // Snapshot rows that give no status: job 12 is no snapshot, and snapshot 29
    // has its row on another archive group than its data.
    sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate, servEndDate, opType,"
        " dataStatus) VALUES (12, 3, 400, 2, 1, 2002, 2100, 4, 0), (18, 2, 420, 1, 1, 2800, 2900, 4, 0),"
        " (29, 2, 401, 1, 1, 2400, 2450, 59, 0);"
        "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, status) VALUES"
        " (14, 3, 10, 101, 100), (12, 3, 10, 101, 100), (18, 2, 10, 101, 100),"
        " (29, 2, 10, 101, 100);"
        "INSERT INTO JMJobSnapshotStats (jobId, quadrelId, archGrpId, materializationStatus) VALUES (15, 3, 10, 100),"
        " (12, 2, 10, 100), (29, 2, 11, 100);"
        "INSERT INTO JMJobInfo (jobId, quadrelId, jobStartTime, opType) VALUES (21, 2, 2850, 4), (22, 2, 2860, 4),"
        " (23, 2, 2870, 4);"
        "INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId) VALUES (21, 2, 400), (22, 2, 400), (23, 2, 400);"
        "INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, backupLevel,"
        " isValid) VALUES (103, 2, 'log index', 10, 400, 6, 1005, 10, 1, 1),"
        " (104, 2, 'invalid index', 10, 400, 2, 1009, 10, 1, 0), (105, 3, 'other index', 10, 400, 2, 1008, 10, 1, 1),"
        " (210, 2, 'running log index', 10, 400, 6, 2950, 21, 2, 1),"
        " (220, 2, 'invalid running index', 10, 400, 2, 2960, 22, 2, 0),"
        " (230, 3, 'running index elsewhere', 10, 400, 2, 2970, 23, 2, 1)");
    // Running jobs: 25 and 26 snapshots of both kinds, 27 of a subclient outside
    // the instance, 28 with a data file only, and job 20 once more in
    // deployment 5, whose type 1 is no remote one.
    sql("INSERT INTO APP_Quadrel (id, number, type) VALUES (5, 11, 1);"
        "INSERT INTO JMJobInfo (jobId, quadrelId, jobStartTime, opType) VALUES (25, 2, 2875, 59),"
        " (26, 2, 2876, 65), (27, 2, 2877, 4), (28, 2, 2878, 4), (20, 5, 2810, 4);"
        "INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId) VALUES (25, 2, 400), (26, 2, 401),"
        " (27, 2, 999), (28, 2, 400), (20, 5, 400);"
        "INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, backupLevel,"
        " isValid) VALUES (250, 2, 'snap index', 10, 400, 2, 2975, 25, 2, 1),"
        " (260, 2, 'snap log index', 10, 401, 6, 2976, 26, 2, 1), (270, 2, 'outside', 10, 999, 2, 2977, 27, 2, 1),"
        " (280, 2, 'running data', 10, 400, 1, 2978, 28, 2, 1), (201, 5, 'index in 5', 10, 400, 2, 2910, 20, 2, 1)");
    // None of the running jobs added above may show here, since this request leaves
    // includeRunningJobs at 0.
    const auto listing = jobsOfInstance(instanceRequest(40));
    // Job 10 takes 1005 from its log index, the latest valid one of its own deployment; 1009 is
    // invalid and 1008 is on deployment 3. Job 15 keeps 101 despite the 100 on deployment 3. Jobs
    // 29 and 12 show materialisation 0, the one for its differing archive group, the other for
    // being no snapshot.
    EXPECT_EQ(listing.entries, (std::vector<std::vector<int64_t>>{{2, 19, 400, 3200, 0, 0, 0},
                                                                  {2, 15, 401, 2600, 1, 100, 101},
                                                                  {2, 13, 401, 2500, 1, 100, 100},
                                                                  {2, 29, 401, 2400, 1, 100, 0},
                                                                  {2, 12, 400, 2001, 0, 1, 0},
                                                                  {2, 10, 400, 1005, 0, 1, 0}}));
    // The running list leaves out 22 (invalid index), 23 and 24 (index on another deployment), 27
    // (subclient outside the instance) and 28 (data file only). Job 20 appears twice, once for
    // deployment 5 and once for 2. The two requests for job 18 mean different jobs: number 7 is
    // deployment 3 with subclient 400, number 2 is deployment 2 with subclient 420.
    const struct {
        const char* name;
        ZKA_GetJobListByInstanceId80Req_t request;
        std::vector<int64_t> jobs;
    } cases[] = {
        {"running jobs with a valid index of their own", instanceRequest(40, 0, 1),
         {19, 26, 25, 21, 20, 20, 15, 13, 29, 12, 10}},
        {"one job by deployment id", jobRequest(40, 12, 2, 0), {12}},
        {"one job by deployment number", jobRequest(0, 18, 0, 7), {18}},
        {"a running job with an index of another deployment only", {40, 0, 0, 0, 2, 23, 1}, {}},
        {"a job of another instance, whose instance its subclient gives", jobRequest(0, 18, 0, 2), {18}},
    };
    for (const auto& c : cases) EXPECT_EQ(jobIdsOf(jobsOfInstance(c.request)), c.jobs) << c.name;
    // Both deployments run a job 20; naming deployment 5 must give index time 2910 from file 201,
    // not 2900 from file 200.
    EXPECT_EQ(jobsOfInstance({40, 0, 0, 0, 5, 20, 1}).entries,
              (std::vector<std::vector<int64_t>>{{5, 20, 400, 2910, 0, 1, 0}}));
    const auto running = jobsOfInstance(instanceRequest(40, 0, 1)).entries;
    // Must stop the test on a short list, because begin() + 6 below would run past its end.
    ASSERT_GE(running.size(), 6u);
    // A running snapshot is placed by its index too: job 26 started at 2876 but shows 2976 from
    // log index 260. Without a snapshot row its materialisation is 0.
    EXPECT_EQ(std::vector(running.begin(), running.begin() + 6),
              (std::vector<std::vector<int64_t>>{{2, 19, 400, 3200, 0, 0, 0},
                                                 {2, 26, 401, 2976, 1, 100, 0},
                                                 {2, 25, 400, 2975, 1, 100, 0},
                                                 {2, 21, 400, 2950, 0, 1, 0},
                                                 {5, 20, 400, 2910, 0, 1, 0},
                                                 {2, 20, 400, 2900, 0, 1, 0}}));
}

// The cursor's checks end in its one error row; the handler refuses an
// instance of 1 or less without a job itself.
TEST_F(JobListsTest, RefusalsAndErrorRowsOfTheInstanceList) {
    // A job needs a known deployment, or error 81 follows. With a deployment id the request's own
    // instance is used, so instance 0 ends in error 18, whereas a deployment number lets the job's
    // subclient supply the instance. An instance with subclients but no jobs is no error: status
    // 1.
    const struct {
        const char* name;
        ZKA_GetJobListByInstanceId80Req_t request;
        int64_t status;
        const char* line;
    } cases[] = {
        {"instance 1 and no job", instanceRequest(1), 75, "Instance needs to be >1 but was [1] - or supply a jobId"},
        {"job without deployment", jobRequest(40, 10, 0, 0), 2,
         "internal error [81] while fetching jobs for instance [40]"},
        {"unknown deployment number", jobRequest(40, 10, 0, 99), 2, "internal error [81]"},
        {"job without statistics", jobRequest(40, 99, 0, 2), 2, "internal error [19]"},
        {"deployment id keeps the instance", jobRequest(0, 10, 2, 0), 2,
         "internal error [18] while fetching jobs for instance [0]"},
        {"instance without subclients", instanceRequest(41), 2, "internal error [18]"},
        {"instance without jobs", instanceRequest(42), 1, "No qualified backup job found for instanceId  [42]"},
    };
    for (const auto& c : cases) {
        const auto listing = jobsOfInstance(c.request);
        EXPECT_EQ(listing.status, c.status) << c.name;
        EXPECT_TRUE(listing.entries.empty()) << c.name;
        EXPECT_TRUE(capture.contains(c.line)) << c.name;
    }
    // The refused request opened no cursor: a fault waiting for a fetch is still there.
    injectFetchFault();
    EXPECT_EQ(jobsOfInstance(instanceRequest(0)).status, 75);
    // Instance 40 lists five jobs when nothing fails, so status 2 shows that the armed fault was
    // first used up here and not by the refused request.
    const auto failed = jobsOfInstance(instanceRequest(40));
    EXPECT_EQ(failed.status, 2);
    EXPECT_TRUE(failed.entries.empty());
    EXPECT_TRUE(capture.contains("Failed to find backup jobs for instanceId [40]"));
}

TEST_F(JobListsTest, NullInstanceRequestIsRefused) {
    // The caller gets the error as return value and one reply is still sent with the same status,
    // so a remote requester is answered too.
    EXPECT_EQ(session.getJobListByInstanceId(nullptr), 0x10000001);
    const auto reply = onlyReply<ZKA_GetJobListByInstanceId80Resp_t>(kJobsOfInstance + 1);
    EXPECT_EQ(reply.status, 0x10000001u);
    EXPECT_EQ(reply.count, 0u);
    EXPECT_TRUE(capture.contains("A NULL Args pointer was passed"));
}

}  // namespace
