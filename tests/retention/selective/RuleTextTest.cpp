// The rule text of a selection calendar.
#include "tests/retention/selective/SelectiveCopyTest.h"

namespace selectivetest {
namespace {

// Puts a calendar straight into the object, so the text can be tested without a catalogue, a clock
// or a look-up.
void holdCalendar(AMSelectiveCopy& copy, int type, int numPeriod, int dayNumber) {
    ArchSelectiveCopy_t row;
    row.copyId = 5;
    row.type = type;
    row.numPeriod = numPeriod;
    row.dayNumber = dayNumber;
    copy.setSelectiveCopy(row);
}

// Flag 0x1000 changes First to Last and adds a closing sentence, and 0x2000 chooses which sentence
// that is. 0x2000 alone changes nothing. Daily and hourly day numbers are minutes: 90 gives 1:30
// and 615 gives 10:15.
TEST(SelectiveCopyRuleText, EachTypeAndFlag) {
    struct Case {
        int type, numPeriod, dayNumber, flags;
        const char* text;
    };
    // Weekday numbers run from 0 to 6, so 7 and 9 leave the name empty. Type 5 adds no text at
    // all. These calls still return 0.
    const Case cases[] = {
        {kWeekly, 1, 0, 0, "First full backup in every 1 week(s). Week starts on Sunday."},
        {kMonthly, 1, 15, 0x3000,
         "Last full backup in every 1 month(s). Month starts on 15. Wait until the current period is over before "
         "selecting a backup for this time period."},
        {kDaily, 1, 90, 0x1000,
         "Last full backup in every 1 day(s). Day starts on  1:30. Select most recent job if there are no more full "
         "backup schedules in current time period."},
        {kHourly, 4, 615, 0x2000, "First full backup in every 4 hours(s). Day starts on 10:15."},
        {kNthWeekday, 2, 9, 0, "First full backup in every 2 month(s). Month starts on 1th Tuesday."},
        {1, 3, 0, 0x1000, "Full backup for every 3 cycle(s)."},
        {8, 0, 0, 0, "Most recent full backups when Auxiliary Copy starts."},
        {9, 0, 0, 0, "Manually select full backups."},
        {5, 1, 1, 0x1000, ""},
        {kWeekly, 1, 9, 0, "First full backup in every 1 week(s). Week starts on ."},
        {kWeekly, 1, 7, 0, "First full backup in every 1 week(s). Week starts on ."},
    };
    for (const Case& c : cases) {
        AMSelectiveCopy copy(5, nullptr);
        holdCalendar(copy, c.type, c.numPeriod, c.dayNumber);
        // The prefix must survive, which shows that getString appends to the caller's text.
        std::string text = "Rule: ";
        EXPECT_EQ(copy.getString(text, c.flags), 0) << c.text;
        EXPECT_EQ(text, std::string("Rule: ") + c.text);
    }
}

TEST(SelectiveCopyRuleText, NothingWithoutACalendar) {
    AMSelectiveCopy copy(5, nullptr);
    std::string text = "kept";
    // An object that holds no calendar returns -1 and leaves the text untouched.
    EXPECT_EQ(copy.getString(text, 0), -1);
    EXPECT_EQ(text, "kept");
}

}  // namespace
}  // namespace selectivetest
