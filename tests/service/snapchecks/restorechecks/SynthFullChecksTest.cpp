// Whether a subclient may run a synthetic full, with the reason handed to
// the job's message container, and the two checks around its cycle.
#include <gtest/gtest.h>

#include <string>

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
int g_status = 0;
int answerStatus(zk::db::ProcCall& call) {
    call.yield({zk::db::DBValue(static_cast<long long>(g_retCode)), zk::db::DBValue(static_cast<long long>(g_status))});
    return 0;
}

class SynthFullChecks : public zk::test::CatalogTest {
protected:
    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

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
        container.SetMessageID(7, true);
        container << 5 << "held";
        EXPECT_EQ(hx.isSubClientValidForSynthFull(400, &container), c.valid);
        EXPECT_EQ(container.GetMessageID(), c.messageId);
        EXPECT_EQ(container.arguments().size(), c.valid ? 2u : 0u);
        if (c.line) EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(hx.isSubClientValidForSynthFull(400, nullptr), c.valid) << "without a container";
    }
}

TEST_F(SynthFullChecks, TheCatalogueDecidesFromTheLatestCycle) {
    // Subclient 400: full 10 copied, incremental 12 after it; 401: full 20
    // whose data is disabled for restore; 402: full 30 alone; 403: no full.
    sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate) VALUES"
        " (10, 2, 400, 1, 1, 1000), (12, 2, 400, 2, 1, 2000), (9, 2, 400, 1, 1, 500),"
        " (20, 2, 401, 1, 1, 1000), (21, 2, 401, 2, 1, 2000), (30, 2, 402, 1, 1, 1000), (31, 2, 402, 2, 5, 2000),"
        " (40, 2, 403, 2, 1, 1000);"
        "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, status, disabled) VALUES"
        " (10, 2, 5, 51, 100, 0), (20, 2, 5, 51, 100, 256), (30, 2, 5, 51, 100, 0)");
    const struct {
        int appId, messageId;
    } cases[] = {{400, 0}, {401, 0x13000903}, {402, 0x1300024A}, {403, 0x13000249}};
    for (const auto& c : cases) {
        EvMessageContainer container;
        EXPECT_EQ(hx.isSubClientValidForSynthFull(c.appId, &container), c.messageId == 0) << c.appId;
        EXPECT_EQ(container.GetMessageID(), c.messageId) << c.appId;
    }
}

TEST_F(SynthFullChecks, AFailedCallGivesTheDatabaseErrorMessage) {
    zk::db::faults::injectNext(Point::Fetch, 2601);
    EvMessageContainer container;
    EXPECT_FALSE(hx.isSubClientValidForSynthFull(400, &container));
    EXPECT_EQ(container.GetMessageID(), 0x50000012);
    EXPECT_TRUE(log.contains("ArchIsSubClientValidForSynthFull failed. SQL Error [2601/"));
}

TEST_F(SynthFullChecks, OfflinePartitionAllowsUnlessTheSubclientSaysNo) {
    sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId) VALUES (50, 2, 400), (51, 2, 401), (52, 2, 402);"
        "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES"
        " (400, 'Allow Synthetic Full When DDB Partition Offline', '1', 0),"
        " (401, 'Allow Synthetic Full When DDB Partition Offline', '-1', 0)");
    EXPECT_TRUE(hx.allowSynthticFullWhenDDBPartitionOffline(50, 2));
    EXPECT_FALSE(hx.allowSynthticFullWhenDDBPartitionOffline(51, 2));
    EXPECT_FALSE(hx.allowSynthticFullWhenDDBPartitionOffline(52, 2));
    zk::db::faults::injectNext(Point::Fetch, 2601);
    EXPECT_TRUE(hx.allowSynthticFullWhenDDBPartitionOffline(52, 2)) << "a failed check does not stop the job";
    EXPECT_TRUE(log.contains("for jobId[52], quadrelId[2] Error[2601, "));
}

// What the stand-in procedure answers: "o_flags".
int g_flags = 0;
int answerFlags(zk::db::ProcCall& call) {
    call.yield({zk::db::DBValue(static_cast<long long>(g_flags))});
    return 0;
}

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
    zk::db::faults::injectNext(Point::Fetch, 2601);
    bool partial = false;
    EXPECT_EQ(hx.isLastCyclePartialOnPrimaryCopy(5, 29, 40, 1, 400, partial), 2601);
    EXPECT_TRUE(partial);
}

TEST_F(SynthFullChecks, TheCatalogueFindsAgedJobsOfTheLastCycle) {
    // Subclient 400 (client 5, type 29, instance 40, set 1): full 10, then 12
    // aged; 401: full 20, the earlier 19 aged only.
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet) VALUES"
        " (400, 5, 29, 40, 1), (401, 5, 29, 40, 1);"
        "INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate, dataStatus) VALUES"
        " (10, 2, 400, 1, 1, 1000, 0), (12, 2, 400, 2, 1, 2000, 1),"
        " (19, 2, 401, 2, 1, 500, 1), (20, 2, 401, 1, 1, 1000, 0), (21, 2, 401, 2, 1, 2000, 0)");
    const struct {
        int clientId, appId, result;
        bool partial;
    } cases[] = {{5, 400, 0, true}, {5, 401, 0, false}, {6, 401, 1, true}};
    for (const auto& c : cases) {
        bool partial = false;
        EXPECT_EQ(hx.isLastCyclePartialOnPrimaryCopy(c.clientId, 29, 40, 1, c.appId, partial), c.result) << c.appId;
        EXPECT_EQ(partial, c.partial) << c.appId;
    }
}

}  // namespace
