/*
 * Checks that verifyJob() by itself leaves no work rows, and which class name the handler reports.
 */
#include "tests/chunkhandlers/VerifyFixture.h"

namespace verifytest {
namespace {

using verifyreadersSeed = VerifyTest;

TEST_F(verifyreadersSeed, TheWorkTableStartsEmpty) {
    verifyJob();
    EXPECT_EQ(workRows(), 0);
    EXPECT_STREQ(handler.getClassName(), "AMChunkVerifyHandler");
}

}  // namespace
}  // namespace verifytest
