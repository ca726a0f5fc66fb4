// The picking walk's variants on a plain grid (boundaries every 10 seconds
// back from 100): picking on after a failed pick, every subclient from the
// oldest boundary, one list without subclients, and the end of a walk whose
// periods cannot be stepped back.
#include <gtest/gtest.h>

#include <vector>

#include "retention/picker/PickerWalk.h"

namespace {

using amhx::retention::picker::Candidate;
using amhx::retention::picker::PickerWalk;
using amhx::retention::picker::WalkVariant;

// A failed pick shows up in one of two places: in lastOffer when it ends the walk, or in result
// when the variant picks on and remembers it.
struct Walked {
    std::vector<int> picked;
    int lastOffer = 0;
    int result = 0;
};

// Offers the rows in order and records the jobs picked; jobs in `failing`
// fail their pick with 7.
Walked walk(const WalkVariant& variant, const std::vector<Candidate>& rows, std::vector<int> failing = {},
            int stepBy = 10) {
    Walked out;
    PickerWalk walker(
        100, variant,
        [stepBy](long long& t) {
            // A negative step stands for periods that cannot be computed. A step of 0 succeeds but
            // leaves the boundary where it was.
            if (stepBy < 0) return -1;
            t -= stepBy;
            return 0;
        },
        [&](const Candidate& job) {
            // Recorded before the failure check, so a job whose pick fails is still in the list.
            out.picked.push_back(job.jobId);
            for (int f : failing)
                if (f == job.jobId) return 7;
            return 0;
        });
    // Stops at the first non-zero answer, so lastOffer keeps the code that ended the walk and
    // later rows are not offered.
    for (const Candidate& row : rows)
        if ((out.lastOffer = walker.offer(row)) != 0) break;
    out.result = walker.result();
    return out;
}

// Subclient 1 oldest first: job 1 already picked in period [70, 80), then
// jobs in [80, 90) and [90, 100); subclient 2 with a job in [70, 80).
const std::vector<Candidate> kTwoSubclients = {
    {1, 1, 2, 72, 1}, {1, 2, 2, 85, 0}, {1, 3, 2, 95, 0}, {2, 4, 2, 75, 0}, {2, 5, 2, 88, 0}};

TEST(WalkVariants, TableOfVariants) {
    WalkVariant firstFull;
    WalkVariant fromOldest;
    fromOldest.oldestPerSubclient = true;
    WalkVariant keepPicking;
    keepPicking.pickAfterFailure = true;
    WalkVariant lastFull;
    lastFull.lastFull = true;
    WalkVariant single;
    // The single list is offered newest first, so it is combined with lastFull, under which the
    // first job met in a period is that period's last.
    single.singleList = true;
    single.lastFull = true;
    // With kTwoSubclients, job 1 already covers [70, 80), so jobs 2 and 3 are picked for the next
    // two periods. Subclient 2 then starts at 80: job 4 at 75 is passed over and job 5 at 88 is
    // picked, while oldestPerSubclient picks job 4 as well. In the single list, job 1 at 95 is
    // picked despite its mark, and job 2 at 92 is skipped because [90, 100) is taken, even though
    // it belongs to another subclient. With a step of 0 the boundary could never get back from 100
    // to job 1 at 72, so the walk has to give up with -1 instead of looping.
    const struct Case {
        const char* what;
        WalkVariant variant;
        std::vector<Candidate> rows;
        std::vector<int> failing;
        int stepBy;
        std::vector<int> picked;
        int lastOffer, result;
    } cases[] = {
        {"the second subclient starts where the first left the oldest period", firstFull, kTwoSubclients, {}, 10,
         {2, 3, 5}, 0, 0},
        {"every subclient from the oldest boundary", fromOldest, kTwoSubclients, {}, 10, {2, 3, 4, 5}, 0, 0},
        {"first full: a job on a period's begin is that period's first",
         firstFull,
         {{1, 1, 2, 80, 0}, {1, 2, 2, 85, 0}, {1, 3, 2, 90, 0}, {1, 4, 2, 99, 0}},
         {},
         10,
         {1, 3},
         0,
         0},
        {"first full: a job on a later period's begin moves past that period too",
         firstFull,
         {{1, 1, 2, 75, 0}, {2, 2, 2, 90, 0}, {2, 3, 2, 95, 0}},
         {},
         10,
         {1, 2},
         0,
         0},
        {"an already picked first job on a period's begin covers that period",
         firstFull,
         {{1, 1, 2, 70, 1}, {1, 2, 2, 75, 0}, {1, 3, 2, 85, 0}},
         {},
         10,
         {3},
         0,
         0},
        {"last full: a job on the next period's end is in none, one on a begin is that period's last",
         lastFull,
         {{1, 1, 2, 100, 0}, {1, 2, 2, 90, 0}, {1, 3, 2, 85, 0}},
         {},
         10,
         {2, 3},
         0,
         0},
        {"a failed pick ends the walk", firstFull, kTwoSubclients, {2}, 10, {2}, 7, 0},
        {"a failed pick is remembered and the walk goes on", keepPicking, kTwoSubclients, {2, 5}, 10, {2, 3, 5}, 0, 7},
        {"one list newest first, picked marks not read",
         single,
         {{1, 1, 2, 95, 1}, {2, 2, 2, 92, 0}, {3, 3, 2, 85, 0}, {1, 4, 2, 75, 0}},
         {},
         10,
         {1, 3, 4},
         0,
         0},
        {"periods that cannot be stepped back end the walk", firstFull, kTwoSubclients, {}, -1, {}, -1, 0},
        {"periods that do not move end the walk", firstFull, kTwoSubclients, {}, 0, {}, -1, 0},
    };
    for (const Case& c : cases) {
        const Walked walked = walk(c.variant, c.rows, c.failing, c.stepBy);
        EXPECT_EQ(walked.picked, c.picked) << c.what;
        EXPECT_EQ(walked.lastOffer, c.lastOffer) << c.what;
        EXPECT_EQ(walked.result, c.result) << c.what;
    }
}

}  // namespace
