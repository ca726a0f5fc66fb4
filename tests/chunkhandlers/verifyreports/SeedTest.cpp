/*
 * Checks that a newly set up verification job has no work rows, and the handler's class name.
 */
#include "tests/chunkhandlers/VerifyFixture.h"

namespace verifytest {
namespace {

using verifyreportsSeed = VerifyTest;

TEST_F(verifyreportsSeed, TheWorkTableStartsEmpty) {
    verifyJob();
    EXPECT_EQ(workRows(), 0);
    EXPECT_STREQ(handler.getClassName(), "AMChunkVerifyHandler");
}

}  // namespace
}  // namespace verifytest
