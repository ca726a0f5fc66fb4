#pragma once
// Rows that every retention test copy stands on: its archGroupCopy row, the
// calendar it names and its basic retention rule (extended rules and period
// computations cannot be made without them).
#include <string>

#include "tests/support/TestCatalog.h"

namespace retention::test {

struct CopyRow {
    int id = 0;
    int archGroupId = 1;
    int type = 1;  // 2: a selective copy
    int flags = 0;
    int isActive = 1;
    long long startTime = 0;
    int calendarId = 1;
};

struct CalendarRow {
    int id = 1;
    int calType = 1;  // 1 and 2 the standard calendar, 3 months of its own
    int beginYear = 1970;
    int beginMonth = 1;
    int beginDate = 1;
};

struct BasicRuleRow {
    int copyId = 0;
    int retentionDays = 30;
    int fullCycles = 2;
    int flags = 2;
    int weekStart = 5;
    int monthStart = 1;
    int yearStart = 0;
};

inline void insertCalendar(const zk::test::TestCatalog& db, const CalendarRow& c) {
    ASSERT_EQ(db.exec("INSERT INTO APP_CustomCalendar (id, calType, beginYear, beginMonth, beginDate) VALUES (" +
                      std::to_string(c.id) + ", " + std::to_string(c.calType) + ", " + std::to_string(c.beginYear) +
                      ", " + std::to_string(c.beginMonth) + ", " + std::to_string(c.beginDate) + ")"),
              0);
}

inline void insertCopy(const zk::test::TestCatalog& db, const CopyRow& c) {
    ASSERT_EQ(db.exec("INSERT INTO archGroupCopy (id, archGroupId, copy, type, flags, isActive, startTime, calendarId) "
                      "VALUES (" +
                      std::to_string(c.id) + ", " + std::to_string(c.archGroupId) + ", " + std::to_string(c.id) +
                      ", " + std::to_string(c.type) + ", " + std::to_string(c.flags) + ", " +
                      std::to_string(c.isActive) + ", " + std::to_string(c.startTime) + ", " +
                      std::to_string(c.calendarId) + ")"),
              0);
}

inline void insertBasicRule(const zk::test::TestCatalog& db, const BasicRuleRow& r) {
    ASSERT_EQ(db.exec("INSERT INTO archAgingRule (copyId, retentionDays, fullCycles, flags, weekStart, monthStart, "
                      "yearStart, archiverRetDays) VALUES (" +
                      std::to_string(r.copyId) + ", " + std::to_string(r.retentionDays) + ", " +
                      std::to_string(r.fullCycles) + ", " + std::to_string(r.flags) + ", " +
                      std::to_string(r.weekStart) + ", " + std::to_string(r.monthStart) + ", " +
                      std::to_string(r.yearStart) + ", -1)"),
              0);
}

// A copy on the standard calendar with its calendar row and a basic rule.
inline void insertStandardCopy(const zk::test::TestCatalog& db, int copyId, int calendarId = 1) {
    insertCalendar(db, {calendarId});
    insertCopy(db, {copyId, 1, 1, 0, 1, 0, calendarId});
    insertBasicRule(db, {copyId});
}

}  // namespace retention::test
