// The single look-ups served through post: the last archive file of a cycle,
// the oldest archive file of a subclient, a client's backup times and the last
// successful backup job of an instance on a copy.
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/joblookups/BackupTimes.h"
#include "service/joblookups/JobLookupsMsgs.h"
#include "tests/service/joblookups/JobFixture.h"

namespace {

using zk::db::ProcCall;

// Posts single look-up requests and compares each reply with values worked out from the fixture's
// rows and those a test adds. The helpers copy whatever the reply points to inside a sink, let
// onlyReply check for one reply with the request code plus one, and clear the replies so that the
// next request starts from none. Failures are provoked by unknown or too wide ids, injected fetch
// faults or a replaced procedure body. Two tests call the underlying methods in process instead,
// to see what happens to the caller's own variables.
constexpr uint64_t kLastOfCycle = 0x0D0000D6;
constexpr uint64_t kBackupTimes = 0x0D00015C;
constexpr uint64_t kOldest = 0x0D00015E;
constexpr uint64_t kLastJob = 0x0D000199;

// The name is copied during delivery because the reply holds only a pointer to it. Afterwards
// reply.archFileName is good for a comparison with null, and the text is read from name.
struct CycleAnswer {
    ZKA_GetLastAfileOfCycleResp_t reply;
    std::string name;
};

// entriesNull records whether the reply carried no array at all, which a count of 0 alone would
// not tell.
struct TimesAnswer {
    int32_t status = -1;
    std::vector<std::vector<int32_t>> jobs;
    bool entriesNull = false;
};

class JobLookupsTest : public jobtest::JobLookupsTest {
protected:
    // Starts from a zeroed answer that the sink overwrites as a whole. File type 0 in the request
    // accepts any type.
    CycleAnswer lastOfCycle(uint64_t archFileId, uint64_t quadrelId, uint64_t fileType) {
        CycleAnswer answer{};
        net.setSink([&answer](uint64_t, uint64_t, const void* data, size_t) {
            answer.reply = *static_cast<const ZKA_GetLastAfileOfCycleResp_t*>(data);
            if (answer.reply.archFileName) answer.name = answer.reply.archFileName;
        });
        ZKA_GetLastAfileOfCycleReq_t request{archFileId, 0, quadrelId, fileType};
        post(kLastOfCycle, request);
        // Called for its checks alone; the returned reply is dropped because the sink has already
        // taken a copy together with the name.
        onlyReply<ZKA_GetLastAfileOfCycleResp_t>(kLastOfCycle + 1);
        net.clearReplies();
        return answer;
    }

    // Copies every entry into a row of eight words: job, deployment, subclient, start, end, status
    // and the two reserved words, which the tests expect to be 0.
    TimesAnswer backupTimes(int32_t clientId) {
        TimesAnswer answer;
        net.setSink([&answer](uint64_t, uint64_t, const void* data, size_t) {
            const auto& reply = *static_cast<const ZKA_GetWBABackupTimeByClientIdResp_t*>(data);
            answer.status = reply.status;
            answer.entriesNull = reply.entries == nullptr;
            for (uint32_t i = 0; i < reply.count; ++i) {
                const BackupTimeMsg_t& e = reply.entries[i];
                answer.jobs.push_back(
                    {e.jobId, e.quadrelId, e.appId, e.startTime, e.endTime, e.status, e.reserved1, e.reserved2});
            }
        });
        ZKA_GetWBABackupTimeByClientIdReq_t request{77, clientId};
        post(kBackupTimes, request);
        onlyReply<ZKA_GetWBABackupTimeByClientIdResp_t>(kBackupTimes + 1);
        net.clearReplies();
        return answer;
    }

    // Needs no sink, since the fields the tests read are plain numbers inside the reply. A request
    // names either a subclient, or a client and type with subclient 0.
    ZKA_GetOldestAfileByAppResp_t oldest(int32_t clientId, int32_t appTypeId, int32_t appId) {
        ZKA_GetOldestAfileByAppReq_t request{77, clientId, appTypeId, appId};
        post(kOldest, request);
        const auto reply = onlyReply<ZKA_GetOldestAfileByAppResp_t>(kOldest + 1);
        net.clearReplies();
        return reply;
    }

    std::pair<ZKA_GetBackupForInstanceAndCopyResp_t, std::string> lastJob(uint64_t instanceId, uint64_t copyId,
                                                                          uint64_t appId) {
        // Remains in place when the reply's text pointer is null, so a test can tell a null text
        // from an empty one.
        std::string text = "(null)";
        net.setSink([&text](uint64_t, uint64_t, const void* data, size_t) {
            const auto& reply = *static_cast<const ZKA_GetBackupForInstanceAndCopyResp_t*>(data);
            if (reply.text) text = reply.text;
        });
        ZKA_GetBackupForInstanceAndCopyReq_t request{instanceId, copyId, appId};
        post(kLastJob, request);
        auto reply = onlyReply<ZKA_GetBackupForInstanceAndCopyResp_t>(kLastJob + 1);
        net.clearReplies();
        return {reply, text};
    }
};

// The cycle of full job 10 runs until the next full job, 14. Subclient 402's
// cycle of full job 30 (file 300 at 5000) runs until file 301 at 5100 of a
// job 30 of deployment 3: neither job 34's full at 5000 nor the invalid full
// at 5050 ends it; its last file is 306 (at 5070 beside 303), the invalid
// 305 at 5080 left out.
TEST_F(JobLookupsTest, LastArchiveFileOfACycle) {
    sql("INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (300, 2, 'full 30', 10, 402, 1, 5000, 30, 1, 1), (301, 3, 'full 30 there', 10, 402, 1, 5100, 30, 1, 1),"
        " (302, 2, 'invalid full', 10, 402, 1, 5050, 32, 1, 0), (303, 2, 'incr', 10, 402, 1, 5070, 33, 2, 1),"
        " (304, 2, 'full 34', 10, 402, 1, 5000, 34, 1, 1), (305, 2, 'invalid incr', 10, 402, 1, 5080, 33, 2, 0),"
        " (306, 2, 'incr 306', 10, 402, 1, 5070, 33, 2, 1)");
    // From file 100 the cycle lasts until full file 140 at 3000, so index 200 at 2900 wins over
    // 121 at 2001. File 122 shows that members may come from another deployment. Full file 140
    // answers with itself for type 1, as 141 is an index. For 300, files 303 and 306 share the
    // time 5070 and the higher id is chosen.
    const struct {
        uint64_t archFileId, fileType, expected;
        const char* name;
    } cases[] = {
        {100, 2, 200, "running index"},  // the newest index of the cycle, of a job still running
        {120, 1, 122, "other deployment"},
        {101, 0, 200, "running index"},  // any type
        {140, 1, 140, "next full"},      // a full archive file opens its own cycle
        {300, 1, 306, "incr 306"},
    };
    for (const auto& c : cases) {
        const CycleAnswer answer = lastOfCycle(c.archFileId, 2, c.fileType);
        EXPECT_EQ(answer.reply.status, 0u) << c.archFileId;
        EXPECT_EQ(answer.reply.archFileId, c.expected) << c.archFileId;
        EXPECT_EQ(answer.name, c.name) << c.archFileId;
    }
    // Whole answers; deployment 3's full 301 is the newest of its own cycle.
    const struct {
        uint64_t archFileId, quadrelId, fileType;
        std::vector<uint64_t> answer;  // archGroupId, quadrelId, jobId, appId, fileType, cTime, bkpLevel
    } wholes[] = {{100, 2, 2, {10, 2, 20, 400, 2, 2900, 2}}, {301, 3, 1, {10, 3, 30, 402, 1, 5100, 1}}};
    // The whole answer describes the file found, not the file asked for: asking with file 100 of
    // job 10 gives job 20, level 2 and time 2900. File 301 has nothing after it and answers with
    // its own values.
    for (const auto& w : wholes) {
        const CycleAnswer full = lastOfCycle(w.archFileId, w.quadrelId, w.fileType);
        EXPECT_EQ(std::vector<uint64_t>({full.reply.archGroupId, full.reply.quadrelId, full.reply.jobId,
                                         full.reply.appId, full.reply.fileType, full.reply.cTime,
                                         full.reply.bkpLevel}),
                  w.answer)
            << w.archFileId;
    }

    // Diagnostics are on for this one request only; the line stays in the capture after they are
    // switched off.
    diagnostics("1");
    EXPECT_EQ(lastOfCycle(300, 2, 1).reply.archFileId, 306u);
    diagnostics("0");
    EXPECT_TRUE(capture.contains(
        "Got the last archFile [306] of cycle for input archFile [300] quadrel [2] retFileType [1]"));
}

TEST_F(JobLookupsTest, LastArchiveFileOfACycleFailures) {
    // Error code 1 stands for an input file that the named deployment does not have, as with file
    // 122, which exists in deployment 3 only. Code 2 means that the input was found but no file of
    // the wanted type was. A missing row and a database error share a third log line.
    const struct {
        const char* name;
        uint64_t archFileId, fileType;
        zk::db::ProcBody body;  // null: the catalogue's own
        int fault;
        const char* line;
    } cases[] = {
        {"unknown archive file", 999, 2, nullptr, 0,
         "ArchGetLastAfileOfCycle returned error code [1] for archFile [999] quadrel [2]"},
        {"no archive file of the type", 100, 9, nullptr, 0, "returned error code [2] for archFile [100]"},
        // running index 200's stretch, up to full job 14, holds no data file; older cycles do
        {"none of the type in the stretch", 200, 1, nullptr, 0, "returned error code [2] for archFile [200]"},
        {"only in another deployment", 122, 1, nullptr, 0, "returned error code [1] for archFile [122]"},
        {"no row", 100, 2, [](ProcCall&) { return 0; }, 0, "DB Error retrieving archFile [100] quadrel [2]"},
        {"database error", 100, 2, nullptr, 2011, "DB Error retrieving archFile [100] quadrel [2]"},
        // never the cycle of archive file 100, the low half of the id
        {"id too wide for its column", (uint64_t{1} << 32) + 100, 2, nullptr, 0,
         "DB Error retrieving archFile [4294967396] quadrel [2]"},
    };
    for (const auto& c : cases) {
        // Several cases expect the same text, so a line left over from an earlier case would
        // otherwise satisfy a later one.
        capture.clear();
        // replaceProcedure hands back the body it replaces. That body is put back right after the
        // request, before any check, so that the following cases run the catalogue's own procedure
        // again; a null here means nothing was swapped.
        const zk::db::ProcBody own = c.body ? zk::db::replaceProcedure("ArchGetLastAfileOfCycle", c.body) : nullptr;
        if (c.fault) injectFetchFault(c.fault);
        const CycleAnswer answer = lastOfCycle(c.archFileId, 2, c.fileType);
        if (own) zk::db::replaceProcedure("ArchGetLastAfileOfCycle", own);
        // However the look-up fails, the caller sees the same answer: status 2, id 0 and no name.
        // Only the log line tells the causes apart.
        EXPECT_EQ(answer.reply.status, 2u) << c.name;
        EXPECT_EQ(answer.reply.archFileId, 0u) << c.name;
        EXPECT_EQ(answer.reply.archFileName, nullptr) << c.name;
        EXPECT_TRUE(capture.contains(c.line)) << c.name;
    }
}

// Client 6's subclient 420, of the same type, holds an older valid file.
TEST_F(JobLookupsTest, OldestArchiveFileOfASubclientOrOfAClientsType) {
    // At 600 this file is older than file 100 at 1000, so it would come out for client 5 and type
    // 29 if the client were not compared.
    sql("INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (420, 2, 'client 6', 10, 420, 1, 600, 50, 1, 1)");
    // The two ways of asking treat invalid files differently. Subclient 400 gives the invalid file
    // 99 at 500, while client 5 with type 29 passes over it and gives file 100 at 1000. Finding
    // nothing is status 1 with all other fields 0.
    const struct {
        const char* name;
        int32_t clientId, appTypeId, appId;
        std::vector<int32_t> expected;  // status, archFileId, quadrelId, archGroupId, fileType, cTime
    } cases[] = {
        {"subclient, invalid ones too", 0, 0, 400, {0, 99, 2, 10, 1, 500}},
        {"client and type, valid ones only", 5, 29, 0, {0, 100, 2, 10, 1, 1000}},
        {"client and type without archive files", 5, 33, 0, {1, 0, 0, 0, 0, 0}},
        {"unknown subclient", 0, 0, 999, {1, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto r = oldest(c.clientId, c.appTypeId, c.appId);
        EXPECT_EQ(std::vector<int32_t>({r.status, r.archFileId, r.quadrelId, r.archGroupId, r.fileType, r.cTime}),
                  c.expected)
            << c.name;
    }
    // The same request succeeded above, so status 2 is the fault's doing and stays distinct from
    // status 1 for nothing found.
    injectFetchFault();
    EXPECT_EQ(oldest(5, 29, 0).status, 2);
    EXPECT_TRUE(capture.contains("Encountered a DB error for clientId [5] appTypeId [29] appId [0]"));
}

// Client 5's jobs of subclient 400 (type of group 22, backup set with bit 8):
// job 21 finished with status 14; job 22's data is aged and deleted
// (dataStatus 2), never shown.
TEST_F(JobLookupsTest, BackupTimesOfAClientNewestFirst) {
    sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate, servEndDate, opType,"
        " dataStatus) VALUES (21, 2, 400, 2, 14, 2400, 2450, 4, 0), (22, 2, 400, 2, 1, 3400, 3450, 4, 2)");
    // Jobs 13 and 15 are absent because backup set 2 lacks bit 8, job 30 because type 33 is in
    // group 21, 16 because it failed and 20 because it is still running. Data on a copy does not
    // matter: 14 has no data row and 17 has data status 101, yet both are listed. Job 18 of
    // deployment 3 counts too.
    const TimesAnswer answer = backupTimes(5);
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.jobs, (std::vector<std::vector<int32_t>>{{14, 2, 400, 3000, 3050, 1, 0, 0},
                                                              {18, 3, 400, 2700, 2750, 1, 0, 0},
                                                              {17, 2, 400, 2660, 2670, 1, 0, 0},
                                                              {21, 2, 400, 2400, 2450, 14, 0, 0},
                                                              {12, 2, 400, 2000, 2100, 3, 0, 0},
                                                              {10, 2, 400, 1000, 1100, 1, 0, 0}}));
    // The option adds job 19 alone. Job 22 started at 3400, later than 19 at 3200, so finding 19
    // in first place also shows that 22 is still hidden.
    ASSERT_EQ(ZKGlobalParam::set("ShowAgedDataOption", "1"), 0);
    const TimesAnswer aged = backupTimes(5);
    ASSERT_EQ(aged.jobs.size(), 7u);
    EXPECT_EQ(aged.jobs[0][0], 19);  // its data aged, shown with aged data

    diagnostics("1");
    EXPECT_EQ(backupTimes(5).jobs.size(), 7u);
    diagnostics("0");
    EXPECT_TRUE(capture.contains("Found 7 backup jobs for clientId [5]"));
    EXPECT_TRUE(capture.contains("jobId [21] quadrelId [2] appId [400] startTime [2400] endTime [2450] status [14]"));

    // A client without jobs is a success here, status 0 with a null array, unlike the oldest-file
    // look-up, which answers 1 when it finds nothing.
    const TimesAnswer none = backupTimes(6);  // subclient 420 has no jobs
    EXPECT_EQ(none.status, 0);
    EXPECT_TRUE(none.jobs.empty());
    EXPECT_TRUE(none.entriesNull);

    // The first fetch reads the aged-data option; the second is the jobs'.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2011);
    // The failure is logged twice, once by the method that reads the jobs and once for the request
    // as a whole.
    const TimesAnswer failed = backupTimes(5);
    EXPECT_EQ(failed.status, 2);
    EXPECT_TRUE(failed.jobs.empty());
    EXPECT_TRUE(capture.contains("DB error in getWBABackupTimeByClientId() for clientId [5]"));
    EXPECT_TRUE(capture.contains("Failed to get backup times for clientId [5]"));
}

TEST_F(JobLookupsTest, BackupTimesInProcessAppendToTheCallersList) {
    // The list starts with one entry of the caller's. It must stay first, followed by the five
    // jobs 14, 18, 17, 12 and 10, which makes six; job 19 is aged and not shown by default.
    std::vector<ArchBackupTime_t> times{{1, 1, 1, 1, 1, 1}};
    EXPECT_EQ(hx.getWBABackupTimeByClientId(5, times), 0);
    ASSERT_EQ(times.size(), 6u);
    EXPECT_EQ(times[0].jobId, 1);
    EXPECT_EQ(times[1].jobId, 14);
}

TEST_F(JobLookupsTest, LastSuccessfulBackupJobOfAnInstanceOnACopy) {
    // Job 18 at 2700 wins although others started later: 19 at 3200 has its data on copy 102, and
    // 14 at 3000 has no data row. Subclient 0 accepts every subclient, and jobs of deployment 3
    // count.
    const auto [newest, text] = lastJob(40, 101, 0);
    EXPECT_EQ(newest.status, 0u);
    EXPECT_EQ(std::vector<uint64_t>({uint64_t(newest.jobId), newest.bkpLevel, newest.opType, newest.servStartDate,
                                     newest.jobStatus, newest.quadrelId, newest.reserved1, newest.reserved2}),
              std::vector<uint64_t>({18, 2, 4, 2700, 1, 3, 0, 0}));
    // A job that is found comes with an empty text, not a null one; the misses below leave the
    // text null.
    EXPECT_EQ(text, "");
    // Job 15 of the same subclient started later, at 2600, and has data on the copy, but its
    // status 14 does not count as successful here, so 13 at 2500 is given.
    const auto [ofSubclient, unused] = lastJob(40, 101, 401);
    EXPECT_EQ(ofSubclient.jobId, 13);
    EXPECT_EQ(ofSubclient.opType, 59u);

    // An instance without subclients, an id beyond 32 bits and a failed fetch are answered alike:
    // status 2, zeroed fields and a null text. The low halves of the wide ids are 40 and 101,
    // which would find job 18 if they were cut down.
    const struct {
        uint64_t instanceId, copyId;
        bool fault;
    } misses[] = {
        {41, 101, false},
        {(uint64_t{1} << 32) | 40, 101, false},  // ids too wide for their columns name no job
        {40, (uint64_t{1} << 32) | 101, false},
        {40, 101, true},
    };
    for (const auto& miss : misses) {
        if (miss.fault) injectFetchFault();
        const auto [none, noText] = lastJob(miss.instanceId, miss.copyId, 0);
        EXPECT_EQ(none.status, 2u) << miss.instanceId << " " << miss.copyId;
        EXPECT_EQ(std::vector<uint64_t>({uint64_t(none.jobId), none.bkpLevel, none.opType, none.servStartDate,
                                         none.jobStatus, none.quadrelId}),
                  std::vector<uint64_t>(6, 0));
        EXPECT_EQ(noText, "(null)");
    }
}

// Job 18, started at 2700, is the newest on copy 101; each case adds a job of
// subclient 400 that starts no earlier and names the job that then comes out.
TEST_F(JobLookupsTest, LastSuccessfulBackupJobPassesOverJobsWithoutUsableDataOnTheCopy) {
    // A job qualifies when it succeeded and its data row is of the same deployment, has status 100
    // and carries none of the disabled bits 0x40, 0x100 and 0x1000. Bits 0x1 and 0x2 do not
    // matter. Among jobs with the same start the higher id wins, so at 2700 job 21 beats 18 but
    // job 11 does not.
    const struct {
        const char* name;
        int jobId, status, start, dataQuadrel, dataStatus, disabled;
        uint64_t expected;
    } cases[] = {
        {"a usable newer job", 21, 1, 2900, 2, 100, 0, 21},
        {"a failed job", 21, 5, 2900, 2, 100, 0, 18},
        {"data still to be copied", 21, 1, 2900, 2, 101, 0, 18},
        {"data of another deployment's job", 21, 1, 2900, 3, 100, 0, 18},
        {"disabled bit 0x40", 21, 1, 2900, 2, 100, 0x40, 18},
        {"disabled bit 0x100", 21, 1, 2900, 2, 100, 0x100, 18},
        {"disabled bit 0x1000", 21, 1, 2900, 2, 100, 0x1000, 18},
        {"another disabled bit", 21, 1, 2900, 2, 100, 0x2, 21},
        {"disabled bit 0x1, next to 0x40", 21, 1, 2900, 2, 100, 0x1, 21},
        {"the same start, a higher job id", 21, 1, 2700, 2, 100, 0, 21},
        {"the same start, a lower job id", 11, 1, 2700, 2, 100, 0, 18},
    };
    for (const auto& c : cases) {
        const std::string job = std::to_string(c.jobId);
        // The job itself is always put in deployment 2; only the data row's deployment varies, so
        // a 3 there gives a row that matches the job id but not the job.
        sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate, opType) VALUES (" +
            job + ", 2, 400, 2, " + std::to_string(c.status) + ", " + std::to_string(c.start) + ", 4);"
            "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, status, disabled) VALUES (" +
            job + ", " + std::to_string(c.dataQuadrel) + ", 10, 101, " + std::to_string(c.dataStatus) + ", " +
            std::to_string(c.disabled) + ")");
        EXPECT_EQ(lastJob(40, 101, 0).first.jobId, c.expected) << c.name;
        // Takes the added job away again, so that each case is measured against job 18 alone and
        // the next can reuse the id. The fixture has no job 11 or 21, so nothing of its own is
        // deleted.
        sql("DELETE FROM JMBkpStats WHERE jobId = " + job + "; DELETE FROM JMJobDataStats WHERE jobId = " + job);
    }
}

TEST_F(JobLookupsTest, LastSuccessfulBackupJobInProcessWithoutAJob) {
    // The variables start with odd values so that a write to them can be noticed.
    long long jobId = 55;
    int quadrelId = 66;
    ZKBkpLevel level = static_cast<ZKBkpLevel>(7);
    ZKOpType opType{};
    long start = 8;
    ZKJobStatus status{};
    // Instance 41 has no subclients, so there is no job to find. The method returns 100 and sets
    // the job id to 0, but leaves deployment, level and start as they were. A caller must look at
    // the return value or the job id before using the rest.
    EXPECT_EQ(hx.getLastSuccessfulBackupJobForInstanceAndCopy(41, 101, 0, &jobId, &quadrelId, &level, &opType, &start,
                                                              &status, nullptr),
              100);
    EXPECT_EQ(jobId, 0);
    EXPECT_EQ(quadrelId, 66);
    EXPECT_EQ(static_cast<int>(level), 7);
    EXPECT_EQ(start, 8);
}

}  // namespace
