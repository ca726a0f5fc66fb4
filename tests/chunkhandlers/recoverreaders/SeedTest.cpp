/*
 * Checks that the seeded store 40 has two sub-stores and its job starts without work rows.
 */
#include "tests/chunkhandlers/RecoverFixture.h"

namespace recovertest {
namespace {

TEST_F(RecoverTest, FixtureSeedsTheStoreAndTheJob) {
    store();
    recoverJob();
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM IdxSIDBSubStore WHERE SIDBStoreId = 40"), 2);
    EXPECT_EQ(workRows(), 0);
}

}  // namespace
}  // namespace recovertest
