// The extended-retention walk on lists of a copy's fulls, newest first. The
// periods here are plain stand-ins (10 days for the weekly kind, 30 for the
// monthly one, counted from 1970) so that every boundary is easy to place; the
// calendars themselves are tested with the periods.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log/LogCapture.h"
#include "retention/extended/ExtendedRetentionWalk.h"

namespace {

// Runs walkExtendedRetention over a table of small job lists and compares its result and the flags
// it leaves on each job. A case's specs become real job objects in makeJobs, and walk turns its
// rules into EXTENDED_Rule_t and passes them on with periodStart in place of a calendar. Times are
// whole days since 1970 with the clock fixed at day 1000, so a rule of 15 days has its cutoff at
// day 985. A second test checks which message a failing period start leaves in the log.
constexpr int64_t kDay = 86400;
constexpr int64_t kNow = 1000 * kDay;
constexpr int kWeekly = EXTENDED_RULE_WEEKLY;
constexpr int kMonthly = EXTENDED_RULE_MONTHLY;
constexpr int kAllFulls = EXTENDED_RULE_ALL_FULLS;
constexpr int kDaily = EXTENDED_RULE_DAILY;
constexpr int kEveryXHours = EXTENDED_RULE_EVERY_X_HOURS;

int at(int day, int seconds = 0) { return static_cast<int>(day * kDay + seconds); }

// Rounds down to a multiple of the period's length: for day 988 the weekly kind gives day 980 and
// the monthly one day 960. Other kinds get -1, which the walk takes as a failure; the daily cases
// rest on that.
int64_t periodStart(int64_t kind, int64_t t) {
    const int64_t length = kind == kWeekly ? 10 * kDay : kind == kMonthly ? 30 * kDay : 0;
    return length ? t - t % length : -1;
}

struct Rule {
    int kind;
    // Reaches back to day 635, before the jobs of the cases that leave it out; -1 stands for no
    // cutoff at all.
    int days = 365;
};

struct Job {
    int start;
    int jobStatus = 1;
    int retainForAuxCopy = 0;
    int disabled = 0;
    int dataStatus = 100;
    // Usually differs from the expected result, to show that a walk with a rule clears old marks
    // first, while one without rules keeps them.
    int flags = 0;  // before the walk
};

struct WalkCase {
    const char* name;
    std::vector<Rule> rules;
    bool extendFirst;
    int64_t refTime;
    std::vector<Job> jobs;
    int result;
    std::vector<int> flags;  // after the walk
};

std::vector<AMJobRetentionFlags> makeJobs(const std::vector<Job>& specs) {
    std::vector<AMJobRetentionFlags> jobs;
    int id = 1;
    for (const Job& spec : specs) {
        AMJobRetentionFlags job;
        job.init(id++, 2, 7, 30, spec.disabled, spec.dataStatus, spec.start, spec.start + 3600, spec.flags);
        // init has no parameter for these two fields, so they are set after it.
        job.jobStatus = spec.jobStatus;
        job.retainForAuxCopy = spec.retainForAuxCopy;
        jobs.push_back(job);
    }
    return jobs;
}

int walk(const WalkCase& c, std::vector<AMJobRetentionFlags>& jobs) {
    std::vector<EXTENDED_Rule_t> rules;
    for (const Rule& r : c.rules) {
        rules.emplace_back();
        rules.back().setRule(r.days, r.kind, 0, 0);
    }
    return walkExtendedRetention({rules, c.extendFirst, &periodStart}, kNow, jobs, c.refTime);
}

// Status 0 without the auxiliary copy hold makes the job neither a candidate nor a valid full.
Job notFinished(int start) { return {start, 0}; }

// In the expected flags 2 is the all-fulls mark, 4 the weekly and 8 the monthly one; bit 1 is
// added to a candidate that is not yet settled as the kept full. Days 988, 985 and 982 share the
// week from day 980, so one of them gets the 4. A reference time of day 995 leaves the week from
// day 990 open, and its newest job gets 5. In the case with two rules, days 985 and 975 have a
// week each but share the month from day 960, so only 985 gets 8 as well, making 12.
const WalkCase kCases[] = {
    {"no rule leaves the flags alone", {}, false, 0, {{at(995), 1, 0, 0, 100, 9}}, 0, {9}},
    {"an empty list", {{kWeekly}}, false, 0, {}, 0, {}},
    {"all fulls within 30 days, the one at the cutoff too",
     {{kAllFulls, 30}}, false, 0, {{at(995), 1, 0, 0, 100, 6}, {at(975)}, {at(970)}, {at(970) - 1}}, 0,
     {2, 2, 2, 0}},
    {"all fulls without end", {{kAllFulls, -1}}, false, at(995), {{at(995)}, {at(1)}}, 0, {2, 2}},
    {"one closed week of candidates keeps its newest", {{kWeekly}}, false, 0,
     {{at(988)}, {at(985)}, {at(982), 1, 0, 0, 100, 5}}, 0, {4, 0, 0}},
    {"extend first keeps the oldest", {{kWeekly}}, true, 0, {{at(988)}, {at(985)}, {at(982)}}, 0, {0, 0, 4}},
    {"the only valid full is kept, the newest job is the candidate", {{kWeekly}}, false, 0,
     {notFinished(at(988)), {at(985), 0, 1}, notFinished(at(982))}, 0, {5, 4, 0}},
    {"with extend first the oldest job is the candidate", {{kWeekly}}, true, 0,
     {notFinished(at(988)), {at(985), 0, 1}, notFinished(at(982))}, 0, {0, 4, 5}},
    {"a week without valid full keeps its newest job", {{kWeekly}}, false, 0,
     {notFinished(at(988)), notFinished(at(985))}, 0, {4, 0}},
    {"a week without valid full keeps its oldest job with extend first", {{kWeekly}}, true, 0,
     {notFinished(at(988)), notFinished(at(985))}, 0, {0, 4}},
    {"disabled and not yet copied jobs are neither candidates nor valid fulls", {{kWeekly}}, false, 0,
     {{at(988), 1, 0, 1}, {at(986), 1, 0, 0, 101}, {at(985)}}, 0, {0, 0, 4}},
    {"a disabled job held for auxiliary copy is a valid full but no candidate", {{kWeekly}}, false, 0,
     {{at(988), 1, 1, 1}, {at(985)}}, 0, {4, 5}},
    {"the open period marks only its newest job, as candidate", {{kWeekly}}, false, at(995),
     {{at(998)}, {at(995)}, {at(992)}, {at(985)}, {at(982)}}, 0, {5, 0, 0, 4, 0}},
    {"without a reference time the current period is settled too", {{kWeekly}}, false, 0,
     {{at(998)}, {at(995)}, {at(992)}, {at(985)}, {at(982)}}, 0, {4, 0, 0, 4, 0}},
    {"a job at the open period's start lies in it", {{kWeekly}}, false, at(995), {{at(990)}, {at(985)}}, 0,
     {5, 4}},
    {"a job at a period start belongs to that period", {{kWeekly}}, true, 0, {{at(995)}, {at(990)}, {at(985)}}, 0,
     {0, 4, 4}},
    {"the cutoff ends the walk; a job at the cutoff is still kept", {{kWeekly, 15}}, true, 0,
     {{at(995)}, {at(988)}, {at(985)}, {at(985) - 1}}, 0, {4, 0, 4, 0}},
    {"the marks of several rules are ORed", {{kWeekly}, {kMonthly}}, false, 0, {{at(995)}, {at(985)}, {at(975)}}, 0,
     {12, 12, 4}},
    {"a daily rule fails with a reference time, the rules before it marked", {{kWeekly}, {kDaily}}, false, at(995),
     {{at(985)}}, -1, {4}},
    {"an every-N-hours rule fails on the first job within its cutoff", {{kEveryXHours, 10}}, false, 0,
     {{at(995)}}, -1, {0}},
    {"an every-N-hours rule without a job within its cutoff marks nothing", {{kEveryXHours, 1}}, false, 0,
     {{at(995)}}, 0, {0}},
};

TEST(ExtendedRetentionWalk, MarksTheJobEachPeriodKeepsAndItsCandidate) {
    for (const WalkCase& c : kCases) {
        std::vector<AMJobRetentionFlags> jobs = makeJobs(c.jobs);
        EXPECT_EQ(walk(c, jobs), c.result) << c.name;
        std::vector<int> flags;
        for (const AMJobRetentionFlags& job : jobs) flags.push_back(job.retentionFlags);
        // Compared after a failed walk too: rules are applied one after another, and the marks
        // made before the failing rule stay.
        EXPECT_EQ(flags, c.flags) << c.name;
    }
}

TEST(ExtendedRetentionWalk, NamesThePeriodStartThatFailed) {
    const struct {
        int64_t refTime;
        const char* line;
    } cases[] = {{at(995), "Failed to get nextPeriodStartTime!"}, {0, "Failed to get pruneStartTime!"}};
    for (const auto& c : cases) {
        zk::log::Capture log;
        std::vector<AMJobRetentionFlags> jobs = makeJobs({{at(995)}});
        // Only the rules, the extend-first switch and the reference time of this case are read;
        // the jobs are passed separately, and result and flags are fillers.
        EXPECT_EQ(walk({"", {{kDaily}}, false, c.refTime, {}, 0, {}}, jobs), -1);
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
}

}  // namespace
