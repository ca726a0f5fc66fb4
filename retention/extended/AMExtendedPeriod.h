#pragma once
// The calendar of one copy's extended retention rules: where the week, month,
// quarter, half year or year that holds a moment begins, in the standard
// calendar (the server's local time, with the copy's week, month and year
// starts) or in the copy's custom calendar (the local time of client 2). It
// stores the current, previous and next period bounds of each calendar rule,
// and walks a copy's fulls to mark the ones each period keeps.
#include <cstdint>
#include <vector>

#include "retention/extended/ExtendedRule.h"

class DBtran;
class AMJobRetentionFlags;

class AMExtendedPeriod {
public:
    AMExtendedPeriod() = default;

    // Loads the copy's basic and extended rules, its copy row and its calendar
    // row: 0 (also when already loaded), -1 when any of them cannot be read.
    int initialize(int copyId, DBtran* tran);

    bool noExtendedRule() const { return rules.empty(); }
    void getExtendedRules(std::vector<EXTENDED_Rule_t>& out) const { out = rules; }
    // Keep the oldest full of each period instead of the newest.
    bool extendFirst() const { return (flags & 1) != 0; }

    // The start of the rule kind's period that holds t: weekly, monthly,
    // quarterly, half-yearly and yearly kinds; -1 for any other kind or when
    // the custom calendar fails.
    int64_t getPeriodStartTime(int64_t kind, int64_t t);
    int64_t getWeekStartTime(int64_t t);
    int64_t getMonthStartTime(int64_t t);
    int64_t getQuarterStartTime(int64_t t);
    int64_t getHalfYearStartTime(int64_t t);
    int64_t getYearStartTime(int64_t t);
    int64_t getMonthStartTime_Standard(int64_t t);
    int64_t getQuarterStartTime_Standard(int64_t t);
    int64_t getHalfYearStartTime_Standard(int64_t t);
    int64_t getYearStartTime_Standard(int64_t t);

    // A client's local time and back; the server's own offset when the
    // catalogue cannot convert.
    int64_t ConvertUTCToClientLocalTime(int64_t t, int client);
    int64_t ConvertClientLocalToUTCTime(int64_t t, int client);

    // Writes the bounds of the periods holding t to each calendar rule's row:
    // 0, a database code, or -1 when not initialized or no transaction starts.
    int updateCurrentPeriods(int64_t t, DBtran* tran);
    // The hourly pass over every copy with a calendar rule, at most once per
    // local clock hour per process: 0 or -1.
    static int updateCurrPeriodsForAll(int64_t t);

    // Marks, on jobs of this copy sorted newest first, the full that each
    // period of each rule keeps (K) and its candidate (K + 1); refTime's
    // periods are still open (0: none). 0, or -1 when not initialized or a
    // period start fails.
    int getRetentionFlagsForJobs(std::vector<AMJobRetentionFlags>& jobs, int64_t refTime);

private:
    bool initialized = false;
    int copyId = 0;
    int cycles = -1;
    int days = -1;
    int flags = 0;
    int weekStart = 0;
    int monthStart = 0;
    int yearStart = 0;
    int calendarBeginMonth = 0;
    int calendarId = 0;
    int calendarType = 0;
    int copyType = 0;
    int copyIsActive = 0;
    std::vector<EXTENDED_Rule_t> rules;
};
