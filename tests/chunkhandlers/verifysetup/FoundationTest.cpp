/*
 * Checks the shared fixture by itself: seeding a job adds no work rows, and the handler reports
 * its class name.
 */
#include "tests/chunkhandlers/VerifyFixture.h"

namespace verifytest {
namespace {

using FoundationTest = VerifyTest;

TEST_F(FoundationTest, TheWorkTableStartsEmpty) {
    verifyJob();
    EXPECT_EQ(workRows(), 0);
    EXPECT_STREQ(handler.getClassName(), "AMChunkVerifyHandler");
}

}  // namespace
}  // namespace verifytest
