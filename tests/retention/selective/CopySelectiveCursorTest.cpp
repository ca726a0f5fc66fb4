// The cursor archCopySelective: which selective copies it lists with their
// copy and calendar, the all-zero calendar of a copy without a selective row,
// and its extra WHERE text, taken only as a filter on selection types.
#include <vector>

#include "Db/Cursor/archCopySelective.h"
#include "tests/retention/selective/SelectiveCopyTest.h"

namespace selectivetest {
namespace {

// Six selective copies cover the combinations the cursor must tell apart: 11, 12 and 13 have a
// selective row and a calendar, 14 has only the selective row, 15 only the calendar, and 16
// neither. The expected id lists below depend on exactly these rows.
class CopySelectiveCursor : public SelectiveCopyTest {
protected:
    void SetUp() override {
        retention::test::insertCalendar(catalog, {1, 1, 2001, 4, 1});
        // Each start time is 1000 plus the copy id, so a row still shows which copy it was read
        // from when its copyId comes back as 0.
        for (int copyId : {11, 12, 13, 14, 15, 16}) insertSelectiveCopy(copyId, 1000 + copyId);
        ASSERT_EQ(catalog.exec("UPDATE archGroupCopy SET archGroupId = 7 WHERE id = 12; "
                               "UPDATE archGroupCopy SET calendarId = 9 WHERE id IN (14, 16)"),
                  0);
        insertSelectiveRow({11, kWeekly, 1, 0, 100, 200, 50, 300});
        insertSelectiveRow({12, kDaily, 1, 0, 100, 400, 50, 500});
        // Type 8 is outside the type list used below, and a period end of 0 lies under every
        // bound, so this copy drops out of the type filters but stays in the lists limited by
        // period end.
        insertSelectiveRow({13, 8, 1, 0, 0, 0, 0, 0});
        insertSelectiveRow({14, kWeekly, 1, 0, 100, 200, 50, 300});  // its calendar row is missing
    }

    // The copy ids listed, or the fetch's error code alone.
    std::vector<int> list(int policy, int copy, int maxNextPeriod, const char* extra) {
        ArchCopySelective cursor(nullptr);
        cursor.setValues(policy, copy, maxNextPeriod, extra);
        std::vector<int> ids;
        int fetched = 0;
        int rc;
        while ((rc = getNextRow(cursor, &fetched, -1, 0)) == 0) ids.push_back(cursor.getDataPtr()->copyId);
        // 100 marks the end of the rows. Any other code replaces the ids gathered so far and is
        // negated so that it cannot pass for a copy id: 3004 becomes {-3004}.
        if (rc != 100) return {-rc};
        return ids;
    }
};

TEST_F(CopySelectiveCursor, ListsSelectiveCopiesByTheirFilters) {
    struct Case {
        const char* what;
        int policy, copy, maxNextPeriod;
        const char* extra;
        std::vector<int> ids;
    };
    // Zero switches a number filter off. The period bound is inclusive and compares the current
    // period's end: 200 admits copy 11 (200) and copy 13 (0) but not copy 12 (400). Copy 15 is
    // listed only when asked for by id, and then as id 0, even with a type filter that its missing
    // row could not match.
    const Case cases[] = {
        {"all with a calendar", 0, 0, 0, "", {11, 12, 13}},
        {"calendar types", 0, 0, 0, " AND a.type IN (2, 3, 4, 6, 10)", {11, 12}},
        {"blanks as they come", 0, 0, 0, "AND a.type IN ( 3 ,4 ) ", {12}},
        {"one policy", 7, 0, 0, "", {12}},
        {"policy 1 means all", 1, 0, 0, "", {11, 12, 13}},
        {"policy 2 is one policy", 2, 0, 0, "", {}},
        {"periods ended by 300", 0, 0, 300, "", {11, 13}},
        {"a period ending at the bound", 0, 0, 200, "", {11, 13}},
        {"one copy", 0, 12, 0, "", {12}},
        {"a copy without a selective row", 0, 15, 0, " AND a.type IN (2)", {0}},
        {"a copy without a calendar", 0, 14, 0, "", {}},
        {"nor a selective row", 0, 16, 0, "", {}},
        {"no such copy", 0, 99, 0, "", {}},
        {"SQL in the text", 0, 0, 0, " OR 1 = 1", {-3004}},
        {"another column", 0, 0, 0, " AND b.id IN (11)", {-3004}},
        {"more after the list", 0, 0, 0, " AND a.type IN (2) OR 1 = 1", {-3004}},
        {"an empty list", 0, 0, 0, " AND a.type IN ()", {-3004}},
        {"a statement", 0, 0, 0, "; DELETE FROM archSelectiveCopy", {-3004}},
    };
    for (const Case& c : cases) EXPECT_EQ(list(c.policy, c.copy, c.maxNextPeriod, c.extra), c.ids) << c.what;
    // The error code alone would not prove that the DELETE never ran; the four rows from SetUp
    // must still be there.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archSelectiveCopy"), 4);
    // Copy 1 is one copy as well.
    insertSelectiveCopy(1, 1001);
    insertSelectiveRow({1, kDaily, 1, 0, 100, 400, 50, 500});
    // Unlike policy 1, which lists the copies of all policies, copy id 1 must narrow the list, so
    // 11, 12 and 13 stay out.
    EXPECT_EQ(list(0, 1, 0, ""), std::vector<int>{1});
}

TEST_F(CopySelectiveCursor, RowsCarryTheCopyAndItsCalendar) {
    // Both copies get the same values, so any difference between their rows comes from the
    // selective row alone.
    ASSERT_EQ(catalog.exec("UPDATE archGroupCopy SET flags = 4096, sourceCopyId = 3, delayedDays = 2, "
                           "maxStreamNum = 6 WHERE id IN (11, 15)"),
              0);
    for (int copyId : {11, 15}) {
        ArchCopySelective cursor(nullptr);
        cursor.setValues(0, copyId, 0, "");
        ASSERT_EQ(getOneRow(cursor, false, -1, 0), 0);
        const ArchCopySelective_t& row = *cursor.getDataPtr();
        const bool selective = copyId == 11;
        // The id comes back as 0 without a selective row, so a caller cannot take the copy's id
        // from such a row, although the copy and calendar columns below are filled.
        EXPECT_EQ(row.copyId, selective ? 11 : 0);
        EXPECT_EQ(row.selectionType, selective ? kWeekly : 0);
        EXPECT_EQ(row.nextPeriodEnd, selective ? 300 : 0);
        EXPECT_EQ(std::vector<int>({row.numPeriod, row.dayNumber, row.startPeriod, row.nextPeriod, row.prevPeriodBegin}),
                  selective ? std::vector<int>({1, 0, 100, 200, 50}) : std::vector<int>(5, 0))
            << "a copy without its selective row has no periods";
        EXPECT_EQ(row.archGroupId, 1);
        EXPECT_EQ(row.copyFlags, 4096);
        EXPECT_EQ(row.isCopyActive, 1);
        // 1011 or 1015, which shows that the right copy was read even where copyId is 0.
        EXPECT_EQ(row.copyStartTime, 1000 + copyId);
        EXPECT_EQ(row.sourceCopyId, 3);
        EXPECT_EQ(row.delayedDays, 2);
        EXPECT_EQ(row.maxStreamNum, 6);
        EXPECT_EQ(row.calendarId, 1);
        EXPECT_EQ(row.calendarType, 1);
        EXPECT_EQ(row.beginYear, 2001);
        EXPECT_EQ(row.beginMonth, 4);
        EXPECT_EQ(row.beginDate, 1);
    }
}

}  // namespace
}  // namespace selectivetest
