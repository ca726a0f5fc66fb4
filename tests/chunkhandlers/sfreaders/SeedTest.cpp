/*
 * Checks that seeding the fixture's job with a target copy list stores exactly one matching row.
 */
#include "tests/chunkhandlers/SFFixture.h"

namespace sftest {
namespace {

TEST_F(SFTest, FixtureSeedsTheJob) {
    syntheticFullJob("7:9");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMBkpJobInfo WHERE jobId = 960 AND targetCopyList = '7:9'"), 1);
}

}  // namespace
}  // namespace sftest
