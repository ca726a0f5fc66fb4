/*
 * Checks that a fresh verification job has no work rows and that the handler reports its class
 * name.
 */
#include "tests/chunkhandlers/VerifyFixture.h"

namespace verifytest {
namespace {

using verifycompletionSeed = VerifyTest;

TEST_F(verifycompletionSeed, TheWorkTableStartsEmpty) {
    verifyJob();
    EXPECT_EQ(workRows(), 0);
    EXPECT_STREQ(handler.getClassName(), "AMChunkVerifyHandler");
}

}  // namespace
}  // namespace verifytest
