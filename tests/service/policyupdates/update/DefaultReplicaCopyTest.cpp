// The policy's default mirror (or replica) copy: the mark moves to the copy
// that asks for it, with the old default copy's region mappings; and the
// writes made before a refusal stay in a caller's transaction.
#include "Db/Tbl/archGroupCopy.h"
#include "tests/service/policyupdates/update/UpdateTestKit.h"

namespace {

using updatetest::UpdateTest;
using zk::db::faults::injectAfter;
using zk::db::faults::injectNext;
using zk::db::faults::Point;

constexpr long long kDefaultMark = 0x80000;

class DefaultReplicaCopyTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        // 400 is the default mirror copy, 500 another mirror copy; 600 the default replica copy.
        addCopy(400, 4, "Mirror", ", isSnapCopy, isMirrorCopy, extendedFlags",
                ", 1, 1, " + std::to_string(kDefaultMark));
        addCopy(500, 5, "Mirror2", ", isSnapCopy, isMirrorCopy", ", 1, 1");
        addCopy(600, 6, "Replica", ", isSnapCopy, extendedFlags", ", 1, " + std::to_string(kDefaultMark));
        // 700 is the default mirror copy of policy 20.
        sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name, isSnapCopy, isMirrorCopy, extendedFlags) VALUES"
            " (700, 20, 2, 'OtherMirror', 1, 1, " + std::to_string(kDefaultMark) + ")");
    }
    void replicaPair(int copyId) {
        sql("INSERT INTO SMArrayReplicaPairs (ArchGroupCopyId, SrcArrayNum, TgtArrayNum) VALUES (" +
            std::to_string(copyId) + ", 1, 2)");
    }
    long long mark(int copyId) { return copyColumn(copyId, "extendedFlags") & kDefaultMark; }
    UpdateArchGroupCopyArgs_t takeMark(int copyId) {
        UpdateArchGroupCopyArgs_t a = unchanged(copyId);
        a.extendedFlags |= kDefaultMark;
        return a;
    }
};

// Copy 350, a mirror copy that is no snapshot copy, holds the same mark and
// comes first by id: it is not the policy's default snapshot mirror; nor is
// snapshot mirror 360, which holds only another extended bit.
TEST_F(DefaultReplicaCopyTest, TheMarkMovesWithOrWithoutRegionMappings) {
    addCopy(350, 7, "NotSnap", ", isSnapCopy, isMirrorCopy, extendedFlags", ", 0, 1, " + std::to_string(kDefaultMark));
    addCopy(360, 8, "OtherBit", ", isSnapCopy, isMirrorCopy, extendedFlags", ", 1, 1, 1");
    replicaPair(400);
    sql("INSERT INTO ArchCopyAppRegionMap (CopyId, AppId, SrcRegionId, DestRegionId) VALUES (400, 1, 1, 2), "
        "(400, 2, 1, 3), (500, 1, 1, 2)");
    UpdateArchGroupCopyArgs_t a = takeMark(500);
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(mark(400), 0);
    EXPECT_EQ(mark(500), kDefaultMark);
    EXPECT_EQ(mark(600), kDefaultMark);  // another kind
    EXPECT_EQ(mark(700), kDefaultMark);  // another policy's
    EXPECT_EQ(mark(350), kDefaultMark);  // no snapshot copy
    EXPECT_EQ(count("ArchCopyAppRegionMap WHERE CopyId = 400"), 0);
    EXPECT_EQ(count("ArchCopyAppRegionMap WHERE CopyId = 500"), 1);
    EXPECT_TRUE(log.contains("resetDefaultReplicaCopy() Inputs: archGroupId [10] isMirrorCopy [1]"));

    // Back to 400: 500 has two pairs, which are as good as one, and no
    // mappings left to delete.
    replicaPair(500);
    replicaPair(500);
    sql("DELETE FROM ArchCopyAppRegionMap");
    UpdateArchGroupCopyArgs_t back = takeMark(400);
    ASSERT_EQ(update(back), 0);
    EXPECT_EQ(mark(400), kDefaultMark);
    EXPECT_EQ(mark(500), 0);
}

TEST_F(DefaultReplicaCopyTest, TheMarkCannotBeClearedHere) {
    UpdateArchGroupCopyArgs_t a = unchanged(400);
    a.extendedFlags = 0;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(a.extendedFlags, static_cast<uint64_t>(kDefaultMark));
    EXPECT_EQ(mark(400), kDefaultMark);
}

TEST_F(DefaultReplicaCopyTest, ADefaultCopyWithoutReplicaPairKeepsTheMark) {
    UpdateArchGroupCopyArgs_t mirror = takeMark(500);
    EXPECT_EQ(update(mirror), 214);
    EXPECT_TRUE(
        log.contains("Promotion to Default Mirror copy failed. Add at least one SVM mapping for the current "
                     "default Mirror copy"));
    EXPECT_TRUE(log.contains("Error updating default replica copy for storage policy [10]."));
    EXPECT_EQ(mark(400), kDefaultMark);
    EXPECT_EQ(mark(500), 0);

    EXPECT_EQ(hx.resetDefaultReplicaCopy(10, false, nullptr), 214);
    EXPECT_TRUE(
        log.contains("Promotion to Default Replica/Vault copy failed. Add at least one SVM mapping for the "
                     "current default Replica/Vault copy"));
    // Without a default copy of the kind, copy id 0 has no pair either.
    EXPECT_EQ(hx.resetDefaultReplicaCopy(11, true, nullptr), 214);
}

TEST_F(DefaultReplicaCopyTest, DatabaseFailuresRollTheResetBack) {
    replicaPair(400);
    injectNext(Point::Start, 1025);
    EXPECT_EQ(hx.resetDefaultReplicaCopy(10, true, nullptr), 2);
    EXPECT_TRUE(log.contains("Error starting transaction in ArMgrHX::resetDefaultReplicaCopy()"));
    injectNext(Point::Commit, 1205);
    EXPECT_EQ(hx.resetDefaultReplicaCopy(10, true, nullptr), 1205);
    EXPECT_EQ(mark(400), kDefaultMark);
    injectNext(Point::Fetch, 1205);
    EXPECT_EQ(hx.resetDefaultReplicaCopy(10, true, nullptr), 2);
    EXPECT_TRUE(log.contains("Error retrieving default copy for Storage Policy [10]"));
    // The replica pair cannot be read, or the catalogue refuses the mark's
    // clearing or the deletion of the region mappings.
    injectAfter(Point::Fetch, 1, 1205);
    EXPECT_EQ(hx.resetDefaultReplicaCopy(10, true, nullptr), 2);
    EXPECT_TRUE(log.contains("Error getting Array Replica Pair for copy [400]: "));
    sql("INSERT INTO ArchCopyAppRegionMap (CopyId, AppId, SrcRegionId, DestRegionId) VALUES (400, 1, 1, 2)");
    for (const auto& [refused, logged] :
         {std::pair{"UPDATE ON archGroupCopy", "Error updating default replica copy flag for copy [400]: "},
          std::pair{"DELETE ON ArchCopyAppRegionMap", "Error deleting AWS region mappings for copy [400]: "}}) {
        sql(std::string("CREATE TRIGGER refuse BEFORE ") + refused + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        EXPECT_EQ(hx.resetDefaultReplicaCopy(10, true, nullptr), 2) << refused;
        EXPECT_TRUE(log.contains(logged)) << refused;
        EXPECT_EQ(mark(400), kDefaultMark) << refused;
        EXPECT_EQ(count("ArchCopyAppRegionMap"), 1) << refused;
        sql("DROP TRIGGER refuse");
    }
    EXPECT_EQ(hx.resetDefaultReplicaCopy(10, true, nullptr), 0);
    EXPECT_EQ(mark(400), 0);
}

// A later refusal (148, the store holds backups) leaves the moved mark in the
// caller's transaction for the caller to decide; the own transaction undoes it.
TEST_F(DefaultReplicaCopyTest, WritesBeforeARefusalStayInTheCallersTransaction) {
    replicaPair(400);
    sql("INSERT INTO IdxSIDBStore (SIDBStoreId, flags, FirstBackupTime) VALUES (7, 0x100000, 1700000000)");
    sql("INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, flags) VALUES (500, 7, 6)");
    UpdateArchGroupCopyArgs_t a = takeMark(500);
    a.dedupeFlags = 0x200000;
    EXPECT_EQ(update(a), 148);
    EXPECT_EQ(mark(400), kDefaultMark);

    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    a.tran = &tran;
    EXPECT_EQ(update(a), 148);
    ArchGroupCopy inTran(&tran);
    inTran.setWhere("id = %d", 400);
    ASSERT_EQ(getOneRow(inTran, false, -1, 0), 0);
    EXPECT_EQ(inTran.getDataPtr()->extendedFlags & kDefaultMark, 0);
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(mark(400), 0);
    EXPECT_EQ(mark(500), 0);
}

}  // namespace
