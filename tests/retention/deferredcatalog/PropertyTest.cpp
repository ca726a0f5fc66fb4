// The deferred-catalog property: look-up by status, the accessors, creation
// and update with their transactions and failures, the range checks of
// verification, and the description text.
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "tests/retention/deferredcatalog/DeferredCatalogTest.h"

namespace deferredtest {
namespace {

using zk::db::faults::injectNext;
using zk::db::faults::Point;

using Property = DeferredCatalogTest;

// Makes a fresh property of policy 10 ready to be created: monthly on the 1st.
void monthlyOn(AMDeferredCatalogProp& property, int calendarId = 0) {
    property.setType(kMonthly);
    property.setNumPeriod(1);
    property.setDayNumber(1);
    if (calendarId) {
        // The calendar id changes only with the whole record, which leaves the
        // object set (status 0) instead of fresh.
        ArchDeferredCatalogProp_t row;
        // The row repeats the type, period count and day set above because setProp takes the whole
        // record, so a field left out here would go in with the row's default instead.
        row.archGroupId = 10;
        row.type = kMonthly;
        row.numPeriod = 1;
        row.dayNumber = 1;
        row.calendarId = calendarId;
        property.setProp(&row);
    }
}

// The return value and the status tell different things. A policy without a row still returns 0
// and shows only as status -2, while a look-up that fails returns 2 and leaves -3. Most accessors
// checked here answer with that negative status instead of a value, so a caller has to look at the
// status before using the numbers.
TEST_F(Property, LookUpSetsTheStatusThatTheAccessorsAnswerWith) {
    {
        AMDeferredCatalogProp property(1, nullptr);
        // An argument of 0 falls back on the id given to the constructor, which is why the logged
        // id is 1 and not 0.
        EXPECT_EQ(property.lookupProp(0), 2);
        EXPECT_EQ(property.getStatus(), -3);
        EXPECT_TRUE(capture.contains("Invalid archGroupId [1]"));
        EXPECT_EQ(property.getType(), -3);
    }
    {
        AMDeferredCatalogProp property(nullptr);
        EXPECT_EQ(property.lookupProp(10), 0);
        EXPECT_EQ(property.getStatus(), -2);
        // The type is the exception after a look-up that found no row: it answers 0, where
        // getNumPeriod hands back the status -2. After a failed look-up it gives -3 like the
        // others.
        EXPECT_EQ(property.getType(), 0);
        EXPECT_EQ(property.getNumPeriod(), -2);
        ArchDeferredCatalogProp_t out;
        EXPECT_EQ(property.getProp(out), -2);
        EXPECT_EQ(property.updateProp(), -2);
        EXPECT_TRUE(capture.contains(" A lookup() must be performed first."));
    }
    // From the start time on, every value differs from the others, so an accessor that read the
    // wrong column would be noticed.
    insertProperty({10, 1, kWeekly, kLastFull, 100, 2, 3, 1000, 2000, 500, 3000});
    {
        AMDeferredCatalogProp property(nullptr);
        EXPECT_EQ(property.lookupProp(10), 0);
        EXPECT_EQ(property.getStatus(), 0);
        EXPECT_EQ(property.getType(), kWeekly);
        EXPECT_EQ(property.getFlags(), kLastFull);
        EXPECT_EQ(property.getStartTime(), 100);
        EXPECT_EQ(property.getNumPeriod(), 2);
        EXPECT_EQ(property.getDayNumber(), 3);
        EXPECT_EQ(property.getCurrPeriodBegin(), 1000);
        EXPECT_EQ(property.getCurrPeriodEnd(), 2000);
        EXPECT_EQ(property.getPrevPeriodBegin(), 500);
        EXPECT_EQ(property.getNextPeriodEnd(), 3000);
    }
    {
        AMDeferredCatalogProp property(10, nullptr);
        // The row exists at this point, so only the injected fault can make the look-up fail. The
        // database code 2011 is not passed on: the caller gets 2, and the status becomes -3 rather
        // than the -2 of a missing row.
        injectNext(Point::Call, 2011, "archDeferredCatalogGetProp");
        EXPECT_EQ(property.lookupProp(0), 2);
        EXPECT_EQ(property.getStatus(), -3);
        EXPECT_EQ(property.getCurrPeriodEnd(), -3);
    }
}

TEST_F(Property, VerificationChecksTheRangesOfEachType) {
    setClock(localTime(2025, 3, 20, 10));
    // Types 0 and 9 pass with a zero period count and day 99, and type 1 ignores the day too,
    // whereas type 8 still needs a positive count. The upper day for kNthWeekday grows with the
    // count: 1 * 30 - 7 = 23, so 23 passes and 24 fails, and 2 * 30 - 7 = 53. Daily and hourly
    // days are minutes, 1439 being the last of 24 * 60. Of the hourly counts, 5 and 7 do not
    // divide 24 and are refused, while 8 does and passes.
    const struct Case {
        int type, numPeriod, dayNumber, result;
        const char* text;
    } cases[] = {
        {0, 0, 99, 0, nullptr},
        {9, 0, 99, 0, nullptr},
        {8, 0, 0, -1, "The numPeriod [0] has to be a positive integer."},
        {1, 3, 99, 0, nullptr},
        {kWeekly, 1, 6, 0, nullptr},
        {kWeekly, 1, 7, -1, "Invalid dayNumber [7]. It has to be an integer from 0 to 6."},
        {kWeekly, 1, -1, -1, "Invalid dayNumber [-1]. It has to be an integer from 0 to 6."},
        {kDaily, 1, 1440, -1, "Invalid dayNumber [1440]. It has to be an integer from 0 to 1439."},
        {kDaily, 1, 1439, 0, nullptr},
        {kMonthly, 1, 31, 0, nullptr},
        {kMonthly, 1, 32, -1, "Invalid dayNumber [32]. It has to be an integer from 0 to 31."},
        {kNthWeekday, 1, -1, -1, "Invalid dayNumber [-1]. It has to be an integer from 0 to ([numPeriod = 1]"},
        {kNthWeekday, 1, 23, 0, nullptr},
        {kNthWeekday, 1, 24, -1, "Invalid dayNumber [24]. It has to be an integer from 0 to ([numPeriod = 1] * 30 - 7)."},
        {kNthWeekday, 2, 53, 0, nullptr},
        {kHourly, 5, 0, -1, "AMDeferredCatalogProp::verifyProp(): Invalid numPeriod [5]."},
        {kHourly, 7, 0, -1, "Invalid numPeriod [7]."},
        {kHourly, 8, 0, 0, nullptr},
        {kHourly, 8, 1440, -1, "Invalid dayNumber [1440]. It has to be an integer from 0 to 1439."},
    };
    for (const Case& c : cases) {
        // The daily and hourly cases expect the same text for 1440, so without clearing, the
        // hourly one could pass on the line logged by the daily one.
        capture.clear();
        AMDeferredCatalogProp property(10, nullptr);
        property.setType(c.type);
        property.setNumPeriod(c.numPeriod);
        property.setDayNumber(c.dayNumber);
        EXPECT_EQ(property.verifyProp(), c.result) << c.type << "/" << c.numPeriod << "/" << c.dayNumber;
        // Verification also stores its outcome as the status: a fresh property becomes 0 when it
        // passes and -1 when a range check refuses it.
        EXPECT_EQ(property.getStatus(), c.result == 0 ? 0 : -1) << c.type << "/" << c.numPeriod;
        if (c.text) {
            EXPECT_TRUE(capture.contains(c.text)) << c.text;
        }
    }
}

TEST_F(Property, CreationDerivesThePeriodsAndInsertsTheRow) {
    setClock(localTime(2025, 3, 20, 10));
    AMDeferredCatalogProp property(10, nullptr);
    monthlyOn(property);
    ASSERT_EQ(property.createProp(), 0);
    // Only the type, count and day were set, so the bounds come from createProp and the clock. On
    // 20 March a monthly period from the 1st runs from 1 March to 1 April, and the next one ends
    // on 1 May.
    EXPECT_EQ(catalog.scalar("SELECT currPeriodBegin FROM ArchDeferredCatalogProp WHERE archGroupId = 10"),
              localTime(2025, 3, 1));
    EXPECT_EQ(catalog.scalar("SELECT nextPeriodEnd FROM ArchDeferredCatalogProp WHERE archGroupId = 10"),
              localTime(2025, 5, 1));
    // A second row of the policy cannot be inserted.
    AMDeferredCatalogProp second(10, nullptr);
    monthlyOn(second);
    EXPECT_EQ(second.createProp(), 2);
    EXPECT_TRUE(capture.contains("AMDeferredCatalogProp::createProp(): Error inserting into ArchDeferredCatalogProp table"));
}

// A fault at the start or the insert comes back as the general code 2, but one at the commit comes
// back as the database's own 2011.
TEST_F(Property, CreationFailuresLeaveNoRow) {
    setClock(localTime(2025, 3, 20, 10));
    const struct Case {
        const char* what;
        Point point;
        int result;
        const char* text;
    } cases[] = {
        {"start", Point::Start, 2, "AMDeferredCatalogProp::createProp(): Error starting transaction"},
        {"insert", Point::Register, 2, "Error inserting into ArchDeferredCatalogProp table"},
        {"commit", Point::Commit, 2011, "AMDeferredCatalogProp::createProp(): Error committing transaction: [2011"},
    };
    for (const Case& c : cases) {
        capture.clear();
        AMDeferredCatalogProp property(10, nullptr);
        monthlyOn(property);
        // Injected after the property is set up and right before the call, so that the fault meets
        // createProp's own database work.
        injectNext(c.point, 2011);
        EXPECT_EQ(property.createProp(), c.result) << c.what;
        EXPECT_TRUE(capture.contains(c.text)) << c.what;
        // The empty table is also what the next case relies on, since a row left behind for policy
        // 10 would make its insert fail for another reason.
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchDeferredCatalogProp"), 0) << c.what;
    }
    AMDeferredCatalogProp refused(10, nullptr);
    monthlyOn(refused);
    // Day 40 is above the monthly limit of 31, so verifyProp gives -1 and createProp stops with it
    // before writing. A verification result of 2, as for a missing calendar, does not stop it.
    refused.setDayNumber(40);
    EXPECT_EQ(refused.createProp(), -1);
    EXPECT_TRUE(capture.contains("AMDeferredCatalogProp::createProp(): Failed to call verifyProp()"));
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchDeferredCatalogProp"), 0);
}

// A missing calendar row fails verification (2) but not the write; calendar
// 6 is there, calendar 5 is not.
TEST_F(Property, AMissingCalendarDoesNotStopCreateOrUpdate) {
    setClock(localTime(2025, 3, 20, 10));
    sql("INSERT INTO APP_CustomCalendar (id, calType, beginMonth) VALUES (6, 3, 1)");
    AMDeferredCatalogProp property(10, nullptr);
    monthlyOn(property, 5);
    EXPECT_EQ(property.verifyProp(), 2);
    EXPECT_TRUE(capture.contains("AMDeferredCatalogProp::verifyProp(): Error retrieving calendar [5]"));
    EXPECT_EQ(property.createProp(), 0);
    AMDeferredCatalogProp again(nullptr);
    ASSERT_EQ(again.lookupProp(10), 0);
    again.setNumPeriod(2);
    EXPECT_EQ(again.updateProp(), 0);
    // Reading the column back shows that the update was really written, not merely answered with
    // 0.
    EXPECT_EQ(catalog.scalar("SELECT numPeriod FROM ArchDeferredCatalogProp"), 2);
    // A calendar supplied for the property's own id is not read again; one for
    // another id is ignored.
    AMDeferredCatalogProp supplied(10, nullptr);
    monthlyOn(supplied, 5);
    // Calendar 6 has a row, so the 2 that follows comes from the id not matching the property's 5,
    // which is then still looked for in the table.
    supplied.setCalendar(6, 1, 2000, 7, 1);
    EXPECT_EQ(supplied.verifyProp(), 2);
    // Calendar 5 still has no row, so verification can pass only by using the values supplied
    // here.
    supplied.setCalendar(5, 1, 2000, 7, 1);
    EXPECT_EQ(supplied.verifyProp(), 0);
}

TEST_F(Property, UpdateRewritesTheRowOrRollsBack) {
    setClock(localTime(2025, 3, 20, 10));
    // The previous begin and next end are left out, so the values checked after the update must
    // have been derived by it: 1 February and 1 May around the March period.
    insertProperty({10, 1, kMonthly, 0, 0, 1, 1, localTime(2025, 3, 1), localTime(2025, 4, 1)});
    {
        AMDeferredCatalogProp property(nullptr);
        ASSERT_EQ(property.lookupProp(10), 0);
        property.setFlags(kLastFull);
        ASSERT_EQ(property.updateProp(), 0);
        EXPECT_EQ(catalog.scalar("SELECT flags FROM ArchDeferredCatalogProp"), kLastFull);
        EXPECT_EQ(catalog.scalar("SELECT prevPeriodBegin FROM ArchDeferredCatalogProp"), localTime(2025, 2, 1));
        EXPECT_EQ(catalog.scalar("SELECT nextPeriodEnd FROM ArchDeferredCatalogProp"), localTime(2025, 5, 1));
    }
    for (const Point point : {Point::Start, Point::Register, Point::Commit}) {
        AMDeferredCatalogProp property(nullptr);
        ASSERT_EQ(property.lookupProp(10), 0);
        // The stored flags are kLastFull from the block above. Setting 0 makes the attempted write
        // differ from the row, so a change that survived the rollback would show.
        property.setFlags(0);
        // Comes after the look-up, which would otherwise be the call to meet the fault.
        injectNext(point, 2011);
        EXPECT_NE(property.updateProp(), 0);
        EXPECT_EQ(catalog.scalar("SELECT flags FROM ArchDeferredCatalogProp"), kLastFull);
    }
    {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        AMDeferredCatalogProp property(&tran);
        ArchDeferredCatalogProp_t other;
        other.archGroupId = 11;
        // Setting the record takes the place of a look-up, so the update gets past the status
        // check and reaches the table, where policy 11 has no row.
        property.setProp(&other);
        EXPECT_EQ(property.updateProp(), 2) << "no row to update";
        EXPECT_TRUE(capture.contains("Error updating the deferred catalog properties of archGroup [11]"));
        EXPECT_TRUE(tran.isActive()) << "the caller's transaction is left to the caller";
        tran.rollbackTran();
    }
}

TEST_F(Property, DescriptionText) {
    // The texts follow from the numbers: minute 90 prints as 1:30, and day 9 of kNthWeekday leaves
    // 2 when divided by 7, a Tuesday counted from Sunday as 0. Nothing is verified first, so
    // weekly day 9 is printed as a bare number and the unknown type 5 adds no text yet still
    // returns 0. With 0x2000 the sentence about waiting replaces the one about the most recent
    // job.
    const struct Case {
        int type, numPeriod, dayNumber, flags;
        const char* text;
    } cases[] = {
        {kDaily, 1, 90, 0, "First full backup in every 1 day(s). Day starts on  1:30."},
        {kNthWeekday, 1, 9, kLastFull,
         "Last full backup in every 1 month(s). Month starts on 1th Tuesday. Select most recent job if there are no "
         "more full backup schedules in current time period."},
        {kWeekly, 2, 0, kLastFull | 0x2000,
         "Last full backup in every 2 week(s). Week starts on Sunday. Wait until the current period is over before "
         "selecting a backup for this time period."},
        {kWeekly, 1, 9, 0, "First full backup in every 1 week(s). Week starts on 9."},
        {kHourly, 6, 90, 0, "First full backup in every 6 hours(s). Day starts on  1:30."},
        {kMonthly, 1, 5, 0, "First full backup in every 1 month(s). Month starts on 5."},
        {1, 3, 0, kLastFull, "Full backup for every 3 cycle(s)."},
        {8, 0, 0, 0, "Most recent full backups when Auxiliary Copy starts."},
        {9, 0, 0, 0, "Manually select full backups."},
        {5, 1, 0, 0, ""},
    };
    for (const Case& c : cases) {
        ArchDeferredCatalogProp_t row;
        row.type = c.type;
        row.numPeriod = c.numPeriod;
        row.dayNumber = c.dayNumber;
        AMDeferredCatalogProp property(nullptr);
        property.setProp(&row);
        // The marker must survive in front, which shows that getString appends to the caller's
        // string and does not replace it.
        std::string text = ">";
        // The flags come from the argument; the row's own flags are never set here.
        EXPECT_EQ(property.getString(text, c.flags), 0);
        EXPECT_EQ(text, std::string(">") + c.text);
    }
    std::string untouched;
    // A property that was neither looked up nor set has nothing to describe: it returns -1, unlike
    // an unknown type, and leaves the string alone.
    EXPECT_EQ(AMDeferredCatalogProp(nullptr).getString(untouched, 0), -1);
    EXPECT_EQ(untouched, "");
}

}  // namespace
}  // namespace deferredtest
