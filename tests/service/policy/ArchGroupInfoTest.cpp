#include <cstdint>
#include <vector>

#include "platform/db/DBtran.h"
#include "service/policy/PolicyLookupRecords.h"
#include "tests/service/policy/PolicyTestKit.h"

namespace {

using policytest::PolicyTest;

class ArchGroupInfoTest : public PolicyTest {
protected:
    void SetUp() override {
        PolicyTest::SetUp();
        // Policies 40 and 41 use 10 as their incremental policy; 41 logs to 10.
        // Only copy 101's streams count for policy 10: 201's belongs to policy 20.
        sql("INSERT INTO archGroup (id, name, defaultCopy, incrSP, logSP) VALUES (40, 'Full-A', 0, 10, 0),"
            " (41, 'Full-B', 0, 10, 10);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name, type, isActive) VALUES (104, 10, 4, 'Hidden', 5, "
            "1);"
            "INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES (10, 101, 1, 80),"
            " (10, 101, 2, 81),"
            " (20, 201, 1, 82);"
            "INSERT INTO SchedTimeZone (TimeZoneID, TimeZoneStdName) VALUES (17, 'UTC');");
    }

    GetAgroupInfoArgs_t args(uint64_t id) {
        GetAgroupInfoArgs_t a;
        a.archGroupId = id;
        return a;
    }
};

TEST_F(ArchGroupInfoTest, DescribesAPolicyWithItsMediaAgentAndCopies) {
    GetAgroupInfoArgs_t a = args(10);
    GetAgroupInfoRet_t ret;
    ASSERT_EQ(hx.getArchGroupInfo(&a, &ret), 0);
    EXPECT_EQ(ret.archGroupId, 10);
    EXPECT_EQ(ret.defaultCopy, 101);
    EXPECT_EQ(ret.defaultCopyName, "Primary");
    EXPECT_EQ(ret.description, "main policy");
    EXPECT_EQ(std::vector<int64_t>({ret.maxStreams, ret.type, ret.SIBlockSizeKB, ret.AuxCopyAlertGB,
                                    ret.AuxCopyAlertDays, ret.flags}),
              (std::vector<int64_t>{4, 1, 128, 5, 6, 4}));
    EXPECT_EQ(ret.numDeDupCopies, 1);
    EXPECT_EQ(ret.numStreams, 2);
    EXPECT_EQ(ret.numApplications, 1);
    EXPECT_EQ(ret.drivePoolType, 10001);
    EXPECT_EQ(ret.timeZoneId, 17);
    EXPECT_EQ(ret.timeZone, "UTC");
    EXPECT_EQ(ret.incrSPName, "");
    EXPECT_EQ(ret.fullSPs, (std::vector<uint64_t>{40, 41}));
    EXPECT_EQ(ret.SPCountIsLogSPFor, 1);
    // Media agent 900 is of release 15: NDMP-capable without reading the property.
    EXPECT_EQ(ret.isNDMPRemoteServerInstalled, 1);
    EXPECT_EQ(ret.osId, 31);
    // Type 5 is in neither list; the inactive copy only in the list of all.
    EXPECT_EQ(ret.allCopies, (std::vector<uint64_t>{101, 102, 103}));
    EXPECT_EQ(ret.activeCopies, (std::vector<uint64_t>{101, 103}));
    EXPECT_TRUE(ret.mediaPassword.empty());
}

// Each policy's drive pool type, counts and time zone come from its own rows.
// Copy 101 of policy 10 has a data path 0 that is not its default and a later
// default path 7, both of media agent 901 (which would need its property) and
// drive pool 51 (type 2); its copy 104 has only dedup flag bit 1. Policy 20's
// default path is on drive pool 1, policy 30's on a pool the catalogue lacks;
// policy 40 has no data path. Time zone 'UTC' is known as 17 and 18; only
// subclient 500 logs to policy 30.
TEST_F(ArchGroupInfoTest, EachPolicysPoolCountsAndTimeZoneComeFromItsOwnRows) {
    sql("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, DrivePoolType, MasterPoolId) VALUES (1, 'dp1', 3, 60);"
        "UPDATE MMDrivePool SET DrivePoolType = 2 WHERE DrivePoolId = 51;"
        "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES (0, 101, 51, 901, 0),"
        " (7, 101, 51, 901, 1);"
        "UPDATE MMDataPath SET DrivePoolId = 1 WHERE DataPathId = 4;"
        "UPDATE MMDataPath SET DrivePoolId = 59 WHERE DataPathId = 5;"
        "UPDATE archGroupCopy SET dedupeFlags = 1 WHERE id = 104;"
        "INSERT INTO SchedTimeZone (TimeZoneID, TimeZoneStdName) VALUES (18, 'UTC');");
    const struct {
        uint64_t id;
        std::vector<int64_t> expected;  // drive pool type, applications, dedup copies, time zone, media agent's OS
    } cases[] = {
        {10, {10001, 1, 1, 17, 31}},
        {20, {3, 0, 1, 0, 31}},
        {30, {0, 1, 1, 0, 31}},
        {40, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        GetAgroupInfoArgs_t a = args(c.id);
        GetAgroupInfoRet_t ret;
        ASSERT_EQ(hx.getArchGroupInfo(&a, &ret), 0) << c.id;
        EXPECT_EQ(std::vector<int64_t>({ret.drivePoolType, ret.numApplications, ret.numDeDupCopies, ret.timeZoneId,
                                        ret.osId}),
                  c.expected)
            << c.id;
    }
}

// An id too wide for its column names no policy, never policy 10.
TEST_F(ArchGroupInfoTest, PolicyIdTooWideForItsColumnIsNoPolicy) {
    GetAgroupInfoArgs_t a = args((1ull << 32) + 10);
    GetAgroupInfoRet_t ret;
    EXPECT_EQ(hx.getArchGroupInfo(&a, &ret), 2);
    EXPECT_NE(ret.archGroupId, 10);
    GetAgroupInfoRet_t withoutMM;
    EXPECT_EQ(hx.getArchGroupInfoWithoutMM(&a, &withoutMM), 2);
    EXPECT_NE(withoutMM.archGroupId, 10);
}

TEST_F(ArchGroupInfoTest, OlderMediaAgentsAnswerThroughTheirProperty) {
    sql("UPDATE MMDataPath SET HostClientId = 901 WHERE CopyId = 101;"
        "INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal) VALUES (901, 'NDMPRemoteServerInstalled', "
        "'1');");
    GetAgroupInfoArgs_t a = args(10);
    GetAgroupInfoRet_t ret;
    ASSERT_EQ(hx.getArchGroupInfo(&a, &ret), 0);
    EXPECT_EQ(ret.isNDMPRemoteServerInstalled, 1);
    EXPECT_EQ(ret.osId, 0);  // operating system 32 is not known

    sql("DELETE FROM APP_ClientProp");
    GetAgroupInfoRet_t without;
    EXPECT_EQ(hx.getArchGroupInfo(&a, &without), 2);
    EXPECT_TRUE(capture.contains("Failed to retrieve value of NDMPRemoteServerInstalled: [100]"));
    EXPECT_TRUE(policytest::hasEvent(capture, 0x0D00000E));
}

TEST_F(ArchGroupInfoTest, APolicyWithoutDefaultDataPathIsNoFailure) {
    sql("DELETE FROM MMDataPath WHERE CopyId = 101");
    GetAgroupInfoArgs_t a = args(10);
    GetAgroupInfoRet_t ret;
    ret.osId = 5;
    ASSERT_EQ(hx.getArchGroupInfo(&a, &ret), 0);
    EXPECT_EQ(ret.drivePoolType, 0);
    EXPECT_EQ(ret.osId, 0);
    EXPECT_EQ(ret.isNDMPRemoteServerInstalled, 0);
    EXPECT_TRUE(capture.contains("Probably no data path was defined for storage policy [10]"));
}

TEST_F(ArchGroupInfoTest, IncrementalAndLogPolicies) {
    GetAgroupInfoArgs_t a = args(41);
    GetAgroupInfoRet_t info;
    ASSERT_EQ(hx.getArchGroupInfo(&a, &info), 0);
    EXPECT_EQ(info.incrSPName, "SP-Main");
    EXPECT_TRUE(info.fullSPs.empty());
    EXPECT_EQ(info.logSPName, "SP-Main");
    EXPECT_EQ(info.SPCountIsLogSPFor, 0);

    GetAgroupInfoRet_t plain;
    ASSERT_EQ(hx.getArchGroupInfoWithoutMM(&a, &plain), 0);
    EXPECT_EQ(plain.incrSPName, "SP-Main");
    EXPECT_EQ(plain.logSPName, "SP-Main");
    EXPECT_TRUE(plain.fullSPs.empty());
}

TEST_F(ArchGroupInfoTest, WithoutMediaManagementHandsOutTheMediaPassword) {
    GetAgroupInfoArgs_t a = args(10);
    GetAgroupInfoRet_t ret;
    ASSERT_EQ(hx.getArchGroupInfoWithoutMM(&a, &ret), 0);
    EXPECT_EQ(ret.mediaPassword, "s3cret");
    EXPECT_EQ(ret.archGroupName, "SP-Main");
    EXPECT_EQ(ret.numStreams, 2);
    EXPECT_EQ(ret.fullSPs, (std::vector<uint64_t>{40, 41}));
    EXPECT_EQ(ret.logSPName, "");
    EXPECT_TRUE(ret.allCopies.empty());
    for (const auto& line : capture.lines()) EXPECT_EQ(line.text.find("s3cret"), std::string::npos);
}

TEST_F(ArchGroupInfoTest, AMediaPasswordThatCannotBeDecipheredIsAFailure) {
    sql("UPDATE archGroup SET mediaPassword = 'plain-text' WHERE id = 10");
    GetAgroupInfoArgs_t a = args(10);
    GetAgroupInfoRet_t ret;
    EXPECT_EQ(hx.getArchGroupInfoWithoutMM(&a, &ret), 2);
    EXPECT_TRUE(ret.mediaPassword.empty());
    EXPECT_TRUE(capture.contains("Failed to decipher the media password of storage policy [10]"));
    EXPECT_FALSE(capture.contains("plain-text"));
}

TEST_F(ArchGroupInfoTest, Failures) {
    for (uint64_t id : {0, 1}) {
        GetAgroupInfoArgs_t a = args(id);
        GetAgroupInfoRet_t ret;
        EXPECT_EQ(hx.getArchGroupInfo(&a, &ret), 3);
        EXPECT_EQ(hx.getArchGroupInfoWithoutMM(&a, &ret), 3);
    }
    GetAgroupInfoArgs_t missing = args(99);
    GetAgroupInfoRet_t ret;
    EXPECT_EQ(hx.getArchGroupInfo(&missing, &ret), 2);
    EXPECT_EQ(hx.getArchGroupInfoWithoutMM(&missing, &ret), 2);

    GetAgroupInfoArgs_t a = args(10);
    injectFetchFault();
    EXPECT_EQ(hx.getArchGroupInfo(&a, &ret), 2);
    EXPECT_TRUE(capture.contains("Error retrieving properties for storage policy 10"));
    EXPECT_TRUE(policytest::hasEvent(capture, 0x0D00000E));

    sql("UPDATE archGroup SET logSP = 98 WHERE id = 10");
    EXPECT_EQ(hx.getArchGroupInfoWithoutMM(&a, &ret), 2);
    EXPECT_TRUE(capture.contains("Error retrieving id[98] from archGroup table"));
}

// Each step that cannot read the catalogue fails the description, naming what
// it could not read; a row that is only missing is no catalogue error. Policy
// 41's incremental policy is 10; 10 is the incremental policy of 40 and 41; 40
// has neither data path nor copies. A row's change stays for the rows after it.
TEST_F(ArchGroupInfoTest, AStepThatCannotReadTheCatalogueFailsTheDescription) {
    using zk::db::faults::Point;
    const struct {
        const char* name;
        uint64_t id;
        bool withoutMM;
        const char* change;
        Point point;
        int passes;  // reads that go by unharmed before the fault, -1 for none
        const char* logged;
        bool event;
    } cases[] = {
        {"incremental policy unreadable", 41, false, "", Point::Fetch, 1,
         "Error retrieving id[10] from archGroup table", false},
        {"incremental policy missing", 41, false, "UPDATE archGroup SET incrSP = 97 WHERE id = 41", Point::Fetch, -1,
         nullptr, false},
        {"full policies unreadable", 10, false, "", Point::Fetch, 2, "Error retrieving full SP list for archGroupId [10]",
         false},
        {"copies unreadable", 40, false, "", Point::Fetch, 2, "Error fetching cursor for agcTbl", true},
        {"copies not enrolled", 10, false, "", Point::Register, 0, "Error opening cursor for agcTbl", true},
        {"policy unreadable", 10, true, "", Point::Fetch, 0, "Error retrieving id[10] from archGroup table", false},
        {"media agent missing", 10, false, "UPDATE MMDataPath SET HostClientId = 902 WHERE DataPathId = 1",
         Point::Fetch, -1, "Failed to construct ClientProperties object for ID [902]", true},
        {"streams uncountable", 10, true, "DROP TABLE archStream", Point::Fetch, -1,
         "Error retrieving rows in archStream table for archGroupCopyId [101]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.change) sql(c.change);
        capture.clear();
        DBtran tran;
        GetAgroupInfoArgs_t a = args(c.id);
        if (c.point == Point::Register) a.tran = &tran;
        if (c.passes >= 0) zk::db::faults::injectAfter(c.point, c.passes, 2011);
        GetAgroupInfoRet_t ret;
        EXPECT_EQ(c.withoutMM ? hx.getArchGroupInfoWithoutMM(&a, &ret) : hx.getArchGroupInfo(&a, &ret), 2);
        if (c.logged)
            EXPECT_TRUE(capture.contains(c.logged));
        else
            EXPECT_FALSE(capture.contains("Error retrieving"));
        EXPECT_EQ(policytest::hasEvent(capture, 0x0D00000E), c.event);
        zk::db::faults::clearAll();
    }
}

}  // namespace
