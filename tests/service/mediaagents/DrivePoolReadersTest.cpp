// The drive-pool and copy fail-over readers of the media-management tables.
#include <gtest/gtest.h>

#include <string>

#include "Db/Tbl/MMDataPath.h"
#include "Db/Tbl/MMDrivePool.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMDebug.h"
#include "service/mediaagents/ZKMMDBCopyFailover.h"
#include "service/mediaagents/ZKMMDBDrivePool.h"
#include "tests/support/TestCatalog.h"

namespace {

// The rows are seeded with plain SQL, so the readers are checked without relying on the insert
// methods that later tests exercise.
class DrivePoolReaders : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // Copy 8: paths 1 and 2, path 2 the default. Copy 9: paths 3 and 4, none flagged
        // (Flag 2 is another bit). Copy 10: no path.
        seed("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, DrivePoolType, Descript, ClientId, NDMPHostId, "
             "RMStatusUpdateTime) VALUES (50, 'disk pool', 10001, 'pool''s text', 61, 0, 2147483647), "
             "(51, 'tape pool', 3, NULL, 62, 7, 0)");
        // Path 4 is inserted before path 3, so a reader that returned rows in insertion order
        // would be caught. The default is bit 1 of Flag: path 2 has 3 & 1 = 1, path 4 has 2 & 1 =
        // 0.
        seed("INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag, IsHardwareCompressed) VALUES "
             "(1, 8, 51, 62, 0, 1), (2, 8, 50, 61, 3, 0), (4, 9, 50, 61, 2, 0), (3, 9, 51, 62, 0, 0)");
    }
    // A failed ASSERT returns from this helper and not from SetUp, so the next seed still runs.
    // GoogleTest then skips the test body, because SetUp had a fatal failure.
    void seed(const std::string& sql) { ASSERT_EQ(catalog.exec(sql), 0) << sql; }
    MMDebug debug;
};

TEST_F(DrivePoolReaders, DrivePoolReaderCopiesTheOwnedDescription) {
    ZKMMDBDrivePool pools(debug);
    // One record serves both reads, so the second has to clear what the first left in it.
    MMDrivePool_t pool;
    ASSERT_EQ(pools.getInfo(50, pool, nullptr), 0);
    EXPECT_EQ(pool.DrivePoolType, 10001);
    EXPECT_STREQ(pool.DrivePoolName, "disk pool");
    ASSERT_NE(pool.Descript, nullptr);
    EXPECT_STREQ(pool.Descript, "pool's text");
    EXPECT_EQ(pool.RMStatusUpdateTime, 2147483647);

    ASSERT_EQ(pools.getInfo(51, pool, nullptr), 0);
    EXPECT_EQ(pool.Descript, nullptr);  // a null description replaces the earlier one
    EXPECT_EQ(pool.NDMPHostId, 7);
    EXPECT_EQ(pools.getInfo(52, pool, nullptr), 100);
    int code = 0;
    std::string text;
    pools.getErrCodeAndString(code, text);
    EXPECT_EQ(code, 100);
    EXPECT_EQ(text, zk::db::resultText(zk::db::DB_NO_DATA));  // the database's reason, not that of a success
}

TEST_F(DrivePoolReaders, CopyFailoverCandidatesPutTheDefaultPathFirst) {
    ZKMMDBCopyFailover failover(debug);
    MMDataPath_t active;
    // Path 2 is chosen although path 1 has the lower id, because the default flag ranks first.
    ASSERT_EQ(failover.getActiveCandidate(8, active, nullptr), 0);
    EXPECT_EQ(active.DataPathId, 2);
    EXPECT_EQ(active.DrivePoolId, 50);
    ASSERT_EQ(failover.getActiveCandidate(9, active, nullptr), 0);  // none flagged: the lowest id
    EXPECT_EQ(active.DataPathId, 3);
    EXPECT_EQ(failover.getActiveCandidate(10, active, nullptr), 100);

    MMDataPath_t* list = nullptr;
    // Starting at -1 shows that the call writes the count itself.
    int count = -1;
    ASSERT_EQ(failover.getCopyFailoverList(8, list, count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].HostClientId, 61);
    EXPECT_EQ(list[1].DataPathId, 1);
    EXPECT_EQ(list[1].IsHardwareCompressed, 1);
    // The caller owns the list and has to release it here; the pointer comes back as null, which
    // guards against using it again.
    ZKMMDBCopyFailover::deleteList(list);
    EXPECT_EQ(list, nullptr);

    ASSERT_EQ(failover.getCopyFailoverList(9, list, count), 0);  // none flagged: by id
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].DataPathId, 3);
    EXPECT_EQ(list[1].DataPathId, 4);
    ZKMMDBCopyFailover::deleteList(list);

    // A copy without paths is a success with a count of 0 and a null list, while
    // getActiveCandidate returns 100 for the same copy.
    ASSERT_EQ(failover.getCopyFailoverList(10, list, count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);

    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2001);
    EXPECT_EQ(failover.getCopyFailoverList(8, list, count), 2001);
    EXPECT_EQ(count, 0);
    // After a failed read there is no list to release.
    EXPECT_EQ(list, nullptr);
}

TEST_F(DrivePoolReaders, AFailedDataPathInsertKeepsTheDatabaseError) {
    DBtran tran(false);
    ASSERT_EQ(tran.startTran(), 0);
    // The fault strikes inside the insert, after the transaction has begun. The return code and
    // the text must both remain available from the object afterwards.
    zk::db::faults::injectNext(zk::db::faults::Point::Register, 2001);
    ZKMMDBCopyFailover failover(debug);
    const int rc = failover.addCFCandidate(10, 50, 61, 1, 0, false, &tran);
    EXPECT_NE(rc, 0);
    int code = 0;
    std::string text;
    failover.getErrCodeAndString(code, text);
    EXPECT_EQ(code, rc);
    EXPECT_NE(text.find("not enrolled"), std::string::npos) << text;
    // The transaction ends before the count, so the count shows what the catalogue holds
    // afterwards: no row for copy 10.
    tran.rollbackTran();
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM MMDataPath WHERE CopyId = 10"), 0);
}

TEST_F(DrivePoolReaders, DefaultDataPathIsTheOneFlaggedOne) {
    struct Read {
        const char* where;
        int copyId;
        int rc;
        int dataPathId;
    };
    // The condition comes in two spellings, with and without parentheses around the bit test, and
    // both have to select the same rows.
    const Read reads[] = {
        {"copyId = %d and flag & %d > 0", 8, 0, 2},
        {"copyId = %d and flag & %d > 0", 9, 100, 0},
        {"CopyId = %d AND (Flag & %d) > 0", 8, 0, 2},
        {"CopyId = %d AND (Flag & %d) > 0", 9, 100, 0},
        {"CopyId = %d AND (Flag & %d) > 0", 10, 100, 0},
    };
    for (const Read& r : reads) {
        MMDataPath path(nullptr);
        // The copy id and the mask 1 fill the two placeholders in that order.
        path.setWhere(r.where, r.copyId, 1);
        EXPECT_EQ(getOneRow(&path, false, -1, 0), r.rc) << r.where << " " << r.copyId;
        if (r.rc == 0) {
            EXPECT_EQ(path.getDataPtr()->DataPathId, r.dataPathId);
        }
    }
    MMDataPath first(nullptr);
    first.setWhere("CopyId = %d", 8);
    // Sorting on the flag bit puts path 2 (3 & 1 = 1) ahead of path 1 (0), and the limit of one
    // row keeps path 2, whose host is 61.
    first.setOrderBy("(Flag & 1) DESC");
    first.setTop(1);
    ASSERT_EQ(getOneRow(&first, false, -1, 0), 0);
    EXPECT_EQ(first.getDataPtr()->HostClientId, 61);
}

TEST_F(DrivePoolReaders, InsertedDataPathGetsTheNextSerialId) {
    DBtran tran(false);
    ASSERT_EQ(tran.startTran(), 0);
    MMDataPath path(&tran);
    MMDataPath_t rec;
    rec.CopyId = 10;
    rec.DrivePoolId = 50;
    rec.Flag = 1;
    path.setValues(&rec);
    ASSERT_EQ(path.rowInsert(true), 0);
    // The record left DataPathId unset. The seeded ids end at 4, so the insert assigns 5, which
    // can be read from the row object before the commit.
    EXPECT_EQ(path.getDataPtr()->DataPathId, 5);
    ASSERT_EQ(tran.commitTran(false), 0);
    EXPECT_EQ(catalog.scalar("SELECT CopyId FROM MMDataPath WHERE DataPathId = 5"), 10);
}

}  // namespace
