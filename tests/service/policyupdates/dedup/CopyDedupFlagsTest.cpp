// The copy's dedup flag word: bits set or cleared under the mask, the others
// kept, on the caller's transaction or in one of its own.
#include <gtest/gtest.h>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

// 0x105 has the bits 0x100, 0x4 and 0x1. The SQL texts of this test write the same number in
// decimal, 261, so the two must be changed together.
constexpr int kStart = 0x105;

// Copy 10 with dedupeFlags 0x105 and name 'c'.
class CopyDedupFlags : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, archGroupId, copy, name, dedupeFlags) VALUES"
                               " (10, 1, 1, 'c', 261)"),
                  0);
    }
    long long flags() const { return catalog.scalar("SELECT dedupeFlags FROM archGroupCopy WHERE id = 10"); }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

// Setting 0x4 changes nothing because it is already set, and setting 0xA gives 0x105 | 0xA =
// 0x10F. Clearing 0x6 removes only 0x4 and leaves 0x101, clearing 0x8 finds nothing to clear, and
// a mask of -1 covers every bit and leaves 0.
TEST_F(CopyDedupFlags, SetsOrClearsExactlyTheBitsOfTheMask) {
    struct Case {
        int unset;
        int mask;
        int flags;
    };
    for (const Case& c : {Case{0, 0x4, kStart}, Case{0, 0xA, 0x10F}, Case{1, 0x6, 0x101}, Case{1, 0x8, kStart},
                          Case{1, -1, 0}}) {
        ASSERT_EQ(catalog.exec("UPDATE archGroupCopy SET dedupeFlags = 261"), 0);
        EXPECT_EQ(hx.setUnSetDedupFlagForCopy(10, c.unset, c.mask, nullptr), 0);
        EXPECT_EQ(flags(), c.flags) << c.unset << " " << c.mask;
    }
    EXPECT_EQ(catalog.text("SELECT name FROM archGroupCopy WHERE id = 10"), "c") << "the rest of the row kept";
}

// Bit 0x10000 is not in the starting word, so it would show in flags() if the call had committed
// the caller's transaction.
TEST_F(CopyDedupFlags, ACallersTransactionIsNeitherCommittedNorRolledBack) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(hx.setUnSetDedupFlagForCopy(10, 0, 0x10000, &tran), 0);
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
    EXPECT_EQ(flags(), kStart);
}

// The steps use bit 0x10, which is clear at the start, so a write that slipped through would read
// 0x115. A failed start gives the fixed result 2, while the other failures give the database's own
// code.
TEST_F(CopyDedupFlags, FailuresLeaveTheWordAsItWas) {
    EXPECT_EQ(hx.setUnSetDedupFlagForCopy(99, 0, 1, nullptr), 100);
    EXPECT_TRUE(log.contains("Failed with error [100]: "));

    zk::db::faults::injectNext(Point::Start, 1025);
    EXPECT_EQ(hx.setUnSetDedupFlagForCopy(10, 0, 0x10, nullptr), 2);
    EXPECT_TRUE(log.contains("Error starting transaction: "));

    zk::db::faults::injectNext(Point::Commit, 1025);
    EXPECT_EQ(hx.setUnSetDedupFlagForCopy(10, 0, 0x10, nullptr), 1025);
    EXPECT_TRUE(log.contains("Error committing transaction: [1025, "));

    zk::db::faults::injectNext(Point::Fetch, 1025);
    EXPECT_EQ(hx.setUnSetDedupFlagForCopy(10, 0, 0x10, nullptr), 1025);
    EXPECT_EQ(flags(), kStart);

    // The trigger comes last because it refuses every later update of the table, and the commit
    // case above has to get past its update first.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE UPDATE ON archGroupCopy BEGIN SELECT RAISE(ABORT,"
                           " 'refused'); END"),
              0);
    EXPECT_EQ(hx.setUnSetDedupFlagForCopy(10, 0, 0x10, nullptr), 2019);
    EXPECT_TRUE(log.contains("Failed to update flags for copy [10] with error [2019]: refused"));
    EXPECT_EQ(flags(), kStart);
}

}  // namespace
