/*
 * Tests the listing of a policy's copies through getArchGroupCopyList. The args helper builds a
 * request for policy 10: copy id 0 asks for the whole list, another id for that copy alone, and
 * the pairs switch adds network interface names and linked copies. The fixture places the copies
 * on media agents and stores interface pairs between them, and the tests then vary rows, replace a
 * procedure or inject faults to see which failures end the listing and which only leave fields
 * blank. Expected positions in the list rely on ascending copy ids: 101, 102, 103, 105.
 */
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "service/policy/PolicyLookupRecords.h"
#include "tests/service/policy/PolicyTestKit.h"

namespace {

using policytest::PolicyTest;

class CopyListTest : public PolicyTest {
protected:
    void SetUp() override {
        PolicyTest::SetUp();
        sql("INSERT INTO APP_Quadrel (id, aliasName, userName, userPassword) VALUES (2, 'LocalCS', 'admin', 'x');"
            // Copy 105 takes copy 102 as its source under flag 0x80000.
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name, flags, sourceCopyId, isActive) VALUES"
            " (105, 10, 5, 'Linked', 524288, 102, 1);"
            "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES (6, 105, 50, 900, 1);"
            // The active pair is stored with the secondary media agent as source,
            // after an inactive pair of the two and active pairs with others.
            "INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface, isActive) VALUES"
            " (1, 900, 'stale', 901, 'stale', 0), (2, 900, 'other', 903, 'other', 1),"
            " (3, 901, 'other', 902, 'other', 1), (4, 901, 'ma2-if', 900, 'ma1-if', 1);");
    }

    // The policy is fixed at 10; a test that needs another one overwrites archGroupId afterwards.
    // copyId stays 64 bits wide so that an id beyond 32 bits can be passed on unchanged.
    GetAgroupCopyListArgsHX_t args(uint64_t copyId, uint64_t pairs) {
        GetAgroupCopyListArgsHX_t a;
        a.archGroupId = 10;
        a.copyId = copyId;
        a.withInterfacePairs = pairs;
        return a;
    }
};

TEST_F(CopyListTest, AllCopiesWithTheirMediaAgents) {
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (0, 10, 0, 'placeholder')");  // never listed
    GetAgroupCopyListArgsHX_t a = args(0, 0);
    GetAgroupCopyListRetHX_t ret;
    ASSERT_EQ(hx.getArchGroupCopyList(&a, &ret), 0);
    EXPECT_EQ(ret.defaultCopy, 101);
    EXPECT_EQ(ret.defaultSnapCopy, 103);
    EXPECT_EQ(ret.flags, 4);
    EXPECT_EQ(ret.SIBlockSizeKB, 128);
    // The four are 101, 102, 103 and 105. The size is asserted, not just expected, because the
    // lines below index into the list.
    ASSERT_EQ(ret.list.size(), 4u);
    const ArchGroupCopyListEl_t& primary = ret.list[0];
    EXPECT_EQ(primary.copy.id, 101);
    EXPECT_STREQ(primary.copy.description, "first copy");  // the entry's own copy
    EXPECT_EQ(primary.MAId, 900);
    EXPECT_EQ(primary.MAName, "ma1");
    EXPECT_EQ(primary.hostName, "ma1.example");
    EXPECT_EQ(primary.libName, "disklib");
    EXPECT_EQ(primary.masterPoolName, "pool60");
    EXPECT_EQ(primary.drivePoolId, 50);
    EXPECT_TRUE(primary.isHWCompression);
    EXPECT_FALSE(primary.isHWEncryption);
    EXPECT_EQ(primary.infoText, "None");
    EXPECT_EQ(primary.quadrelId, 2);
    EXPECT_EQ(primary.quadrelName, "LocalCS");
    EXPECT_TRUE(ret.list[1].isHWEncryption);
    // Without the pairs switch these fields stay blank, although the fixture has an active pair
    // for copy 102 and a copy linked to it.
    for (const auto& entry : ret.list) {
        EXPECT_TRUE(entry.primaryInterface.empty());
        EXPECT_TRUE(entry.copyInterface.empty());
        EXPECT_EQ(entry.linkedCopyId, 0);
    }
}

TEST_F(CopyListTest, InterfacePairsAndLinkedCopies) {
    // The link flag 0x80000 is bit 19, and 0x7FFFF sets bits 0 to 18. Copy 103 thus names 101 as
    // its source without being linked to it, and entry 0 below must keep linkedCopyId 0.
    sql("UPDATE archGroupCopy SET flags = 0x7FFFF, sourceCopyId = 101 WHERE id = 103");  // every other flag bit
    GetAgroupCopyListArgsHX_t a = args(0, 1);
    GetAgroupCopyListRetHX_t ret;
    ASSERT_EQ(hx.getArchGroupCopyList(&a, &ret), 0);
    ASSERT_EQ(ret.list.size(), 4u);
    EXPECT_TRUE(ret.list[0].primaryInterface.empty());  // the default copy never gets names
    EXPECT_EQ(ret.list[0].linkedCopyId, 0);
    const ArchGroupCopyListEl_t& secondary = ret.list[1];
    // Pair 4 is stored with media agent 901 as source. The primary copy is on 900, so its name
    // comes from destInterface and the secondary's from srcInterface. The inactive pair 1 is
    // passed over despite its lower id.
    EXPECT_EQ(secondary.primaryInterface, "ma1-if");
    EXPECT_EQ(secondary.copyInterface, "ma2-if");
    EXPECT_EQ(secondary.linkedCopyId, 105);
    EXPECT_EQ(secondary.linkedCopyName, "Linked");
    EXPECT_TRUE(ret.list[3].primaryInterface.empty());  // same media agent: no pair
}

TEST_F(CopyListTest, OneSecondaryCopyFindsThePrimaryMediaAgentFirst) {
    GetAgroupCopyListArgsHX_t a = args(102, 1);
    GetAgroupCopyListRetHX_t ret;
    ASSERT_EQ(hx.getArchGroupCopyList(&a, &ret), 0);
    // Only copy 102 is listed, so the primary's media agent cannot come from an earlier entry and
    // has to be looked up separately.
    ASSERT_EQ(ret.list.size(), 1u);
    EXPECT_EQ(ret.list[0].primaryInterface, "ma1-if");
    EXPECT_EQ(ret.list[0].copyInterface, "ma2-if");
    EXPECT_EQ(ret.list[0].linkedCopyId, 0);  // the linked copy is not among the rows
}

// The inputs each fail-over configuration call was given.
std::vector<std::vector<long long>> failOverCalls;
// Holds the body that was replaced. It must be set before the listing runs, since the recorder
// calls through it.
zk::db::ProcBody failOverBody = nullptr;
int recordingFailOverBody(zk::db::ProcCall& call) {
    std::vector<long long> inputs;
    // Notes the first five inputs and then hands the call to the real body, so the listing still
    // gets its normal answers.
    for (size_t i = 0; i < 5; ++i) inputs.push_back(call.intInput(i));
    failOverCalls.push_back(inputs);
    return failOverBody(call);
}

TEST_F(CopyListTest, TheFailOverConfigurationIsAskedForThePrimaryThenTheCopysOwnDataPath) {
    failOverCalls.clear();
    failOverBody = zk::db::replaceProcedure("MMS2getCopyFailOverConfig", &recordingFailOverBody);
    GetAgroupCopyListArgsHX_t a = args(102, 1);
    GetAgroupCopyListRetHX_t ret;
    // Expected rather than asserted: an assertion would leave the test on failure, and the
    // recorder would stay registered for later tests.
    EXPECT_EQ(hx.getArchGroupCopyList(&a, &ret), 0);
    zk::db::replaceProcedure("MMS2getCopyFailOverConfig", failOverBody);
    // Both calls carry copy id 102, even the one for the primary, and differ only in the last
    // input: 0 for the primary copy's data path, 1 for the copy's own.
    EXPECT_EQ(failOverCalls, (std::vector<std::vector<long long>>{{0, 102, 0, 1, 0}, {0, 102, 0, 1, 1}}));
}

// The pair is looked for in both directions, the first stored taken: pair 5
// has the primary media agent as source; once pair 4 is gone it is the pair.
TEST_F(CopyListTest, APairIsFoundInEitherDirectionTheFirstStoredFirst) {
    sql("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface, isActive) VALUES"
        " (5, 900, 'p-if', 901, 'c-if', 1)");
    // In the first round both pairs match and pair 4 wins, its names swapped to fit the primary.
    // Deleting it at the end of that round leaves pair 5, whose source is already the primary's
    // media agent, so its names are taken as stored.
    for (const char* expected : {"ma1-if>ma2-if", "p-if>c-if"}) {
        GetAgroupCopyListArgsHX_t a = args(102, 1);
        GetAgroupCopyListRetHX_t ret;
        ASSERT_EQ(hx.getArchGroupCopyList(&a, &ret), 0);
        ASSERT_EQ(ret.list.size(), 1u);
        EXPECT_EQ(ret.list[0].primaryInterface + ">" + ret.list[0].copyInterface, expected);
        sql("DELETE FROM archPipeline WHERE id = 4");
    }
}

// Copy id 1 is a copy like any other, in the whole list and by its id.
TEST_F(CopyListTest, CopyId1IsListedLikeAnyOther) {
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive) VALUES (1, 10, 6, 'One', 1);"
        "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES (7, 1, 50, 900, 1)");
    for (uint64_t copyId : {0, 1}) {
        GetAgroupCopyListArgsHX_t a = args(copyId, 0);
        GetAgroupCopyListRetHX_t ret;
        ASSERT_EQ(hx.getArchGroupCopyList(&a, &ret), 0);
        ASSERT_FALSE(ret.list.empty()) << copyId;
        // Copy 1 has copy number 6 and still comes first in the whole list, ahead of copy 105 with
        // number 5: entries follow the id, not the copy number.
        EXPECT_EQ(ret.list.front().copy.id, 1) << copyId;
    }
}

TEST_F(CopyListTest, HiddenCopiesAreListedOnlyByTheirId) {
    sql("UPDATE archGroupCopy SET type = 5 WHERE archGroupId = 10");
    GetAgroupCopyListArgsHX_t all = args(0, 0);
    GetAgroupCopyListRetHX_t ret;
    ASSERT_EQ(hx.getArchGroupCopyList(&all, &ret), 0);
    // A policy with nothing to list is a success with an empty list; only the log tells of it.
    EXPECT_TRUE(ret.list.empty());
    EXPECT_TRUE(capture.contains("no copy found for arch group [10]"));

    GetAgroupCopyListArgsHX_t one = args(103, 0);
    ASSERT_EQ(hx.getArchGroupCopyList(&one, &ret), 0);
    ASSERT_EQ(ret.list.size(), 1u);
    EXPECT_EQ(ret.list[0].copy.id, 103);

    // Copy 201 belongs to another policy. Asking by id lifts the hiding but not the limit to the
    // requested policy.
    GetAgroupCopyListArgsHX_t otherPolicys = args(201, 0);
    GetAgroupCopyListRetHX_t none;
    ASSERT_EQ(hx.getArchGroupCopyList(&otherPolicys, &none), 0);
    EXPECT_TRUE(none.list.empty());
}

// The policy, the copies or the primary copy's data path that cannot be read
// fail the listing; a copy id too wide for its column lists nothing.
TEST_F(CopyListTest, ReadFailuresFailTheListing) {
    using zk::db::faults::Point;
    const struct {
        const char* name;
        // The wide id is 4294967398, that is 2^32 + 102. Cut to 32 bits it would become 102 and
        // list a real copy; the case expects an empty list and status 0 instead.
        uint64_t copyId, pairs;
        Point point;
        // Number of matching steps let through before the fault: 0 hits the first fetch, which
        // reads the policy, and 1 hits the next, which reads the copies. -1 arms no fault.
        int passes;
        int status;
        size_t listed;
        const char* logged;
    } cases[] = {
        {"policy", 0, 0, Point::Fetch, 0, 2, 0, "Error retrieving archGroup entry for id [10], error [injected"},
        {"copies", 0, 0, Point::Fetch, 1, 2, 0, "Error retrieving list of copies for group [10], error[injected"},
        {"primary copy's data path", 102, 1, Point::Call, 0, 2, 0,
         "Error retrieving MA info for AGC [102], error [injected"},
        {"copy id too wide", (uint64_t{1} << 32) + 102, 0, Point::Start, -1, 0, 0, "no copy found for arch group [10]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        if (c.passes >= 0)
            zk::db::faults::injectAfter(c.point, c.passes, 2011,
                                        c.point == Point::Call ? "MMS2getCopyFailOverConfig" : "");
        GetAgroupCopyListArgsHX_t a = args(c.copyId, c.pairs);
        GetAgroupCopyListRetHX_t ret;
        // The injected 2011 does not reach the caller: a failed read comes back as 2, and the
        // detail is in the log.
        EXPECT_EQ(hx.getArchGroupCopyList(&a, &ret), c.status);
        EXPECT_EQ(ret.list.size(), c.listed);
        EXPECT_TRUE(capture.contains(c.logged));
        // Drops a fault that was not used up, so it cannot strike in the next case.
        zk::db::faults::clearAll();
    }

    // Interface pairs that cannot be read leave the copies without their interfaces.
    sql("DROP TABLE archPipeline");
    GetAgroupCopyListArgsHX_t a = args(102, 1);
    GetAgroupCopyListRetHX_t ret;
    ASSERT_EQ(hx.getArchGroupCopyList(&a, &ret), 0);
    ASSERT_EQ(ret.list.size(), 1u);
    // Two empty names around the separator. Unlike the failures above, an unreadable pair table
    // keeps status 0 and the copy in the list.
    EXPECT_EQ(ret.list[0].primaryInterface + ">" + ret.list[0].copyInterface, ">");
    EXPECT_TRUE(
        capture.contains("Error retrieving active interface pair for primary copy [101] and secondary copy [102]"));
}

TEST_F(CopyListTest, Failures) {
    GetAgroupCopyListArgsHX_t a = args(0, 0);
    EXPECT_EQ(hx.getArchGroupCopyList(&a, nullptr), -1);

    GetAgroupCopyListRetHX_t ret;
    a.archGroupId = 99;
    EXPECT_EQ(hx.getArchGroupCopyList(&a, &ret), 3);
    EXPECT_TRUE(capture.contains("archGroup ID [99] does not exist"));

    // Copy 103 loses its data path: the whole list fails after the copies before it.
    sql("DELETE FROM MMDataPath WHERE CopyId = 103");
    a.archGroupId = 10;
    EXPECT_EQ(hx.getArchGroupCopyList(&a, &ret), 2);
    // Copies 101 and 102 were already added when 103 failed, and 105 after it is not reached. A
    // caller that gets status 2 may therefore hold a partial list.
    ASSERT_EQ(ret.list.size(), 2u);
    EXPECT_TRUE(capture.contains("Error retrieving MA info for AGC [103]"));

    sql("DELETE FROM APP_Quadrel");
    GetAgroupCopyListRetHX_t noDeployment;
    // Copy 103 still lacks its data path and that also gives 2, so the log line below is what
    // shows that the deployment's name was the cause.
    EXPECT_EQ(hx.getArchGroupCopyList(&a, &noDeployment), 2);
    EXPECT_TRUE(capture.contains("Error retrieving default quadrel name for quadrel [2]"));
}

}  // namespace
