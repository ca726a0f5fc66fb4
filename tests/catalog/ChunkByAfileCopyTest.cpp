// The cursor archChunkByAfileCopy on a small catalogue: the copy it picks, the
// chunk-number filter, the joins that drop rows and the order by chunk id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Db/Cursor/archChunkByAfileCopy.h"
#include "support/TestCatalog.h"

namespace {

constexpr int kPickCopy = 2147483647;

class ChunkByAfileCopy : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // Archive file 10 (deployment 2) is valid on copy 7 (copy number 1) and
        // copy 3 (copy number 2), and invalid on copy 9 (copy number 0).
        // Its pieces on copy 7 have chunk ids in another order than their numbers.
        ASSERT_EQ(catalog.exec(R"(
            INSERT INTO archGroupCopy (id, archGroupId, copy) VALUES (7, 1, 1), (3, 1, 2), (9, 1, 0);
            INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES
                (10, 2, 7, 1), (10, 2, 3, 1), (10, 2, 9, 0), (20, 2, 7, 1), (30, 2, 9, 0);
            INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber,
                                          chunkQuadrelId, physicalOffset, physicalSize) VALUES
                (500, 10, 2, 7, 1, 2, 0, 100), (400, 10, 2, 7, 2, 2, 100, 50), (600, 10, 2, 7, 3, 2, 150, 5),
                (700, 10, 2, 3, 1, 2, 0, 155), (800, 10, 2, 9, 1, 2, 0, 155), (800, 30, 2, 9, 1, 2, 0, 1),
                (901, 20, 2, 7, 1, 2, 0, 1), (902, 20, 2, 7, 2, 2, 0, 1), (903, 20, 2, 7, 3, 2, 0, 1),
                (904, 20, 2, 7, 4, 2, 0, 1);
            INSERT INTO archChunk (id, quadrelId, volumeId, fileMarkerNo) VALUES
                (400, 2, 71, 4), (500, 2, 70, 5), (600, 2, 70, 6), (700, 2, 72, 7), (800, 2, 72, 8),
                (902, 2, 99, 1), (903, 2, 73, 1), (904, 2, 70, 9);
            INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId) VALUES
                (70, 'V70', 1, 11), (71, 'V71', 2, 11), (72, 'V72', 2, 12), (73, 'V73', 9, 11);
            INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId, MediaLocation) VALUES
                (1, 'DISK1', 10001, 3), (2, 'TAPE2', 5, 4);
            INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId, flags) VALUES
                (1, 7, 1, 11, 0), (1, 7, 2, 11, 2);
        )"),
                  0);
    }

    std::vector<ArchChunkByAfileCopy_t> run(int archFileId, int quadrelId, int archCopyId, int chunkNumber) {
        ArchChunkByAfileCopy cursor(nullptr);
        cursor.setIsolationType(4);
        cursor.setValues(archFileId, quadrelId, archCopyId, chunkNumber);
        std::vector<ArchChunkByAfileCopy_t> rows;
        int state = 0;
        int rc;
        while ((rc = getNextRow(&cursor, &state, -1, 0)) == 0) rows.push_back(*cursor.getDataPtr());
        EXPECT_EQ(rc, 100) << cursor.getErrorStr(rc);
        return rows;
    }

    std::vector<long long> chunkIds(int archFileId, int quadrelId, int archCopyId, int chunkNumber) {
        std::vector<long long> ids;
        for (const auto& row : run(archFileId, quadrelId, archCopyId, chunkNumber)) ids.push_back(row.chunkId);
        return ids;
    }
};

struct ChunkCase {
    const char* what;
    int archFileId, quadrelId, archCopyId, chunkNumber;
    std::vector<long long> chunkIds;
};

TEST_F(ChunkByAfileCopy, PicksCopyFiltersChunksAndOrdersByChunkId) {
    const ChunkCase cases[] = {
        {"picked copy is the lowest copy number among valid copies", 10, 2, kPickCopy, 0, {400, 500, 600}},
        {"a negative chunk number lists every piece", 10, 2, kPickCopy, -1, {400, 500, 600}},
        {"chunk number 1 lists only the first piece", 10, 2, kPickCopy, 1, {500}},
        {"chunk number 2 on the named copy", 10, 2, 7, 2, {400}},
        {"a named copy is used unchanged", 10, 2, 3, 0, {700}},
        {"even a copy that would never be picked", 10, 2, 9, 0, {800}},
        {"no valid archive file copy: nothing", 30, 2, kPickCopy, 0, {}},
        {"the deployment takes part in the pieces", 10, 3, 7, 0, {}},
        {"a chunk number without a piece", 10, 2, 7, 5, {}},
        {"missing chunk, volume or media rows drop out", 20, 2, 7, 0, {904}},
    };
    for (const ChunkCase& c : cases)
        EXPECT_EQ(chunkIds(c.archFileId, c.quadrelId, c.archCopyId, c.chunkNumber), c.chunkIds) << c.what;
}

TEST_F(ChunkByAfileCopy, RowCarriesVolumeMediaAndStream) {
    auto rows = run(10, 2, kPickCopy, 0);
    ASSERT_EQ(rows.size(), 3u);
    const ArchChunkByAfileCopy_t& tape = rows[0];  // chunk 400, piece 2, on a tape volume
    EXPECT_EQ(tape.mediaGroupId, 11);
    EXPECT_EQ(tape.streamNumber, 1);  // the stream whose flags lack bit 2
    EXPECT_EQ(tape.mediaId, 2);
    EXPECT_STREQ(tape.barcode, "TAPE2");
    EXPECT_EQ(tape.mediaTypeId, 5);
    EXPECT_EQ(tape.mediaLocation, 4);
    EXPECT_EQ(tape.volumeId, 71);
    EXPECT_EQ(tape.fileMarkerNo, 4);
    EXPECT_EQ(tape.chunkNumber, 2);
    EXPECT_EQ(tape.physicalOffset, 100);
    EXPECT_EQ(tape.physicalSize, 50);
    EXPECT_EQ(tape.chunkQuadrelId, 2);
    EXPECT_STREQ(rows[1].barcode, "V70");  // disk media: the volume's name

    auto noStream = run(10, 2, 3, 0);  // media group 12 has no stream row
    ASSERT_EQ(noStream.size(), 1u);
    EXPECT_EQ(noStream[0].streamNumber, 0);
    EXPECT_EQ(noStream[0].mediaGroupId, 12);
}

// The copy picked is among the file's own copies: file 40 is only on copy 3,
// though other files are on copy 7 (copy number 1). Its media group 12 has a
// stream with bit 2 (stream 1) and one with bit 1 (stream 2).
TEST_F(ChunkByAfileCopy, PicksAmongTheFilesOwnCopiesAndTheStreamWithoutBit2) {
    ASSERT_EQ(catalog.exec(R"(
        INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (40, 2, 3, 1);
        INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId,
                                      physicalOffset, physicalSize) VALUES (950, 40, 2, 3, 1, 2, 0, 1);
        INSERT INTO archChunk (id, quadrelId, volumeId, fileMarkerNo) VALUES (950, 2, 72, 3);
        INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId, flags) VALUES
            (1, 3, 1, 12, 2), (1, 3, 2, 12, 1);
    )"),
              0);
    const auto rows = run(40, 2, kPickCopy, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].chunkId, 950);
    EXPECT_EQ(rows[0].streamNumber, 2);
}

TEST_F(ChunkByAfileCopy, RunsInTextModeToo) {
    DBtable::b_newDBBase = false;
    EXPECT_EQ(chunkIds(10, 2, kPickCopy, 1), (std::vector<long long>{500}));
}

}  // namespace
