// Whether a subclient may run a synthetic full, with the reason handed to
// the job's message container, and the two checks around its cycle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Db/Proc/IsLastFullCycleJobsAged.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/EvMessageContainer.h"
#include "platform/log/LogCapture.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

// What the stand-in procedure answers: "o_retCode, o_validStatus".
int g_retCode = 0;
// Global because the procedure's body is a plain function that can capture nothing; a test sets
// both values before it calls.
int g_status = 0;
// Gives one row with the return code first and the status second. The 0 returned here means that
// the call itself worked, so a bad o_retCode is a different case from a database error.
int answerStatus(zk::db::ProcCall& call) {
    call.yield({zk::db::DBValue(static_cast<long long>(g_retCode)), zk::db::DBValue(static_cast<long long>(g_status))});
    return 0;
}

class SynthFullChecks : public zk::test::CatalogTest {
protected:
    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

// Only return code 0 with status 1 allows the synthetic full. The return code counts first, so {3,
// 1} is refused despite its good status, and a status outside 0 to 6 gets the same message id as a
// database error.
TEST_F(SynthFullChecks, EachStatusGivesItsMessageAndLine) {
    zk::test::ProcedureStandIn standIn("archIsSubClientValidForSynthFull", &answerStatus);
    const struct {
        int retCode, status;
        bool valid;
        int messageId;
        const char* line;
    } cases[] = {
        {0, 1, true, 7, nullptr},  // the container keeps what it held
        {0, 0, false, 0x50000012, "DB Error"},
        {0, 2, false, 0x13000249, "Attribute sys:full cycle num not found in database."},
        {0, 3, false, 0x13000903, "Job got aged"},
        {0, 4, false, 0x1300024A, "No incremental or differential job ran after the latest full job of the cycle"},
        {0, 5, false, 0x13000904, "Job has been backup copied and aged"},
        {0, 6, false, 0x13000905, "Run backupcopy for the job"},
        {0, 7, false, 0x50000012, "Unknown status[7] returned from the proc"},
        {0, -1, false, 0x50000012, "Unknown status[-1] returned from the proc"},
        {3, 1, false, 0x50000012, "ArchIsSubClientValidForSynthFull returned error code. Error [3]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.retCode << "/" << c.status);
        g_retCode = c.retCode;
        g_status = c.status;
        log.clear();
        EvMessageContainer container;
        // The container starts with message 7 and two arguments. A valid subclient leaves them as
        // they are; a refusal replaces the id and drops the arguments, hence the sizes 2 and 0
        // below.
        container.SetMessageID(7, true);
        container << 5 << "held";
        EXPECT_EQ(hx.isSubClientValidForSynthFull(400, &container), c.valid);
        EXPECT_EQ(container.GetMessageID(), c.messageId);
        EXPECT_EQ(container.arguments().size(), c.valid ? 2u : 0u);
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line));
        }
        // The container is optional: without it the decision is the same and only the message is
        // lost.
        EXPECT_EQ(hx.isSubClientValidForSynthFull(400, nullptr), c.valid) << "without a container";
    }
}

// Each subclient's backups (job, level, status, start) and the copies of
// their data (job, status, disabled bits); the catalogue decides from the
// latest completed full job and what ran after it.
TEST_F(SynthFullChecks, TheCatalogueDecidesFromTheLatestCycle) {
    // In these rows level 1 is a full, 2 an incremental, 4 a differential and 64 a synthetic full,
    // which does not count as a job after the full. Status 1 is completed; 3 and 5 stand for
    // failed jobs.
    struct Job {
        int jobId, level, status, start;
    };
    // Status 100 is data held on a copy, 101 data still waiting to be copied. Of the disabled
    // bits, 0x40, 0x100 and 0x1000 hide the data, while 1 and 2 do not. One copy that still holds
    // the full's data is enough.
    struct Data {
        int jobId, status, disabled;
        int quadrelId = 2;
    };
    // The latest full is the completed one with the latest start, not the highest id: job 160
    // started at 1000 wins over 161 started at 500. If its data is gone, an older full does not
    // help, as with 121 and 120. The job after it must start strictly later, so an incremental at
    // 1000 beside a full at 1000 is refused.
    const struct {
        const char* what;
        int appId;
        std::vector<Job> jobs;
        std::vector<Data> data;
        int messageId;  // 0: valid
    } cases[] = {
        {"a copied full and an incremental after it", 400, {{10, 1, 1, 1000}, {12, 2, 1, 2000}}, {{10, 100, 0}}, 0},
        {"a differential after the full", 401, {{20, 1, 1, 1000}, {21, 4, 1, 2000}}, {{20, 100, 0}}, 0},
        {"a disabled bit that does not hide the data", 402, {{30, 1, 1, 1000}, {31, 2, 1, 2000}}, {{30, 100, 2}}, 0},
        {"disabled bit 1 does not hide the data", 417, {{180, 1, 1, 1000}, {181, 2, 1, 2000}}, {{180, 100, 1}}, 0},
        {"only a synthetic full after the full", 418, {{190, 1, 1, 1000}, {191, 64, 1, 2000}}, {{190, 100, 0}},
         0x1300024A},
        {"one copy aged, another still holding it", 403, {{40, 1, 1, 1000}, {41, 2, 1, 2000}},
         {{40, 100, 256}, {40, 100, 0}}, 0},
        {"a failed full after the completed one", 404, {{50, 1, 1, 1000}, {51, 1, 3, 1500}, {52, 2, 1, 2000}},
         {{50, 100, 0}}, 0},
        {"no full", 405, {{60, 2, 1, 1000}}, {}, 0x13000249},
        {"only a failed full", 406, {{70, 1, 3, 1000}}, {{70, 100, 0}}, 0x13000249},
        {"the full's data aged (0x100)", 407, {{80, 1, 1, 1000}, {81, 2, 1, 2000}}, {{80, 100, 0x100}}, 0x13000903},
        {"the full's data disabled (0x40)", 408, {{90, 1, 1, 1000}, {91, 2, 1, 2000}}, {{90, 100, 0x40}}, 0x13000903},
        {"the full's data disabled (0x1000)", 409, {{100, 1, 1, 1000}, {101, 2, 1, 2000}}, {{100, 100, 0x1000}},
         0x13000903},
        {"the full's data only waiting to be copied", 410, {{110, 1, 1, 1000}, {111, 2, 1, 2000}}, {{110, 101, 0}},
         0x13000903},
        {"the latest full aged, an older one not", 411, {{120, 1, 1, 500}, {121, 1, 1, 1000}, {122, 2, 1, 2000}},
         {{120, 100, 0}, {121, 100, 0x100}}, 0x13000903},
        {"the latest full has the lower id", 415, {{161, 1, 1, 500}, {160, 1, 1, 1000}, {162, 2, 1, 2000}},
         {{161, 100, 0x100}, {160, 100, 0}}, 0},
        {"the full's data held by a job of its id in another deployment", 416, {{170, 1, 1, 1000}, {171, 2, 1, 2000}},
         {{170, 100, 0, 3}}, 0x13000903},
        {"a failed incremental after the full", 412, {{130, 1, 1, 1000}, {131, 2, 5, 2000}}, {{130, 100, 0}},
         0x1300024A},
        {"an incremental started with the full", 413, {{140, 1, 1, 1000}, {141, 2, 1, 1000}}, {{140, 100, 0}},
         0x1300024A},
        {"an incremental before the latest full only", 414, {{150, 1, 1, 500}, {151, 2, 1, 700}, {152, 1, 1, 1000}},
         {{152, 100, 0}}, 0x1300024A},
    };
    // Nothing is deleted between cases, so each one needs a subclient and job ids of its own.
    for (const auto& c : cases) {
        for (const Job& j : c.jobs)
            sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate) VALUES (" +
                std::to_string(j.jobId) + ", 2, " + std::to_string(c.appId) + ", " + std::to_string(j.level) + ", " +
                std::to_string(j.status) + ", " + std::to_string(j.start) + ")");
        // Every data row goes to the next copy, counting from 51. The two rows of job 40 thus lie
        // on copies 51 and 52, one aged and one not.
        int copy = 51;
        for (const Data& d : c.data)
            sql("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, status, disabled) VALUES (" +
                std::to_string(d.jobId) + ", " + std::to_string(d.quadrelId) + ", 5, " + std::to_string(copy++) +
                ", " + std::to_string(d.status) + ", " + std::to_string(d.disabled) + ")");
        EvMessageContainer container;
        // The container is new for each case, so a valid subclient leaves its message id at 0,
        // which is why 0 marks the valid cases.
        EXPECT_EQ(hx.isSubClientValidForSynthFull(c.appId, &container), c.messageId == 0) << c.what;
        EXPECT_EQ(container.GetMessageID(), c.messageId) << c.what;
    }
}

// When the check itself fails the synthetic full is refused, unlike the offline partition check
// below, which allows the job on an error.
TEST_F(SynthFullChecks, AFailedCallGivesTheDatabaseErrorMessage) {
    zk::db::faults::injectNext(Point::Fetch, 2601);
    EvMessageContainer container;
    EXPECT_FALSE(hx.isSubClientValidForSynthFull(400, &container));
    EXPECT_EQ(container.GetMessageID(), 0x50000012);
    EXPECT_TRUE(log.contains("ArchIsSubClientValidForSynthFull failed. SQL Error [2601/"));
}

// Subclient 402 of job 52 allowed it once (a replaced row) and has another
// property at 1; job 52 of deployment 3 is subclient 400's.
TEST_F(SynthFullChecks, OfflinePartitionAllowsUnlessTheSubclientSaysNo) {
    // A row counts only while its modified is 0. Job 52 is therefore refused: the '1' of its
    // subclient has modified 50, the property 'Other' is no substitute, and the allowance of
    // subclient 400 belongs to the job 52 of deployment 3. Job 51 is refused by the '-1' itself.
    sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId) VALUES (50, 2, 400), (51, 2, 401), (52, 2, 402),"
        " (52, 3, 400);"
        "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES"
        " (400, 'Allow Synthetic Full When DDB Partition Offline', '1', 0),"
        " (401, 'Allow Synthetic Full When DDB Partition Offline', '-1', 0),"
        " (402, 'Allow Synthetic Full When DDB Partition Offline', '1', 50), (402, 'Other', '1', 0)");
    EXPECT_TRUE(hx.allowSynthticFullWhenDDBPartitionOffline(50, 2));
    EXPECT_FALSE(hx.allowSynthticFullWhenDDBPartitionOffline(51, 2));
    EXPECT_FALSE(hx.allowSynthticFullWhenDDBPartitionOffline(52, 2));
    // Job 52 was refused just above, so the true can only come from the failed read.
    zk::db::faults::injectNext(Point::Fetch, 2601);
    EXPECT_TRUE(hx.allowSynthticFullWhenDDBPartitionOffline(52, 2)) << "a failed check does not stop the job";
    EXPECT_TRUE(log.contains("for jobId[52], quadrelId[2] Error[2601, "));
}

// What the stand-in procedure answers: "o_flags".
int g_flags = 0;
// Gives one row with the flags as its only column; the call itself succeeds.
int answerFlags(zk::db::ProcCall& call) {
    call.yield({zk::db::DBValue(static_cast<long long>(g_flags))});
    return 0;
}

// Bit 4 is looked at first and gives result 1 with partial set, so 6, which is 4 + 2, ends like 4.
// Without it, bit 2 alone makes the cycle not partial. Flags with neither bit, 0 and 1 here, mean
// partial with result 0.
TEST_F(SynthFullChecks, LastCyclePartialFollowsTheFlags) {
    zk::test::ProcedureStandIn standIn("IsLastFullCycleJobsAged", &answerFlags);
    const struct {
        int flags, result;
        bool partial;
    } cases[] = {{6, 1, true}, {4, 1, true}, {2, 0, false}, {0, 0, true}, {1, 0, true}};
    for (const auto& c : cases) {
        g_flags = c.flags;
        bool partial = !c.partial;
        EXPECT_EQ(hx.isLastCyclePartialOnPrimaryCopy(5, 29, 40, 1, 400, partial), c.result) << c.flags;
        EXPECT_EQ(partial, c.partial) << c.flags;
    }
    EXPECT_TRUE(log.contains("SubClientId[400]. Error[1], Invalid inputs passed. "));
    // A database error is returned as its own number, and partial goes from false to true: a cycle
    // that could not be checked is taken as partial.
    zk::db::faults::injectNext(Point::Fetch, 2601);
    bool partial = false;
    EXPECT_EQ(hx.isLastCyclePartialOnPrimaryCopy(5, 29, 40, 1, 400, partial), 2601);
    EXPECT_TRUE(partial);
}

TEST_F(SynthFullChecks, TheCatalogueFindsAgedJobsOfTheLastCycle) {
    // Subclient 400 (client 5, type 29, instance 40, set 1): full 10, then 12
    // aged; 401: full 20, the earlier 19 aged only; 402: full 30, 31 aged,
    // then the incremental 32; 403: full 40, 41 aged, then the failed full
    // 42; 404: the full 50 aged itself; 405: only the failed full 60; 406:
    // full 70, earlier than the others' fulls, then 71 aged; 407: only the
    // incremental 80. No subclient 499 exists.
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet) VALUES"
        " (400, 5, 29, 40, 1), (401, 5, 29, 40, 1), (402, 5, 29, 40, 1), (403, 5, 29, 40, 1), (404, 5, 29, 40, 1),"
        " (405, 5, 29, 40, 1), (406, 5, 29, 40, 1), (407, 5, 29, 40, 1);"
        "INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate, dataStatus) VALUES"
        " (10, 2, 400, 1, 1, 1000, 0), (12, 2, 400, 2, 1, 2000, 1),"
        " (19, 2, 401, 2, 1, 500, 1), (20, 2, 401, 1, 1, 1000, 0), (21, 2, 401, 2, 1, 2000, 0),"
        " (30, 2, 402, 1, 1, 1000, 0), (31, 2, 402, 2, 1, 2000, 1), (32, 2, 402, 2, 1, 3000, 0),"
        " (40, 2, 403, 1, 1, 1000, 0), (41, 2, 403, 2, 1, 2000, 1), (42, 2, 403, 1, 3, 3000, 0),"
        " (50, 2, 404, 1, 1, 1000, 1), (60, 2, 405, 1, 3, 1000, 0), (70, 2, 406, 1, 1, 300, 0),"
        " (71, 2, 406, 2, 1, 700, 1), (80, 2, 407, 2, 1, 1000, 0)");
    // The procedure's flags: 4 no such subclient, 2 nothing of the last cycle aged.
    const struct {
        // The first five fields are the question, and all of them must fit the subclient's row.
        // Subclient 401 is asked five times: once correctly, then with client, type, instance and
        // set wrong in turn, each giving flags 4 and result 1, as for the unknown 499.
        int clientId, appTypeId, instance, backupSet, appId, result;
        bool partial;
        int flags;
    } cases[] = {{5, 29, 40, 1, 400, 0, true, 0},  {5, 29, 40, 1, 401, 0, false, 2}, {6, 29, 40, 1, 401, 1, true, 4},
                 {5, 30, 40, 1, 401, 1, true, 4},  {5, 29, 41, 1, 401, 1, true, 4},  {5, 29, 40, 2, 401, 1, true, 4},
                 {5, 29, 40, 1, 402, 0, true, 0},  {5, 29, 40, 1, 403, 0, true, 0},  {5, 29, 40, 1, 404, 0, true, 0},
                 {5, 29, 40, 1, 405, 0, true, 0},  {5, 29, 40, 1, 406, 0, true, 0},  {5, 29, 40, 1, 407, 0, true, 0},
                 {5, 29, 40, 1, 499, 1, true, 4}};
    // Only 401 is not partial, since its aged job 19 started at 500, before the full at 1000. The
    // unaged 32 does not make up for the aged 31, and the failed full 42 opens no new cycle, so 41
    // still counts. For 406 the cycle starts at its own full, at 300, which puts the aged 71 at
    // 700 inside it. Without a completed full, as for 405 and 407, the cycle is partial too.
    for (const auto& c : cases) {
        bool partial = false;
        EXPECT_EQ(hx.isLastCyclePartialOnPrimaryCopy(c.clientId, c.appTypeId, c.instance, c.backupSet, c.appId,
                                                     partial),
                  c.result)
            << c.appId << " " << c.appTypeId << " " << c.instance << " " << c.backupSet;
        EXPECT_EQ(partial, c.partial) << c.appId;
        // The same question goes straight to the procedure, because the method passes on only what
        // it derives from the flags. The inputs have to be set before the row is fetched.
        IsLastFullCycleJobsAged aged(nullptr);
        aged.setValues(c.clientId, c.appTypeId, c.instance, c.backupSet, c.appId);
        // o_flags is read only once a row has arrived, so a failure here ends the test.
        ASSERT_EQ(getOneRow(aged, false, -1, 0), 0) << c.appId;
        EXPECT_EQ(aged.getDataPtr()->o_flags, c.flags) << c.appId << " " << c.appTypeId;
    }
}

}  // namespace
