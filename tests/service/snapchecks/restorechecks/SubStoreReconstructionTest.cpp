// Dedup sub-store reconstructions counted in their window, the skip decision
// with its critical events, and the policy questions about dedup database
// backup subclients.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;
// The present time in seconds for these tests. End times are given relative to it, so a row can
// sit exactly on the edge of a window.
constexpr int64_t kNow = 1000000;

// The names in a critical event are found through the rows set up here: the sub-store leads to its
// access path and client, while policy and copy come from the ids in the call. Removing one of
// these rows therefore makes the read of that name fail.
class SubStoreReconstruction : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        zk::seams::setWallClock([] { return kNow; });
        // Sub-store 30 of store 3 on client 5 ('ma1', access path '/ddb'); sub-store 31 on
        // access path '/other'.
        sql("INSERT INTO archGroup (id, name) VALUES (10, 'SP');"
            "INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (51, 10, 'Primary');"
            "INSERT INTO APP_Client (id, name) VALUES (5, 'ma1');"
            "INSERT INTO IdxAccessPath (IdxAccessPathId, ClientId, IdxCacheId, Path) VALUES (7, 5, 1, '/ddb'),"
            " (8, 5, 1, '/other');"
            "INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, quadrelId, IdxAccessPathId, ClientId, flags)"
            " VALUES (3, 30, 2, 7, 5, 0), (3, 31, 2, 8, 5, 0)");
    }
    // The clock is replaced for the whole process, so later tests would still see kNow without
    // this.
    void TearDown() override { zk::seams::resetAll(); }

    // n reconstructions of a sub-store that ended at the given time.
    void reconstructions(int subStoreId, int n, int64_t endTime, int status = 1, int storeId = 3, int quadrelId = 2) {
        // With n = 0 nothing is inserted, which the cases without earlier reconstructions rely on.
        for (int i = 0; i < n; ++i)
            sql("INSERT INTO IdxSIDBRecoveryHistory (SIDBStoreId, AdminJobId, QuadrelId, SubStoreId, EndTime, Status)"
                " VALUES (" + std::to_string(storeId) + ", " + std::to_string(m_nextJob++) + ", " +
                std::to_string(quadrelId) + ", " + std::to_string(subStoreId) + ", " + std::to_string(endTime) + ", " +
                std::to_string(status) + ")");
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
    // Goes on counting over all calls of a test, so no two history rows share a job id.
    int m_nextJob = 1;
};

// A store or sub-store of 0 is left out of the search instead of being looked for. For store 3 and
// sub-store 0 in 24 hours that gives 2 + 1 of sub-store 30 and 1 of sub-store 31, so 4.
TEST_F(SubStoreReconstruction, CountsTheWindowByStoreOrSubStore) {
    reconstructions(30, 2, kNow - 3600);
    reconstructions(30, 1, kNow - 3 * 3600);  // before a two-hour window
    reconstructions(30, 1, kNow, 4);          // status 4 never counts
    reconstructions(31, 1, kNow);
    const struct {
        int storeId, subStoreId, hours, count;
    } cases[] = {{3, 30, 2, 2}, {3, 30, 24, 3}, {0, 30, 24, 3}, {3, 0, 24, 4}, {3, 31, 24, 1}};
    for (const auto& c : cases) {
        int count = -1;
        EXPECT_EQ(hx.numReconstructionsForSubStore(c.storeId, c.subStoreId, 2, c.hours, count, nullptr), 0);
        EXPECT_EQ(count, c.count) << c.storeId << "/" << c.subStoreId << " in " << c.hours;
    }

    // One that ended just as a two-hour window opens; one of store 4's sub-store 30;
    // one of deployment 3.
    reconstructions(30, 1, kNow - 2 * 3600);
    reconstructions(30, 1, kNow, 1, 4);
    reconstructions(30, 1, kNow, 1, 3, 3);
    // The window includes its opening second, so sub-store 30 of store 3 now has 2 + 1 = 3.
    // Without a store, the one of store 4 makes it 4; without a sub-store, the one of sub-store 31
    // does. The row of deployment 3 is in none of these counts.
    const struct {
        int storeId, subStoreId, count;
    } edges[] = {{3, 30, 3}, {0, 30, 4}, {3, 0, 4}};
    for (const auto& c : edges) {
        int count = -1;
        EXPECT_EQ(hx.numReconstructionsForSubStore(c.storeId, c.subStoreId, 2, 2, count, nullptr), 0);
        EXPECT_EQ(count, c.count) << c.storeId << "/" << c.subStoreId << " in two hours";
    }
}

// checks is a set of bits: 1 compares the reconstructions of the last 24 hours with the limit, 2
// looks for flag 0x400000 on the sub-store. skip comes back with the bits of the checks that
// failed, so checks 3 with both failing gives skip 3 and two events.
TEST_F(SubStoreReconstruction, SkipsAtTheLimitOrAFailedValidation) {
    const struct {
        int done, limit, flags, checks, skip;
        std::vector<int> events;
    } cases[] = {
        {99, -1, 0, 1, 0, {}},                               // the default limit of 100 lets the 100th run
        {100, -1, 0, 1, 1, {0x200001A7}},
        {0, 0, 0, 1, 1, {0x200001A7}},                       // a limit of 0 skips every one
        {0, 0, 0, 0, 0, {}},                                 // nothing asked
        {0, -1, 0x400000, 2, 2, {0x200001AE}},
        {0, -1, 0x400000, 1, 0, {}},
        {0, -1, 0x3FFFFF, 2, 0, {}},                          // every other flag bit is no failed validation
        {100, -1, 0x400000, 3, 3, {0x200001A7, 0x200001AE}},  // the limit's event first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << " done, limit " << c.limit << ", checks " << c.checks);
        // Cases share one catalogue, so history and configuration of the case before have to go
        // first, or the counts would add up and an old limit would stay in force.
        sql("DELETE FROM IdxSIDBRecoveryHistory; DELETE FROM MMConfigs;"
            "UPDATE IdxSIDBSubStore SET flags = " + std::to_string(c.flags) + " WHERE SubStoreId = 30");
        // A limit of -1 in the table means that no row is written and the default applies. 0 is a
        // real limit and has to be stored.
        if (c.limit >= 0)
            sql("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_DDB_MAX_RECONSTRUCTION_ATTEMPTS_ALLOWED', " +
                std::to_string(c.limit) + ")");
        // 23 hours back is still inside the 24 hours that the check looks at.
        reconstructions(30, c.done, kNow - 23 * 3600);
        log.clear();
        int skip = -1;
        // The return value only tells whether the reads worked; a decision to skip also returns 0
        // and is found in skip.
        EXPECT_EQ(hx.validateSubStoreReconstruction(3, 30, 2, 10, 51, c.checks, skip), 0);
        EXPECT_EQ(skip, c.skip);
        std::vector<int> events;
        for (const auto& event : log.events()) {
            events.push_back(event.messageId);
            EXPECT_EQ(event.severity, "Critical");
            EXPECT_EQ(event.flags, 0x100);
            // Stops the test here, since the lines below index the first four arguments.
            ASSERT_GE(event.args.size(), 4u);
            // Only the beginning of each argument is compared, so bytes after the name do not
            // matter.
            EXPECT_EQ(event.args[0].bytes.find("ma1"), 0u);
            EXPECT_EQ(event.args[1].bytes.find("/ddb"), 0u);
            EXPECT_EQ(event.args[2].bytes.find("SP"), 0u);
            EXPECT_EQ(event.args[3].bytes.find("Primary"), 0u);
            // The event for the limit has two arguments more than the one for a failed validation.
            EXPECT_EQ(event.args.size(), event.messageId == 0x200001A7 ? 6u : 4u);
        }
        EXPECT_EQ(events, c.events);
    }
    // The log was cleared at the start of each case, so this line comes from the last one, where
    // 100 reconstructions meet the default limit of 100.
    EXPECT_TRUE(log.contains("SubStore[30] for archGroup[10, SP] copy[51, Primary] has been skipped due to num Recon "
                             "threshold[100]."));
}

// A read that fails gives -1 and no event, whichever read it is. skip may already hold a decision
// by then, so a caller has to look at the return value first.
TEST_F(SubStoreReconstruction, FailedReadsEndWithoutAnEvent) {
    int skip = -1;
    // The table stays away for the rest of the test. The later calls leave bit 1 out of checks and
    // so do not need the count.
    sql("DROP TABLE IdxSIDBRecoveryHistory");  // the count fails
    EXPECT_EQ(hx.validateSubStoreReconstruction(3, 30, 2, 10, 51, 1, skip), -1);
    EXPECT_TRUE(log.contains("Failed to get number of reconstructions for a substore[30] in 24 Hrs inteval"));
    EXPECT_TRUE(log.contains("Error getting number of reconstruction jobs for SIDBStoreId [3] SubStoreId[30] quadrelId [2]"
                             " timeInterval[24]: "));
    // The sub-store is read even when no check is asked for, and store, sub-store and deployment
    // must all match its row.
    EXPECT_EQ(hx.validateSubStoreReconstruction(3, 39, 2, 10, 51, 0, skip), -1) << "no such sub-store";
    EXPECT_EQ(hx.validateSubStoreReconstruction(4, 30, 2, 10, 51, 0, skip), -1) << "store 3's sub-store";
    EXPECT_EQ(hx.validateSubStoreReconstruction(3, 30, 3, 10, 51, 0, skip), -1) << "deployment 2's sub-store";
    EXPECT_EQ(skip, 0);
    EXPECT_TRUE(log.contains("Failed to get SubStore Info for SubStoreId[39] due to error[100, "));
    // 4194304 is 0x400000, the failed validation. From here on check 2 decides to skip, and the
    // calls go on to read the names for the event, which is where they fail.
    sql("UPDATE IdxSIDBSubStore SET flags = 4194304 WHERE SubStoreId = 30");
    EXPECT_EQ(hx.validateSubStoreReconstruction(3, 30, 2, 10, 52, 2, skip), -1) << "no such copy";
    EXPECT_EQ(skip, 2);
    EXPECT_TRUE(log.contains("Failed to get StoragePolicyCopy Info for copyId[52] due to error[100, "));
    // Each other name of the event that cannot be read; each change stays for the next.
    const struct {
        const char* what;
        int archGroupId;
        const char* change;
        const char* line;
    } names[] = {
        {"no such policy", 11, "", "Failed to get StoragePolicy Info for archGroupid[11] due to error[100, "},
        {"no client", 10, "DELETE FROM APP_Client WHERE id = 5", "Failed to get Client Info for clientId[5] due to error["},
        {"no access path, read before the client", 10, "DELETE FROM IdxAccessPath WHERE IdxAccessPathId = 7",
         "Failed to get accessPath Info for SubStoreId[30] due to error[100, "},
    };
    // The client is already gone when the access path is deleted, yet the error is about the
    // access path. That shows which of the two is read first.
    for (const auto& n : names) {
        sql(n.change);
        // Reset so that the 2 expected below can only come from this call.
        skip = -1;
        EXPECT_EQ(hx.validateSubStoreReconstruction(3, 30, 2, n.archGroupId, 51, 2, skip), -1) << n.what;
        EXPECT_EQ(skip, 2) << n.what;
        EXPECT_TRUE(log.contains(n.line)) << n.what;
    }
    EXPECT_TRUE(log.events().empty());
}

// Policy 11 has a near miss for both questions: its subclient has 'DDB Backup' at '0' and a
// different property at '1', and its job data has status 101 where 100 is needed. Policy 12 has no
// rows at all and gets the same answers without an error.
TEST_F(SubStoreReconstruction, PolicyQuestions) {
    sql("INSERT INTO APP_Application (id, clientId, dataArchGrpID) VALUES (400, 5, 10), (401, 5, 11);"
        "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal) VALUES (400, 'DDB Backup', '1'),"
        " (401, 'DDB Backup', '0'), (401, 'Encryption', '1');"
        "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, status) VALUES"
        " (1, 2, 10, 51, 100), (2, 2, 11, 52, 101)");
    const struct {
        int archGroupId;
        bool associated, available;
    } cases[] = {{10, true, true}, {11, false, false}, {12, false, false}};
    for (const auto& c : cases) {
        // Each output starts as the opposite of what is expected, so a method that wrote nothing
        // would fail the case.
        bool associated = !c.associated, available = !c.available;
        EXPECT_EQ(hx.isArchGroupAssociatedToDDBSubclient(c.archGroupId, associated, nullptr), 0);
        EXPECT_EQ(hx.isValidJobAvailableOnAG(c.archGroupId, available), 0);
        EXPECT_EQ(associated, c.associated) << c.archGroupId;
        EXPECT_EQ(available, c.available) << c.archGroupId;
    }
    bool answer = true;
    zk::db::faults::injectNext(Point::Fetch, 2601);
    EXPECT_EQ(hx.isArchGroupAssociatedToDDBSubclient(10, answer, nullptr), -1);
    zk::db::faults::injectNext(Point::Fetch, 2601);
    // Policy 11 would be answered with false, so the true that remains shows that a failed read
    // leaves the output alone. Policy 10 above could not show this, as its answer is true anyway.
    EXPECT_EQ(hx.isValidJobAvailableOnAG(11, answer), -1);
    EXPECT_TRUE(answer) << "untouched";
    // Both outputs start at values other than the expected ones, to show that the call writes
    // them.
    bool needed = true;
    int reason = 5;
    EXPECT_EQ(hx.needToRunDDBArchive(3, needed, reason), 0);
    EXPECT_FALSE(needed);
    EXPECT_EQ(reason, 0);
}

}  // namespace
