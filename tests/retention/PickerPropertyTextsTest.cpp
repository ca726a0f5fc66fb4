// The picker-property tables keep whole 64-bit times through their set texts.
#include <gtest/gtest.h>

#include <string>

#include "Db/Tbl/ArchDeferredCatalogProp.h"
#include "Db/Tbl/archMaterializeSnapshotProp.h"
#include "retention/picker/PickerPropertyTexts.h"
#include "tests/support/TestCatalog.h"

namespace {

namespace texts = amhx::retention::pickerprop;

// Narrowed to 32 bits, this value would wrap to -1294967296, so a time cut short on its way to the
// row shows up in the comparisons.
constexpr long long kAfter2038 = 3000000000LL;  // above the largest 32-bit number

class PickerPropertyTexts : public zk::test::CatalogTest {
protected:
    // Runs the same insert, rewrite and advance on either table. The record and table types drive
    // the writes, while the name goes into the queries that read the row back.
    template <class Table, class Record>
    void rewriteAndAdvance(const std::string& table) {
        SCOPED_TRACE(table);
        {
            Record rec;
            rec.archGroupId = 1;
            Table insert(nullptr);
            insert.setValues(&rec);
            ASSERT_EQ(insert.rowInsert(true), 0);
        }
        Table rewrite(nullptr);
        rewrite.setWhere(texts::kPolicyWhere, 1);
        // The fourteen values all differ, so two columns swapped in the set text or its arguments
        // would change the text read back below.
        ASSERT_EQ(rewrite.rowUpdate(texts::kRewriteSet, 1, 4, 4096, kAfter2038, 5, 6, 7, 8, kAfter2038 + 1,
                                    kAfter2038 + 2, kAfter2038 + 3, kAfter2038 + 4, 9, 10),
                  0);
        // In SQL, joining with a NULL gives NULL, so a single column left unset also fails this
        // comparison.
        EXPECT_EQ(catalog.text("SELECT enabled || ' ' || type || ' ' || flags || ' ' || startTime || ' ' ||"
                               " sourceCopyId || ' ' || deferredDays || ' ' || numPeriod || ' ' || dayNumber || ' ' ||"
                               " currPeriodBegin || ' ' || currPeriodEnd || ' ' || prevPeriodBegin || ' ' ||"
                               " nextPeriodEnd || ' ' || calendarId || ' ' || numOfReaders FROM " +
                               table + " WHERE archGroupId = 1"),
                  "1 4 4096 3000000000 5 6 7 8 3000000001 3000000002 3000000003 3000000004 9 10")
            << "every column as set";

        // Moving to the next period changes the row once; the same move again finds it there.
        for (int expected : {0, 100}) {
            // The where text takes the policy and the new period's bounds. The first pass finds
            // the row at +1 to +2 and moves it to +2 to +5; the second matches no row and returns
            // 100.
            Table advance(nullptr);
            advance.setWhere(texts::kAdvanceWhere, 1, kAfter2038 + 2, kAfter2038 + 5);
            EXPECT_EQ(advance.rowUpdate(texts::kAdvanceSet, kAfter2038 + 2, kAfter2038 + 5, kAfter2038 + 1,
                                        kAfter2038 + 8),
                      expected);
        }
        // The rewrite left these four columns at +1, +2, +3 and +4, so each must have changed, and
        // the second pass must have left them alone.
        EXPECT_EQ(value(table, "currPeriodBegin"), kAfter2038 + 2);
        EXPECT_EQ(value(table, "currPeriodEnd"), kAfter2038 + 5);
        EXPECT_EQ(value(table, "prevPeriodBegin"), kAfter2038 + 1);
        EXPECT_EQ(value(table, "nextPeriodEnd"), kAfter2038 + 8);
    }

    long long value(const std::string& table, const std::string& column) {
        return catalog.scalar("SELECT " + column + " FROM " + table + " WHERE archGroupId = 1");
    }
};

TEST_F(PickerPropertyTexts, DeferredCatalogKeepsWholeTimes) {
    rewriteAndAdvance<ArchDeferredCatalogProp, ArchDeferredCatalogProp_t>("ArchDeferredCatalogProp");
}

TEST_F(PickerPropertyTexts, MaterializeSnapshotKeepsWholeTimes) {
    rewriteAndAdvance<ArchMaterializeSnapshotProp, ArchMaterializeSnapshotProp_t>("archMaterializeSnapshotProp");
}

}  // namespace
