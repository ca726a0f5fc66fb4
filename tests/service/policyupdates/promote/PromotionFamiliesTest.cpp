// The catalogue families of a primary copy promotion: the uncopied-work check,
// the subclients whose latest cycle a copy lacks, the data-path property reset
// and the permission check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Db/Cursor/archAppNoLastCycle.h"
#include "Db/Cursor/archCanChangePrimaryCopy.h"
#include "Db/Cursor/archResetSCDataPathFlagForAllApps.h"
#include "Db/Proc/PrimaryCopyPromotionSecurityCheck.h"
#include "platform/seams/Seams.h"
#include "tests/support/TestCatalog.h"

namespace {

// Common base for tests that run one cursor directly: set its values, step it with getNextRow and
// read the row through getDataPtr, without the service object around it.
class PromotionFamilies : public zk::test::CatalogTest {
protected:
};

// Policy 10: primary 11; copies 12 and 13 fed from the primary, 14 fed from 12.
class CanChangePrimary : public PromotionFamilies {
protected:
    // A sourceCopyId of 0 stands for the primary as source. Copy 14 is the one fed by a secondary,
    // and copy 21 belongs to policy 20, so work waiting on either must not count against promoting
    // copy 12.
    void SetUp() override {
        sql("INSERT INTO archGroupCopy (id, archGroupId, copy, sourceCopyId) VALUES"
            " (11, 10, 1, 0), (12, 10, 2, 0), (13, 10, 3, 0), (14, 10, 4, 12), (21, 20, 1, 0)");
    }
    // Asks whether copy 12 can replace copy 11 as primary of policy 10. A new cursor is built for
    // each call, so rows changed since the last call are seen. One row is expected even when
    // nothing waits; the answer is in retVal, not in the return code.
    int answer() {
        ArchCanChangePrimaryCopy check(nullptr);
        check.setIsolationType(4);
        check.setValues(10, 11, 12);
        int state = 0;
        const int rc = getNextRow(&check, &state, -1, 0);
        EXPECT_EQ(rc, 0) << check.getErrorStr(rc);
        return check.getDataPtr()->retVal;
    }
};

// A job counts when it is valid on the old primary (status 100, disabled 0) and waits either on
// the new copy, or on another copy fed by the primary while the new copy has no valid row to feed
// it from. Rows are matched by job, deployment and data type together, so a valid or invalid row
// that differs in one of these changes nothing.
TEST_F(CanChangePrimary, CountsWorkThatOnlyTheOldPrimaryCanFeed) {
    struct Case {
        const char* name;
        const char* rows;  // JMJobDataStats: (jobId, archGrpCopyId, status, disabled)
        int expected;
        const char* others = "";  // rows of another deployment (3) or data type (2): (jobId, quadrelId, dataType,
                                  // archGrpCopyId, status)
    };
    // Many cases differ from a neighbour in one row. Job 1 waiting on copy 13 gives 1; adding a
    // valid row on copy 12 gives 0, because 12 can then feed 13; setting disabled to 1 on that row
    // gives 1 again, and so does status 50 in place of 100.
    const Case cases[] = {
        {"no waiting work", "(1, 11, 100, 0), (1, 12, 100, 0), (1, 13, 100, 0)", 0},
        {"waiting on the new copy", "(1, 11, 100, 0), (1, 12, 101, 0)", 1},
        {"waiting on another copy the new one cannot feed", "(1, 11, 100, 0), (1, 13, 102, 0)", 1},
        {"waiting on another copy the new one can feed", "(1, 11, 100, 0), (1, 12, 100, 0), (1, 13, 103, 0)", 0},
        {"the new copy's data is disabled", "(1, 11, 100, 0), (1, 12, 100, 1), (1, 13, 103, 0)", 1},
        {"waiting on the old primary itself", "(1, 11, 101, 0)", 0},
        {"invalid on the old primary", "(1, 11, 101, 0), (1, 12, 101, 0)", 0},
        {"aged on the old primary", "(1, 11, 100, 256), (1, 12, 101, 0)", 0},
        {"the waiting row is disabled", "(1, 11, 100, 0), (1, 12, 101, 1)", 0},
        {"waiting on a copy fed by a secondary", "(1, 11, 100, 0), (1, 12, 100, 0), (1, 14, 101, 0)", 0},
        {"waiting on another policy's copy", "(1, 11, 100, 0), (1, 21, 101, 0)", 0},
        {"waiting on a copy fed by a secondary that the new one lacks", "(1, 11, 100, 0), (1, 14, 101, 0)", 0},
        {"bit-1 disabled on the old primary", "(1, 11, 100, 1), (1, 12, 101, 0)", 0},
        {"another job invalid on the old primary", "(1, 11, 100, 0), (1, 12, 101, 0), (2, 11, 101, 0)", 1},
        {"invalid on the old primary in another deployment or data type", "(1, 11, 100, 0), (1, 12, 101, 0)", 1,
         "(1, 3, 1, 11, 101), (1, 2, 2, 11, 101)"},
        {"another job valid on the new copy", "(1, 11, 100, 0), (1, 13, 102, 0), (2, 12, 100, 0)", 1},
        {"valid on the new copy in another deployment or data type", "(1, 11, 100, 0), (1, 13, 102, 0)", 1,
         "(1, 3, 1, 12, 100), (1, 2, 2, 12, 100)"},
        {"not yet written on the new copy", "(1, 11, 100, 0), (1, 12, 50, 0), (1, 13, 102, 0)", 1},
    };
    for (const Case& c : cases) {
        // The cases reuse jobs 1 and 2, so rows left by the previous case would change the answer.
        sql("DELETE FROM JMJobDataStats");
        std::string rows = c.rows;
        sql("INSERT INTO JMJobDataStats (jobId, archGrpCopyId, status, disabled) VALUES " + rows);
        // The short rows leave out deployment and data type, and this update gives all of them the
        // same pair, 2 and 1.
        sql("UPDATE JMJobDataStats SET quadrelId = 2, dataType = 1");
        // These rows must go in after the blanket update above, which would otherwise turn them
        // into deployment 2 and data type 1 and remove the very difference the case is about.
        if (*c.others)
            sql(std::string("INSERT INTO JMJobDataStats (jobId, quadrelId, dataType, archGrpCopyId, status) VALUES ") +
                c.others);
        EXPECT_EQ(answer(), c.expected) << c.name;
    }
}

// The answer rises from 1 to 2 when a stranded job owns an archive file with the flag 32768. Job 1
// is stranded, as it is valid on copy 11 and waits on copy 12; job 2 is valid on both, so the flag
// of its file 6 has no effect.
TEST_F(CanChangePrimary, SkyletDriveArchiveFilesAnswerTwo) {
    sql("INSERT INTO JMJobDataStats (jobId, quadrelId, dataType, archGrpCopyId, status) VALUES"
        " (1, 2, 1, 11, 100), (1, 2, 1, 12, 101), (2, 2, 1, 11, 100), (2, 2, 1, 12, 100);"
        "INSERT INTO archFile (id, quadrelId, jobId, flags) VALUES (5, 2, 1, 1), (6, 2, 2, 2097152),"
        " (7, 3, 1, 32768)");
    EXPECT_EQ(answer(), 1);  // job 2 is not stranded, file 7 is of job 1 of deployment 3
    // 32769 is 32768 + 1: the bit is found although another one is set beside it, so the flag is
    // tested as a bit and not by equality.
    sql("UPDATE archFile SET flags = 32769 WHERE id = 5");
    EXPECT_EQ(answer(), 2);
}

// Policy 10, copy 12: subclients 500 to 504 each with a full cycle number.
class NoLastCycle : public PromotionFamilies {
protected:
    // A property row with modified 0 is the current one, any other value marks a closed row.
    // Subclient 504 is therefore in cycle 2, and its closed '1' row must not bring job 6 of cycle
    // 1 into play. A job belongs to the policy through dataArchGrpId or logArchGrpId; job 2 has
    // only the latter.
    void SetUp() override {
        sql(R"(
            INSERT INTO APP_Application (id, appTypeId, backupSet) VALUES
                (500, 33, 7), (501, 29, 8), (502, 33, 9), (503, 33, 10), (504, 33, 11);
            INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES
                (500, 'sys:full cycle num', '3', 0), (501, 'sys:full cycle num', '4', 0),
                (502, 'sys:full cycle num', '1', 0), (502, 'Enable Snap Backups', '1', 0),
                (504, 'sys:full cycle num', '2', 0), (504, 'sys:full cycle num', '1', 99);
            -- 500: jobs 1 and 2 of cycle 3 missing on copy 12, job 3 of cycle 2 too (not counted).
            -- 501: job 4 copied, job 5 partly (a 100 and a 101 row). 502 snapshot, 503 without cycle
            -- property, 504: job 6 of its old cycle 1 missing.
            INSERT INTO JMBkpStats (jobId, quadrelId, appId, dataArchGrpId, logArchGrpId, status, fullCycleNum) VALUES
                (1, 2, 500, 10, 0, 1, 3), (2, 2, 500, 0, 10, 14, 3), (3, 2, 500, 10, 0, 1, 2),
                (4, 2, 501, 10, 0, 3, 4), (5, 2, 501, 10, 0, 3, 4), (7, 2, 502, 10, 0, 1, 1),
                (8, 2, 503, 10, 0, 1, 1), (6, 2, 504, 10, 0, 1, 1), (9, 2, 504, 10, 0, 5, 2);
            INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, status, appId) VALUES
                (1, 2, 10, 11, 1, 100, 500), (2, 2, 10, 11, 1, 100, 500), (3, 2, 10, 11, 1, 100, 500),
                (4, 2, 10, 11, 1, 100, 501), (4, 2, 10, 12, 1, 100, 501),
                (5, 2, 10, 11, 1, 100, 501), (5, 2, 10, 12, 1, 100, 501), (5, 2, 10, 12, 2, 101, 501),
                (7, 2, 10, 11, 1, 100, 502), (8, 2, 10, 11, 1, 100, 503), (6, 2, 10, 11, 1, 100, 504),
                (9, 2, 10, 11, 1, 100, 504);
        )");
    }
    // Collects the subclients in the order the cursor returns them. Callers compare whole vectors,
    // so both a duplicate and a changed order fail the test.
    std::vector<int> apps() {
        ArchAppNoLastCycle list(nullptr);
        list.setIsolationType(4);
        list.setValues(10, 12);
        std::vector<int> out;
        int state = 0;
        int rc;
        while ((rc = getNextRow(&list, &state, -1, 0)) == 0) {
            out.push_back(list.getDataPtr()->appId);
            // Subclient 500 stands in for the other columns of the row; 33 and 7 are its appTypeId
            // and backupSet from SetUp.
            if (list.getDataPtr()->appId == 500) {
                EXPECT_EQ(list.getDataPtr()->appTypeId, 33);
                EXPECT_EQ(list.getDataPtr()->backupSet, 7);
            }
        }
        // 100 is the normal end of the rows. Without this check a cursor that broke off with an
        // error would pass for a shorter list.
        EXPECT_EQ(rc, 100) << list.getErrorStr(rc);
        return out;
    }
};

TEST_F(NoLastCycle, ListsEachSubclientWhoseLatestCycleTheCopyLacks) {
    // 501 once, for its partly copied job; 504's missing job is of an old cycle
    // and its only cycle-2 job has a state that does not count.
    EXPECT_EQ(apps(), (std::vector<int>{500, 501}));
    // Completes the partly copied job 5, which takes 501 off the list. The insert below does the
    // same for jobs 1 and 2 of 500, whose job 3 is still missing on copy 12 but belongs to cycle 2
    // and not to the latest cycle 3.
    sql("UPDATE JMJobDataStats SET status = 100 WHERE jobId = 5");
    sql("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, status) VALUES"
        " (1, 2, 10, 12, 1, 100), (2, 2, 10, 12, 1, 100)");
    EXPECT_EQ(apps(), (std::vector<int>{}));
    sql("UPDATE JMJobDataStats SET disabled = 256 WHERE jobId = 2 AND archGrpCopyId = 12");  // aged on the copy
    // One missing job of the cycle is enough. As job 2 names the policy only as its log policy and
    // has state 14, this also shows that both of these count.
    EXPECT_EQ(apps(), (std::vector<int>{500}));
}

// Subclients 510 to 520 each differ from one that lacks its latest cycle on the copy in one thing. Not
// listed: 510's rows on the policy are not valid (its valid row is on policy 20), 511's valid row is aged,
// 513 has no cycle property, 516's cycle job is of policy 20, 517's cycle job has no valid row (another job
// has), 518's valid row is of another deployment, 519's row on the copy is only bit-1 disabled, 520's
// unfinished row on the copy is of another deployment. Listed: 512 (its valid row bit-1 disabled), 514 (snapshots
// enabled once, no longer) and 515 (snapshots not enabled).
TEST_F(NoLastCycle, EachConditionOfTheLatestCycleDecides) {
    // These rows are added to those of SetUp, with job ids from 20 up so that the two sets do not
    // collide. Each subclient has cycle number 1 where it has one at all; job 37 of 517 is in
    // cycle 0, so its valid row cannot stand in for job 27.
    sql(R"(
        INSERT INTO APP_Application (id, appTypeId, backupSet) VALUES (510, 33, 510), (511, 33, 511), (512, 33, 512),
            (513, 33, 513), (514, 33, 514), (515, 33, 515), (516, 33, 516), (517, 33, 517), (518, 33, 518),
            (519, 33, 519), (520, 33, 520);
        INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES
            (510, 'sys:full cycle num', '1', 0), (511, 'sys:full cycle num', '1', 0), (512, 'sys:full cycle num', '1', 0),
            (513, 'Other', '1', 0), (514, 'sys:full cycle num', '1', 0), (514, 'Enable Snap Backups', '1', 7),
            (515, 'sys:full cycle num', '1', 0), (515, 'Enable Snap Backups', '0', 0),
            (516, 'sys:full cycle num', '1', 0), (517, 'sys:full cycle num', '1', 0), (518, 'sys:full cycle num', '1', 0),
            (519, 'sys:full cycle num', '1', 0), (520, 'sys:full cycle num', '1', 0);
        INSERT INTO JMBkpStats (jobId, quadrelId, appId, dataArchGrpId, logArchGrpId, status, fullCycleNum) VALUES
            (20, 2, 510, 10, 0, 1, 1), (21, 2, 511, 10, 0, 1, 1), (22, 2, 512, 10, 0, 1, 1), (23, 2, 513, 10, 0, 1, 1),
            (24, 2, 514, 10, 0, 1, 1), (25, 2, 515, 10, 0, 1, 1), (26, 2, 516, 20, 0, 1, 1), (27, 2, 517, 10, 0, 1, 1),
            (37, 2, 517, 10, 0, 1, 0), (28, 2, 518, 10, 0, 1, 1), (29, 2, 519, 10, 0, 1, 1), (30, 2, 520, 10, 0, 1, 1);
        INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, status, appId, disabled) VALUES
            (20, 2, 10, 11, 1, 101, 510, 0), (20, 2, 10, 12, 1, 101, 510, 0), (20, 2, 20, 21, 1, 100, 510, 0),
            (21, 2, 10, 11, 1, 100, 511, 256), (21, 2, 10, 12, 1, 101, 511, 0),
            (22, 2, 10, 11, 1, 100, 512, 1), (22, 2, 10, 12, 1, 101, 512, 0),
            (23, 2, 10, 11, 1, 100, 513, 0), (23, 2, 10, 12, 1, 101, 513, 0),
            (24, 2, 10, 11, 1, 100, 514, 0), (24, 2, 10, 12, 1, 101, 514, 0),
            (25, 2, 10, 11, 1, 100, 515, 0), (25, 2, 10, 12, 1, 101, 515, 0),
            (26, 2, 10, 11, 1, 100, 516, 0), (26, 2, 10, 12, 1, 101, 516, 0),
            (27, 2, 10, 11, 1, 101, 517, 0), (27, 2, 10, 12, 1, 101, 517, 0), (37, 2, 10, 11, 1, 100, 517, 0),
            (28, 3, 10, 11, 1, 100, 518, 0), (28, 2, 10, 12, 1, 101, 518, 0),
            (29, 2, 10, 11, 1, 100, 519, 0), (29, 2, 10, 12, 1, 100, 519, 1),
            (30, 2, 10, 11, 1, 100, 520, 0), (30, 2, 10, 12, 1, 100, 520, 0), (30, 3, 10, 12, 1, 101, 520, 0);
    )");
    // Only the aged value 256 takes a row out here; a disabled of 1 leaves it valid, on the source
    // (512 is listed) as on the copy (519 is not). The uncopied-work check differs: there a
    // disabled of 1 already disqualifies the row. 500 and 501 come from SetUp.
    EXPECT_EQ(apps(), (std::vector<int>{500, 501, 512, 514, 515}));
}

// Subclient 500 also has another property at '0', which neither counts nor
// changes; 504 writes its logs to policy 10; 505 of the policy is at '0'.
TEST_F(PromotionFamilies, DataPathResetWritesOnlyWhatIsNotZeroAlready) {
    // Fixes the time that the reset writes into modified and created, so that the expected text
    // can name it.
    zk::seams::setWallClock([] { return 1800000000LL; });
    sql(R"(
        INSERT INTO APP_Application (id, dataArchGrpID, logArchGrpID) VALUES (500, 10, 0), (501, 0, 10), (502, 10, 0),
                                                                          (503, 20, 0), (504, 0, 10), (505, 10, 0);
        INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES
            (500, 'Full Failover to SP dataPaths', '1', 0), (500, 'Full Failover to SP dataPaths', '0', 50),
            (501, 'Full Failover to SP dataPaths', '0', 0), (503, 'Full Failover to SP dataPaths', '1', 0),
            (500, 'Other', '0', 0), (504, 'Full Failover to SP dataPaths', '2', 0),
            (505, 'Full Failover to SP dataPaths', '0', 0);
    )");
    ArchResetSCDataPathFlagForAllApps reset(nullptr);
    reset.setValues(10);
    int state = 0;
    // Stepping the cursor is what performs the writes; the single row it returns carries nothing
    // but a zero.
    ASSERT_EQ(getNextRow(&reset, &state, -1, 0), 0);
    EXPECT_EQ(reset.getDataPtr()->Dummy, 0);
    reset.closeCursor();
    // This fixture has no TearDown of its own to put the clock back, unlike PromoteTest.
    zk::seams::resetAll();
    // A current value other than '0' is closed by setting modified, and a new '0' row is added:
    // 504 goes from '2' to a closed row plus 504:0:0:1800000000. 502 had no row and just gets the
    // new one. 500's old '0' row, closed at 50, does not count as already zero, while 501 and 505
    // have a current '0' and are left alone.
    EXPECT_EQ(
        catalog.text("SELECT group_concat(componentNameId || ':' || attrVal || ':' || modified || ':' || created, "
                     "' ') FROM APP_SubClientProp"),
        "500:1:1800000000:0 500:0:50:0 501:0:0:0 503:1:0:0 500:0:0:0 504:2:1800000000:0 505:0:0:0"
        " 500:0:0:1800000000 502:0:0:1800000000 504:0:0:1800000000");
}

// Permission 31 is needed on the old copy's policy to demote and permission 30 on the new copy's
// policy to promote, both for entity type 17. The level tells which step failed, 1 for the
// demotion and 2 for the promotion, and is 0 when both are allowed.
TEST_F(PromotionFamilies, PermissionCheckAnswersForBothSteps) {
    sql(R"(
        INSERT INTO archGroup (id, name) VALUES (10, 'Gold'), (20, 'Silver');
        INSERT INTO archGroupCopy (id, archGroupId) VALUES (11, 10), (12, 10), (21, 20);
        INSERT INTO UMUsers (id, name, login) VALUES (5, 'ann', 'ann');
        INSERT INTO UMEntityPermission (userId, permissionId, entityType, entityId) VALUES
            (5, 31, 17, 10), (5, 30, 17, 10), (5, 30, 5, 20);
    )");
    struct Case {
        int oldCopy, newCopy, user;
        const char* expected;  // hasPermission/level/user/policy
    };
    // In the second case copy 21 leads to policy 20, where ann has no permission 31, so level 1
    // and Silver are reported. In the third the demotion on Gold passes, but her permission 30 on
    // 20 is for entity type 5, hence level 2. An unknown user leaves the policy name empty too,
    // although copy 11 exists.
    const Case cases[] = {
        {11, 12, 5, "1/0/ann/Gold"},   {21, 12, 5, "0/1/ann/Silver"},  // no right to demote on Silver
        {11, 21, 5, "0/2/ann/Silver"},                                 // a right on another entity type does not count
        {11, 99, 5, "0/2/ann/"},                                       // no such copy
        {11, 12, 6, "0/1//"},                                          // no such user
    };
    for (const Case& c : cases) {
        PrimaryCopyPromotionSecurityCheck check(nullptr);
        check.setValues(c.oldCopy, c.newCopy, c.user);
        int state = 0;
        // A refusal is still a returned row with code 0, so a caller has to read o_hasPermission
        // and cannot go by the return code.
        ASSERT_EQ(getNextRow(&check, &state, -1, 0), 0);
        const auto& row = *check.getDataPtr();
        // The four fields are joined into one text so that a failing case shows all of them at
        // once.
        EXPECT_EQ(std::to_string(row.o_hasPermission) + "/" + std::to_string(row.o_noPermissionAtLevel) + "/" +
                      row.o_userName + "/" + row.o_GlobalPolicyName,
                  c.expected);
    }
}

}  // namespace
