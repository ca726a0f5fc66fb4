// The media a restore reads for byte ranges of archive files and for a
// subclient's archive files between two times.
#include <map>
#include <string>
#include <vector>

#include "Db/Proc/getMediaListByAfileOffset.h"
#include "Db/Proc/getMediaListForAppIdByTime.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/settings/ZKGlobalParam.h"
#include "tests/service/afilequeries/RestoreMediaKit.h"

namespace {

using afilequeriestest::Piece;
using afilequeriestest::RestoreMediaTest;
using zk::db::DBRowValues;
using zk::db::DBValue;

// A bit that no range flag (0x100, 0x200) or medium flag (1, 2, 4) in these tests shares, so a
// combined value shows who set what: 0x141 is a range's 0x100, the caller's 0x40 and the medium's
// 0x1.
constexpr uint64_t kCallerFlag = 0x40;

// Builds one byte range of a file in deployment 2. A to offset of 0 stands for the end of the
// file, so the pair 0, 0 asks for the whole file.
TLocationInfo range(uint64_t archFileId, int64_t from, int64_t to, uint64_t flags = 0) {
    TLocationInfo r;
    r.flags = flags;
    r.archFileId = archFileId;
    r.fromOffset = from;
    r.toOffset = to;
    r.quadrelId = afilequeriestest::kQuadrel;
    return r;
}

// Media rows that a stand-in body yields, by the archive file id (or, for the
// by-time procedure, the subclient id) of the call.
std::map<long long, std::vector<DBRowValues>> g_rows;

// One result row as the procedures yield it, its columns told apart by position alone. The
// parameters are the values that the merging rules look at; the rest are constants. A negative
// mediaFlags leaves out the last column, as the rows for the range call do, while the rows for the
// by-time call give it.
DBRowValues mediaRow(long long mediaId, long long location, const char* exportLocation, long long subclientId,
                     long long policyId, long long mediaFlags = -1) {
    DBRowValues row = {DBValue(mediaId),  DBValue(std::string("U")), DBValue(std::string("BC")), DBValue(5LL),
                       DBValue(location), DBValue(std::string(exportLocation)), DBValue(0LL), DBValue(std::string()),
                       DBValue(7LL),      DBValue(std::string("Lib7")), DBValue(subclientId), DBValue(std::string("s")),
                       DBValue(1LL),      DBValue(101LL), DBValue(std::string("Primary")), DBValue(policyId),
                       DBValue(std::string("SP"))};
    if (mediaFlags >= 0) row.push_back(DBValue(mediaFlags));
    return row;
}

// Serves both procedures, whose keys sit at different places: with six inputs the key is the
// second, otherwise the first. A key without rows in g_rows yields nothing, and the call still
// succeeds.
int standInBody(zk::db::ProcCall& call) {
    const long long key = call.intInput(call.inputs().size() == 6 ? 1 : 0);
    for (const DBRowValues& row : g_rows[key]) call.yield(row);
    return 0;
}

// Feeds chosen rows to the calls in place of the catalogue's, so that the merging of rows into
// entries is tested apart from the SQL that finds them.
class MediaRulesTest : public RestoreMediaTest {
protected:
    // The procedure registry and g_rows outlive a test, so both are put back here; otherwise later
    // tests would read these rows instead of the catalogue.
    void TearDown() override {
        for (const auto& [name, body] : originals) zk::db::replaceProcedure(name, body);
        g_rows.clear();
    }
    void standIn(const char* name) { originals.emplace_back(name, zk::db::replaceProcedure(name, &standInBody)); }

    std::vector<std::pair<std::string, zk::db::ProcBody>> originals;
};

TEST_F(RestoreMediaTest, RangesFindTheMediaOfTheirBytesOnTheCopyOfThePrecedence) {
    subclient(500, 4, 1, "sub-a");
    // On copy 101 medium 1 holds bytes 0 to 99, medium 2 bytes 100 to 199, and medium 1 again an
    // empty piece at 200. Copy 102 holds all 200 bytes on medium 3.
    file(1, 500, 1, 1, 1000,
         {{1001, 11, 0, 100}, {1002, 12, 100, 100}, {1003, 13, 0, 200, 102}, {1004, 11, 200, 0}});
    struct Case {
        const char* what;
        uint64_t precedence;
        int64_t from, to;
        std::vector<uint64_t> media;
    };
    // Media come in the order of the pieces, a repeated medium once. The whole file meets media 1,
    // 2 and 1 and lists {1, 2}; from 150 to the end it meets the second piece and then the empty
    // one, hence {2, 1}. A range starting at 100 leaves out the piece that ends there.
    const Case cases[] = {
        {"whole file on the lowest copy", 0, 0, 0, {1, 2}},
        {"first bytes", 1, 0, 50, {1}},
        {"middle range", 1, 100, 150, {2}},
        {"to offset 0 reaches the end", 1, 150, 0, {2, 1}},
        {"an empty piece where the range starts", 1, 200, 0, {1}},
        {"second copy", 2, 0, 0, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TLocationInfo> ranges{range(1, c.from, c.to)};
        std::vector<TMediaInfo> list;
        // The result is the number of entries added, which for an empty starting list is its whole
        // length.
        EXPECT_EQ(hx.getMediaListByAfileOffset(c.precedence, &ranges, &list, kCallerFlag, 0),
                  static_cast<int>(c.media.size()));
        EXPECT_EQ(mediaIds(list), c.media);
    }

    // The range's 0x100 and the caller's 0x40 both reach the entries as 0x140; medium 2, at
    // location 1, adds 0x1.
    std::vector<TLocationInfo> ranges{range(1, 0, 0, 0x100)};
    std::vector<TMediaInfo> list;
    ASSERT_EQ(hx.getMediaListByAfileOffset(1, &ranges, &list, kCallerFlag, 0), 2);
    // Medium 2 is outside its library; the catalogue keeps no unique id,
    // export location or container of a medium.
    EXPECT_EQ(wholeEntries(list),
              (std::vector<std::string>{"1|140|5|0||BC1||Lib7|500|sub-a|0||10|SP-A|1|101|Primary",
                                        "2|141|5|0||BC2|||500|sub-a|0||10|SP-A|1|101|Primary"}));
}

TEST_F(MediaRulesTest, RangesMakeOneEntryPerMediumAndSubclient) {
    standIn("getMediaListByAfileOffset");
    // Four media that differ in location, 0 to 3. Locations 1 and 2 set flag 0x1, and location 1
    // also drops the export location, although its row names "vault". Location 3 does neither.
    g_rows[1] = {mediaRow(7, 0, "vault", 500, 10), mediaRow(8, 1, "vault", 500, 10), mediaRow(9, 2, "", 500, 10),
                 mediaRow(10, 3, "vault", 500, 10)};
    // Medium 7 of subclient 500 comes back under policy 20 and makes no new entry, since the
    // policy is not part of the key here. Under subclient 501 it does make one. Medium 11 meets
    // the entry already in the list.
    g_rows[2] = {mediaRow(7, 0, "", 500, 20), mediaRow(7, 0, "", 501, 10), mediaRow(11, 0, "", 500, 10)};
    // The list starts with an entry of the caller's, to show that the call appends to it and also
    // matches new rows against what it held before.
    std::vector<TMediaInfo> list(1);
    list[0].mediaId = 11;
    list[0].subclientId = 500;
    std::vector<TLocationInfo> ranges{range(1, 0, 0, 0x100), range(2, 0, 0, 0x200)};
    // Five entries are new; the caller's own entry for medium 11 is found again and not counted,
    // so the list holds six.
    EXPECT_EQ(hx.getMediaListByAfileOffset(1, &ranges, &list, kCallerFlag, 0), 5);
    EXPECT_EQ(mediaIds(list), (std::vector<uint64_t>{11, 7, 8, 9, 10, 7}));
    EXPECT_EQ(list[0].flags, kCallerFlag);  // found again: only the caller's flags join
    EXPECT_EQ(list[1].flags, 0x140u);       // the second range's flags do not join
    EXPECT_EQ(list[1].exportLocation, "vault");
    EXPECT_EQ(list[2].flags, 0x141u);
    EXPECT_EQ(list[2].exportLocation, "");
    EXPECT_EQ(list[3].flags, 0x141u);
    EXPECT_EQ(list[4].flags, 0x140u);
    EXPECT_EQ(list[4].exportLocation, "vault");
    EXPECT_EQ(list[5].subclientId, 501u);
    EXPECT_EQ(list[5].flags, 0x240u);
}

// Each case holds a row that one condition alone keeps out: the copy read is
// the lowest valid one of the archive file in its own deployment (an aged copy
// only with aged data included), or the copy of a precedence above 0, and only
// that copy's pieces and their own chunks name media.
TEST_F(RestoreMediaTest, RangesReadTheLowestValidCopyOfTheFileInItsOwnDeployment) {
    subclient(500, 4, 1, "sub-a");
    // The statement's head, to which a case adds its rows. The deployment of the file and that of
    // the chunk are separate columns, so a file of deployment 2 can have a chunk in deployment 3,
    // as the last case does.
    const std::string pieceIn3 =
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, logicalOffset,"
        " logicalSize, chunkQuadrelId) VALUES ";
    // The SQL in "more" runs after the file and its pieces are in place, so it can change their
    // rows as well as add others. The last two fields default to no aged data and the lowest valid
    // copy.
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        std::string more;
        int64_t to;
        std::vector<uint64_t> media;
        int includeAged = 0;
        uint64_t precedence = 0;
    };
    const std::vector<Piece> onBothCopies{{1001, 11, 0, 100, 101}, {1002, 13, 0, 100, 102}};
    // 256 (0x100) is the copy flag that marks aged data.
    const char* agedLowest = "UPDATE archFileCopy SET flags = 256 WHERE archCopyId = 101";
    // The intruding rows point to a medium outside the expected list, so a condition that goes
    // missing shows in the result. For example, chunk 1001 of deployment 3 lies on volume 13:
    // matching chunks by id alone would add medium 3 to {1}. In the range from 0 to 100 the end is
    // exclusive, so the piece starting at 100 stays out. The last case expects {2, 1}, which an
    // order by medium id would turn round.
    const Case cases[] = {
        {"the lowest copy aged", onBothCopies, agedLowest, 0, {3}},
        {"the lowest copy aged, aged data included", onBothCopies, agedLowest, 0, {1}, 1},
        {"no copy of the precedence", {{1002, 13, 0, 100, 102}}, "", 0, {}, 0, 1},
        {"the lowest copy of another archive file", {{1002, 13, 0, 100, 102}},
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (2, 2, 101, 1)", 0, {3}},
        {"the lowest copy invalid", {{1001, 11, 0, 100, 101}, {1002, 13, 0, 100, 102}},
         "UPDATE archFileCopy SET isValid = 0 WHERE archCopyId = 101", 0, {3}},
        {"a lower copy of another deployment's file of the same id", {{1002, 13, 0, 100, 102}},
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1, 3, 101, 1), (1, 3, 102, 1);"
         "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (1003, 3, 11), (1005, 3, 11);" +
             pieceIn3 + "(1003, 1, 3, 101, 1, 0, 100, 3), (1005, 1, 3, 102, 1, 0, 100, 3)",
         0, {3}},
        {"a chunk of the same id in another deployment", {{1001, 11, 0, 100}},
         "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (1001, 3, 13)", 0, {1}},
        {"another deployment's archive file of the same id", {{1001, 11, 0, 100}},
         "INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
         " (1, 3, 'f1-3', 10, 500, 1, 1000, 1, 1);"
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1, 3, 101, 1);"
         "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (1004, 3, 13);" +
             pieceIn3 + "(1004, 1, 3, 101, 1, 0, 100, 3)",
         0, {1}},
        {"a range up to where the next piece starts", {{1001, 11, 0, 100}, {1002, 12, 100, 100}}, "", 100, {1}},
        {"chunks of one id in deployment order", {{1001, 12, 0, 100}},
         "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (1001, 3, 11);" + pieceIn3 +
             "(1001, 1, 2, 101, 2, 100, 100, 3)",
         0, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases reuse file 1 and the same chunk ids, and file() ignores copies and chunks that
        // already exist. Without this wipe, a copy made aged or invalid by one case would carry
        // over into the next.
        sql("DELETE FROM archFile; DELETE FROM archFileCopy; DELETE FROM archChunk; DELETE FROM archChunkMapping");
        file(1, 500, 1, 1, 1000, c.pieces);
        if (!c.more.empty()) sql(c.more);
        // Set in every case, zero included, so that the one case with aged data does not switch it
        // on for those after it.
        ZKGlobalParam::set("ShowAgedDataOption", c.includeAged);
        std::vector<TLocationInfo> ranges{range(1, 0, c.to)};
        std::vector<TMediaInfo> list;
        // A range without any medium is an error, -2, and not a count of 0.
        EXPECT_EQ(hx.getMediaListByAfileOffset(c.precedence, &ranges, &list, kCallerFlag, 0),
                  c.media.empty() ? -2 : static_cast<int>(c.media.size()));
        EXPECT_EQ(mediaIds(list), c.media);
    }
}

TEST_F(RestoreMediaTest, RangeFailuresKeepTheEntriesOfEarlierRanges) {
    subclient(500, 4, 1, "sub-a");
    file(1, 500, 1, 1, 1000, {{1001, 11, 0, 100}});
    file(2, 500, 1, 1, 1000, {{1002, 12, 0, 100}});
    // File 3 exists but has no pieces, and so no copy either; a range of it finds no medium.
    file(3, 500, 1, 1, 1000, {});
    struct Case {
        const char* what;
        std::vector<TLocationInfo> ranges;
        bool fetchFault;  // the procedure fails
        int result;
        std::vector<uint64_t> media;
        const char* line;
    };
    // Processing stops at the first range that fails. In "no medium" the range of file 2 comes
    // after the failing one, so its medium 2 is missing from the list, while medium 1 of the first
    // range stays. The offsets 10 to 5 are refused because 5 is a real end; a to offset of 0 would
    // have meant the end of the file.
    const Case cases[] = {
        {"no ranges", {}, false, 0, {}, nullptr},
        {"from beyond to", {range(1, 0, 0), range(2, 10, 5)}, false, -1, {1},
         "Invalid offsets in ArMgrHX::getMediaListByAfileOffset() for archFile [2] copyPrec [0] APP_Quadrel [2] "
         "offset [10, 5]"},
        {"no medium", {range(1, 0, 0), range(3, 0, 0), range(2, 0, 0)}, false, -2, {1},
         "Media was not fount in ArMgrHX::getMediaListByAfileOffset() for archFile [3]"},
        {"fetch fails", {range(1, 0, 0)}, true, -1, {},
         "Error in ArMgrHX::getMediaListByAfileOffset() for archFile [1] copyPrec [0] APP_Quadrel [2] offset [0, "
         "0]: 2011"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the lines of the case before, so that a match can come from this call alone.
        capture.clear();
        auto ranges = c.ranges;
        std::vector<TMediaInfo> list;
        if (c.fetchFault) zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "getMediaListByAfileOffset");
        EXPECT_EQ(hx.getMediaListByAfileOffset(0, &ranges, &list, 0, 0), c.result);
        EXPECT_EQ(mediaIds(list), c.media);
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line));
        }
    }
    std::vector<TMediaInfo> list;
    std::vector<TLocationInfo> ranges;
    // The range list is empty, which by itself gives 0, as the first case shows; the -1 is
    // therefore due to the null pointer.
    EXPECT_EQ(hx.getMediaListByAfileOffset(0, nullptr, &list, 0, 0), -1);
    EXPECT_EQ(hx.getMediaListByAfileOffset(0, &ranges, nullptr, 0, 0), -1);
    EXPECT_TRUE(capture.contains("Error in ArMgrHX::getMediaListByAfileOffset(): An input pointer is NULL"));
}

TEST_F(RestoreMediaTest, ByTimeTakesTheFilesBetweenBothTimesIncluded) {
    subclient(500, 4, 1, "sub-a");
    // Files 1 and 4 lie one second outside the span from 1000 to 2000, files 2 and 3 exactly on
    // its ends, and the aged file 5 within it.
    file(1, 500, 1, 1, 999, {{1001, 11, 0, 100}});
    file(2, 500, 1, 1, 1000, {{1002, 12, 0, 100}});
    file(3, 500, 2, 1, 2000, {{1003, 13, 0, 100}});
    file(4, 500, 2, 1, 2001, {{1004, 11, 0, 100}});
    file(5, 500, 2, 1, 1500, {{1005, 11, 0, 100}});
    sql("UPDATE archFileCopy SET flags = 256 WHERE archFileId = 5");  // aged
    struct Case {
        const char* what;
        int includeAged;
        std::vector<uint64_t> media;
    };
    file(6, 501, 2, 1, 1500, {{1006, 13, 0, 100}});  // another subclient's
    // Entries follow the files' times: file 2 at 1000 (medium 2), file 5 at 1500 (medium 1), file
    // 3 at 2000 (medium 3). With aged copies included this gives {2, 1, 3}, with file 5 in the
    // middle.
    const Case cases[] = {
        {"aged copies left out", 0, {2, 3}},
        {"aged copies included", 1, {2, 1, 3}},
        {"the deployment's option (not set)", -1, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TMediaInfo> list;
        EXPECT_EQ(hx.getMediaListForAppIdByTime(0, 500, 1000, 2000, c.includeAged, &list, kCallerFlag),
                  static_cast<int>(c.media.size()));
        EXPECT_EQ(mediaIds(list), c.media);
        // Masked, because medium 2 also carries 0x1 for lying outside its library.
        for (const TMediaInfo& entry : list) EXPECT_EQ(entry.flags & kCallerFlag, kCallerFlag);
    }
    // With subclient 501 now in the catalogue, its file 6 cannot be missing merely because its
    // subclient has no row; the entries below must still all belong to 500.
    subclient(501, 4, 1, "sub-b");
    std::vector<TMediaInfo> named;
    ASSERT_EQ(hx.getMediaListForAppIdByTime(0, 500, 1000, 2000, 1, &named, 0), 3);
    // Media 2 and 3 lie in no library, 2 outside it.
    EXPECT_EQ(wholeEntries(named), (std::vector<std::string>{"2|1|5|0||BC2|||500|sub-a|0||10|SP-A|1|101|Primary",
                                                             "1|0|5|0||BC1||Lib7|500|sub-a|0||10|SP-A|1|101|Primary",
                                                             "3|0|6|0||BC3|||500|sub-a|0||10|SP-A|1|101|Primary"}));

    // A subclient too wide for its input is never subclient 500.
    std::vector<TMediaInfo> none;
    // The low 32 bits of this id are 500, so cutting it to 32 bits would find subclient 500's
    // three media. The call gives 0 entries and no error.
    EXPECT_EQ(hx.getMediaListForAppIdByTime(0, 500 + (1ull << 32), 1000, 2000, 1, &none, 0), 0);
    EXPECT_TRUE(none.empty());

    injectFetchFault();
    std::vector<TMediaInfo> list;
    // The same search succeeded above; with the fault it returns -1, and the logged line ends in
    // the injected code 2011.
    EXPECT_EQ(hx.getMediaListForAppIdByTime(0, 500, 1000, 2000, 0, &list, 0), -1);
    EXPECT_TRUE(capture.contains(
        "Failed to retrieve media list for copyPrec [0] appId [500] fromTime [1000] toTime [2000] Error: 2011"));
    EXPECT_EQ(hx.getMediaListForAppIdByTime(0, 500, 1000, 2000, 0, nullptr, 0), -1);
    EXPECT_TRUE(capture.contains("Input pointer *pMediaList should not be NULL"));
}

// The media that a by-time call names, in the order the calls make them, for
// file 1 of subclient 500 at time 1000 and what each case adds: each case holds
// a row that one condition of the copy read, or one term of the order, decides.
TEST_F(RestoreMediaTest, ByTimeReadsTheCopyOfThePrecedenceOnlyThroughItsOwnPiecesInFileAndChunkOrder) {
    subclient(500, 4, 1, "sub-a");
    // An archive file of subclient 500 at time 1000 with one piece on copy 101.
    auto fileIn = [](int id, int quadrel, int chunk, int volume) {
        // Builds the SQL without running it, so that a case can hold it until its tables have been
        // wiped. file() cannot serve here, as it writes to deployment 2 alone.
        const std::string q = std::to_string(quadrel), key = std::to_string(id) + ", " + q;
        return "INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
               " (" + key + ", 'x', 10, 500, 1, 1000, 1, 1);"
               "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (" + key + ", 101, 1);"
               "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (" + std::to_string(chunk) + ", " + q + ", " +
               std::to_string(volume) + ");"
               "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber,"
               " logicalOffset, logicalSize, chunkQuadrelId) VALUES (" + std::to_string(chunk) + ", " + key +
               ", 101, 1, 0, 100, " + q + ")";
    };
    const std::vector<Piece> onBothCopies{{1001, 11, 0, 100, 101}, {1002, 13, 0, 100, 102}};
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        std::string more;
        int precedence;
        std::vector<uint64_t> media;
    };
    // Where the order matters, the row expected first lies on medium 2 and the other on medium 1,
    // so {2, 1} cannot come from sorting by medium. In "pieces in chunk order" file() numbers
    // chunk 1002 as piece 1 and chunk 1001 as piece 2, yet 1001's medium comes first: the piece
    // number does not decide. Unlike the range call, this one also takes deployment 3's file 1,
    // since it too belongs to subclient 500.
    const Case cases[] = {
        {"the lowest valid copy", onBothCopies, "", 0, {1}},
        {"the copy of the precedence", onBothCopies, "", 2, {3}},
        {"no copy of the precedence", {{1002, 13, 0, 100, 102}}, "", 1, {}},
        {"the lowest copy invalid", onBothCopies, "UPDATE archFileCopy SET isValid = 0 WHERE archCopyId = 101", 0,
         {3}},
        {"a lower copy of another deployment's file of the same id", {{1002, 13, 0, 100, 102}},
         "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1, 3, 101, 1), (1, 3, 102, 1);"
         "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (1005, 3, 11), (1006, 3, 12);"
         "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, logicalOffset,"
         " logicalSize, chunkQuadrelId) VALUES (1005, 1, 3, 101, 1, 0, 100, 3), (1006, 1, 3, 102, 1, 0, 100, 3)",
         0, {3}},
        {"a chunk of the same id in another deployment", {{1001, 11, 0, 100}},
         "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (1001, 3, 13)", 0, {1}},
        {"files of one time in id order", {{1001, 12, 0, 100}}, fileIn(2, 2, 1003, 11), 0, {2, 1}},
        {"a file of the same id in deployment order", {{1001, 12, 0, 100}}, fileIn(1, 3, 1004, 11), 0, {2, 1}},
        {"pieces in chunk order", {{1002, 11, 100, 100}, {1001, 12, 0, 100}}, "", 0, {2, 1}},
        {"chunks of one id in deployment order", {{1001, 12, 0, 100}},
         "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (1001, 3, 11);"
         "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, logicalOffset,"
         " logicalSize, chunkQuadrelId) VALUES (1001, 1, 2, 101, 2, 100, 100, 3)",
         0, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sql("DELETE FROM archFile; DELETE FROM archFileCopy; DELETE FROM archChunk; DELETE FROM archChunkMapping");
        file(1, 500, 1, 1, 1000, c.pieces);
        if (!c.more.empty()) sql(c.more);
        std::vector<TMediaInfo> list;
        // Both times are 1000, the files' own time, and both ends are included. A search that
        // finds nothing gives 0 here, where the range call gives -2.
        EXPECT_EQ(hx.getMediaListForAppIdByTime(c.precedence, 500, 1000, 1000, 0, &list, 0),
                  static_cast<int>(c.media.size()));
        EXPECT_EQ(mediaIds(list), c.media);
    }
}

TEST_F(MediaRulesTest, ByTimeMakesOneEntryPerMediumSubclientAndPolicy) {
    standIn("getMediaListForAppIdByTime");
    // Medium 7 comes three times: under policy 10, under policy 20, and under policy 10 again with
    // media flags 4. Here the policy is part of the key, so these make two entries. Medium 8
    // repeats with the same flags and makes one.
    g_rows[500] = {mediaRow(7, 0, "", 500, 10, 0), mediaRow(7, 0, "", 500, 20, 0), mediaRow(7, 0, "", 500, 10, 4),
                   mediaRow(8, 0, "", 500, 10, 2), mediaRow(8, 0, "", 500, 10, 2)};
    std::vector<TMediaInfo> list;
    EXPECT_EQ(hx.getMediaListForAppIdByTime(0, 500, 0, 100, 0, &list, kCallerFlag), 3);
    EXPECT_EQ(mediaIds(list), (std::vector<uint64_t>{7, 7, 8}));
    // The first row's media flags are 0, which counts as none given, so the entry starts with the
    // caller's 0x40; the repeat then adds 4, giving 0x44.
    EXPECT_EQ(list[0].flags, kCallerFlag | 4);  // a repeat with other media flags joins them
    EXPECT_EQ(list[1].storagePolicyId, 20u);
    EXPECT_EQ(list[1].flags, kCallerFlag);
    EXPECT_EQ(list[2].flags, 2u);  // media flags, when given, replace the caller's
}

}  // namespace
