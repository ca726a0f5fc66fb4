// The content-indexing property: storing, reading, checking, rewriting,
// removing and describing it, and its midnight periods.
#include <cstring>
#include <string>

#include "Db/Proc/archContentIndexingGetProp.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "tests/retention/contentindexing/ContentIndexingTest.h"
#include "tests/support/ProcedureStandIn.h"

namespace contentindexingtest {
namespace {

class ContentIndexingProperty : public ContentIndexingTest {
protected:
    void SetUp() override { setClock(localTime(2026, 3, 10, 9, 30) + 40); }

    static ArchContentIndexingRules_t rule(int type, int numPeriod, int dayNumber) {
        ArchContentIndexingRules_t r;
        r.archGroupId = kPolicy;
        r.enabled = 1;
        r.type = type;
        r.numPeriod = numPeriod;
        r.dayNumber = dayNumber;
        r.startTime = localTime(2026, 3, 1, 15, 20);
        r.operationType = 1;
        return r;
    }

    // Gives the columns the picker keeps as they are values told apart from
    // each other and per policy: the policy id times 1000 plus 1 to 9, and
    // texts named after the policy.
    void distinguishColumns() const {
        sql("UPDATE archContentIndexingRules SET startTime = archGroupId * 1000 + 1,"
            " sourceCopyId = archGroupId * 1000 + 2, deferredDays = archGroupId * 1000 + 3,"
            " retentionDays = archGroupId * 1000 + 4, prevPeriodBegin = archGroupId * 1000 + 5,"
            " nextPeriodEnd = archGroupId * 1000 + 6, minDocSizeKB = archGroupId * 1000 + 7,"
            " maxDocSizeKB = archGroupId * 1000 + 8, filterSelected = archGroupId * 1000 + 9,"
            " includeDocTypes = 'in' || archGroupId, excludeDocTypes = 'ex' || archGroupId,"
            " entityIds = 'ids' || archGroupId");
    }

    // Every column of a procedure row, in its order, blank-separated.
    static std::string wholeRow(const ArchContentIndexingGetProp_t& r) {
        std::string text;
        for (int value : {r.archGroupId, r.enabled, r.type, r.flags, r.cloudId, r.startTime, r.sourceCopyId,
                          r.deferredDays, r.retentionDays, r.numPeriod, r.dayNumber, r.startPeriod, r.nextPeriod,
                          r.prevPeriodBegin, r.nextPeriodEnd, r.calendarId, r.calendarType, r.beginYear,
                          r.beginMonth, r.beginDate, r.minDocSizeKB, r.maxDocSizeKB, r.filterSelected})
            text += std::to_string(value) + " ";
        for (const char* value : {r.includeDocTypes, r.excludeDocTypes, r.entityIds})
            text += std::string(value ? value : "(null)") + " ";
        return text;
    }
};

// A created property is read back whole (texts included, calendar defaults);
// a missing one reads as status -2 and cannot be updated; a bad id is an error.
TEST_F(ContentIndexingProperty, CreateAndLookUp) {
    ArchContentIndexingRules_t r = rule(kMonthly, 1, 5);
    r.cloudId = 4;
    r.retentionDays = 30;
    r.includeDocTypes = strdup("*.doc");
    r.entityIds = strdup("1,2");
    AMContentIndexingProp created(nullptr);
    created.setProp(&r);
    ASSERT_EQ(created.createProp(), 0);
    EXPECT_EQ(stored("nextPeriod"), localTime(2026, 4, 5));

    AMContentIndexingProp read(kPolicy, nullptr);
    ASSERT_EQ(read.lookupProp(0), 0);
    EXPECT_EQ(read.getStatus(), 0);
    EXPECT_EQ(read.getCloudId(), 4);
    EXPECT_EQ(read.getRetentionDays(), 30);
    EXPECT_EQ(read.getStartPeriod(), localTime(2026, 3, 5));
    EXPECT_EQ(read.getPrevPeriodBegin(), localTime(2026, 2, 5));
    EXPECT_EQ(read.getNextPeriodEnd(), localTime(2026, 5, 5));
    ArchContentIndexingRules_t out;
    ASSERT_EQ(read.getProp(out), 0);
    EXPECT_STREQ(out.includeDocTypes, "*.doc");
    EXPECT_STREQ(out.entityIds, "1,2");
    EXPECT_EQ(out.excludeDocTypes, nullptr);

    AMContentIndexingProp missing(nullptr);
    ASSERT_EQ(missing.lookupProp(20), 0);
    EXPECT_EQ(missing.getStatus(), -2);
    EXPECT_EQ(missing.getType(), 0);
    EXPECT_EQ(missing.getNumPeriod(), -2);
    EXPECT_EQ(missing.updateProp(), -2);
    EXPECT_TRUE(capture.contains("AMContentIndexingProp::updateProp(): A lookup() must be performed first."));

    AMContentIndexingProp invalid(nullptr);
    EXPECT_EQ(invalid.lookupProp(1), 2);
    EXPECT_EQ(invalid.getStatus(), -3);
    EXPECT_EQ(invalid.getType(), -3);
}

// The value checks: no hourly periods, daily periods without a day number.
TEST_F(ContentIndexingProperty, Verification) {
    struct Case {
        int type, numPeriod, dayNumber, result, dayAfter;
        long long next;
    } cases[] = {
        {kDaily, 3, 5, 0, 0, localTime(2026, 3, 13)},       // days counted from the start's midnight
        {kHourly, 5, 2000, 0, 2000, 0},                      // accepted, no periods
        {1, 2, 0, 0, 0, 0},                                  // cycles: no periods
        {kNthWeekday, 1, 15, 0, 15, localTime(2026, 3, 16)}, // the third Monday
        {kNthWeekday, 1, 23, 0, 23, localTime(2026, 3, 24)}, // the fourth Tuesday
        {kNthWeekday, 1, 24, -1, 24, 0},
        {kWeekly, 1, 7, -1, 7, 0},
        {kMonthly, 1, 32, -1, 32, 0},
        {kMonthly, 1, 0, 0, 0, localTime(2026, 3, 31)},      // day 0: the month's last day
        {kWeekly, 0, 1, -1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.numPeriod) + "/" + std::to_string(c.dayNumber));
        const ArchContentIndexingRules_t r = rule(c.type, c.numPeriod, c.dayNumber);
        AMContentIndexingProp picker(nullptr);
        picker.setProp(&r);
        EXPECT_EQ(picker.verifyProp(), c.result);
        EXPECT_EQ(picker.getDayNumber(), c.dayAfter);
        if (c.result == 0) {
            EXPECT_EQ(picker.getNextPeriod(), c.next);
        }
    }
    // Daily periods of three days from 03-01: the current one is 03-10 to 03-13.
    const ArchContentIndexingRules_t daily = rule(kDaily, 3, 0);
    AMContentIndexingProp picker(nullptr);
    picker.setProp(&daily);
    ASSERT_EQ(picker.verifyProp(), 0);
    EXPECT_EQ(picker.getStartPeriod(), localTime(2026, 3, 10));
    EXPECT_EQ(picker.getPrevPeriodBegin(), localTime(2026, 3, 7));
    EXPECT_EQ(picker.getNextPeriodEnd(), localTime(2026, 3, 16));
    // The hourly type has no steps here.
    const ArchContentIndexingRules_t hourly = rule(kHourly, 1, 0);
    picker.setProp(&hourly);
    long t = 1000;
    EXPECT_EQ(picker.incrementPeriod(t), -1);
    EXPECT_EQ(t, 1000);
    EXPECT_TRUE(capture.contains("Content Indexing selection type [10] for archGroup [10] is not time based."));
}

// A policy with rows of several operation types answers with its lowest type's
// row, though that row came second; a policy whose only row is of type 2 is
// found. Each row carries its own calendar, or the defaults when it names none.
TEST_F(ContentIndexingProperty, ALookUpGivesTheLowestOperationTypesRowWithItsOwnCalendar) {
    RuleRow second;
    second.operationType = 2;
    insertRule(second);
    insertRule({});
    RuleRow onlySecond;
    onlySecond.archGroupId = 11;
    onlySecond.operationType = 2;
    insertRule(onlySecond);
    sql("UPDATE archContentIndexingRules SET cloudId = 10 * archGroupId + operationType,"
        " calendarId = CASE WHEN archGroupId = 10 THEN 4 + operationType ELSE 0 END;"
        "INSERT INTO APP_CustomCalendar (id, name, calType, beginYear, beginMonth, beginDate) VALUES"
        " (5, 'fiscal', 3, 2020, 4, 6), (6, 'other', 2, 2021, 7, 8)");
    distinguishColumns();
    const struct {
        int policy, cloudId;
        const char* row;
    } cases[] = {
        {10, 101,
         "10 1 4 0 101 10001 10002 10003 10004 1 1 0 0 10005 10006 5 3 2020 4 6 10007 10008 10009"
         " in10 ex10 ids10 "},
        {11, 112,
         "11 1 4 0 112 11001 11002 11003 11004 1 1 0 0 11005 11006 0 0 1970 1 1 11007 11008 11009"
         " in11 ex11 ids11 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.policy);
        AMContentIndexingProp picker(c.policy, nullptr);
        ASSERT_EQ(picker.lookupProp(0), 0);
        EXPECT_EQ(picker.getCloudId(), c.cloudId);
        ArchContentIndexingGetProp proc(nullptr);
        proc.setValues(c.policy, 0);
        ASSERT_EQ(getOneRow(&proc, false, -1, 0), 0);
        EXPECT_EQ(wholeRow(*proc.getDataPtr()), c.row);
    }
}

// Without a policy, the due properties come by policy: those of a time-based
// type whose period is not set yet (12 with two operation types, once; 17
// without an end) or has ended by the time (11 at the very time, 16 at second
// 1), each with its calendar (11's own, the others' the defaults). Not due: a
// period begun at second 1 that ends after the time, one that ends after it,
// and an hourly property without periods. The time may be any number, 0 and
// below too. Property 11's row comes whole.
TEST_F(ContentIndexingProperty, TheDueListHoldsTheTimeBasedPropertiesWhosePeriodHasEnded) {
    const long long t = localTime(2026, 3, 10), begun = localTime(2026, 3, 1);
    const struct {
        int policy, type, operationType;
        long long startPeriod, nextPeriod;
    } rules[] = {{12, kMonthly, 2, 0, 0},      {12, kMonthly, 1, 0, 0},         {11, kWeekly, 1, begun, t},
                 {13, kMonthly, 1, 1, t + 1}, {14, kDaily, 1, begun, t + 1}, {15, kHourly, 1, 0, 0},
                 {16, kMonthly, 1, 1, 1},     {17, kMonthly, 1, begun, 0}};
    for (const auto& r : rules) {
        RuleRow row;
        row.archGroupId = r.policy;
        row.type = r.type;
        row.operationType = r.operationType;
        row.startPeriod = r.startPeriod;
        row.nextPeriod = r.nextPeriod;
        insertRule(row);
    }
    sql("UPDATE archContentIndexingRules SET cloudId = 10 * archGroupId + operationType,"
        " calendarId = CASE WHEN archGroupId = 11 THEN 5 ELSE 0 END;"
        "INSERT INTO APP_CustomCalendar (id, name, calType, beginYear, beginMonth, beginDate) VALUES"
        " (5, 'fiscal', 3, 2020, 4, 6)");
    distinguishColumns();
    const struct {
        long long time;
        const char* due;
    } cases[] = {{t, "111:3/2020-4-6 121:0/1970-1-1 161:0/1970-1-1 171:0/1970-1-1"},
                 {0, "121:0/1970-1-1 171:0/1970-1-1"},
                 {-1, "121:0/1970-1-1 171:0/1970-1-1"}};
    for (const auto& c : cases) {
        ArchContentIndexingGetProp proc(nullptr);
        proc.setValues(0, static_cast<int>(c.time));
        std::string due, first;
        int state = 0, rc;
        while ((rc = getNextRow(proc, &state, -1, 0)) == 0) {
            const ArchContentIndexingGetProp_t& r = *proc.getDataPtr();
            if (due.empty()) first = wholeRow(r);
            due += (due.empty() ? "" : " ") + std::to_string(r.cloudId) + ":" + std::to_string(r.calendarType) + "/" +
                   std::to_string(r.beginYear) + "-" + std::to_string(r.beginMonth) + "-" +
                   std::to_string(r.beginDate);
        }
        EXPECT_EQ(rc, 100) << c.time;
        EXPECT_EQ(due, c.due) << c.time;
        if (c.time == t)
            EXPECT_EQ(first, "11 1 2 0 111 11001 11002 11003 11004 1 1 " + std::to_string(begun) + " " +
                                 std::to_string(t) + " 11005 11006 5 3 2020 4 6 11007 11008 11009 in11 ex11 ids11 ");
    }
}

// A policy id too wide for its column names no policy, never policy 10 of its low half.
TEST_F(ContentIndexingProperty, APolicyTooWideForItsColumnIsNoPolicy) {
    insertRule({});
    AMContentIndexingProp picker((1ul << 32) + kPolicy, nullptr);
    EXPECT_NE(picker.lookupProp(0), 0);
    ArchContentIndexingRules_t r;
    EXPECT_NE(picker.getProp(r), 0);
}

// The rewrite changes every column of every operation type's row of the
// policy (two-week periods from Wednesdays: the current one 02-25 to 03-11),
// binds the operators' texts as they stand and writes a missing text as empty.
TEST_F(ContentIndexingProperty, UpdateRewritesEveryOperationType) {
    insertRule({});
    RuleRow second;
    second.operationType = 2;
    insertRule(second);
    sql("INSERT INTO APP_CustomCalendar (id, name, calType) VALUES (7, 'plain', 1)");
    AMContentIndexingProp picker(kPolicy, nullptr);
    ASSERT_EQ(picker.lookupProp(0), 0);
    ArchContentIndexingRules_t r;
    ASSERT_EQ(picker.getProp(r), 0);
    r.enabled = 0;
    r.type = kWeekly;
    r.flags = kLastFull;
    r.cloudId = 4;
    r.startTime = localTime(2026, 3, 2, 15, 20);
    r.sourceCopyId = 5;
    r.deferredDays = 6;
    r.retentionDays = 30;
    r.numPeriod = 2;
    r.dayNumber = 3;
    r.calendarId = 7;
    r.minDocSizeKB = 8;
    r.maxDocSizeKB = 900;
    r.filterSelected = 1;
    r.includeDocTypes = strdup("it's'; DROP TABLE archFile; --");
    r.entityIds = strdup("1,2");
    picker.setProp(&r);
    ASSERT_EQ(picker.updateProp(), 0);
    for (int operationType : {1, 2}) {
        EXPECT_EQ(storedValues("archContentIndexingRules",
                               "archGroupId = 10 AND operationType = " + std::to_string(operationType),
                               {"enabled", "type", "flags", "cloudId", "startTime", "sourceCopyId", "deferredDays",
                                "retentionDays", "numPeriod", "dayNumber", "calendarId", "minDocSizeKB",
                                "maxDocSizeKB", "filterSelected", "prevPeriodBegin", "startPeriod", "nextPeriod",
                                "nextPeriodEnd"}),
                  (std::vector<long long>{0, kWeekly, kLastFull, 4, localTime(2026, 3, 2, 15, 20), 5, 6, 30, 2, 3, 7,
                                          8, 900, 1, localTime(2026, 2, 11), localTime(2026, 2, 25),
                                          localTime(2026, 3, 11), localTime(2026, 3, 25)}))
            << operationType;
        EXPECT_EQ(catalog.text("SELECT includeDocTypes || '/' || entityIds FROM archContentIndexingRules"
                               " WHERE operationType = " + std::to_string(operationType)),
                  "it's'; DROP TABLE archFile; --/1,2");
        EXPECT_EQ(catalog.scalar("SELECT excludeDocTypes = '' FROM archContentIndexingRules WHERE operationType = " +
                                 std::to_string(operationType)),
                  1);
    }
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFile"), 0);
    EXPECT_TRUE(capture.contains("The Content Indexing Properties for archGroup [10] have been changed to [type=2"));
}

// Removal: the policy's rows go and the status becomes -2; without any policy
// nothing runs; a removal that gives no answer is rolled back.
TEST_F(ContentIndexingProperty, Delete) {
    AMContentIndexingProp unset(nullptr);
    EXPECT_EQ(unset.deleteProp(0), -1);
    EXPECT_EQ(unset.getStatus(), -1);
    EXPECT_TRUE(capture.contains("AMContentIndexingProp::deleteProp(): archGroupId is not set."));

    insertRule({});
    {
        zk::test::ProcedureStandIn silent("archContentIndexingRemoveProp", [](zk::db::ProcCall& call) {
            return call.exec("DELETE FROM archContentIndexingRules");
        });
        AMContentIndexingProp picker(kPolicy, nullptr);
        EXPECT_EQ(picker.deleteProp(0), 2);
        EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archContentIndexingRules"), 1);
        EXPECT_TRUE(capture.contains("Error deleting ContentIndexing properties for archGroupId [10]"));
    }
    AMContentIndexingProp picker(nullptr);
    ASSERT_EQ(picker.lookupProp(kPolicy), 0);
    EXPECT_EQ(picker.deleteProp(0), 0);
    EXPECT_EQ(picker.getStatus(), -2);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archContentIndexingRules"), 0);

    // A failed commit is returned and keeps the property; policy 1 is a policy.
    RuleRow first;
    first.archGroupId = 1;
    insertRule(first);
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 2011);
    EXPECT_EQ(picker.deleteProp(1), 2011);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archContentIndexingRules"), 1);
    EXPECT_EQ(picker.deleteProp(1), 0);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archContentIndexingRules"), 0);
}

TEST_F(ContentIndexingProperty, Description) {
    struct Case {
        int type, numPeriod, dayNumber, flags;
        const char* text;
    } cases[] = {
        {kNthWeekday, 1, 15, 0, "First full backup in every 1 month(s). Month starts on 2th Monday."},
        {kWeekly, 2, 0, 0x3000,
         "Last full backup in every 2 week(s). Week starts on Sunday. Wait until the current period is over before "
         "selecting a backup for this time period."},
        {kDaily, 4, 0, 0x1000,
         "Last full backup in every 4 day(s). Select most recent job if there are no more full backup schedules in "
         "current time period."},
        {kWeekly, 1, 9, 0, "First full backup in every 1 week(s). Week starts on 9."},
        {kHourly, 1, 0, 0, ""},
        {9, 1, 0, 0, "Manually select full backups."},
    };
    for (const Case& c : cases) {
        const ArchContentIndexingRules_t r = rule(c.type, c.numPeriod, c.dayNumber);
        AMContentIndexingProp picker(nullptr);
        picker.setProp(&r);
        std::string text = ">";
        EXPECT_EQ(picker.getString(text, c.flags), 0);
        EXPECT_EQ(text, std::string(">") + c.text);
    }
    AMContentIndexingProp unread(nullptr);
    std::string text;
    EXPECT_EQ(unread.getString(text, 0), -1);
    EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace contentindexingtest
