#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcHash.h"
#include "platform/db/DBProcRegistry.h"
#include "service/chunks/CloseChunkMsgs.h"
#include "tests/service/chunks/ChunkTestKit.h"
#include "tests/support/KeyFiles.h"
#include "tests/support/OwnSql.h"

inline bool operator==(const ZKA_CloseChunkResp_t& a, const ZKA_CloseChunkResp_t& b) {
    return a.nextChunkId == b.nextChunkId && a.status == b.status;
}
inline std::ostream& operator<<(std::ostream& out, const ZKA_CloseChunkResp_t& r) {
    return out << "{nextChunkId " << r.nextChunkId << ", status " << r.status << "}";
}

namespace {

using namespace zk::db;

constexpr uint64_t kClose80 = 0x0D000121, kClose100 = 0x0D00017F, kClose110 = 0x0D000197, kReply = 0x0D00001A;
constexpr const char* kFileCursor = "archChunkCloseCursor";
constexpr const char* kSiloCursor = "archFileSiloVolumeAddCursor";
constexpr const char* kSubStoreCursor = "archFileSubStoreInfoAddCursor";

// The calls of each row-list cursor as the catalogue received them.
struct ListCall {
    long long firstCall;
    std::string rows;
    long long lastCall;
};
std::vector<ListCall> g_fileCalls, g_siloCalls, g_subStoreCalls;
ProcBody g_realFile, g_realSilo, g_realSubStore;

ListCall callOf(ProcCall& call) { return {call.intInput(0), call.textInput(1), call.intInput(2)}; }
int recordFiles(ProcCall& call) {
    g_fileCalls.push_back(callOf(call));
    return g_realFile(call);
}
int recordSilo(ProcCall& call) {
    g_siloCalls.push_back(callOf(call));
    return g_realSilo(call);
}
int recordSubStores(ProcCall& call) {
    g_subStoreCalls.push_back(callOf(call));
    return g_realSubStore(call);
}

// A cursor stand-in that answers with a fixed result for every call.
long long g_result = 0;
int answerResult(ProcCall& call) {
    call.yield({DBValue(g_result)});
    return DB_OK;
}

std::string digestOf(const std::string& token) {
    ZkcSHA256 hash;
    hash.addData(token);
    return Zkc::bin2hex(hash.finish());
}

// A row of archFileSiloVolume, every column.
struct SiloRow {
    long long archFileId, quadrelId, siloVolumeId, lastSiloChunkId, flags;
    bool operator==(const SiloRow&) const = default;
};
void PrintTo(const SiloRow& r, std::ostream* out) {
    *out << "{file " << r.archFileId << ", quadrel " << r.quadrelId << ", silo volume " << r.siloVolumeId
         << ", last chunk " << r.lastSiloChunkId << ", flags " << r.flags << "}";
}

// Pieces of a close and their silo volumes and sub-stores, kept alive for the request.
struct Pieces110 {
    std::vector<CloseChunkArchFile110Msg_t> entries;
    std::vector<std::vector<CloseChunkSiloVolumeMsg_t>> silos;
    std::vector<std::vector<CloseChunkSubStoreMsg_t>> subStores;

    CloseChunkArchFile110Msg_t& add(uint64_t archFileId, int64_t physicalSize, int64_t logicalSize) {
        CloseChunkArchFile110Msg_t e;
        e.archFileId = archFileId;
        e.physicalSize = physicalSize;
        e.logicalSize = logicalSize;
        entries.push_back(e);
        silos.emplace_back();
        subStores.emplace_back();
        return entries.back();
    }
    void addSilos(size_t entry, int count) {
        for (int i = 0; i < count; ++i) silos[entry].push_back({static_cast<uint64_t>(100 + i), 7000 + i, 1});
    }
    void addSubStore(size_t entry, uint64_t subStoreId, int64_t primary, int64_t secondary) {
        subStores[entry].push_back({subStoreId, primary, secondary, 4});
    }
    // Points the entries at their arrays; call after the last change.
    void link() {
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].siloVolumeCount = static_cast<uint32_t>(silos[i].size());
            entries[i].siloVolumes = silos[i].empty() ? nullptr : silos[i].data();
            entries[i].subStoreCount = static_cast<uint32_t>(subStores[i].size());
            entries[i].subStores = subStores[i].empty() ? nullptr : subStores[i].data();
        }
    }
};

class ChunkCloseTest : public chunktest::ChunkTest {
protected:
    void SetUp() override {
        ChunkTest::SetUp();
        g_fileCalls.clear();
        g_siloCalls.clear();
        g_subStoreCalls.clear();
        g_realFile = replaceProcedure(kFileCursor, &recordFiles);
        g_realSilo = replaceProcedure(kSiloCursor, &recordSilo);
        g_realSubStore = replaceProcedure(kSubStoreCursor, &recordSubStores);
        zk::seams::setWallClock([] { return 1'700'000'000LL; });
        // Chunk 500 registered on volume 70; archive files 10 to 40 with a copy on copy 5.
        sql("INSERT INTO archChunk (id, quadrelId, volumeId, createTime) VALUES (500, 2, 70, 1)");
        for (int f = 10; f <= 40; ++f) {
            sql("INSERT INTO archFile (id, quadrelId, jobId) VALUES (" + std::to_string(f) + ", 2, 31)");
            sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (" + std::to_string(f) +
                ", 2, 5)");
        }
        // The tokens of job 30 and of job 31 of deployment 1 are not job 31's.
        const std::string other = digestOf("other-token");
        sql("INSERT INTO JMJobToken (jobId, quadrelId, tokenDigest) VALUES (30, 2, '" + other + "'), (31, 1, '" +
            other + "'), (31, 2, '" + digestOf("good-token") + "')");
    }
    void TearDown() override {
        replaceProcedure(kFileCursor, g_realFile);
        replaceProcedure(kSiloCursor, g_realSilo);
        replaceProcedure(kSubStoreCursor, g_realSubStore);
        ChunkTest::TearDown();
    }

    static ZKA_CloseChunk110Req_t request(Pieces110& pieces, uint32_t nextChunkIdMode = 0) {
        pieces.link();
        ZKA_CloseChunk110Req_t req;
        req.jobId = 31;
        req.quadrelId = 2;
        req.archCopyId = 5;
        req.archChunkId = 500;
        req.nextChunkIdMode = nextChunkIdMode;
        req.volumeId = 70;
        req.fileMarkerNo = 3;
        req.version = 4;
        req.writeTime = 1234;
        req.flags = 8;
        req.archFileCount = static_cast<uint32_t>(pieces.entries.size());
        req.archFiles = pieces.entries.empty() ? nullptr : pieces.entries.data();
        req.mediaAgentId = 8;
        return req;
    }
    template <class Req>
    ZKA_CloseChunkResp_t close(uint64_t code, Req req) {
        net.clearReplies();
        post(code, req);
        return onlyReply<ZKA_CloseChunkResp_t>(kReply);
    }
    long long count(const std::string& table, const std::string& where = "1") const {
        return catalog.scalar("SELECT COUNT(*) FROM " + table + " WHERE " + where);
    }
    long long chunkSize() const { return catalog.scalar("SELECT physicalSize FROM archChunk WHERE id = 500"); }
    using Rows = std::vector<std::vector<long long>>;
    static Rows numbers(const std::string& sql) {
        std::vector<DBRowValues> rows;
        EXPECT_EQ(zk::test::queryRows(nullptr, sql, {}, rows), 0) << sql;
        Rows out;
        for (const DBRowValues& r : rows) {
            out.emplace_back();
            for (const DBValue& v : r) out.back().push_back(asInt64(v));
        }
        return out;
    }
    // The columns that a close writes, of the chunk, its pieces and their archive file copies.
    static Rows chunkRow(long long chunkId) {
        return numbers("SELECT volumeId, fileMarkerNo, createTime, version, physicalSize, logicalSize, writeTime, "
                       "flags, modifiedTime FROM archChunk WHERE quadrelId = 2 AND id = " + std::to_string(chunkId));
    }
    static Rows mappingRows(int copyId, const std::string& where = "1") {
        return numbers("SELECT archChunkId, archFileId, quadrelId, chunkNumber, physicalOffset, logicalOffset, "
                       "physicalSize, logicalSize, modifiedTime, chunkQuadrelId, unCompSize FROM archChunkMapping "
                       "WHERE archCopyId = " + std::to_string(copyId) + " AND " + where +
                       " ORDER BY archChunkId, archFileId");
    }
    static Rows copyRows(int copyId, const std::string& where) {
        return numbers("SELECT archFileId, lastChunkNumber, physicalSize, logicalSize, unCompSize, flags, "
                       "modifiedTime FROM archFileCopy WHERE quadrelId = 2 AND archCopyId = " +
                       std::to_string(copyId) + " AND " + where + " ORDER BY archFileId");
    }
    static Rows subStoreRows() {
        return numbers("SELECT archFileId, quadrelId, SIDBStoreId, SIDBSubStoreId, primaryObjects, secondaryObjects, "
                       "flags FROM archFileSubStoreInfo ORDER BY archFileId, SIDBSubStoreId");
    }
    static std::vector<SiloRow> siloRows() {
        std::vector<DBRowValues> rows;
        EXPECT_EQ(zk::test::queryRows(nullptr,
                                      "SELECT archFileId, quadrelId, siloVolumeId, lastSiloChunkId, flags FROM "
                                      "archFileSiloVolume ORDER BY archFileId, quadrelId, siloVolumeId",
                                      {}, rows),
                  0);
        std::vector<SiloRow> out;
        for (const DBRowValues& r : rows)
            out.push_back({asInt64(r[0]), asInt64(r[1]), asInt64(r[2]), asInt64(r[3]), asInt64(r[4])});
        return out;
    }
    static std::vector<long long> rowsPerCall(const std::vector<ListCall>& calls) {
        std::vector<long long> rows;
        for (const ListCall& c : calls)
            rows.push_back(c.rows.empty() ? 0 : 1 + static_cast<long long>(std::count(c.rows.begin(), c.rows.end(), '\n')));
        return rows;
    }
    static std::vector<std::pair<long long, long long>> flagsPerCall(const std::vector<ListCall>& calls) {
        std::vector<std::pair<long long, long long>> flags;
        for (const ListCall& c : calls) flags.emplace_back(c.firstCall, c.lastCall);
        return flags;
    }
};

TEST_F(ChunkCloseTest, AChunkIsCommittedWithItsPiecesSiloVolumesAndSubStores) {
    sql("INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, quadrelId) VALUES (60, 61, 2)");
    // Archive file 11 has a chunk on another copy already: numbers count per copy. Archive file 10's
    // first chunk is chunk 500 of deployment 1, another chunk; chunk 500 of deployment 2 also holds
    // archive file 10 of deployment 1 as its third.
    sql("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
        " VALUES (499, 11, 2, 6, 1, 2), (500, 10, 2, 5, 1, 1), (500, 10, 1, 5, 3, 2)");
    Pieces110 pieces;
    auto& first = pieces.add(10, 1000, 1500);
    first.physicalOffset = 0;
    first.unCompSize = 3000;
    first.flags = 0x10;
    first.primaryObjects = 12;
    auto& second = pieces.add(11, 400, 600);
    second.physicalOffset = 1000;
    second.logicalOffset = 1500;
    second.isLastChunk = 1;
    pieces.addSilos(0, 2);
    pieces.addSubStore(1, 61, 5, 6);
    diagnostics("1");
    const ZKA_CloseChunkResp_t reply = close(kClose110, request(pieces, 1));
    diagnostics("0");
    EXPECT_EQ(reply, (ZKA_CloseChunkResp_t{1, 0}));  // the counter's first id
    EXPECT_EQ(linesWith("Updating archive files [archFileSiloVolume] in chunk [500] copy [5] : \nSELECT 10,100,7000,1"),
              1);
    EXPECT_EQ(linesWith("Updating archive files [archFileSubStoreInfo] in chunk [500] copy [5] : \nSELECT 11,2,0,61,5,6,4"),
              1);

    constexpr long long kNow = 1'700'000'000;
    EXPECT_EQ(chunkRow(500), (Rows{{70, 3, kNow, 4, 1400, 2100, 1234, 8, kNow}}));
    const std::string committed = "quadrelId = 2 AND chunkQuadrelId = 2";
    EXPECT_EQ(mappingRows(5, committed), (Rows{{500, 10, 2, 2, 0, 0, 1000, 1500, kNow, 2, 3000},
                                               {500, 11, 2, 1, 1000, 1500, 400, 600, kNow, 2, 0}}));
    // Two pieces in one chunk: 0x40 beside the mapped piece flags.
    EXPECT_EQ(copyRows(5, "archFileId IN (10, 11)"),
              (Rows{{10, 2, 1000, 1500, 3000, 0x54, kNow}, {11, 1, 400, 600, 0, 0x40, kNow}}));
    EXPECT_EQ(siloRows(), (std::vector<SiloRow>{{10, 2, 100, 7000, 1}, {10, 2, 101, 7001, 1}}));
    EXPECT_EQ(subStoreRows(), (Rows{{11, 2, 60, 61, 5, 6, 4}}));
    EXPECT_TRUE(capture.contains("Cmt Chnk[500] cop[5] vol[70] QD[2] retCnt [0]"));

    // The next chunk goes on as the archive files' next chunk; the sub-store counts add up.
    sql("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (501, 2, 70)");
    Pieces110 next;
    next.add(10, 10, 10);
    next.add(11, 20, 30);
    next.addSubStore(1, 61, 2, 3);
    next.subStores[1][0].flags = 5;  // the latest close's flags replace the earlier ones
    ZKA_CloseChunk110Req_t req = request(next);
    req.archChunkId = 501;
    EXPECT_EQ(close(kClose110, req).status, 0);
    EXPECT_EQ(mappingRows(5, "archChunkId = 501"),
              (Rows{{501, 10, 2, 3, 0, 0, 10, 10, kNow, 2, 0}, {501, 11, 2, 2, 0, 0, 20, 30, kNow, 2, 0}}));
    EXPECT_EQ(copyRows(5, "archFileId IN (10, 11)"),
              (Rows{{10, 3, 1010, 1510, 3000, 0x54, kNow}, {11, 2, 420, 630, 0, 0x40, kNow}}));
    EXPECT_EQ(subStoreRows(), (Rows{{11, 2, 60, 61, 7, 9, 5}}));
}

// A silo volume keeps the newest chunk that holds data of the archive file:
// a close naming an older chunk (closes that arrive out of order) does not
// move it back. The entry's flags are taken as sent.
// The newest close can ask for its next chunk already committed: it gets the
// next id with that chunk closed empty after the one it closed, on the same
// volume. Asked for a plain next id, it gets one with no chunk row.
TEST_F(ChunkCloseTest, ACloseThatAsksForACommittedNextChunkGetsItClosedEmpty) {
    for (const uint32_t mode : {1u, 2u}) {
        Pieces110 pieces;
        pieces.add(10, 100, 150).isLastChunk = 0;
        EXPECT_EQ(close(kClose110, request(pieces, mode)), (ZKA_CloseChunkResp_t{mode, 0})) << mode;
    }
    EXPECT_EQ(numbers("SELECT id, volumeId, version FROM archChunk ORDER BY id"),
              (Rows{{2, 70, 3}, {500, 70, 4}}));
    EXPECT_EQ(numbers("SELECT archChunkId, archFileId, chunkNumber FROM archChunkMapping WHERE archCopyId = 5"
                      " ORDER BY archChunkId"),
              (Rows{{2, 10, 2}, {500, 10, 1}}));
}

TEST_F(ChunkCloseTest, ASiloVolumeKeepsTheNewestChunkOfTheArchiveFile) {
    sql("INSERT INTO archFileSiloVolume (archFileId, quadrelId, siloVolumeId, lastSiloChunkId, flags) VALUES "
        "(10, 2, 100, 7001, 0), (10, 2, 101, 7000, 0), (10, 2, 102, 7002, 0), (11, 2, 100, 6000, 0)");
    Pieces110 pieces;
    pieces.add(10, 10, 10);
    pieces.addSilos(0, 4);  // volumes 100 to 103 with chunks 7000 to 7003
    EXPECT_EQ(close(kClose110, request(pieces)).status, 0);
    EXPECT_EQ(siloRows(), (std::vector<SiloRow>{{10, 2, 100, 7001, 1},     // older chunk: kept
                                                {10, 2, 101, 7001, 1},     // newer chunk: taken
                                                {10, 2, 102, 7002, 1},     // the same chunk
                                                {10, 2, 103, 7003, 1},     // a new volume
                                                {11, 2, 100, 6000, 0}}));  // another archive file
}

// A chunk copied to a destination copy completes the auxiliary-copy work
// rows whose logical range it holds, of that archive file, copy and
// deployment only; skipped rows and rows copied before stay as they are.
TEST_F(ChunkCloseTest, AChunkClosedOnADestinationCopyCompletesTheWorkRowsItHolds) {
    struct Row {
        long long sourceChunk;
        int destCopy;
        long long logicalOffset, logicalSize;
        int status;  // 0 waiting, 1 assigned, 2 copied, 3 failed, 4 skipped
        int afterClose;
        int quadrelId = 2;
        int archFileId = 10;
    } const rows[] = {
        {900, 5, 500, 1500, 1, 2},     // held by a reader: copied
        {901, 5, 500, 1500, 3, 2},     // another source chunk of the same range, failed before: copied
        {902, 5, 2000, 500, 0, 0},     // beyond the piece: waits
        {903, 5, 500, 1500, 4, 4},     // skipped: stays skipped
        {904, 6, 500, 1500, 1, 1},     // another destination copy: untouched
        {905, 5, 0, 500, 0, 0},        // before the piece: waits
        {906, 5, 500, 1500, 1, 1, 3},  // archive file 10 of another deployment: untouched
        {907, 5, 500, 1500, 2, 2},     // copied before: keeps its reader and code
        {908, 5, 500, 1500, 1, 1, 2, 11},  // another archive file: untouched
    };
    for (const Row& r : rows)
        sql("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchFileId, QuadrelId, ArchChunkId, ChunkQuadrelId, "
            "DestCopyId, LogicalOffset, LogicalSize, Status, streamReaderID, ErrorCode) VALUES (77, " +
            std::to_string(r.archFileId) + ", " + std::to_string(r.quadrelId) + ", " + std::to_string(r.sourceChunk) + ", 2, " + std::to_string(r.destCopy) +
            ", " + std::to_string(r.logicalOffset) + ", " + std::to_string(r.logicalSize) + ", " +
            std::to_string(r.status) + ", 3, 9)");
    Pieces110 pieces;
    pieces.add(10, 1000, 1500).logicalOffset = 500;
    EXPECT_EQ(close(kClose110, request(pieces)).status, 0);
    for (const Row& r : rows) {
        const std::string row = "ArchChunkId = " + std::to_string(r.sourceChunk);
        EXPECT_EQ(catalog.scalar("SELECT Status FROM ArchChunkToReplicate WHERE " + row), r.afterClose) << row;
        const bool completed = r.afterClose != r.status;
        EXPECT_EQ(count("ArchChunkToReplicate", row + " AND streamReaderID = 0 AND ErrorCode = 0"), completed ? 1 : 0)
            << row;
    }
}

// A piece listed again for an archive file (the twenty-first, of archive
// file 10) is left, as a piece the chunk maps already.
TEST_F(ChunkCloseTest, RowsGoTwentyACallAndSiloRowsNeverShareACallAcrossPieces) {
    struct Case {
        int pieces;
        std::vector<long long> fileRows;
        std::vector<std::pair<long long, long long>> fileFlags;
    } cases[] = {
        {20, {20}, {{1, 1}}},
        {21, {20, 1}, {{1, 0}, {0, 1}}},
    };
    for (const Case& c : cases) {
        g_fileCalls.clear();
        g_siloCalls.clear();
        Pieces110 pieces;
        for (int i = 0; i < c.pieces; ++i) pieces.add(i < 20 ? 10 + i : 10, 10, i < 20 ? 10 : 99);
        pieces.addSilos(0, 45);
        pieces.addSilos(1, 3);
        EXPECT_EQ(close(kClose110, request(pieces)).status, 0) << c.pieces;
        EXPECT_EQ(rowsPerCall(g_fileCalls), c.fileRows) << c.pieces;
        EXPECT_EQ(flagsPerCall(g_fileCalls), c.fileFlags) << c.pieces;
        EXPECT_EQ(rowsPerCall(g_siloCalls), (std::vector<long long>{20, 20, 5, 3})) << c.pieces;
        EXPECT_EQ(flagsPerCall(g_siloCalls),
                  (std::vector<std::pair<long long, long long>>{{1, 0}, {0, 0}, {0, 0}, {0, 1}}));
        EXPECT_TRUE(g_subStoreCalls.empty());
        EXPECT_EQ(count("archChunkMapping"), 20) << c.pieces;
        EXPECT_EQ(count("archChunkMapping", "archFileId = 10 AND logicalSize = 10"), 1) << c.pieces;
        sql("DELETE FROM archChunkMapping");
        sql("DELETE FROM archFileSiloVolume");
    }
    EXPECT_EQ(count("archChunk", "id = 500 AND physicalSize = 210"), 1);
}

// The rows as every version prints them, and the piece flags each keeps.
TEST_F(ChunkCloseTest, RowsAndTheirArchiveFileCopyFlagsByVersion) {
    CloseChunkSiloVolumeMsg_t silo{100, 7000, 1};
    CloseChunkArchFile80Msg_t piece80;
    piece80.archFileId = 10;
    piece80.physicalOffset = 5;
    piece80.logicalOffset = 6;
    piece80.physicalSize = 100;
    piece80.logicalSize = 200;
    piece80.isLastChunk = 7;
    piece80.primaryObjects = 1;
    piece80.secondaryObjects = 2;
    piece80.primaryObjSize = 3;
    piece80.secondaryObjSize = 4;
    piece80.primaryMetaDataSize = 5;
    piece80.secondaryMetaDataSize = 6;
    piece80.siloVolumeCount = 1;
    piece80.siloVolumes = &silo;
    struct Case {
        uint64_t flags;
        int flags80;
        int flags110;
    } cases[] = {{0x10, 0x14, 0x14}, {0x2, 0, 0},           {0x17, 0x15, 0x15}, {0x4000, 0, 0x4000},
                 {0x2A5, 0x2A5, 0x2A5}, {0x1, 0x1, 0x1}, {0x4, 0x4, 0x4},   {0x20, 0x20, 0x20},
                 {0x80, 0x80, 0x80},    {0x200, 0x200, 0x200}};
    for (const Case& c : cases) {
        g_fileCalls.clear();
        piece80.flags = c.flags;
        ZKA_CloseChunk80Req_t req80;
        req80.quadrelId = 2;
        req80.archCopyId = 5;
        req80.archChunkId = 500;
        req80.volumeId = 70;
        req80.archFileCount = 1;
        req80.archFiles = &piece80;
        EXPECT_EQ(close(kClose80, req80).status, 0);
        CloseChunkArchFile100Msg_t piece100;
        static_cast<CloseChunkArchFile80Msg_t&>(piece100) = piece80;
        ZKA_CloseChunk100Req_t req100;
        std::memcpy(static_cast<void*>(&req100), &req80, sizeof(req80));
        req100.archFiles = &piece100;
        EXPECT_EQ(close(kClose100, req100).status, 0);
        Pieces110 pieces;
        auto& e = pieces.add(10, 100, 200);
        e.flags = c.flags;
        e.unCompSize = 900;
        EXPECT_EQ(close(kClose110, request(pieces)).status, 0);
        ASSERT_EQ(g_fileCalls.size(), 3u);
        const std::string earlier = "SELECT 10,5,6,100,200,0,1,2,3,4,5,6,0,1," + std::to_string(c.flags80) + ",0,-1";
        EXPECT_EQ(g_fileCalls[0].rows, earlier) << c.flags;
        EXPECT_EQ(g_fileCalls[1].rows, earlier) << c.flags;
        EXPECT_EQ(g_fileCalls[2].rows, "SELECT 10,0,0,100,200,0,0,0,0,0,0,0,0,0," + std::to_string(c.flags110) + ",0,900")
            << c.flags;
    }
    EXPECT_EQ(g_siloCalls.back().rows, "SELECT 10,100,7000,1");
}

TEST_F(ChunkCloseTest, ARejectedTokenIsCheckedOnceAndNeverLogged) {
    Pieces110 pieces;
    char bad[] = "bad-token", good[] = "good-token";
    for (uint64_t f : {10, 11}) {
        auto& e = pieces.add(f, 100, 100);
        e.jobId = 31;
        e.token = bad;
    }
    pieces.add(12, 100, 100);  // an older agent sends no token
    auto& checked = pieces.add(13, 100, 100);
    checked.jobId = 31;
    checked.token = good;
    // A piece that names no job has nothing to check its token against: it is
    // taken, rows and all, even with a token refused for a job.
    auto& noJob = pieces.add(14, 100, 100);
    noJob.token = bad;
    auto& last = pieces.add(15, 100, 100);  // refused, so the silo call before it is the last
    last.jobId = 31;
    last.token = bad;
    pieces.addSilos(0, 2);
    pieces.addSilos(2, 1);
    pieces.addSilos(4, 1);
    pieces.addSilos(5, 1);
    pieces.addSubStore(1, 61, 1, 1);
    EXPECT_EQ(close(kClose110, request(pieces)).status, 0);
    EXPECT_EQ(linesWith("Invalid token [*****] for the close chunk message for job [31]. Error ["), 1);
    EXPECT_EQ(count("archChunkMapping"), 3);
    EXPECT_EQ(count("archChunkMapping", "archFileId IN (12, 13, 14)"), 3);
    EXPECT_EQ(rowsPerCall(g_siloCalls), (std::vector<long long>{1, 1}));
    EXPECT_EQ(flagsPerCall(g_siloCalls), (std::vector<std::pair<long long, long long>>{{1, 0}, {0, 1}}));
    EXPECT_EQ(siloRows(), (std::vector<SiloRow>{{12, 2, 100, 7000, 1}, {14, 2, 100, 7000, 1}}));
    EXPECT_TRUE(g_subStoreCalls.empty());
    EXPECT_EQ(chunkSize(), 600);  // the skipped pieces still count
    EXPECT_FALSE(capture.contains("bad-token"));
    EXPECT_FALSE(capture.contains("good-token"));
}

TEST_F(ChunkCloseTest, EveryPieceRefusedRepliesRefusalAndRecordsNothing) {
    Pieces110 pieces;
    char bad[] = "bad-token";
    for (uint64_t f : {10, 11}) {
        auto& e = pieces.add(f, 100, 100);
        e.jobId = 31;
        e.token = bad;
    }
    EXPECT_EQ(close(kClose110, request(pieces, 1)), (ZKA_CloseChunkResp_t{0, 142}));
    EXPECT_EQ(chunkSize(), 0);
    EXPECT_EQ(count("archChunkMapping"), 0);
}

// A token that cannot be checked is not taken as valid: the piece is refused
// and the log says why.
TEST_F(ChunkCloseTest, ATokenThatCannotBeCheckedRefusesThePieceAndSaysWhy) {
    const struct {
        const char* setup;
        const char* why;
    } cases[] = {
        {"DELETE FROM JMJobToken WHERE jobId = 31 AND quadrelId = 2", "no token was issued for the job"},
        {"DROP TABLE JMJobToken", "the job's token could not be read: no such table: JMJobToken"},
    };
    for (const auto& c : cases) {
        sql(c.setup);
        capture.clear();
        Pieces110 pieces;
        char good[] = "good-token";
        auto& e = pieces.add(10, 100, 100);
        e.jobId = 31;
        e.token = good;
        EXPECT_EQ(close(kClose110, request(pieces, 1)), (ZKA_CloseChunkResp_t{0, 142})) << c.why;
        EXPECT_EQ(linesWith(std::string("Invalid token [*****] for the close chunk message for job [31]. Error [") +
                            c.why + "]"),
                  1);
        EXPECT_EQ(count("archChunkMapping"), 0);
    }
}

// Twenty accepted pieces fill the first call; the refused one after them
// leaves the last call without rows, and the procedure still runs.
TEST_F(ChunkCloseTest, ALastCallWithoutRowsStillCommitsTheRowsSentBefore) {
    Pieces110 pieces;
    for (int i = 0; i < 20; ++i) pieces.add(10 + i, 10, 10);
    char bad[] = "bad-token";
    auto& refused = pieces.add(30, 10, 10);
    refused.jobId = 31;
    refused.token = bad;
    // The first piece's values differ from each other's, so that each shows in its own column.
    CloseChunkArchFile110Msg_t& first = pieces.entries[0];
    first.physicalOffset = 21;
    first.logicalOffset = 22;
    first.logicalSize = 12;
    first.unCompSize = 25;
    first.isLastChunk = 1;
    EXPECT_EQ(close(kClose110, request(pieces)).status, 0);
    EXPECT_EQ(flagsPerCall(g_fileCalls), (std::vector<std::pair<long long, long long>>{{1, 0}, {0, 1}}));
    EXPECT_EQ(g_fileCalls[1].rows, "");
    EXPECT_EQ(count("archChunkMapping"), 20);
    EXPECT_EQ(chunkSize(), 210);
    constexpr long long kNow = 1'700'000'000;
    EXPECT_EQ(mappingRows(5, "archFileId = 10"), (Rows{{500, 10, 2, 1, 21, 22, 10, 12, kNow, 2, 25}}));
    EXPECT_EQ(copyRows(5, "archFileId = 10"), (Rows{{10, 1, 10, 12, 25, 0x40, kNow}}));
}

TEST_F(ChunkCloseTest, AnEmptyChunkIsIgnoredAndGetsAPlainNextId) {
    Pieces110 pieces;
    pieces.add(10, 0, 50);
    EXPECT_EQ(close(kClose110, request(pieces, 2)), (ZKA_CloseChunkResp_t{1, 0}));
    Pieces110 none;
    faults::injectNext(faults::Point::Start, 2011);  // a transaction would take it
    EXPECT_EQ(close(kClose110, request(none, 0)), (ZKA_CloseChunkResp_t{0, 0}));
    EXPECT_EQ(faults::take(faults::Point::Start), 2011);
    EXPECT_EQ(linesWith("Ignore chunk [500]. Total physicalSize [0] or logicalSize [50] is invalid"), 1);
    EXPECT_EQ(linesWith("Ignore chunk [500]. Total physicalSize [0] or logicalSize [0] is invalid"), 1);
    // The version-100 form checks the same.
    CloseChunkArchFile100Msg_t piece100;
    piece100.archFileId = 10;
    piece100.logicalSize = 60;
    ZKA_CloseChunk100Req_t req100;
    req100.quadrelId = 2;
    req100.archCopyId = 5;
    req100.archChunkId = 500;
    req100.volumeId = 70;
    req100.archFileCount = 1;
    req100.archFiles = &piece100;
    close(kClose100, req100);
    EXPECT_EQ(linesWith("Ignore chunk [500]. Total physicalSize [0] or logicalSize [60] is invalid"), 1);
    // A count without its entries, in either earlier form, is no piece at all.
    req100.archFiles = nullptr;
    req100.archFileCount = 2;
    EXPECT_EQ(close(kClose100, req100), (ZKA_CloseChunkResp_t{0, 0}));
    ZKA_CloseChunk80Req_t req80;
    std::memcpy(static_cast<void*>(&req80), &req100, sizeof(req80));
    EXPECT_EQ(close(kClose80, req80), (ZKA_CloseChunkResp_t{0, 0}));
    EXPECT_EQ(linesWith("Ignore chunk [500]. Total physicalSize [0] or logicalSize [0] is invalid"), 3);
    EXPECT_EQ(count("archChunk"), 1);  // only the registration; no chunk was committed ahead
    EXPECT_EQ(count("archChunkMapping"), 0);
}

TEST_F(ChunkCloseTest, FailuresBeforeTheCommitRollEverythingBack) {
    sql("INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, quadrelId) VALUES (60, 61, 2)");
    struct Case {
        const char* what;
        faults::Point point;
        const char* object;
        int64_t status;
        const char* line;
    } cases[] = {
        {"start", faults::Point::Start, "", 2, "Error starting transaction: "},
        {"archive files", faults::Point::Call, kFileCursor, 2,
         "Failed to update archive files in chunk [500] copy [5] retryCount [0]: \nSELECT 10,"},
        {"silo volumes", faults::Point::Call, kSiloCursor, 2,
         "Failed to update archFileSiloVolume for chunk [500] copy [5] retryCount [0]: \nSELECT 10,100,7000,1"},
        {"sub-stores", faults::Point::Call, kSubStoreCursor, 2,
         "Failed to update archFileSubStoreInfo for chunk [500] copy [5] retryCount [0]: \nSELECT 10,2,0,61,"},
        {"commit", faults::Point::Commit, "", 2, "Error commiting transaction for archChunkId [500]: "},
    };
    Pieces110 pieces;
    pieces.add(10, 100, 100);
    pieces.addSilos(0, 1);
    pieces.addSubStore(0, 61, 1, 1);
    for (const Case& c : cases) {
        capture.clear();
        faults::injectNext(c.point, 2011, c.object);
        EXPECT_EQ(close(kClose110, request(pieces, 1)), (ZKA_CloseChunkResp_t{0, c.status})) << c.what;
        EXPECT_EQ(linesWith(c.line), 1) << c.what;
        EXPECT_EQ(chunkSize(), 0) << c.what;
        EXPECT_EQ(count("archChunkMapping") + count("archFileSiloVolume") + count("archFileSubStoreInfo"), 0);
    }
    EXPECT_TRUE(slept.empty());

    // An unknown sub-store is the sub-store procedure's -1: 129, not tried again.
    Pieces110 unknown;
    unknown.add(10, 100, 100);
    unknown.addSubStore(0, 99, 1, 1);
    EXPECT_EQ(close(kClose110, request(unknown)).status, 129);
    EXPECT_EQ(linesWith("Failed to update archFileSubStoreInfo for chunk [500] copy [5] retryCount [0] SP RetCode [-1]"),
              1);
    EXPECT_EQ(chunkSize(), 0);
    EXPECT_TRUE(slept.empty());

    // A mapping the catalogue refuses at the commit of rows sent over two calls.
    sql("CREATE TRIGGER refuse BEFORE INSERT ON archChunkMapping WHEN NEW.archFileId = 30"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Pieces110 many;
    for (int i = 0; i < 21; ++i) many.add(10 + i, 10, 10);
    capture.clear();
    EXPECT_EQ(close(kClose110, request(many)), (ZKA_CloseChunkResp_t{0, 2}));
    EXPECT_EQ(linesWith("Failed to update archive files in chunk [500] copy [5] retryCount [0]: "), 1);
    EXPECT_EQ(chunkSize(), 0);
    EXPECT_EQ(count("archChunkMapping"), 0);
}

// Each lock time-out pauses 10 to 15 seconds, after the last attempt too; a
// close that never got through asks for no next chunk.
TEST_F(ChunkCloseTest, LockTimeOutsRunTheWholeCloseAgainUpToTheBound) {
    retryBound("3");
    Pieces110 pieces;
    pieces.add(10, 100, 100);
    g_result = 1025;
    replaceProcedure(kFileCursor, &answerResult);
    EXPECT_EQ(close(kClose110, request(pieces, 1)), (ZKA_CloseChunkResp_t{0, 2}));
    EXPECT_EQ(slept, (std::vector<uint64_t>(4, 12'777)));
    EXPECT_EQ(linesWith("Failed to update archive files in chunk [500] copy [5] retryCount ["), 4);
    EXPECT_EQ(linesWith("retryCount [3]"), 1);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM NBCounter"), 0);

    // A time-out that passes: the second attempt commits.
    slept.clear();
    replaceProcedure(kFileCursor, &recordFiles);
    faults::injectNext(faults::Point::Call, 1025, kFileCursor);
    EXPECT_EQ(close(kClose110, request(pieces)).status, 0);
    EXPECT_EQ(slept.size(), 1u);
    EXPECT_TRUE(capture.contains("Cmt Chnk[500] cop[5] vol[70] QD[2] retCnt [1]"));

    // A refusal that is not a lock time-out ends the close at once.
    slept.clear();
    g_result = 16;
    replaceProcedure(kFileCursor, &answerResult);
    EXPECT_EQ(close(kClose110, request(pieces)).status, 2);
    EXPECT_TRUE(slept.empty());
    // Nor is the procedure's own refusal, a negative result, tried again.
    g_result = -1;
    EXPECT_EQ(close(kClose110, request(pieces)).status, 2);
    EXPECT_TRUE(slept.empty());
    EXPECT_EQ(linesWith("Failed to update archive files in chunk [500] copy [5] retryCount [0] SP RetCode [-1]: \nSELECT 10,"),
              1);
}

// Ids too wide for their columns close nothing; a next chunk id that cannot
// be drawn fails the reply.
TEST_F(ChunkCloseTest, WideIdsOrAFailedNextIdDrawAnswerStatus2) {
    Pieces110 pieces;
    pieces.add(10, 100, 100);
    ZKA_CloseChunk110Req_t wide = request(pieces, 1);
    wide.volumeId = (1ull << 32) + 70;
    EXPECT_EQ(close(kClose110, wide), (ZKA_CloseChunkResp_t{0, 2}));
    EXPECT_EQ(linesWith("Invalid ids for chunk [500]: an id does not fit its column"), 1);
    EXPECT_EQ(chunkSize(), 0);
    EXPECT_EQ(count("archChunkMapping"), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM NBCounter"), 0);

    Pieces110 empty;
    empty.add(10, 0, 50);
    retryBound("1");
    sql("INSERT INTO NBCounter (id, name, next_h, next_l) VALUES (1, 'Chunk_Counter', -1, 5)");  // no id to give
    EXPECT_EQ(close(kClose110, request(empty, 1)), (ZKA_CloseChunkResp_t{0, 2}));
    EXPECT_EQ(linesWith("Failed to generate nextArchChunkID, chunk [500]."), 1);
}

// The chunk is read back under the request's deployment, where it was committed.
TEST_F(ChunkCloseTest, TheChunkIsReadBackUnderTheRequestsDeployment) {
    sql("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (500, 3, 70)");
    sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (10, 3, 5)");
    Pieces110 pieces;
    pieces.add(10, 100, 100);
    ZKA_CloseChunk110Req_t req = request(pieces);
    req.quadrelId = 3;
    EXPECT_EQ(close(kClose110, req).status, 0);
    EXPECT_EQ(catalog.scalar("SELECT physicalSize FROM archChunk WHERE id = 500 AND quadrelId = 3"), 100);
    EXPECT_EQ(chunkSize(), 0);  // the local deployment's chunk 500 is another chunk
    EXPECT_TRUE(capture.contains("Cmt Chnk[500] cop[5] vol[70] QD[3] retCnt [0]"));
    // A request that names no deployment closes this catalogue's own chunk and reads it back there.
    req.quadrelId = 0;
    EXPECT_EQ(close(kClose110, req).status, 0);
    EXPECT_EQ(chunkSize(), 100);
}

TEST_F(ChunkCloseTest, AChunkThatDoesNotReadBackCommittedFails) {
    g_result = 0;
    replaceProcedure(kFileCursor, &answerResult);  // takes the rows but commits nothing
    Pieces110 pieces;
    pieces.add(10, 100, 100);
    EXPECT_EQ(close(kClose110, request(pieces, 1)), (ZKA_CloseChunkResp_t{0, 2}));
    EXPECT_EQ(linesWith("Chunk Commit failed for archChunkId [500] QuadrelId [2]: but did not receive any error"), 1);
    ZKA_CloseChunk110Req_t req = request(pieces);
    req.archChunkId = 777;  // never registered: no row at all
    EXPECT_EQ(close(kClose110, req).status, 2);
    EXPECT_EQ(linesWith("Error retrieving record for archChunkId [777] QuadrelId [2]: ["), 1);
}

class HardwareKeyTest : public ChunkCloseTest {
protected:
    void SetUp() override {
        ChunkCloseTest::SetUp();
        sql("INSERT INTO APP_Client (id, name, net_hostname, client_password) VALUES (8, 'ma8', 'ma8.example.com', '" +
            zk::test::KeyFiles::stored("net-secret") + "')");
    }
    zk::test::KeyFiles keyFiles{catalog};
    // A key of size bytes as a media agent sends it, and its stored form.
    static std::string transferKey(size_t size, std::string& storedForm) {
        storedForm = Zkc::wrapKeyToHex(Zkc::getRand(size), false);
        char transfer[1024];
        EXPECT_EQ(AMEncryption::DbKeyToEncryptedKey("net-secret", storedForm.c_str(), transfer, sizeof(transfer)), 0);
        return transfer;
    }
};

TEST_F(HardwareKeyTest, TheKeyIsStoredInItsCatalogueFormOrTheCloseRefused) {
    std::string stored, tooLong;
    std::string key = transferKey(16, stored);
    std::string longKey = transferKey(64, tooLong);
    ASSERT_LT(stored.size(), 115u);
    ASSERT_GE(tooLong.size(), 128u);
    std::string none;  // an agent without a hardware key sends an empty text
    std::string atTheEdge;  // 128 characters: no room left for the terminator
    std::string edgeKey = transferKey(48, atTheEdge);
    ASSERT_EQ(atTheEdge.size(), 128u);
    char host[] = "ma8.example.com", empty[] = "", unknown[] = "nobody.example.com";
    struct Case {
        std::string* key;
        char* host;
        int64_t status;
        const char* line;
    } cases[] = {
        {&none, nullptr, 0, "Cmt Chnk[500]"},
        {&key, empty, 33, "NULL or empty MA network host name passed."},
        {&key, nullptr, 33, "NULL or empty MA network host name passed."},
        {&key, unknown, 2, "Failed to retrieve network password for client nobody.example.com."},
        {&longKey, host, 2, "Failed to store hwEncKey. Chunk[500]"},
        {&edgeKey, host, 2, "Failed to store hwEncKey. Chunk[500]"},
        {&key, host, 0, "Cmt Chnk[500]"},
    };
    Pieces110 pieces;
    pieces.add(10, 100, 100);
    for (const Case& c : cases) {
        capture.clear();
        ZKA_CloseChunk110Req_t req = request(pieces);
        req.hwEncKey = c.key->data();
        req.mediaAgentHostName = c.host;
        if (c.status != 0) faults::injectNext(faults::Point::Start, 2011);  // no transaction may start
        EXPECT_EQ(close(kClose110, req).status, c.status) << c.line;
        EXPECT_EQ(linesWith(c.line), 1) << c.line;
        if (c.status != 0) {
            EXPECT_EQ(faults::take(faults::Point::Start), 2011) << c.line;
        }
    }
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunk WHERE id = 500 AND hwEncKey = '" + stored + "'"), 1);

    // Without a key the host name is not needed.
    Pieces110 plain;
    plain.add(11, 100, 100);
    EXPECT_EQ(close(kClose110, request(plain)).status, 0);
}

// The earlier versions check no tokens, keep no uncompressed size (the
// copy's sum takes nothing from their -1) and draw a fresh next id for mode 2,
// never a committed chunk; version 100 records sub-stores, version 80 none.
TEST_F(ChunkCloseTest, EarlierVersionsCommitWholeRowsWithoutTokensOrUncompressedSizes) {
    CloseChunkSubStoreMsg_t subStore{99, 3, 4, 2};  // a sub-store the catalogue does not know yet
    CloseChunkArchFile100Msg_t pieces[2];
    pieces[0].archFileId = 10;
    pieces[0].physicalOffset = 5;
    pieces[0].logicalOffset = 6;
    pieces[0].physicalSize = 100;
    pieces[0].logicalSize = 150;
    pieces[0].flags = 0x4000 | 0x10;
    pieces[1].archFileId = 11;
    pieces[1].physicalSize = 200;
    pieces[1].logicalSize = 250;
    for (auto& p : pieces) {
        p.subStoreCount = 1;
        p.subStores = &subStore;
    }
    ZKA_CloseChunk100Req_t req100;
    req100.jobId = 31;
    req100.quadrelId = 2;
    req100.archCopyId = 5;
    req100.archChunkId = 500;
    req100.volumeId = 70;
    req100.fileMarkerNo = 3;
    req100.version = 4;
    req100.writeTime = 1234;
    req100.flags = 8;
    req100.archFileCount = 2;
    req100.archFiles = pieces;
    EXPECT_EQ(close(kClose100, req100), (ZKA_CloseChunkResp_t{0, 129}));

    sql("INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, quadrelId) VALUES (60, 99, 2)");
    req100.nextChunkIdMode = 2;
    EXPECT_EQ(close(kClose100, req100), (ZKA_CloseChunkResp_t{1, 0}));
    constexpr long long kNow = 1'700'000'000;
    EXPECT_EQ(numbers("SELECT id FROM archChunk ORDER BY id"), (Rows{{500}}));
    EXPECT_EQ(chunkRow(500), (Rows{{70, 3, kNow, 4, 300, 400, 1234, 8, kNow}}));
    EXPECT_EQ(mappingRows(5), (Rows{{500, 10, 2, 1, 5, 6, 100, 150, kNow, 2, -1},
                                    {500, 11, 2, 1, 0, 0, 200, 250, kNow, 2, -1}}));
    EXPECT_EQ(copyRows(5, "archFileId IN (10, 11)"),
              (Rows{{10, 1, 100, 150, 0, 0x54, kNow}, {11, 1, 200, 250, 0, 0x40, kNow}}));
    EXPECT_EQ(subStoreRows(), (Rows{{10, 2, 60, 99, 3, 4, 2}, {11, 2, 60, 99, 3, 4, 2}}));
    EXPECT_TRUE(capture.contains("Cmt Chnk[500] cop[5] vol[70] qD[2] retCnt[0]"));

    CloseChunkSiloVolumeMsg_t silo{100, 7000, 1};
    CloseChunkArchFile80Msg_t piece80;
    piece80.archFileId = 12;
    piece80.physicalOffset = 7;
    piece80.physicalSize = 100;
    piece80.logicalSize = 120;
    piece80.flags = 0x4000;
    piece80.siloVolumeCount = 1;
    piece80.siloVolumes = &silo;
    ZKA_CloseChunk80Req_t req80;
    std::memcpy(static_cast<void*>(&req80), &req100, sizeof(req80));
    req80.archChunkId = 501;
    req80.archFileCount = 1;
    req80.archFiles = &piece80;
    sql("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (501, 2, 70)");
    faults::injectNext(faults::Point::Start, 2011);
    EXPECT_EQ(close(kClose80, req80), (ZKA_CloseChunkResp_t{0, 2}));
    EXPECT_TRUE(capture.contains("Error starting transaction for archChunkId [501]: "));
    EXPECT_EQ(close(kClose80, req80), (ZKA_CloseChunkResp_t{2, 0}));
    EXPECT_EQ(numbers("SELECT id FROM archChunk ORDER BY id"), (Rows{{500}, {501}}));
    EXPECT_EQ(chunkRow(501), (Rows{{70, 3, kNow, 4, 100, 120, 1234, 8, kNow}}));
    EXPECT_EQ(mappingRows(5, "archChunkId = 501"), (Rows{{501, 12, 2, 1, 7, 0, 100, 120, kNow, 2, -1}}));
    EXPECT_EQ(copyRows(5, "archFileId = 12"), (Rows{{12, 1, 100, 120, 0, 0, kNow}}));
    EXPECT_EQ(siloRows(), (std::vector<SiloRow>{{12, 2, 100, 7000, 1}}));
    EXPECT_TRUE(capture.contains("Cmt Chnk[501] cop[5] vol[70] qDId [2] retCnt [0]"));
    EXPECT_EQ(g_subStoreCalls.size(), 4u);  // one call per piece, of the version-100 closes only
}

TEST_F(ChunkCloseTest, AnUnsentReplyIsLogged) {
    // The failed send is logged under the handler of the request's form.
    auto unsentUnder = [this](const std::string& tag) {
        int n = 0;
        for (const auto& line : capture.lines())
            n += line.tag == tag && line.text == "Error sending close chunk confirmation to client";
        return n;
    };
    Pieces110 pieces;
    ZKA_CloseChunk110Req_t req = request(pieces);
    req.archChunkId = 0;
    close(kClose110, req);  // a refusal that is sent reports no failed send
    EXPECT_FALSE(capture.contains("Error sending close chunk confirmation to client"));
    net.setFailSends(true);
    EXPECT_EQ(session.closeChunk(&req), 0x10000002);
    EXPECT_TRUE(capture.contains("Invalid chunk ID [0]"));
    EXPECT_EQ(unsentUnder("AMHX::closeChnk"), 1);
    ZKA_CloseChunk80Req_t req80;
    req80.quadrelId = 2;
    EXPECT_EQ(session.closeChunk(&req80), 0x10000002);
    EXPECT_EQ(unsentUnder("AMHX::closeChunk"), 1);
}

// The in-process close commits an empty chunk when asked not to validate; it
// is what makes a committed chunk ahead of its data.
TEST_F(ChunkCloseTest, TheInProcessCloseCommitsAnEmptyChunkAheadOfItsData) {
    Pieces110 pieces;
    pieces.add(10, 0, 0);
    ZKA_CloseChunk110Req_t req = request(pieces);
    ZKA_CloseChunkResp_t result{5, 5};
    EXPECT_EQ(hx.closeChunk(&req, result, true), 0);
    EXPECT_EQ(result, (ZKA_CloseChunkResp_t{0, 0}));
    EXPECT_EQ(count("archChunkMapping"), 0);

    const long long id = hx.getNextCommittedChunkId(31, 0, 8, "ma8", 10, 2, 70, 5);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(count("archChunk", "id = 1 AND quadrelId = 2 AND volumeId = 70 AND version = 3 AND physicalSize = 0"), 1);
    EXPECT_EQ(count("archChunkMapping", "archChunkId = 1 AND archFileId = 10 AND chunkNumber = 1"), 1);
    EXPECT_TRUE(capture.contains("Cmt Chnk[1] cop[5] vol[70] qD[2] retCnt [0]"));
    // A following committed chunk continues the archive file.
    EXPECT_EQ(hx.getNextCommittedChunkId(31, 1, 8, "ma8", 0, 0, 0, 0), 2);
    EXPECT_EQ(count("archChunkMapping", "archChunkId = 2 AND archFileId = 10 AND chunkNumber = 2"), 1);
}

TEST_F(ChunkCloseTest, TheInProcessCloseTakesRefusedTokensOfCloudClients) {
    sql("INSERT INTO APP_Client (id, name, status) VALUES (9, 'laptop', 268435456)");
    sql("INSERT INTO APP_Application (id, clientId) VALUES (90, 9)");
    sql("UPDATE archFile SET appId = 90 WHERE id = 10");
    Pieces110 pieces;
    char bad[] = "bad-token";
    auto& e = pieces.add(10, 100, 100);
    e.jobId = 31;
    e.token = bad;
    ZKA_CloseChunk110Req_t req = request(pieces);
    ZKA_CloseChunkResp_t result;
    EXPECT_EQ(hx.closeChunk(&req, result, true), 0);
    EXPECT_EQ(linesWith("Ignored Invalid token [*****] for the close chunk message for job [31] because this belongs to "
                        "cloud laptop."),
              1);
    EXPECT_EQ(count("archChunkMapping", "archFileId = 10"), 1);
    // A look-up of the client that fails shows no cloud client: the bad token is refused.
    sql("DELETE FROM archChunkMapping");
    faults::injectNext(faults::Point::Call, 2011, "archIsCloudLaptopClientAF");
    EXPECT_EQ(hx.closeChunk(&req, result, true), 142);
    EXPECT_EQ(faults::take(faults::Point::Call, "archIsCloudLaptopClientAF"), 0);
    EXPECT_EQ(count("archChunkMapping"), 0);
    // Such a piece sets no accepted mark: beside a refused one the close is refused.
    char other[] = "other-token";
    auto& refused = pieces.add(11, 100, 100);
    refused.jobId = 31;
    refused.token = other;
    req = request(pieces);
    sql("DELETE FROM archChunkMapping");
    EXPECT_EQ(hx.closeChunk(&req, result, true), 142);
    // Through the handler the cloud client's piece alone is refused.
    sql("DELETE FROM archChunkMapping");
    pieces.entries.pop_back();
    EXPECT_EQ(close(kClose110, request(pieces)).status, 142);
    EXPECT_EQ(count("archChunkMapping"), 0);
    // A file id too wide for its column names no cloud client's file, never file 10: its bad token is refused.
    Pieces110 wide;
    auto& w = wide.add((uint64_t{1} << 32) | 10, 100, 100);
    w.jobId = 31;
    w.token = bad;
    req = request(wide);
    EXPECT_EQ(hx.closeChunk(&req, result, true), 142);
    EXPECT_EQ(count("archChunkMapping"), 0);
    // Another status bit makes no cloud client, nor does the cloud client's archive file 10 of deployment 1.
    sql("INSERT INTO APP_Client (id, name, status) VALUES (7, 'desktop', 1);"
        "INSERT INTO APP_Application (id, clientId) VALUES (70, 7);"
        "UPDATE archFile SET appId = 70 WHERE id = 10;"
        "INSERT INTO archFile (id, quadrelId, jobId, appId) VALUES (10, 1, 31, 90)");
    req = request(pieces);
    EXPECT_EQ(hx.closeChunk(&req, result, true), 142);
    EXPECT_EQ(count("archChunkMapping"), 0);
}

// The piece's chunk number comes from the archive file's highest one; that
// read must stay a point look-up however many pieces the file already has,
// since it runs under the catalogue's write lock on every chunk a stream closes.
TEST_F(ChunkCloseTest, ThePiecesChunkNumberCostsTheSameForALongArchiveFile) {
    std::string mapping;
    for (const std::string& statement : procedureStatements(kFileCursor))
        if (statement.rfind("INSERT INTO archChunkMapping", 0) == 0) mapping = statement;
    ASSERT_FALSE(mapping.empty());
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
        " INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
        " SELECT 1000 + i, 10, 2, 5, i, 2 FROM n");
    sql("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
        " VALUES (1000, 11, 2, 5, 1, 2)");
    sqlite3* db = catalog.open();
    auto stepsFor = [&](long long archFileId) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, mapping.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        const long long values[] = {900, archFileId, 2, 5, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < sqlite3_bind_parameter_count(stmt); ++i) sqlite3_bind_int64(stmt, i + 1, values[i]);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        const int steps = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 0);
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return steps;
    };
    EXPECT_EQ(stepsFor(10), stepsFor(11));
    sqlite3_close(db);
}

// A chunk that its stream closes on a volume other than the one it was
// registered on is on the volume of the close: a restore reads it there.
TEST_F(ChunkCloseTest, AClosedChunkIsOnTheVolumeItWasClosedOn) {
    Pieces110 pieces;
    pieces.add(10, 10, 10);
    ZKA_CloseChunk110Req_t req = request(pieces);
    req.volumeId = 71;
    EXPECT_EQ(close(kClose110, req).status, 0);
    EXPECT_EQ(catalog.scalar("SELECT volumeId FROM archChunk WHERE id = 500 AND quadrelId = 2"), 71);
}

}  // namespace
