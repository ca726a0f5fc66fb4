// A recovery job's readers where the kind is its own: a failed repopulation
// of the volumes to recover. Reader creation, availability and removal are
// checked by the typed tests of the stream readers.
#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/recoverreaders/RecoverReadersKit.h"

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

}  // namespace
}  // namespace recovertest
