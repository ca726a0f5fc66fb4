// The walk of a loaded copy: its rules, its extend-first mark, its calendar and
// the clock's cutoff, as the catalogue holds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log/LogCapture.h"
#include "retention/extended/AMExtendedPeriod.h"
#include "retention/extended/AMJobRetentionFlags.h"
#include "tests/retention/CopyRows.h"
#include "tests/retention/rules/PinnedTime.h"
#include "tests/support/TestCatalog.h"

using retention::test::localTime;

namespace {

// Loads copy 7 from catalogue rows into an AMExtendedPeriod and checks the flags it puts on five
// jobs of June 2026. The fixture pins the clock and inserts the rows, jobsOfJune builds the job
// list and flagsOf takes the flags out for one comparison. The rows must be in place before
// initialize reads them; getRetentionFlagsForJobs then changes the list in place.
class ExtendedPeriodWalk : public zk::test::CatalogTest {
protected:
    // Copy 7 on the standard calendar, weeks from Friday, one weekly rule.
    void addCopy(int basicFlags, int weeklyDays) {
        retention::test::insertCalendar(catalog, {1});
        retention::test::insertCopy(catalog, {7});
        retention::test::BasicRuleRow rule{7};
        rule.flags = basicFlags;
        retention::test::insertBasicRule(catalog, rule);
        addWeeklyRule(weeklyDays);
    }
    void addWeeklyRule(int days) {
        ASSERT_EQ(catalog.exec("INSERT INTO archAgingRuleExtended (copyId, retentionDays, retentionRule) VALUES (7, " +
                               std::to_string(days) + ", 4)"),
                  0);
    }

    // Wednesday 17 June 2026, noon.
    retention::test::PinnedTime time{"UTC", localTime(2026, 6, 17, 12)};
};

std::vector<AMJobRetentionFlags> jobsOfJune() {
    std::vector<AMJobRetentionFlags> jobs;
    int id = 1;
    // Newest first, as the walk expects. Weeks begin on Friday, so 16 and 13 June share the week
    // of the 12th, 10 and 6 June that of the 5th, and 1 June lies in the week of 29 May.
    for (int day : {16, 13, 10, 6, 1}) {
        AMJobRetentionFlags job;
        const int start = static_cast<int>(localTime(2026, 6, day, 10));
        job.init(id++, 2, 7, 30, 0, 100, start, start + 3600, 0);
        job.jobStatus = 1;
        jobs.push_back(job);
    }
    return jobs;
}

std::vector<int> flagsOf(const std::vector<AMJobRetentionFlags>& jobs) {
    std::vector<int> flags;
    for (const AMJobRetentionFlags& job : jobs) flags.push_back(job.retentionFlags);
    return flags;
}

TEST_F(ExtendedPeriodWalk, WalksTheCopysRulesInItsCalendar) {
    // The second case differs from the first only in bit 1 of the basic rule's flags, which moves
    // the settled week's mark from 10 to 6 June; the open week marks 16 June either way. Ten days
    // back from noon on the 17th is noon on the 7th, so the third case drops 6 and 1 June.
    const struct {
        const char* name;
        int basicFlags;
        int weeklyDays;
        std::vector<int> flags;
    } cases[] = {
        {"newest of each week", 2, 365, {5, 0, 4, 0, 4}},
        {"extend first", 3, 365, {5, 0, 0, 4, 4}},
        {"ten days from the clock", 2, 10, {5, 0, 4, 0, 0}},
    };
    for (const auto& c : cases) {
        // Each case inserts copy 7 afresh; an earlier 365-day rule would otherwise stand beside
        // the ten-day one.
        ASSERT_EQ(catalog.exec("DELETE FROM APP_CustomCalendar; DELETE FROM archGroupCopy; DELETE FROM archAgingRule; "
                               "DELETE FROM archAgingRuleExtended"),
                  0);
        addCopy(c.basicFlags, c.weeklyDays);
        AMExtendedPeriod period;
        ASSERT_EQ(period.initialize(7, nullptr), 0) << c.name;
        std::vector<AMJobRetentionFlags> jobs = jobsOfJune();
        EXPECT_EQ(period.getRetentionFlagsForJobs(jobs, localTime(2026, 6, 17, 12)), 0) << c.name;
        EXPECT_EQ(flagsOf(jobs), c.flags) << c.name;
    }
}

// Rules loaded by an initialisation that failed later are not walked.
TEST_F(ExtendedPeriodWalk, RefusesACopyThatDidNotLoad) {
    retention::test::insertBasicRule(catalog, {7});
    addWeeklyRule(365);
    AMExtendedPeriod period;
    ASSERT_EQ(period.initialize(7, nullptr), -1);  // no copy row
    std::vector<AMJobRetentionFlags> none;
    // An empty list succeeds even here; the refusal needs jobs to mark.
    EXPECT_EQ(period.getRetentionFlagsForJobs(none, 0), 0);

    zk::log::Capture log;
    std::vector<AMJobRetentionFlags> jobs = jobsOfJune();
    // A mark set beforehand shows that the refusal leaves the flags as they were.
    jobs[0].setRetentionFlags(4);
    EXPECT_EQ(period.getRetentionFlagsForJobs(jobs, 0), -1);
    EXPECT_TRUE(log.contains("AMExtendedPeriod is not initialized!"));
    EXPECT_EQ(jobs[0].retentionFlags, 4);
}

}  // namespace
