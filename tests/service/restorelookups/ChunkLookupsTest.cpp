// A restore's chunk look-ups through the dispatcher on what one backup stream
// left: the chunk holding an offset and the chunk after a given one, versions
// 70 and 100, with the chunk's pieces, its hardware key re-wrapped for the
// asking media agent, and the medium, storage device and library of its volume.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/crypto/Zkc.h"
#include "platform/files/FXFile.h"
#include "service/restorelookups/ChunkLookupMsgs.h"
#include "tests/service/chunks/BackupStreamFixture.h"
#include "tests/support/DataMoverMediaFixture.h"

namespace {

constexpr uint64_t kChunk70 = 0x20000368, kNext70 = 0x2000036A, kChunk100 = 0x20000445, kNext100 = 0x20000454;
constexpr uint64_t kCodes[] = {kChunk70, kNext70, kChunk100, kNext100};

bool isNext(uint64_t code) { return code == kNext70 || code == kNext100; }
bool isVersion70(uint64_t code) { return code == kChunk70 || code == kNext70; }

// A reply as the media agent receives it, read while its pointers are valid.
struct Seen {
    uint64_t code = 0;
    int64_t status = -1;
    int64_t chunkId = 0, volumeId = 0, fileMarkerNo = 0, chunkVersion = 0, physicalSize = 0, logicalSize = 0;
    bool keyPointer = false;
    std::string key;
    std::vector<ChunkMappingMsg_t> entries;
    int mediaId = 0, mediaLibraryId = 0, mountPathId = 0, mediaKind = 0, deviceValue = 0, libraryId = 0;
    uint64_t flags = 0;
};

template <class Resp>
Seen seen(uint64_t code, const void* data) {
    const Resp& reply = *static_cast<const Resp*>(data);
    Seen s;
    s.code = code;
    s.status = static_cast<int64_t>(reply.status);
    s.chunkId = reply.archChunkId;
    s.volumeId = reply.volumeId;
    s.fileMarkerNo = reply.fileMarkerNo;
    s.chunkVersion = reply.chunkVersion;
    s.physicalSize = reply.physicalSize;
    s.logicalSize = reply.logicalSize;
    s.keyPointer = reply.encKey != nullptr;
    if (reply.encKey) s.key = reply.encKey;
    if (reply.count > 0 && reply.entries) s.entries.assign(reply.entries, reply.entries + reply.count);
    s.mediaId = reply.mediaInfo.mediaId;
    s.mediaLibraryId = reply.mediaInfo.libraryId;
    s.mountPathId = reply.mediaInfo.mountPathId;
    s.mediaKind = reply.mediaInfo.mediaKind;
    s.deviceValue = reply.mediaInfo.deviceValue;
    s.libraryId = reply.libInfo.libraryId;
    if constexpr (requires { reply.flags; }) s.flags = reply.flags;
    return s;
}

class ChunkLookupsTest : public chunktest::BackupStreamTest {
protected:
    void SetUp() override {
        BackupStreamTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(writeStream(chunks));
        ASSERT_EQ(zk::test::seedDataMoverMedia(catalog, media), 0);
        const std::string folder = catalog.folder() + "/keys";
        std::filesystem::create_directory(folder);
        zk::settings::set("Security", "PASSWORD_KEY_FILE", folder + "/password.key");
        zk::settings::set("Security", "BUILTIN_PASSPHRASE_FILE", folder + "/builtin-passphrase.key");
        ASSERT_EQ(FXFile::WritePrivate(folder + "/builtin-passphrase.key", "0123456789abcdef\n").error, 0);
        std::string stored;
        ASSERT_EQ(ZKPassword::encrypt("net-secret", stored), ZKPassword::kOk);
        sql("INSERT INTO APP_Client (id, name, net_hostname, client_password, releaseId) VALUES "
            "(8, 'ma8', 'ma8.example.com', '" + stored + "', 16), (9, 'ma9', 'ma9.example.com', '', 15)");
        net.setSink([this](uint64_t code, uint64_t, const void* data, size_t) {
            replies.push_back(code == 0x20000369 ? seen<ZKA_GetChunkResp70_t>(code, data)
                                                 : seen<ZKA_GetChunkResp100_t>(code, data));
        });
    }
    void TearDown() override {
        zk::settings::erase("Security", "PASSWORD_KEY_FILE");
        zk::settings::erase("Security", "BUILTIN_PASSPHRASE_FILE");
        zk::settings::erase("Hubrix", "ARCHIVE_GET_CHUNK_INFO_ONLY");
        BackupStreamTest::TearDown();
    }

    // The one reply to the request, on the version's reply code.
    template <class Req>
    Seen ask(uint64_t code, Req& request) {
        replies.clear();
        post(code, request);
        EXPECT_EQ(replies.size(), 1u);
        if (replies.size() != 1) return {};
        EXPECT_EQ(replies[0].code, isVersion70(code) ? 0x20000369u : 0x20000453u);
        EXPECT_TRUE(replies[0].keyPointer) << "a reply points at a key text, empty or not";
        return replies[0];
    }

    // The chunk holding the offset of the archive file, physical or logical.
    Seen chunkAt(uint64_t code, int64_t offset, bool logical = false, uint64_t copy = kCopy) {
        ZKA_GetChunkReq100_t request;
        request.jobId = 77;
        request.quadrelId = kQuadrel;
        request.count = count;
        request.archFileIds = list;
        request.archCopyId = copy;
        request.usePhysOrLog = logical ? 1 : 0;
        (logical ? request.maxLogicalOffSet : request.maxPhysicalOffSet) = offset;
        request.callerNetHostName = host;
        if (code == kChunk70) return ask(code, static_cast<ZKA_GetChunkReq70_t&>(request));
        return ask(code, request);
    }

    // The chunk after current (0: the first).
    Seen nextAfter(uint64_t code, int64_t current) {
        ZKA_GetNextChunkReq100_t request;
        request.jobId = 77;
        request.quadrelId = kQuadrel;
        request.archCopyId = kCopy;
        request.currentChunkId = current;
        request.count = count;
        request.archFileIds = list;
        request.callerNetHostName = host;
        if (code == kNext70) return ask(code, static_cast<ZKA_GetNextChunkReq70_t&>(request));
        return ask(code, request);
    }

    // The first chunk by the request code: the chunk at offset 0, or the chunk after none.
    Seen first(uint64_t code) { return isNext(code) ? nextAfter(code, 0) : chunkAt(code, 0); }

    void expectChunk(const Seen& s, int n, const std::string& what) const {
        EXPECT_EQ(s.status, 0) << what;
        EXPECT_EQ(s.chunkId, chunks[n]) << what;
        EXPECT_EQ(s.volumeId, static_cast<int64_t>(kVolume)) << what;
        EXPECT_EQ(s.physicalSize, kChunkBytes) << what;
        EXPECT_EQ(s.logicalSize, kChunkBytes) << what;
        ASSERT_FALSE(s.entries.empty()) << what;
        EXPECT_EQ(s.entries[0].archFileId, static_cast<int64_t>(kFile)) << what;
        EXPECT_EQ(s.entries[0].chunkNumber, n + 1) << what;
        EXPECT_EQ(s.entries[0].physicalOffset, n * kChunkBytes) << what;
        EXPECT_EQ(s.entries[0].physicalSize, kChunkBytes) << what;
    }

    void infoOnly(const char* value) { zk::settings::set("Hubrix", "ARCHIVE_GET_CHUNK_INFO_ONLY", value); }

    std::vector<int64_t> chunks;
    zk::test::DataMoverMedia media{.volumeId = static_cast<int>(kVolume)};
    uint64_t files[3] = {kFile};
    uint64_t* list = files;
    uint32_t count = 1;
    char hostText[32] = "ma8.example.com";
    char* host = hostText;
    std::vector<Seen> replies;
};

TEST_F(ChunkLookupsTest, ARestoreWalksTheStreamsChunksWithTheirMediaDeviceAndLibrary) {
    for (uint64_t code : {kNext70, kNext100}) {
        int64_t current = 0;
        for (int n = 0; n < kChunks; ++n) {
            const Seen s = nextAfter(code, current);
            const std::string what = std::to_string(code) + " chunk " + std::to_string(n);
            expectChunk(s, n, what);
            EXPECT_EQ(s.entries.size(), 1u) << what;
            EXPECT_EQ(s.key, "") << what;
            EXPECT_EQ(s.mediaId, media.mediaId) << what;
            EXPECT_EQ(s.mediaLibraryId, media.libraryId) << what;
            EXPECT_EQ(s.mountPathId, media.mountPathId) << what;
            EXPECT_EQ(s.mediaKind, 7) << what;
            EXPECT_EQ(s.deviceValue, media.deviceValue) << what;
            EXPECT_EQ(s.libraryId, media.libraryId) << what;
            current = s.chunkId;
        }
        capture.clear();
        const Seen last = nextAfter(code, current);
        EXPECT_EQ(last.status, 3) << "no chunk after the last";
        EXPECT_TRUE(last.entries.empty());
        EXPECT_TRUE(capture.lines().empty()) << "the end of the chunks is no error";
    }
}

TEST_F(ChunkLookupsTest, TheChunkHoldingAnOffsetBeginsAtOrBeforeIt) {
    struct Case {
        int64_t offset;
        bool logical;
        int chunk;  // -1: none (status 3)
    } cases[] = {
        {0, false, 0},        {kChunkBytes - 1, false, 0}, {kChunkBytes, false, 1}, {2 * kChunkBytes, true, 2},
        {1LL << 40, false, 2}, {1LL << 40, true, 2},        {-1, false, -1},         {-1, true, -1},
    };
    for (uint64_t code : {kChunk70, kChunk100}) {
        for (const Case& c : cases) {
            const std::string what = std::to_string(code) + " offset " + std::to_string(c.offset) +
                                     (c.logical ? " logical" : " physical");
            const Seen s = chunkAt(code, c.offset, c.logical);
            if (c.chunk < 0) {
                EXPECT_EQ(s.status, 3) << what;
                EXPECT_EQ(linesWith("Error retrieving archChunkMapping for archFileId [10] quadrelId [2] archCopyId [5]"),
                          1)
                    << what;
                capture.clear();
            } else {
                expectChunk(s, c.chunk, what);
                EXPECT_EQ(s.deviceValue, media.deviceValue) << what;
                EXPECT_EQ(s.libraryId, media.libraryId) << what;
            }
        }
        for (bool logical : {false, true})
            EXPECT_EQ(chunkAt(code, 0, logical, kCopy + 1).status, 3) << "a copy without the file's chunks";
    }
    // A piece of size 0 in the measure asked is never the one found.
    sql("UPDATE archChunkMapping SET physicalSize = 0 WHERE archChunkId = " + std::to_string(chunks[2]));
    for (uint64_t code : {kChunk70, kChunk100}) {
        EXPECT_EQ(chunkAt(code, 2 * kChunkBytes).chunkId, chunks[1]) << code;
        EXPECT_EQ(chunkAt(code, 2 * kChunkBytes, true).chunkId, chunks[2]) << code;
    }
    for (uint64_t code : {kNext70, kNext100}) EXPECT_EQ(nextAfter(code, chunks[1]).status, 3) << code;
    // Pieces of one byte are found in either measure, first and next.
    sql("UPDATE archChunkMapping SET physicalSize = 1, logicalSize = 1 WHERE archChunkId IN (" +
        std::to_string(chunks[0]) + ", " + std::to_string(chunks[2]) + ")");
    for (uint64_t code : {kChunk70, kChunk100}) {
        EXPECT_EQ(chunkAt(code, 2 * kChunkBytes).chunkId, chunks[2]) << code;
        EXPECT_EQ(chunkAt(code, 2 * kChunkBytes, true).chunkId, chunks[2]) << code;
    }
    for (uint64_t code : {kNext70, kNext100}) {
        EXPECT_EQ(nextAfter(code, 0).chunkId, chunks[0]) << code;
        EXPECT_EQ(nextAfter(code, chunks[1]).chunkId, chunks[2]) << code;
    }
}

TEST_F(ChunkLookupsTest, Version70ListsTheChunksPiecesOfTheListedFilesNeverMoreThanCount) {
    // Chunk 1 also holds a piece of archive file 11, ahead of file 10's, and
    // one of file 12 of deployment 3 between them.
    const std::string chunk = std::to_string(chunks[1]);
    sql("INSERT INTO archFile (id, quadrelId, archGroupId, jobId) VALUES (11, 2, 4, 31);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (11, 2, 5);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset,"
        " physicalSize, logicalSize, chunkQuadrelId) VALUES (" + chunk + ", 11, 2, 5, 1, 0, 100, 100, 2),"
        " (" + chunk + ", 12, 3, 5, 1, 50, 100, 100, 2)");
    struct Case {
        std::vector<uint64_t> list;
        std::vector<int64_t> files;  // the entries' archive files, 0 for an entry left empty
    } cases[] = {
        {{10, 11, 12}, {11, 10, 0}},
        {{10, 10}, {10, 0}},   // a repeated id lists its piece once
        {{10, 12}, {10, 0}},
        {{11}, {11}},
    };
    for (const Case& c : cases) {
        std::copy(c.list.begin(), c.list.end(), files);
        count = static_cast<uint32_t>(c.list.size());
        const Seen s = chunkAt(kChunk70, kChunkBytes);
        ASSERT_EQ(s.status, 0);
        ASSERT_EQ(s.entries.size(), c.files.size()) << "the request's count";
        for (size_t i = 0; i < c.files.size(); ++i) EXPECT_EQ(s.entries[i].archFileId, c.files[i]) << i;
        // Version 100 lists the requested file's piece alone.
        if (c.list[0] == 10) {
            EXPECT_EQ(chunkAt(kChunk100, kChunkBytes).entries.size(), 1u);
        }
    }

    // More pieces of a listed file than the count has room for: a second
    // piece of file 10 recorded under another chunk deployment.
    sql("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (" + chunk + ", 3, 70);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset,"
        " physicalSize, chunkQuadrelId) VALUES (" + chunk + ", 10, 2, 5, 2, 4000, 10, 3)");
    files[0] = 10;
    count = 1;
    const Seen s = chunkAt(kChunk70, kChunkBytes);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.entries.size(), 1u);
}

TEST_F(ChunkLookupsTest, BothVersionsKeepToThePiecesOfTheRequestedFileDeploymentAndMeasure) {
    // Chunk 2 also holds piece 9 of archive file 11, and piece 9 of file 10 of
    // deployment 3, both from offset 0: the last pieces by number, for any offset.
    const std::string chunk = std::to_string(chunks[2]);
    sql("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset,"
        " logicalOffset, physicalSize, logicalSize, chunkQuadrelId) VALUES"
        " (" + chunk + ", 11, 2, 5, 9, 0, 0, 100, 100, 2), (" + chunk + ", 10, 3, 5, 9, 0, 0, 100, 100, 2)");
    for (uint64_t code : {kChunk70, kChunk100}) {
        expectChunk(chunkAt(code, 0), 0, std::to_string(code) + " physical offset 0");
        expectChunk(chunkAt(code, 0, true), 0, std::to_string(code) + " logical offset 0");
    }
    for (uint64_t code : {kNext70, kNext100})
        EXPECT_EQ(nextAfter(code, chunks[2]).status, 3) << code << ": no piece of file 10 after its last";

    // A piece of logical size 0 is never found by logical offset; one of
    // physical size 0 is never the first.
    sql("UPDATE archChunkMapping SET logicalSize = 0 WHERE archChunkId = " + chunk + " AND archFileId = 10;"
        "UPDATE archChunkMapping SET physicalSize = 0 WHERE archChunkId = " + std::to_string(chunks[0]));
    for (uint64_t code : {kChunk70, kChunk100}) {
        EXPECT_EQ(chunkAt(code, 2 * kChunkBytes, true).chunkId, chunks[1]) << code;
        EXPECT_EQ(chunkAt(code, 2 * kChunkBytes).chunkId, chunks[2]) << code;
    }
    for (uint64_t code : {kNext70, kNext100}) EXPECT_EQ(nextAfter(code, 0).chunkId, chunks[1]) << code;
}

TEST_F(ChunkLookupsTest, TheNextChunkFollowsTheCurrentChunksPieceOfTheRequestedFileDeploymentAndCopy) {
    // Chunk 0 also holds piece 2 of archive file 9, of file 10 in deployment 1,
    // and of file 10 on copy 6: each ahead of file 10's piece 1 in the chunk's
    // key, and each would make the piece after it chunk 2's.
    const std::string chunk = std::to_string(chunks[0]);
    sql("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalSize,"
        " chunkQuadrelId) VALUES (" + chunk + ", 9, 2, 5, 2, 100, 2), (" + chunk + ", 10, 1, 5, 2, 100, 2),"
        " (" + chunk + ", 10, 2, 6, 2, 100, 1)");
    for (uint64_t code : {kNext70, kNext100}) expectChunk(nextAfter(code, chunks[0]), 1, std::to_string(code));

    // With a gap in file 10's piece numbers, those pieces numbered 2 fall
    // between its first piece and its next; so does its piece 2 on copy 6, in chunk 900.
    sql("UPDATE archChunkMapping SET chunkNumber = chunkNumber + 1 WHERE archFileId = 10 AND quadrelId = 2"
        " AND archCopyId = 5 AND chunkNumber > 1;"
        "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (900, 2, " + std::to_string(kVolume) + ");"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalSize,"
        " chunkQuadrelId) VALUES (900, 10, 2, 6, 2, 100, 2)");
    for (uint64_t code : {kNext70, kNext100}) EXPECT_EQ(nextAfter(code, chunks[0]).chunkId, chunks[1]) << code;

    // Chunk 2 holds piece 0 of each of them too (chunk 901 that of file 10 on
    // copy 6): ahead of file 10's piece 1 by number, and never the first chunk
    // of file 10 on copy 5.
    const std::string last = std::to_string(chunks[2]);
    sql("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalSize,"
        " chunkQuadrelId) VALUES (" + last + ", 9, 2, 5, 0, 100, 2), (" + last + ", 10, 1, 5, 0, 100, 2),"
        " (" + last + ", 10, 2, 6, 0, 100, 1);"
        "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (901, 2, " + std::to_string(kVolume) + ");"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalSize,"
        " chunkQuadrelId) VALUES (901, 10, 2, 6, 0, 100, 2)");
    for (uint64_t code : {kNext70, kNext100}) EXPECT_EQ(nextAfter(code, 0).chunkId, chunks[0]) << code;
}

TEST_F(ChunkLookupsTest, ThePieceComesWithItsChunkOfTheChunksOwnDeployment) {
    // Chunk 0's id also names a chunk of deployment 1, on volume 71, and chunk 1's one on volume 72.
    sql("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (" + std::to_string(chunks[0]) + ", 1, 71), (" +
        std::to_string(chunks[1]) + ", 1, 72)");
    for (uint64_t code : kCodes) expectChunk(first(code), 0, std::to_string(code));
    for (uint64_t code : {kNext70, kNext100}) expectChunk(nextAfter(code, chunks[0]), 1, std::to_string(code) + " next");
    for (uint64_t code : {kChunk70, kChunk100}) expectChunk(chunkAt(code, 0, true), 0, std::to_string(code) + " logical");
}

// Each piece comes with the sizes of its own chunk: chunk 1 is larger than
// its neighbours. The first piece is the first of any physical size above 0,
// one byte as well.
TEST_F(ChunkLookupsTest, ThePieceComesWithTheSizesOfItsOwnChunk) {
    const std::string first = std::to_string(chunks[0]), second = std::to_string(chunks[1]);
    sql("UPDATE archChunk SET physicalSize = 2 * physicalSize, logicalSize = 3 * logicalSize, fileMarkerNo = 41, "
        "version = 42 WHERE id = " + second);
    // The piece's logical place and size differ from its physical ones.
    sql("UPDATE archChunkMapping SET logicalOffset = logicalOffset - 7, logicalSize = logicalSize + 5 "
        "WHERE archChunkId = " + second);
    const auto expectSecond = [&](const Seen& s, const std::string& what) {
        EXPECT_EQ(s.chunkId, chunks[1]) << what;
        EXPECT_EQ(s.fileMarkerNo, 41) << what;
        EXPECT_EQ(s.chunkVersion, 42) << what;
        EXPECT_EQ(s.physicalSize, 2 * kChunkBytes) << what;
        EXPECT_EQ(s.logicalSize, 3 * kChunkBytes) << what;
        ASSERT_EQ(s.entries.size(), 1u) << what;
        EXPECT_EQ(s.entries[0].physicalOffset, kChunkBytes) << what;
        EXPECT_EQ(s.entries[0].logicalOffset, kChunkBytes - 7) << what;
        EXPECT_EQ(s.entries[0].physicalSize, kChunkBytes) << what;
        EXPECT_EQ(s.entries[0].logicalSize, kChunkBytes + 5) << what;
    };
    for (uint64_t code : {kNext70, kNext100}) expectSecond(nextAfter(code, chunks[0]), std::to_string(code));
    for (uint64_t code : {kChunk70, kChunk100})
        for (bool logical : {false, true})
            expectSecond(chunkAt(code, kChunkBytes, logical), std::to_string(code) + " by offset");

    sql("UPDATE archChunkMapping SET physicalSize = 1 WHERE archChunkId = " + first);
    for (uint64_t code : {kNext70, kNext100}) EXPECT_EQ(nextAfter(code, 0).chunkId, chunks[0]) << code;
    sql("UPDATE archChunkMapping SET physicalSize = 0 WHERE archChunkId = " + first);
    for (uint64_t code : {kNext70, kNext100}) expectSecond(nextAfter(code, 0), std::to_string(code) + " first");
}

TEST_F(ChunkLookupsTest, ARequestListingNoArchiveFileOrTooShortIsRefused) {
    for (uint64_t code : kCodes) {
        count = 0;
        Seen s = first(code);
        EXPECT_EQ(s.status, 34) << std::hex << code << " count 0";
        EXPECT_TRUE(s.entries.empty());
        count = 1;
        list = nullptr;
        s = first(code);
        EXPECT_EQ(s.status, 34) << std::hex << code << " no list";
        EXPECT_EQ(s.chunkId, 0);
        list = files;

        replies.clear();
        char shortRequest[8] = {};
        zksDatabuf buffer{sizeof(shortRequest), sizeof(shortRequest), 0, shortRequest};
        session.post(code, 0, &buffer);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].status, 34) << std::hex << code << " short request";
        EXPECT_TRUE(replies[0].keyPointer);
    }
}

TEST_F(ChunkLookupsTest, TheHardwareKeyGoesOnlyUnderTheCallersNetworkPassword) {
    const ZkcBucket key = Zkc::getRand(32);
    const std::string stored = Zkc::wrapKeyToHex(key, false);
    ASSERT_LT(stored.size(), 115u);
    sql("UPDATE archChunk SET hwEncKey = '" + stored + "' WHERE id = " + std::to_string(chunks[0]));
    char empty[] = "", unknown[] = "nobody.example.com", noPassword[] = "ma9.example.com";
    struct Case {
        char* host;
        int64_t status;
        const char* line;
    } cases[] = {
        {hostText, 0, ""},
        {empty, 33, "NULL or empty MA network host name passed."},
        {nullptr, 33, "NULL or empty MA network host name passed."},
        {unknown, 2, "Failed to retrieve network password for client nobody.example.com."},
        {noPassword, 2, "Failed to retrieve network password for client ma9.example.com."},
    };
    for (uint64_t code : kCodes) {
        for (const Case& c : cases) {
            const std::string what = std::to_string(code) + " " + (c.host ? c.host : "(null)");
            capture.clear();
            host = c.host;
            const Seen s = first(code);
            EXPECT_EQ(s.status, c.status) << what;
            EXPECT_EQ(s.chunkId, chunks[0]) << what << ": the chunk was found";
            if (*c.line) {
                EXPECT_EQ(linesWith(c.line), 1) << what;
            }
            if (c.status != 0) {
                EXPECT_EQ(s.key, "") << what;
                continue;
            }
            char back[1025] = {};
            ASSERT_EQ(AMEncryption::EncryptedKeyToDbKey("net-secret", s.key.c_str(), back, sizeof(back)), 0) << what;
            EXPECT_TRUE(Zkc::unWrapKey(back) == key) << what;
        }
        host = hostText;
    }
    // A chunk without a key needs no caller host.
    host = nullptr;
    for (uint64_t code : {kChunk70, kChunk100}) EXPECT_EQ(chunkAt(code, kChunkBytes).status, 0) << code;
}

TEST_F(ChunkLookupsTest, MediaManagerFailuresEndTheLookUpUnlessTheRequestLeavesThemOut) {
    // Chunk 0 moves to a volume the media manager does not know: its code 100 (no such record).
    sql("UPDATE archChunk SET volumeId = 71 WHERE id = " + std::to_string(chunks[0]));
    for (uint64_t code : {kChunk70, kChunk100, kNext100}) {
        capture.clear();
        const Seen s = first(code);
        EXPECT_EQ(s.status, 100) << code;
        EXPECT_TRUE(s.entries.empty()) << code;
        EXPECT_EQ(linesWith("Error retrieving media info for archChunkId [" + std::to_string(chunks[0]) +
                            "] quadrelId [2] volumeId [71]"),
                  1)
            << code;
    }
    EXPECT_EQ(linesWith("caller host [ma8.example.com]"), 0) << "the next-chunk line names no caller";
    // The version-70 next chunk goes on without the medium and the library.
    Seen s = nextAfter(kNext70, 0);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.entries.size(), 1u);
    // A caller of release 15, or one that asks for it, gets the chunk without media.
    host = nullptr;  // no host: the caller's flag alone decides
    ZKA_GetNextChunkReq100_t request;
    request.quadrelId = kQuadrel;
    request.archCopyId = kCopy;
    request.count = 1;
    request.archFileIds = files;
    request.flags = 1;
    EXPECT_EQ(ask(kNext100, request).status, 0);
    // By name, else by host name, the client of the lowest release decides:
    // ma9's namesake and the shared host's second client are of release 16.
    sql("INSERT INTO APP_Client (id, name, net_hostname, releaseId) VALUES (10, 'ma9', 'ma10.example.com', 16),"
        " (11, 'ma11', 'shared.example.com', 16), (12, 'ma12', 'shared.example.com', 15)");
    char release15[] = "ma9";
    char sharedHost[] = "shared.example.com";
    for (char* caller : {release15, sharedHost}) {
        host = caller;
        EXPECT_EQ(nextAfter(kNext100, 0).status, 0) << caller;
    }
    // The setting leaves the media manager out: zero media records.
    host = hostText;
    infoOnly("1");
    for (uint64_t code : kCodes) {
        s = first(code);
        EXPECT_EQ(s.status, 0) << code;
        EXPECT_EQ(s.mediaId, 0) << code;
        EXPECT_EQ(s.libraryId, 0) << code;
    }
    infoOnly("0");

    // A storage device the media manager does not know, or a mount path without
    // its storage device, ends every look-up, the version-70 next chunk too.
    sql("UPDATE archChunk SET volumeId = 70");
    const struct {
        const char* table;
        std::string line;
    } missing[] = {
        {"MMDevice", "Failed to get Device Info for DeviceID " + std::to_string(media.deviceId)},
        {"MMMountPathToStorageDevice", "Failed to get Device Info for MountPathId " + std::to_string(media.mountPathId)},
    };
    for (const auto& m : missing) {
        sql(std::string("DELETE FROM ") + m.table);
        for (uint64_t code : kCodes) {
            capture.clear();
            EXPECT_EQ(first(code).status, 100) << m.table << " " << code;
            EXPECT_EQ(linesWith(m.line), 1) << code;
        }
    }
}

TEST_F(ChunkLookupsTest, TheNextChunkOfVersion100NeedsACallerTheCatalogueKnows) {
    char unknown[] = "nobody.example.com";
    host = unknown;
    EXPECT_EQ(nextAfter(kNext100, 0).status, 100);
    EXPECT_EQ(linesWith("Error retrieving callerNetHostName [nobody.example.com] info with retCode [100]"), 1);
    char byName[] = "ma8";
    host = byName;
    expectChunk(nextAfter(kNext100, 0), 0, "by client name");
}

TEST_F(ChunkLookupsTest, DatabaseErrorsOfTheChunkLookUpAnswerTwoOrFour) {
    for (uint64_t code : kCodes) {
        capture.clear();
        injectFetchFault();
        const Seen s = first(code);
        EXPECT_EQ(s.status, isNext(code) ? 4 : 2) << code;
        EXPECT_EQ(linesWith("Error retrieving archChunkMapping for archFileId [10] quadrelId [2] archCopyId [5]"), 1)
            << code;
    }
    // Reads after the piece was found answer the database's own code.
    const struct {
        uint64_t code;
        int passes;  // the fetches that go through first
        const char* line;
    } later[] = {
        {kChunk70, 1, "Error retrieving archChunk for archChunkd [1] quadrelId [2]: "},
        {kNext70, 1, "Error retrieving archChunk for archChunkId [1] quadrelId [2]: "},
        {kChunk70, 2, "Error retrieving archChunkMapping for archChunkId [1] quadrelId [2]: "},
        {kNext100, 1, "Error retrieving callerNetHostName [ma8.example.com] info from app_client table with retCode "
                      "[2011]."},
    };
    for (const auto& l : later) {
        capture.clear();
        zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, l.passes, 2011);
        const Seen s = first(l.code);
        zk::db::faults::clearAll();
        EXPECT_EQ(s.status, 2011) << l.line;
        EXPECT_EQ(linesWith(l.line), 1) << l.line;
    }
}

TEST_F(ChunkLookupsTest, OnlyTheChunkByOffsetOfVersion100FlagsACloudLaptopFile) {
    sql("INSERT INTO APP_Client (id, name, status) VALUES (20, 'laptop', 268435456);"
        "INSERT INTO APP_Application (id, clientId) VALUES (30, 20);"
        "UPDATE archFile SET appId = 30 WHERE id = 10");
    for (bool logical : {false, true}) EXPECT_EQ(chunkAt(kChunk100, 0, logical).flags, 1u) << logical;
    EXPECT_EQ(nextAfter(kNext100, 0).flags, 0u);
    sql("UPDATE APP_Client SET status = 268435455 WHERE id = 20");  // every other status bit
    for (bool logical : {false, true}) EXPECT_EQ(chunkAt(kChunk100, 0, logical).flags, 0u) << logical;
    // The laptop's archive files are file 10 of deployment 3 and file 11.
    sql("UPDATE APP_Client SET status = 268435456 WHERE id = 20; UPDATE archFile SET appId = 0 WHERE id = 10;"
        "INSERT INTO archFile (id, quadrelId, archGroupId, jobId, appId) VALUES (10, 3, 4, 31, 30), (11, 2, 4, 31, 30)");
    for (bool logical : {false, true}) EXPECT_EQ(chunkAt(kChunk100, 0, logical).flags, 0u) << logical;
}

TEST(AssignStruct, CopiesTheSharedFieldsCutsField10AndEndsEveryText) {
    REL100MMMediaInfoForDM from;
    from.mediaId = 161;
    from.field10 = 0x1'8000'0005LL;
    from.libraryId = 170;
    from.mediaKind = 7;
    from.deviceValue = 9;
    from.field51 = 51;
    from.field52 = 52;
    std::fill(std::begin(from.field2), std::end(from.field2), 'x');  // no ending zero of its own
    std::strcpy(from.field57, "last");
    MMMediaInfoForDM to;
    std::fill(std::begin(to.field3), std::end(to.field3), 'y');
    ArchiveManagerHX::assignStruct(from, to);
    EXPECT_EQ(to.mediaId, 161);
    EXPECT_EQ(to.field10, static_cast<int32_t>(0x8000'0005u));
    EXPECT_EQ(to.libraryId, 170);
    EXPECT_EQ(to.mediaKind, 7);
    EXPECT_EQ(to.deviceValue, 9);
    EXPECT_EQ(to.field51, 51);
    EXPECT_EQ(std::string(to.field2), std::string(255, 'x'));
    EXPECT_EQ(std::string(to.field3, sizeof(to.field3)), std::string(sizeof(to.field3), '\0')) << "padded with zeros";
    EXPECT_STREQ(to.field57, "last");
}

}  // namespace
