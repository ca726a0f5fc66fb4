// A copy that asks for deduplication: the policy's block size, the store
// sealing task, the stored dedup flags and the multiplexing check.
#include "tests/service/policycreation/copies/CopiesTestKit.h"

namespace {

using copiestest::CopiesTest;

class DedupCopy : public CopiesTest {
protected:
    // The base request of these tests. Bit 0x40000 asks for deduplication and is not stored;
    // 0x400000 is stored and keeps silos in cache. The task type ends up in the sealing task's
    // row.
    static CreateArchGroupCopyArgs_t dedup(const std::string& name) {
        CreateArchGroupCopyArgs_t a = args(name);
        a.dedupeFlags = 0x40000 | 0x400000;
        a.drivePoolId = 5;
        a.task.type = 7;
        return a;
    }
};

TEST_F(DedupCopy, SetsTheBlockSizeAndMakesTheSealingTask) {
    // A second policy with its own size and flags, there to show that the update reaches only the
    // policy of the new copy.
    sql("INSERT INTO archGroup (id, name, SIBlockSizeKB, flags) VALUES (11, 'Silver', 64, 1)");
    const long long id = made(dedup("Dedup"));
    EXPECT_EQ(number("SELECT SIBlockSizeKB FROM archGroup WHERE id = 10"), 128);
    // The flags were 0 before, so 0x20 comes from this creation; the tests of failed creations
    // look for 0 again.
    EXPECT_EQ(number("SELECT flags FROM archGroup WHERE id = 10"), 0x20);
    EXPECT_EQ(catalog.text("SELECT SIBlockSizeKB || ':' || flags FROM archGroup WHERE id = 11"), "64:1");
    EXPECT_EQ(copyColumn(id, "dedupeFlags"), 0x400000);  // the request bit is not stored
    EXPECT_EQ(copyColumn(id, "silosInCache"), 1);
    EXPECT_EQ(copyColumn(id, "nDataInstance"), 1);
    // The copy's row points to its sealing task, and the type found there is the 7 from the
    // request.
    const long long task = copyColumn(id, "sealStoreTaskId");
    ASSERT_GT(task, 0);
    EXPECT_EQ(number("SELECT type FROM archTask WHERE id = " + std::to_string(task)), 7);

    // The size is set once: a later dedup copy leaves it.
    sql("UPDATE archGroup SET SIBlockSizeKB = 64");
    // Without an existing size this request would set 128, as it did above; the 64 must stay.
    made(dedup("Again"));
    EXPECT_EQ(number("SELECT SIBlockSizeKB FROM archGroup WHERE id = 10"), 64);
}

TEST_F(DedupCopy, CloudMountPathTakesTheLargerBlockSize) {
    // The request's drive pool 5 leads to master pool 50 and from there to two mount paths of
    // different types. With these rows the size becomes 512 instead of 128, although only one of
    // the paths is of type 7.
    sql("INSERT INTO MMDrivePool (DrivePoolId, MasterPoolId) VALUES (5, 50);"
        "INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathTypeId) VALUES (500, 50, 7), (501, 50, 1)");
    made(dedup("Cloud"));
    EXPECT_EQ(number("SELECT SIBlockSizeKB FROM archGroup WHERE id = 10"), 512);
}

TEST_F(DedupCopy, MultiplexingOnlyWithItsOwnFlag) {
    CreateArchGroupCopyArgs_t refused = dedup("Multiplexed");
    refused.maxMultiplex = 2;
    CreateArchGroupCopyRet_t ret;
    EXPECT_EQ(create(refused, ret), 74u);
    EXPECT_TRUE(log.contains("Data multiplexing cannot be enabled for new copy [Multiplexed] of storage policy [Gold] "
                             "because DeDuplication is enabled for this copy."));
    // The refusal must leave neither a sealing task nor the policy flag 0x20 behind.
    EXPECT_EQ(count("archTask"), 0);
    EXPECT_EQ(number("SELECT flags FROM archGroup WHERE id = 10"), 0);
    refused.dedupeFlags |= 0x1;  // another bit beside the dedup one does not permit it
    EXPECT_EQ(create(refused, ret), 74u);

    CreateArchGroupCopyArgs_t allowed = dedup("Multiplexed");
    allowed.maxMultiplex = 2;
    // The same two streams that were refused above are accepted and stored once bit 0x200000 is
    // set.
    allowed.dedupeFlags |= 0x200000;
    EXPECT_EQ(copyColumn(made(allowed), "maxMultiplex"), 2);
}

TEST_F(DedupCopy, OnlyItsOwnBitKeepsSilosInCache) {
    CreateArchGroupCopyArgs_t a = dedup("Dedup");
    // Of 0x40001 the request bit is taken out and 0x1 is stored. As 0x400000 is missing,
    // silosInCache stays 0 although the copy is a dedup one.
    a.dedupeFlags = 0x40000 | 0x1;
    const long long id = made(a);
    EXPECT_EQ(copyColumn(id, "dedupeFlags"), 0x1);
    EXPECT_EQ(copyColumn(id, "silosInCache"), 0);
}

// The trigger refuses the task's row, which must fail the whole creation. The policy's flags have
// to read 0 and not 0x20, so the change to the policy may not survive without the copy.
TEST_F(DedupCopy, FailedSealingTaskFailsTheCreation) {
    sql("CREATE TRIGGER refuse_task BEFORE INSERT ON archTask BEGIN SELECT RAISE(ABORT, 'refused'); END");
    CreateArchGroupCopyArgs_t a = dedup("Dedup");
    CreateArchGroupCopyRet_t ret;
    EXPECT_EQ(create(a, ret), 2u);
    EXPECT_TRUE(log.contains("Unable to create ArchTask table entry."));
    EXPECT_EQ(number("SELECT flags FROM archGroup WHERE id = 10"), 0);
}

}  // namespace
