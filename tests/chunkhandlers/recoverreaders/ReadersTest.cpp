// A recovery job's readers where the kind is its own: the repopulation of the
// volumes to recover and its failure. Reader creation, availability and removal are
// checked by the typed tests of the stream readers.
#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/recoverreaders/RecoverReadersKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace recovertest {
namespace {

using zk::db::faults::Point;

using Readers = RecoverReadersTest;

TEST_F(Readers, AFailedRepopulationIsACatalogueFailure) {
    zk::db::faults::injectNext(Point::Call, kHardError, "archChunkToRecoverDDBInsert");
    ReaderHandler handler;
    EXPECT_FALSE(handler.repopulate(true));
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    EXPECT_TRUE(capture.contains("Repopulating the volumes to recover did not succeed."));
}

// The insert procedure tells a repopulation by its option of 1000.
TEST_F(Readers, ARepopulationAsksTheInsertForOne) {
    zk::test::ProcedureStandIn standIn("archChunkToRecoverDDBInsert", &scriptedBody);
    g_answers = {{{0LL, 0LL}}};
    ReaderHandler handler;
    EXPECT_TRUE(handler.repopulate(false));
    ASSERT_EQ(g_inputs.size(), 1u);
    EXPECT_EQ(zk::db::asInt64(g_inputs[0][3]), 0);  // not a new attempt
    EXPECT_EQ(zk::db::asInt64(g_inputs[0][4]), 1000);
}

}  // namespace
}  // namespace recovertest
