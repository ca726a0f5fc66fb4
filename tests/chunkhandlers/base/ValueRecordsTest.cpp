// The value records that chunk handlers and the controller exchange (copies
// are deep, clear keeps what it promises to keep) and the report records
// (constructed zeroed, their response arrays freed by one release function).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <tuple>
#include <vector>

#include "chunkhandlers/base/AMChunkHandlerTypes.h"
#include "chunkhandlers/base/AMChunkReportRecords.h"

// Field-wise equality of the value records, for comparing whole records (maps
// of records compare through these too, so they live beside the records' own
// namespace).
static auto fields(const AMArchFileOffset& r) {
    // std::tie builds a tuple of references, so nothing is copied and the result is valid only
    // while r lives. A field missing from the list is not compared, and the clear and copy tests
    // below would then pass without looking at it. The return type is deduced, so each fields must
    // be defined before the operator that calls it.
    return std::tie(r.copyId, r.flags, r.encType, r.encKeyLen, r.physicalOffset, r.logicalOffset);
}
static bool operator==(const AMArchFileOffset& a, const AMArchFileOffset& b) { return fields(a) == fields(b); }
static auto fields(const AMArchFileInfo& r) {
    // offsets is a map: comparing it checks the size, the keys and then each record through the
    // operator== above.
    return std::tie(r.archFileId, r.backupJobId, r.backupStartTime, r.backupEndTime, r.appId, r.appType, r.clientId,
                    r.fullCycleNum, r.lastChunkNumber, r.chunkNumber, r.physicalOffset, r.logicalOffset,
                    r.physicalSize, r.logicalSize, r.archFileCopyFlags, r.extraFlags, r.spareInt, r.offsets);
}
static bool operator==(const AMArchFileInfo& a, const AMArchFileInfo& b) { return fields(a) == fields(b); }
static auto fields(const AMVolumeChunkInfo& r) {
    // archFiles carries the comparison down two more levels, to the archive files and their
    // offsets.
    return std::tie(r.archChunkId, r.quadrelId, r.volumeId, r.fileMarkerNo, r.chunkCreateTime, r.chunkVersion,
                    r.chunkPhysicalSize, r.chunkLogicalSize, r.chunkHwEncKey, r.flags, r.archFiles);
}
static bool operator==(const AMVolumeChunkInfo& a, const AMVolumeChunkInfo& b) { return fields(a) == fields(b); }
static auto fields(const AMChunkInfo& r) {
    return std::tie(r.chunkId, r.chunkQuadrelId, r.physicalSize, r.logicalSize, r.applicationSize);
}
static bool operator==(const AMChunkInfo& a, const AMChunkInfo& b) { return fields(a) == fields(b); }
static auto fields(const AMVolumeInfo& r) {
    return std::tie(r.volumeId, r.minChunkId, r.maxChunkId, r.curChunkId, r.chunkQuadrelId, r.mountPathId,
                    r.cacheMountPathId, r.spareInt, r.volBlockSize, r.chunks);
}
static bool operator==(const AMVolumeInfo& a, const AMVolumeInfo& b) { return fields(a) == fields(b); }
static auto fields(const AMCopyReservationInfo& r) {
    return std::tie(r.copyId, r.copyName, r.copyFlags, r.dedupeFlags, r.streamNum, r.mediaAgentId, r.mediaAgentName,
                    r.drivePoolId, r.drivePoolType, r.spareInt, r.mediaGroupId, r.reservationId, r.rcId, r.srcRCId,
                    r.encType, r.encKeyLen, r.maxMultiplex);
}
static bool operator==(const AMCopyReservationInfo& a, const AMCopyReservationInfo& b) {
    return fields(a) == fields(b);
}
static auto fields(const AMStreamReaderInfo& r) {
    // srcCopy and the three maps bring in the other records, so comparing two readers compares the
    // whole tree.
    return std::tie(r.jobId, r.opType, r.quadrelId, r.spareInt, r.streamReaderId, r.storagePolicyId,
                    r.storagePolicyName, r.currentSegmentId, r.status, r.srcCopy, r.destCopies, r.chunks, r.volumes,
                    r.spareNumber, r.spareText);
}
static bool operator==(const AMStreamReaderInfo& a, const AMStreamReaderInfo& b) { return fields(a) == fields(b); }

namespace {

// Derives the numbers from copyId so that none is left at 0 for the ids used here: copy 100 gets
// flags of 101, pool and reservation ids of 102 and encryption values of 103. The pool type is a
// parameter because the network-attached test depends on it.
AMCopyReservationInfo reservation(int copyId, int drivePoolType) {
    AMCopyReservationInfo r;
    r.copyId = copyId;
    r.copyName = "copy" + std::to_string(copyId);
    r.copyFlags = r.dedupeFlags = r.streamNum = r.mediaAgentId = copyId + 1;
    r.mediaAgentName = "ma";
    r.drivePoolId = r.spareInt = r.mediaGroupId = r.reservationId = r.rcId = r.srcRCId = copyId + 2;
    r.drivePoolType = drivePoolType;
    r.encType = r.encKeyLen = r.maxMultiplex = copyId + 3;
    return r;
}

// Sizes and offsets lie above 32 bits (2^40 here, 2^33 in the offset record), so a copy that
// narrowed them would lose the value.
AMArchFileInfo archFile(int archFileId) {
    AMArchFileInfo f;
    f.archFileId = archFileId;
    f.backupJobId = f.backupStartTime = f.backupEndTime = f.appId = f.appType = f.clientId = 1;
    f.fullCycleNum = f.lastChunkNumber = f.chunkNumber = f.archFileCopyFlags = f.extraFlags = f.spareInt = 2;
    f.physicalOffset = f.logicalOffset = f.physicalSize = f.logicalSize = 1LL << 40;
    // operator[] creates the entry, which is then filled in place through the reference. The key
    // repeats the record's copyId.
    AMArchFileOffset& offset = f.offsets[100];
    offset.copyId = 100;
    offset.flags = AMArchFileOffset::kDedupCopy | AMArchFileOffset::kMultiplexedCopy;
    offset.encType = offset.encKeyLen = 3;
    offset.physicalOffset = offset.logicalOffset = 1LL << 33;
    return f;
}

// Whatever the chunk id, the chunk holds the one archive file 900, which the tests use as a fixed
// path into the nested maps.
AMVolumeChunkInfo chunk(int64_t chunkId) {
    AMVolumeChunkInfo c;
    c.archChunkId = chunkId;
    c.quadrelId = c.volumeId = c.fileMarkerNo = c.chunkCreateTime = c.chunkVersion = c.flags = 2;
    c.chunkPhysicalSize = c.chunkLogicalSize = 1LL << 35;
    c.chunkHwEncKey = "hw-key";
    c.archFiles[900] = archFile(900);
    return c;
}

AMVolumeInfo volume(int volumeId) {
    AMVolumeInfo v;
    v.volumeId = volumeId;
    v.minChunkId = 10;
    v.maxChunkId = 20;
    v.curChunkId = 15;
    v.chunkQuadrelId = v.mountPathId = v.cacheMountPathId = v.spareInt = v.volBlockSize = 2;
    // Chunk 12 lies within the volume's range of 10 to 20.
    AMChunkInfo& c = v.chunks[12];
    c.chunkId = 12;
    c.chunkQuadrelId = 2;
    c.physicalSize = c.logicalSize = c.applicationSize = 1LL << 34;
    return v;
}

// A reader with every field set.
AMStreamReaderInfo filledReader() {
    // Each call builds the same record anew, which lets a test compare an object with a second,
    // untouched one.
    AMStreamReaderInfo r;
    r.jobId = 70;
    r.opType = 37;
    r.quadrelId = 2;
    r.spareInt = r.currentSegmentId = r.status = 4;
    r.streamReaderId = 3;
    r.storagePolicyId = 10;
    r.storagePolicyName = "sp10";
    r.srcCopy = reservation(99, 3);
    r.destCopies[100] = reservation(100, 1);
    r.destCopies[101] = reservation(101, 2);
    r.chunks[{900, 5000}] = chunk(5000);
    // The key repeats the volume's id, 7, and its minChunkId, 10.
    r.volumes[{7, 10}] = volume(7);
    r.spareNumber = 6;
    r.spareText = "spare";
    return r;
}

TEST(ValueRecords, InitialisedOnceTheyDescribeSomething) {
    struct Case {
        int id;
        bool initialised;
    } const cases[] = {{0, false}, {-1, false}, {1, true}};
    // An id must be above 0 to count. The media agent is set to 8 in each case, yet getSourceMAId
    // answers 0 for ids 0 and -1: it depends on the reader being initialised, not just on the
    // source copy.
    for (const Case& c : cases) {
        AMStreamReaderInfo reader;
        reader.srcCopy.mediaAgentId = 8;
        reader.streamReaderId = c.id;
        AMCopyReservationInfo copy;
        copy.copyId = c.id;
        EXPECT_EQ(reader.initialized(), c.initialised) << c.id;
        EXPECT_EQ(copy.initialized(), c.initialised) << c.id;
        EXPECT_EQ(reader.getSourceMAId(), c.initialised ? 8 : 0) << c.id;
    }
}

TEST(ValueRecords, ClearGivesBackTheInitialValues) {
    // Each case clears a filled record and compares it with a newly constructed one. In the cases
    // that reach into a map, auto makes r a copy of the element, so it outlives the temporary
    // record that held it.
    const std::pair<const char*, std::function<bool()>> cases[] = {
        {"offset", [] { auto r = archFile(1).offsets[100]; r.clear(); return r == AMArchFileOffset(); }},
        {"archive file", [] { auto r = archFile(1); r.clear(); return r == AMArchFileInfo(); }},
        {"chunk", [] { auto r = chunk(1); r.clear(); return r == AMVolumeChunkInfo(); }},
        {"volume chunk", [] { auto r = volume(1).chunks[12]; r.clear(); return r == AMChunkInfo(); }},
        {"volume", [] { auto r = volume(1); r.clear(); return r == AMVolumeInfo(); }},
        {"reservation", [] { auto r = reservation(1, 3); r.clear(); return r == AMCopyReservationInfo(); }},
    };
    for (const auto& [name, clearedIsFresh] : cases) EXPECT_TRUE(clearedIsFresh()) << name;
}

TEST(ValueRecords, ReaderClearKeepsPolicyOperationVolumesAndSpares) {
    AMStreamReaderInfo reader = filledReader();
    reader.clear();
    // Starts from a fresh record and sets only what clear keeps. The job, the reader id, the
    // status, the source, the destinations and the chunks therefore have to be back at their
    // initial values.
    AMStreamReaderInfo want;
    want.opType = 37;
    want.storagePolicyId = 10;
    want.storagePolicyName = "sp10";
    want.volumes[{7, 10}] = volume(7);
    want.spareNumber = 6;
    want.spareText = "spare";
    EXPECT_TRUE(reader == want);
    // The reader id is gone, so the record counts as empty although it still names a policy and
    // holds volumes.
    EXPECT_FALSE(reader.initialized());
}

TEST(ValueRecords, CopiesAreDeep) {
    const AMStreamReaderInfo original = filledReader();
    AMStreamReaderInfo copy(original);
    // Constructed first and assigned on a line of its own, so that operator= is tested and not the
    // copy constructor again.
    AMStreamReaderInfo assigned;
    assigned = original;
    // Each copy is changed at several depths, down to an offset inside an archive file inside a
    // chunk. If the first copy shared any of these with the original, the final comparison with a
    // fresh filledReader would fail.
    for (AMStreamReaderInfo* r : {&copy, &assigned}) {
        EXPECT_TRUE(*r == original);
        r->destCopies[100].copyName = "changed";
        r->chunks[{900, 5000}].archFiles[900].offsets[100].physicalOffset = 1;
        r->volumes[{7, 10}].chunks[12].logicalSize = 1;
        r->srcCopy.mediaAgentName = "changed";
        EXPECT_FALSE(*r == original);
    }
    EXPECT_TRUE(original == filledReader());
}

TEST(ValueRecords, DestinationOnANetworkAttachedPool) {
    struct Case {
        const char* name;
        // In {1, 3} the deciding type belongs to the second destination, so looking at the first
        // one alone would give the wrong answer.
        std::vector<int> destinationPoolTypes;
        bool nas;
    } const cases[] = {
        {"no destination", {}, false},
        {"one of them", {1, 3}, true},
        {"none of them", {1, 2}, false},
    };
    for (const Case& c : cases) {
        AMStreamReaderInfo reader;
        reader.srcCopy = reservation(99, AMCopyReservationInfo::kNASDrivePool);  // the source never counts
        // Each destination needs its own key, or the second would replace the first: {1, 3}
        // becomes copies 100 and 101.
        int copyId = 100;
        for (int type : c.destinationPoolTypes) {
            reader.destCopies[copyId] = reservation(copyId, type);
            ++copyId;
        }
        EXPECT_EQ(reader.isDestinationDrivePoolTypeNAS(), c.nas) << c.name;
    }
}

TEST(ValueRecords, ChunksAreKeyedByArchiveFileThenChunk) {
    AMStreamReaderInfo reader;
    // Inserted out of order on purpose. The map sorts by archive file first, so {900, 5000} comes
    // after {0, 6000} despite its smaller chunk id, and chunk 5000 can stand under two archive
    // files as two entries.
    reader.chunks[{900, 5000}] = chunk(5000);
    reader.chunks[{0, 5000}] = chunk(5000);
    reader.chunks[{0, 6000}] = chunk(6000);
    std::vector<AMStreamReaderInfo::ChunkKey> keys;
    for (const auto& entry : reader.chunks) keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<AMStreamReaderInfo::ChunkKey>{{0, 5000}, {0, 6000}, {900, 5000}}));
}

// Constructed over memory full of other bytes, each record is all zero bytes:
// numbers 0, pointers null, texts empty to their last byte.
TEST(ReportRecords, ConstructorsZeroEveryByte) {
    struct Case {
        const char* name;
        size_t size;
        std::function<void(void*)> construct;
    };
    // The placement new has no parentheses after the type, so the language itself zeroes nothing
    // and any zero must come from the record's own constructor.
    const Case cases[] = {
        {"copy stream report", sizeof(AM_ChunkHandler_CopyStreamReport110Msg),
         [](void* p) { new (p) AM_ChunkHandler_CopyStreamReport110Msg; }},
        {"chunk report", sizeof(AM_ChunkHandler_ChunkReportStatus),
         [](void* p) { new (p) AM_ChunkHandler_ChunkReportStatus; }},
        {"chunk entry", sizeof(ChunkReportEntry), [](void* p) { new (p) ChunkReportEntry; }},
        {"volume entry", sizeof(VolumeReportEntry), [](void* p) { new (p) VolumeReportEntry; }},
        {"volume report of a reader", sizeof(AM_ChunkHandler_VolReportPerReaderStatus),
         [](void* p) { new (p) AM_ChunkHandler_VolReportPerReaderStatus; }},
        {"chunk report of a reader", sizeof(AM_ChunkHandler_ChunkReportPerReaderStatus),
         [](void* p) { new (p) AM_ChunkHandler_ChunkReportPerReaderStatus; }},
    };
    for (const Case& c : cases) {
        // The spare bytes leave std::align room to move the start forward. With an alignment of 16
        // and a buffer starting 8 bytes past a boundary, place moves by 8 and the record still
        // fits.
        std::vector<unsigned char> memory(c.size + alignof(std::max_align_t));
        void* place = memory.data();
        size_t space = memory.size();
        ASSERT_NE(std::align(alignof(std::max_align_t), c.size, place, space), nullptr);
        // Fills the place with a nonzero byte, so each byte the constructor leaves untouched,
        // padding included, is counted below.
        std::memset(place, 0xA5, c.size);
        c.construct(place);
        const auto* bytes = static_cast<const unsigned char*>(place);
        size_t nonZero = 0;
        for (size_t i = 0; i < c.size; ++i) nonZero += bytes[i] != 0;
        EXPECT_EQ(nonZero, 0u) << c.name;
    }
}

// The leak checker of the test build sees any array the release leaves behind.
TEST(ReportRecords, ReleaseFreesWhatTheHandlerMadeAndEmptiesTheResponse) {
    AM_ChunkHandler_ReportStatus110Resp chunks;
    chunks.entryCount = 2;
    chunks.entries = new AM_ChunkHandler_ChunkReportStatus[2];
    // Each entry owns an array of its own, reachable only through the entry, so the release has to
    // free these inner arrays before the outer one.
    for (uint32_t i = 0; i < chunks.entryCount; ++i) {
        chunks.entries[i].copyReportCount = 2;
        chunks.entries[i].copyReports = new AM_ChunkHandler_CopyStreamReport110Msg[2];
    }
    AM_ChunkHandler_VolReportStatusResp volumes;
    volumes.entryCount = 3;
    volumes.entries = new AM_ChunkHandler_VolReportPerReaderStatus[3];
    AM_ChunkHandler_ChunkReportPerReaderStatusResp readers;
    readers.entryCount = 1;
    readers.entries = new AM_ChunkHandler_ChunkReportPerReaderStatus[1];

    // The first round leaves null pointers and counts of 0, and the second must accept that state
    // without freeing an array twice.
    for (int round = 0; round < 2; ++round) {  // a second release finds nothing to free
        releaseReportEntries(chunks);
        releaseReportEntries(volumes);
        releaseReportEntries(readers);
        EXPECT_EQ(chunks.entries, nullptr);
        EXPECT_EQ(chunks.entryCount, 0u);
        EXPECT_EQ(volumes.entries, nullptr);
        EXPECT_EQ(volumes.entryCount, 0u);
        EXPECT_EQ(readers.entries, nullptr);
        EXPECT_EQ(readers.entryCount, 0u);
    }
}

}  // namespace
