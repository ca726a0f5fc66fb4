// Stepping a calendar's boundaries: the standard stepping procedures, and the
// custom-calendar month step and period start, whose catalogue bodies stand in
// here as test bodies that answer what each case needs.
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/retention/selective/SelectiveCopyTest.h"

namespace selectivetest {
namespace {

// Also appears as the last input of the month step and, as a plain [5], in an expected message.
constexpr int kCustomCalendar = 5;

// What the stand-in of archMonthlyIncrement answers: an error code, a fixed
// date, or (by default) the date monthIncr months on at day monthDay.
struct MonthAnswer {
    // Checked first: with an error set, neither the fixed date nor the computed one is yielded.
    int error = 0;
    bool fixed = false;
    // Yielded only when fixed is set. Three times -1 is the answer for a date or target month the
    // calendar does not define.
    int year = -1, month = -1, day = -1;
};
MonthAnswer monthAnswer;
// Holds the inputs of the latest call only. It keeps them until the next call, so a test that
// expects no call must empty it first.
std::vector<long long> monthInputs;

// The inputs are year, month and day of the date, the months to move, the day on which months
// start and the calendar id. They are recorded before any answer, so failing calls can be checked
// too.
int monthStandIn(zk::db::ProcCall& call) {
    monthInputs.clear();
    for (int i = 0; i < 6; ++i) monthInputs.push_back(call.intInput(i));
    if (monthAnswer.error) return monthAnswer.error;
    if (monthAnswer.fixed) {
        call.yield({static_cast<long long>(monthAnswer.year), static_cast<long long>(monthAnswer.month),
                    static_cast<long long>(monthAnswer.day)});
        return 0;
    }
    // Counts months from 0 for January of the input year: March moved by -2 gives 3 - 1 - 2 = 0,
    // January of the same year.
    const long long index = call.intInput(1) - 1 + call.intInput(3);
    // Division in C++ rounds towards zero, so a negative index needs the shift by 11. For index
    // -1, (-1 - 11) / 12 gives -1, the year before, and the next line then gives -1 + 12 + 1 = 12,
    // December.
    const long long year = call.intInput(0) + (index >= 0 ? index / 12 : (index - 11) / 12);
    call.yield({year, index - (year - call.intInput(0)) * 12 + 1, call.intInput(4)});
    return 0;
}

// What the stand-in of ArchGetCustomCalPeriodStart answers.
struct StartAnswer {
    int error = 0;
    long long startDate = 0;
};
StartAnswer startAnswer;

// Yields zero and negative dates just as they are set, leaving it to getMonthlyStart to refuse
// them.
int startStandIn(zk::db::ProcCall& call) {
    if (startAnswer.error) return startAnswer.error;
    call.yield({startAnswer.startDate});
    return 0;
}

// Replaces both custom-calendar procedures for the whole of each test, while the standard stepping
// procedures keep their usual bodies.
class SelectiveCopyStepping : public SelectiveCopyTest {
protected:
    void SetUp() override {
        monthAnswer = {};
        startAnswer = {};
        setClock(localTime(2026, 3, 10, 9, 30));
    }

    // A monthly calendar (day 1) on the custom calendar.
    static void customMonthly(AMSelectiveCopy& copy, int type = kMonthly) {
        // The object is filled by hand and needs no catalogue row. The type can be changed while
        // the custom calendar stays, which separates the choice by type from the choice by
        // calendar.
        ArchSelectiveCopy_t row;
        row.copyId = 60;
        row.type = type;
        row.numPeriod = 1;
        row.dayNumber = 1;
        copy.setSelectiveCopy(row);
        copy.setCalendar(kCustomCalendar, 3, 2000, 1, 1);
    }

    // As members of the derived fixture these are destroyed before the base, so the former bodies
    // are back before the catalogue is taken down.
    StandIn months{"archMonthlyIncrement", &monthStandIn};
    StandIn starts{"ArchGetCustomCalPeriodStart", &startStandIn};
};

// The time may change only on success. A calendar without the month gives 32, while a database
// error or a date on the wrong side of the start gives 2.
TEST_F(SelectiveCopyStepping, CustomMonthStep) {
    const long long from = localTime(2026, 3, 10, 9, 30);
    struct Case {
        const char* what;
        MonthAnswer answer;
        int months, result;
        long long to;
        const char* message;
    };
    // From 10 March 9:30, one month on at day 1 is 1 April at midnight, and two months back is 1
    // January. The answer 1 March is refused for a forward step because it lies before the start,
    // and 1 April is refused for a step back because it lies after it.
    const Case cases[] = {
        {"forward", {}, 1, 0, localTime(2026, 4, 1), nullptr},
        {"back", {}, -2, 0, localTime(2026, 1, 1), nullptr},
        {"no month for the date or target", {0, true, -1, -1, -1}, 1, 32, from,
         "No month definition for calendar [5] monthIncr [1] time ["},
        {"forward to an earlier date", {0, true, 2026, 3, 1}, 1, 2, from,
         "incrementMonth() returned wrong time. monthIncr [1] inTime ["},
        {"back to a later date", {0, true, 2026, 4, 1}, -1, 2, from,
         "incrementMonth() returned wrong time. monthIncr [-1] inTime ["},
        {"a database error", {2011}, 1, 2, from, nullptr},
        {"a database error going back", {2011}, -1, 2, from, nullptr},
    };
    for (const Case& c : cases) {
        capture.clear();
        monthAnswer = c.answer;
        AMSelectiveCopy copy(nullptr);
        customMonthly(copy);
        long long t = from;
        EXPECT_EQ(copy.incrementMonth(t, c.months), c.result) << c.what;
        EXPECT_EQ(localText(t), localText(c.to)) << c.what;
        if (c.message) {
            EXPECT_TRUE(capture.contains(c.message)) << c.what;
        }
        // The sign of the step is passed on unchanged, and the day sent last but one is the
        // calendar's day 1, not the 10th of the date.
        EXPECT_EQ(monthInputs, (std::vector<long long>{2026, 3, 10, c.months, 1, kCustomCalendar})) << c.what;
    }
}

TEST_F(SelectiveCopyStepping, CustomPeriodStart) {
    struct Case {
        StartAnswer answer;
        int result;
        long long t;
    };
    // Only a date above 0 is accepted; 1767225600 is 1 January 2026 in UTC. In the failing cases
    // the variable keeps its 77.
    const Case cases[] = {
        {{0, 1767225600}, 0, 1767225600},
        {{0, 0}, 2, 77},
        {{0, -5}, 2, 77},
        {{2011, 0}, 2, 77},
    };
    for (const Case& c : cases) {
        capture.clear();
        startAnswer = c.answer;
        AMSelectiveCopy copy(nullptr);
        customMonthly(copy);
        long long t = 77;
        EXPECT_EQ(copy.getMonthlyStart(t), c.result) << c.answer.startDate;
        EXPECT_EQ(t, c.t);
        // The message is expected only where the procedure answered with an unusable date. A
        // database error is left out of this check.
        if (c.result != 0 && c.answer.error == 0) {
            EXPECT_TRUE(capture.contains("Stored proc ArchGetCustomCalPeriodStart failed"));
        }
    }
}

// Monthly calendars of a custom calendar step by its months, falling back to
// the standard calendar where it has none; other types always step through
// the standard procedures.
TEST_F(SelectiveCopyStepping, PeriodStepsChooseTheCalendar) {
    const long long from = localTime(2026, 3, 1);
    AMSelectiveCopy copy(nullptr);
    customMonthly(copy);
    // A standard month from 1 March ends on 1 April, so 28 March can only come from the custom
    // calendar.
    monthAnswer = {0, true, 2026, 3, 28};
    long long t = from;
    ASSERT_EQ(copy.incrementPeriod(t), 0);
    EXPECT_EQ(localText(t), localText(localTime(2026, 3, 28))) << "the custom month";

    monthAnswer = {0, true, -1, -1, -1};
    t = from;
    ASSERT_EQ(copy.decrementPeriod(t), 0);
    // The month table was asked first, with a step of -1. Only its lack of an answer led to the
    // standard procedure, which gives 1 February.
    EXPECT_EQ(monthInputs[3], -1);
    EXPECT_EQ(localText(t), localText(localTime(2026, 2, 1))) << "the standard month";

    // A database error is not the same as a missing month: the step fails with 2 and does not fall
    // back to the standard calendar.
    monthAnswer = {2011};
    t = from;
    EXPECT_EQ(copy.incrementPeriod(t), 2);
    EXPECT_EQ(t, from);

    AMSelectiveCopy weekly(nullptr);
    customMonthly(weekly, kWeekly);
    // Still holds the inputs of the monthly steps above, which would hide whether the weekly step
    // asks the month table.
    monthInputs.clear();
    t = from;
    ASSERT_EQ(weekly.incrementPeriod(t), 0);
    EXPECT_EQ(localText(t), localText(localTime(2026, 3, 8)));
    EXPECT_TRUE(monthInputs.empty()) << "weekly steps never ask the month table";
}

TEST_F(SelectiveCopyStepping, FailedOrNarrowedProcedureSteps) {
    AMSelectiveCopy copy(nullptr);
    customMonthly(copy, kWeekly);
    const long long from = localTime(2026, 3, 1);
    long long t = from;
    // The weekly type goes to the standard procedure even on a custom calendar, so that is the one
    // to fail. The result is -1 here, not the 2 of a failed custom month step.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "ArchIncrementPeriod");
    EXPECT_EQ(copy.incrementPeriod(t), -1);
    EXPECT_EQ(t, from);
    EXPECT_TRUE(capture.contains("ArchIncrementPeriod failed for copy [60] period [" + std::to_string(from) +
                                 "] selection type [2] dayNumber [1] numPeriod [1]."));
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "ArchDecrementPeriod");
    EXPECT_EQ(copy.decrementPeriod(t), -1);
    EXPECT_TRUE(capture.contains("ArchDecrementPeriod failed for copy [60]"));

    // Boundaries pass as signed 32-bit seconds: a week after early 2038 wraps.
    t = 2147000000;
    // 2147000000 plus 604800 seconds is 2147604800, above the largest signed 32-bit value of
    // 2147483647. The result is 2^32 lower, a negative time, and the step still reports success.
    ASSERT_EQ(copy.incrementPeriod(t), 0);
    EXPECT_EQ(t, 2147000000LL + 7 * 86400 - (1LL << 32));
}

TEST_F(SelectiveCopyStepping, VerificationOnACustomCalendar) {
    retention::test::insertCalendar(catalog, {kCustomCalendar, 3});
    // Ties copy 60 to the custom calendar in the catalogue, as this test does not call setCalendar
    // on the object.
    insertSelectiveCopy(60, localTime(2026, 1, 1), kCustomCalendar);
    startAnswer = {0, localTime(2026, 3, 1)};
    AMSelectiveCopy copy(60, nullptr);
    copy.setSelectionType(kMonthly);
    copy.setNumPeriod(1);
    copy.setDayNumber(1);
    ASSERT_EQ(copy.verifySelectiveCopy(), 0);
    EXPECT_EQ(localText(copy.getPrevPeriodBegin()), localText(localTime(2026, 2, 1)));
    EXPECT_EQ(localText(copy.getStartPeriod()), localText(localTime(2026, 3, 1)));
    EXPECT_EQ(localText(copy.getNextPeriod()), localText(localTime(2026, 4, 1)));
    EXPECT_EQ(localText(copy.getNextPeriodEnd()), localText(localTime(2026, 5, 1)));

    // Without a usable period start there is nothing to step from, and the 2 of getMonthlyStart
    // becomes the result of the verification.
    startAnswer = {0, 0};
    AMSelectiveCopy failing(60, nullptr);
    failing.setSelectionType(kMonthly);
    failing.setNumPeriod(1);
    failing.setDayNumber(1);
    EXPECT_EQ(failing.verifySelectiveCopy(), 2);
}

}  // namespace
}  // namespace selectivetest
