// Reader creation where replication is its own: one reader of a source copy
// writes every destination copy that has work from it, each row naming the
// destination's dedup store. What every kind shares is checked by the typed
// tests of the stream readers.
#include <string>

#include "tests/chunkhandlers/readers/ReadersKit.h"

namespace replicatetest {
namespace {

class CreateReaders : public ReadersTest {
protected:
    CreateReaders() { copy(12, kSyncCopy, kPrimary); }
};

TEST_F(CreateReaders, AReaderWritesEveryDestinationOfItsSourceWithTheDestinationsStore) {
    exec("UPDATE archGroupCopy SET SIDBStoreId = 30 WHERE id = 11");
    workRow(1, 1);
    workRow(1, 1, 0, 0, 12);
    ReaderHandler handler;
    EXPECT_TRUE(handler.createNewReaders(kAuxCopyJob, 5, false));
    EXPECT_EQ(handler.getErrorCode(), 0);
    EXPECT_EQ(readers(), "1:11,1:12");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchJobStreamStatus WHERE Status = 0 AND QuadrelId = 2 AND "
                             "destSIDBStoreId = (CASE DestCopyId WHEN 11 THEN 30 ELSE 0 END)"),
              2);
}

}  // namespace
}  // namespace replicatetest
