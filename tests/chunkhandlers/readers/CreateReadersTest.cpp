// Reader creation where replication is its own: one reader of a source copy
// writes every destination copy that has work from it, each row naming the
// destination's dedup store. What every kind shares is checked by the typed
// tests of the stream readers.
#include <functional>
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
    exec("UPDATE archGroupCopy SET SIDBStoreId = NULL WHERE id = 12");  // a copy without a store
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

// A source copy gets a reader per segment with work on its busiest
// destination, less the readers it has (one, whatever the destinations it
// writes); another job's work and readers count for nothing. Job 901 has work
// from copy 12 ahead of the job's and from the primary copy in two more
// segments, and a reader 7 of the primary copy.
TEST_F(CreateReaders, ReadersFollowTheSegmentsOfTheBusiestDestinationOfTheJobsOwnWork) {
    struct Case {
        const char* name;
        std::function<void()> work;
        const char* made;  // "reader:source:destination" of the job's readers afterwards
    };
    const Case cases[] = {
        {"a segment", [this] { workRow(1, 1); }, "1:10:11"},
        {"a destination busier",
         [this] { workRow(1, 1), workRow(2, 2), workRow(1, 1, 0, 0, 12); }, "1:10:11,1:10:12,2:10:11,2:10:12"},
        {"destinations in different segments", [this] { workRow(1, 1), workRow(2, 2, 0, 0, 12); }, "1:10:11,1:10:12"},
        {"a reader of both destinations",
         [this] { workRow(1, 1), workRow(2, 2), workRow(1, 1, 0, 0, 12), readerRow(1), readerRow(1, 12); },
         "1:10:11,1:10:12,2:10:11,2:10:12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM ArchChunkToReplicate");
        exec("DELETE FROM ArchJobStreamStatus");
        exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchFileId, QuadrelId, ArchChunkId, ChunkQuadrelId, "
             "SrcCopyId, DestCopyId, segmentId, Status, streamReaderID) VALUES (901, 1, 2, 5, 2, 12, 11, 5, 0, 0), "
             "(901, 1, 2, 6, 2, 10, 11, 2, 0, 0), (901, 1, 2, 7, 2, 10, 11, 3, 0, 0)");
        readerRow(7, 11, kPrimary, 901);
        c.work();
        ReaderHandler handler;
        EXPECT_TRUE(handler.createNewReaders(kAuxCopyJob, 5, false));
        EXPECT_EQ(catalog.text("SELECT group_concat(StreamReaderId || ':' || SrcCopyId || ':' || DestCopyId) FROM "
                               "(SELECT StreamReaderId, SrcCopyId, DestCopyId FROM ArchJobStreamStatus "
                               "WHERE JobId = 900 ORDER BY 1, 2, 3)"),
                  c.made);
    }
}

}  // namespace
}  // namespace replicatetest
