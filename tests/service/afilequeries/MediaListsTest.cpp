// The media and volume lists on a small catalogue; the batching of byte ranges
// and the numbering within media groups on stand-in procedures that record
// their calls.
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/afilequeries/MediaListRecords.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

using zk::db::DBRowValues;
using zk::db::ProcCall;

// Policy 10 "SP" with copies 101 "Primary" and 102. Job 1 wrote archive file 5
// (bytes 0-4095 in chunk 10 on volume 70, 4096-8191 in chunk 11 on volume 71),
// job 2 file 6 (bytes 0-99 in chunk 12 on volume 72), all on copy 101. Volumes
// 70 and 71 lie on media 80 and 81 of media group 90 (stream 1 of copy 101),
// volume 72 on medium 82 of group 91 (stream 2). Medium 80 (type 7, location
// 4) is in library 3.
class MediaListsTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        // File 5 is on stream 1 and file 6 on stream 2 of copy 101, matching the media groups 90
        // and 91 that archStream gives those streams. Only medium 80 gets a row in
        // MMMediaLocation, so media 81 and 82 show what the lists give for a medium without a
        // library: id 0 and an empty name. The tests spell out these ids, so a changed row here
        // changes expected values in many of them.
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'SP', 101);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (101, 10, 1, 'Primary'), (102, 10, 2, 'S');"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) VALUES"
            " (5, 'a', 2, 10, 500, 1, 1, 1), (6, 'b', 2, 10, 500, 1, 2, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES"
            " (5, 2, 101, 1, 1), (6, 2, 101, 1, 2);"
            "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (10, 2, 70), (11, 2, 71), (12, 2, 72);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber,"
            " physicalOffset, physicalSize, chunkQuadrelId) VALUES (10, 5, 2, 101, 1, 0, 4096, 2),"
            " (11, 5, 2, 101, 2, 4096, 4096, 2), (12, 6, 2, 101, 1, 0, 100, 2);"
            "INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId, MediaLocation) VALUES (80, 'B80', 7, 4),"
            " (81, 'B81', 7, 0), (82, 'B82', 7, 0);"
            "INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId) VALUES (70, 'V70', 80, 90),"
            " (71, 'V71', 81, 90), (72, 'V72', 82, 91);"
            "INSERT INTO MMMediaLocation (MediaId, LibraryId) VALUES (80, 3);"
            "INSERT INTO MMLibrary (LibraryId, AliasName) VALUES (3, 'Lib3');"
            "INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES (10, 101, 1, 90),"
            " (10, 101, 2, 91);");
    }

    // Rows that one condition each keeps out of the lists of archive file 5
    // (job 1): its copy on 102 (invalid) with a piece on medium 83, its copy on
    // 201 of policy 20 with a piece on medium 84; in deployment 3 the same
    // archive file of job 1 with valid copies on 101 and 102, a piece on
    // medium 85, and a chunk 10 on medium 85.
    void addRowsOfOtherCopiesAndDeployments() {
        // Chunk id 10 and file id 5 now exist in deployments 2 and 3 alike. A query that joins on
        // the id alone, without quadrelId, would bring in medium 85, which no expected list
        // contains. Media 83 and 84 hold the same bytes 0-4095 as medium 80, so only the copy, its
        // validity and its policy can tell them apart.
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (20, 'SP2', 201);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (201, 20, 1, 'P2');"
            "INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId) VALUES (83, 'B83', 7), (84, 'B84', 7), (85, 'B85', 7);"
            "INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId) VALUES (73, 'V73', 83, 92),"
            " (74, 'V74', 84, 93), (75, 'V75', 85, 94);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) VALUES"
            " (5, 'a3', 3, 10, 500, 1, 1, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES"
            " (5, 2, 102, 0, 1), (5, 2, 201, 1, 1), (5, 3, 101, 1, 1), (5, 3, 102, 1, 1);"
            "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (13, 2, 73), (14, 2, 74), (15, 3, 75),"
            " (10, 3, 75);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber,"
            " physicalOffset, physicalSize, chunkQuadrelId) VALUES (13, 5, 2, 102, 1, 0, 4096, 2),"
            " (14, 5, 2, 201, 1, 0, 4096, 2), (15, 5, 3, 101, 1, 0, 4096, 3);");
    }

    // Every column of a row, joined by "|".
    static std::string whole(const ArchFileMediaByOffsetCursor_t& r) {
        // The fields stand in the column order of the cursor's row, 18 in all, so one string
        // comparison covers the whole row. An empty text shows as two bars side by side: "80||B80"
        // is medium 80 with no unique id.
        return join({std::to_string(r.mediaId), r.uniqueId, r.barCode, std::to_string(r.mediaTypeId), r.mediaTypeName,
                     std::to_string(r.attributes), std::to_string(r.mediaLocation), r.mediaLocationString,
                     r.exportLocation, std::to_string(r.containerId), r.containerName, std::to_string(r.libraryId),
                     r.libraryName, std::to_string(r.copyId), r.copyName, std::to_string(r.copyPrecedence),
                     std::to_string(r.spId), r.spName});
    }
    // Joins all 35 columns in row order, the same positions that recordingMediaOfCopy fills. The
    // integer runs are looped over and the texts between them are pushed one at a time, so a field
    // added here has to go in at its column position for the expected strings to stay readable.
    static std::string whole(const MMS2GetMediaListByMediaGroup_t& m) {
        std::vector<std::string> columns{std::to_string(m.o_MediaId), m.o_UniqueId, m.o_Barcode,
                                         std::to_string(m.o_MediaTypeId)};
        for (int n : {m.o_CreationTime, m.o_NumberofReuses, m.o_LastRestoreTime, m.o_lastBackupTime, m.o_LibraryId})
            columns.push_back(std::to_string(n));
        columns.insert(columns.end(), {m.o_libraryName, std::to_string(m.o_SpareGroupId), m.o_spareGroupName,
                                       std::to_string(m.o_LastExportTime), std::to_string(m.o_MediaLocation),
                                       m.o_locationName, m.o_ExternalGUID});
        for (int n : {m.o_MediaFlags, m.o_IsOMLWritten, m.o_MediaStatusReason, m.o_ExportLocationID, m.o_SlotID,
                      m.o_DriveID, m.o_LastWriteLibraryId})
            columns.push_back(std::to_string(n));
        columns.push_back(m.o_lastWriteLibraryName);
        for (int n : {m.o_Attributes, m.o_guiAttributes, m.o_ContainerId, m.o_OverWriteJobId, m.o_OrigQDQuadrelId,
                      m.o_origQDMediaId, m.o_usageCounter, m.o_mediaGroupId, m.o_streamNumber, m.o_isAged,
                      m.o_isInMediaGroup})
            columns.push_back(std::to_string(n));
        return join(columns);
    }
    static std::string join(const std::vector<std::string>& columns) {
        std::string text;
        // The bar depends on the text gathered so far, not on the position, so an empty first
        // column would leave no bar behind. Both callers put the media id first, which is never
        // empty text.
        for (const std::string& c : columns) text += (text.empty() ? "" : "|") + c;
        return text;
    }

    // Keeps the order and any duplicates of the list, so the comparisons with it also check the
    // sorting and that no medium comes twice.
    static std::vector<int64_t> mediaIds(const GetMediaListByJobCopyRet_t& ret) {
        std::vector<int64_t> ids;
        for (const GetMediaListByJobCopyEl_t& el : ret.media) ids.push_back(el.mediaId);
        return ids;
    }
};

// ---- stand-in procedures that record their calls --------------------------

std::vector<DBRowValues> g_calls;
// StandIn empties g_calls but not this list, so a test that installs recordingMediaList sets the
// groups itself.
std::vector<long long> g_mediaGroups;  // the rows a stand-in media list gives, one per media group

int recordingOffsetCursor(ProcCall& call) {
    g_calls.push_back(call.inputs());
    // Input 2 is the flag of the last batch. Giving a row only then mimics a procedure that
    // gathers ranges over several calls and answers at the end: 41 ranges make three calls but one
    // row.
    if (call.intInput(2) != 0) {
        // Starts with 18 integer zeros and then turns the text columns into empty strings, so that
        // each column has the type its field is read as.
        DBRowValues row(18, 0LL);
        for (size_t text : {1, 2, 4, 7, 8, 10, 12, 14, 17}) row[text] = std::string();
        row[0] = 80LL;
        call.yield(std::move(row));
    }
    return 0;
}

// Gives one row for each entry of g_mediaGroups, with media ids counting up from 1. The rows
// differ only in media id and group, so the sequence numbers the caller works out can depend on
// nothing but the order of the groups.
int recordingMediaList(ProcCall& call) {
    g_calls.push_back(call.inputs());
    long long media = 1;
    for (long long group : g_mediaGroups) {
        DBRowValues row{10LL, std::string("SP"), 101LL, std::string("Primary"), 1LL, group, media++, std::string("U"),
                        std::string("B"), 3LL, 4LL, 1LL, 3LL, std::string("Lib3")};
        call.yield(std::move(row));
    }
    return 0;
}

int recordingMediaOfCopy(ProcCall& call) {
    g_calls.push_back(call.inputs());
    DBRowValues row(35, 0LL);
    for (size_t text : {1, 2, 9, 11, 14, 15, 23}) row[text] = std::string();
    row[0] = 80LL;
    // Two different values, so that the test can tell which of the two columns ends up in which
    // field.
    row[24] = 5LL;  // attributes
    row[25] = 9LL;  // GUI attributes
    call.yield(std::move(row));
    return 0;
}

// Swaps a registered procedure for the length of a scope. Restoring in the destructor matters
// because a failed ASSERT returns from the test early, and the tests after it need the real
// procedure back.
class StandIn {
public:
    StandIn(const char* object, zk::db::ProcBody body) : m_object(object) {
        // Clears calls left by an earlier test, since the record is a global that outlives each
        // test.
        g_calls.clear();
        m_previous = zk::db::replaceProcedure(object, body);
    }
    ~StandIn() { zk::db::replaceProcedure(m_object, m_previous); }

private:
    // Only the pointer is kept and it is used again in the destructor, so the name must outlive
    // the object. The tests pass string literals.
    const char* m_object;
    zk::db::ProcBody m_previous;
};

// By default every range is bytes 0 to 10 of file 5 in deployment 2, which lies inside its first
// piece, on medium 80.
std::vector<ArchFileOffset_t> ranges(size_t count, int64_t from = 0, int64_t to = 10) {
    return std::vector<ArchFileOffset_t>(count, ArchFileOffset_t{5, 2, from, to});
}

// ---- media by byte range ----------------------------------------------------

TEST_F(MediaListsTest, RangesGoTwentyAStatementWithFirstAndLastFlags) {
    StandIn standIn("archFileMediaByOffsetCursor", &recordingOffsetCursor);
    struct Call {
        long long first, rows, last;
    };
    struct Case {
        size_t ranges;
        std::vector<Call> calls;
    };
    // Each call is given as first flag, number of ranges and last flag. With 21 ranges the first
    // statement takes 20 and is first but not last, and the second takes the remaining one and is
    // last but not first. A single batch carries both flags, and no ranges means no call at all.
    const Case cases[] = {
        {0, {}},
        {1, {{1, 1, 1}}},
        {20, {{1, 20, 1}}},
        {21, {{1, 20, 0}, {0, 1, 1}}},
        {41, {{1, 20, 0}, {0, 20, 0}, {0, 1, 1}}},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        GetMediaByAfileOffsetArgs_t args;
        args.selection = 101;
        args.includeAgedData = 1;
        args.ranges = ranges(c.ranges);
        GetMediaByAfileOffsetRet_t ret;
        EXPECT_EQ(hx.getMediaByAfileOffset(&args, &ret), 0) << c.ranges;
        ASSERT_EQ(g_calls.size(), c.calls.size()) << c.ranges;
        for (size_t i = 0; i < c.calls.size(); ++i) {
            // The ranges travel as one text of SELECTs, so their number is one more than the
            // number of separators: 20 ranges have 19. The search starts again one character past
            // the last hit so that it moves on.
            const std::string rows = zk::db::asText(g_calls[i][1]);
            size_t count = rows.empty() ? 0 : 1;
            for (size_t at = rows.find(" UNION ALL\n"); at != std::string::npos; at = rows.find(" UNION ALL\n", at + 1))
                ++count;
            EXPECT_EQ(zk::db::asInt64(g_calls[i][0]), c.calls[i].first) << c.ranges << " call " << i;
            EXPECT_EQ(count, static_cast<size_t>(c.calls[i].rows)) << c.ranges << " call " << i;
            EXPECT_EQ(zk::db::asInt64(g_calls[i][2]), c.calls[i].last) << c.ranges << " call " << i;
            // The copy and the aged-data choice go along with every batch, not just the first.
            EXPECT_EQ(zk::db::asInt64(g_calls[i][3]), 101) << c.ranges;
            EXPECT_EQ(zk::db::asInt64(g_calls[i][4]), 1) << c.ranges;
        }
        EXPECT_EQ(ret.media.size(), c.ranges == 0 ? 0u : 1u) << c.ranges;
    }
    std::vector<ArchFileOffset_t> two{{17, 2, 0, 4096}, {18, 2, 4096, 8192}};
    GetMediaByAfileOffsetArgs_t args;
    args.ranges = two;
    GetMediaByAfileOffsetRet_t ret;
    // The calls of the 41-range case are still recorded, and without this the check below would
    // read its first batch instead.
    g_calls.clear();
    ASSERT_EQ(hx.getMediaByAfileOffset(&args, &ret), 0);
    EXPECT_EQ(zk::db::asText(g_calls[0][1]), "SELECT 17,2,0,4096 UNION ALL\nSELECT 18,2,4096,8192");
}

TEST_F(MediaListsTest, ARangeEndingBeforeItsStartStopsBeforeItsBatch) {
    StandIn standIn("archFileMediaByOffsetCursor", &recordingOffsetCursor);
    GetMediaByAfileOffsetArgs_t args;
    args.ranges = ranges(30);
    // Index 24 falls in the second batch, indexes 20 to 29, so the first batch is already sent
    // when the bad range is found. Index 3 lies in that first batch, which shows that a range of
    // equal offsets does not stop it.
    args.ranges[24] = {9, 2, 100, 99};
    args.ranges[3] = {5, 2, 100, 100};  // equal offsets are a range
    GetMediaByAfileOffsetRet_t ret;
    EXPECT_EQ(hx.getMediaByAfileOffset(&args, &ret), -1);
    ASSERT_EQ(g_calls.size(), 1u);  // only the first batch went out
    EXPECT_TRUE(ret.media.empty());
    EXPECT_TRUE(capture.contains("fromOffset [100] > toOffset [99] for archFileId [9] quadrelId [2] is invalid"));
}

// With includeAgedData at -7 the value comes from ShowAgedDataOption and is stored in the caller's
// args. This happens before any batch is built, so it holds for an empty list of ranges too.
// getMediaListByJobCopy, by contrast, leaves its args as they were.
TEST_F(MediaListsTest, IncludeAgedDataFromTheOptionIsWrittenBackEvenWithoutRanges) {
    ZKGlobalParam::set("ShowAgedDataOption", 1);
    GetMediaByAfileOffsetArgs_t args;
    args.includeAgedData = -7;
    GetMediaByAfileOffsetRet_t ret;
    EXPECT_EQ(hx.getMediaByAfileOffset(&args, &ret), 0);
    EXPECT_EQ(args.includeAgedData, 1);
}

// Runs against the catalogue's own procedure. The cases follow one another without a reset, so
// ranges kept from an earlier call would show up as extra media: the second case would list 80
// beside 81.
TEST_F(MediaListsTest, MediaOfRangesAcrossBatchesOnOneConnection) {
    struct Case {
        const char* what;
        std::vector<ArchFileOffset_t> ranges;
        std::vector<int> media;
    };
    // Twenty equal ranges fill the first statement exactly, which pushes the next one into a
    // second. Medium 80 is still expected once, not twenty times.
    std::vector<ArchFileOffset_t> acrossBatches = ranges(20, 0, 10);  // medium 80 in the first statement
    acrossBatches.push_back({6, 2, 50, 50});                          // medium 82 in the last
    // Both ends of a range are inclusive. Bytes 0-4095 touch only the piece on medium 80, and
    // 4096-4096 only the one on 81, since the first piece ends at 4095. A range reaching 8191
    // takes in both.
    const Case cases[] = {
        {"the first piece", {{5, 2, 0, 4095}}, {80}},
        {"a range at a piece's start", {{5, 2, 4096, 4096}}, {81}},
        {"both pieces and another file", {{5, 2, 0, 8191}, {6, 2, 0, 0}}, {80, 81, 82}},
        {"ranges of two statements", acrossBatches, {80, 82}},
    };
    for (const Case& c : cases) {
        GetMediaByAfileOffsetArgs_t args;
        args.ranges = c.ranges;
        GetMediaByAfileOffsetRet_t ret;
        EXPECT_EQ(hx.getMediaByAfileOffset(&args, &ret), 0) << c.what;
        std::vector<int> media;
        for (const ArchFileMediaByOffsetCursor_t& row : ret.media) media.push_back(row.mediaId);
        EXPECT_EQ(media, c.media) << c.what;
    }
    GetMediaByAfileOffsetArgs_t args;
    args.ranges = {{5, 2, 0, 10}};
    GetMediaByAfileOffsetRet_t ret;
    ASSERT_EQ(hx.getMediaByAfileOffset(&args, &ret), 0);
    ASSERT_EQ(ret.media.size(), 1u);
    // The catalogue keeps no type names, location texts or containers of a medium.
    EXPECT_EQ(whole(ret.media[0]), "80||B80|7||0|4|||0||3|Lib3|101|Primary|1|10|SP");

    injectFetchFault();
    // ret still holds the row of the call above, so its length of 1 shows that the failed call
    // added nothing.
    EXPECT_EQ(hx.getMediaByAfileOffset(&args, &ret), 2);
    EXPECT_EQ(ret.media.size(), 1u);
    EXPECT_TRUE(capture.contains("DB error: "));
}

TEST_F(MediaListsTest, TheMediaOfARangeAreThoseOfItsOwnPiecesOnTheCopiesAskedFor) {
    addRowsOfOtherCopiesAndDeployments();
    // File 6's valid copy on 102 says nothing of file 5's there.
    sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (6, 2, 102, 1)");
    struct Case {
        const char* what;
        int32_t copy, includeAged;
        std::vector<int> media;
    };
    // Copies 101 and 201 both have copy number 1 in their policies, so media 80 and 84 come before
    // 83, which is on copy 102 with number 2. Copy 102 is invalid for file 5, so it counts only
    // with aged data included. Medium 85 belongs to deployment 3 and is in none of the lists.
    const Case cases[] = {
        {"valid copies, lowest copy number first", 0, 0, {80, 84}},
        {"aged copies too", 0, 1, {80, 84, 83}},
        {"one copy", 101, 1, {80}},
        {"the invalid copy", 102, 1, {83}},
        {"the invalid copy, valid ones only", 102, 0, {}},
    };
    for (const Case& c : cases) {
        GetMediaByAfileOffsetArgs_t args;
        args.selection = c.copy;
        args.includeAgedData = c.includeAged;
        args.ranges = {{5, 2, 0, 4095}};
        GetMediaByAfileOffsetRet_t ret;
        EXPECT_EQ(hx.getMediaByAfileOffset(&args, &ret), 0) << c.what;
        std::vector<int> media;
        for (const ArchFileMediaByOffsetCursor_t& row : ret.media) {
            media.push_back(row.mediaId);
            EXPECT_EQ(row.libraryId, row.mediaId == 80 ? 3 : 0) << row.mediaId;  // only 80 lies in a library
            EXPECT_EQ(row.attributes, 0);
            EXPECT_EQ(row.containerId, 0);
        }
        EXPECT_EQ(media, c.media) << c.what;
    }
}

// ---- media by job and copy, and for a restore --------------------------------

TEST_F(MediaListsTest, MediaOfJobsOnCopies) {
    struct Case {
        const char* what;
        std::string selection;
        int64_t job, copy, policy;
        std::vector<int64_t> media, seq;
    };
    // Media 80 and 81 share group 90 and are numbered 1 and 2, while 82 in group 91 starts again
    // at 1. The wide values have 101 or 1 in their low 32 bits: cut to 32 bits they would pass for
    // copy 101 or job 1 and list 80 and 81, so they must match nothing instead.
    const Case cases[] = {
        {"a job on a copy", "", 1, 101, 0, {80, 81}, {1, 2}},
        {"jobs of the text on the policy's copies", "1,2", 0, 0, 10, {80, 81, 82}, {1, 2, 1}},
        {"a copy the jobs did not write", "", 1, 102, 0, {}, {}},
        {"a copy too wide for its column", "", 1, (int64_t{1} << 32) | 101, 0, {}, {}},
        {"a job too wide for its column", "", (int64_t{1} << 32) | 1, 101, 0, {}, {}},
    };
    for (const Case& c : cases) {
        GetMediaListByJobCopyArgs_t args;
        // The jobs come either as text in selection or as one number in numbers[0], and the cases
        // use one or the other. numbers[2] is the copy and numbers[3] the policy, with 0 for not
        // given.
        args.selection = c.selection;
        args.numbers[0] = c.job;
        args.numbers[2] = c.copy;
        args.numbers[3] = c.policy;
        GetMediaListByJobCopyRet_t ret;
        EXPECT_EQ(hx.getMediaListByJobCopy(&args, &ret), 0) << c.what;
        EXPECT_EQ(mediaIds(ret), c.media) << c.what;
        std::vector<int64_t> seq;
        for (const GetMediaListByJobCopyEl_t& el : ret.media) seq.push_back(el.seqInMediaGroup);
        EXPECT_EQ(seq, c.seq) << c.what;
    }
    GetMediaListByJobCopyArgs_t args;
    args.numbers[0] = 1;
    args.numbers[2] = 101;
    GetMediaListByJobCopyRet_t ret;
    ASSERT_EQ(hx.getMediaListByJobCopy(&args, &ret), 0);
    const GetMediaListByJobCopyEl_t& el = ret.media.front();
    EXPECT_EQ(el.copyId, 101);
    EXPECT_EQ(el.mediaGroupId, 90);
    EXPECT_EQ(el.streamNumber, 1);
    EXPECT_EQ(el.barCode, "B80");
    EXPECT_EQ(el.policyName, "SP");
    EXPECT_EQ(el.copyName, "Primary");
    // The location is the library the medium lies in, id 3 and alias Lib3, while the type 4 below
    // comes from the medium's own MediaLocation.
    EXPECT_EQ(el.locationId, 3);
    EXPECT_EQ(el.location, "Lib3");
    EXPECT_EQ(el.locationType, 4);
    EXPECT_EQ(el.guiAttributes, 0) << "the catalogue keeps no attributes of a medium";
    // Medium 81 has no location.
    ASSERT_EQ(ret.media.back().mediaId, 81);
    EXPECT_EQ(ret.media.back().locationId, 0);
    EXPECT_EQ(ret.media.back().location, "");

    args.selection = "1);DROP TABLE archFile;--";  // read as data: not a list of numbers
    EXPECT_EQ(hx.getMediaListByJobCopy(&args, &ret), -1);
    // Files 5 and 6 are both still there, so no part of the text ran as a statement.
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFile"), 2);
}

TEST_F(MediaListsTest, TheMediaOfAJobAreThoseOfItsOwnFilesOnThePolicyAndCopyAskedFor) {
    addRowsOfOtherCopiesAndDeployments();
    struct Case {
        const char* what;
        int64_t copy, policy, includeAged;
        std::vector<int64_t> media;
    };
    // Job 1 wrote file 5, which is valid on copies 101 and 201, hence 80, 81 and 84. Policy 10
    // drops 84, as copy 201 belongs to policy 20. Aged data adds 83 from the invalid copy 102.
    // Medium 85 also comes from a job 1, but that of deployment 3, and must not appear.
    const Case cases[] = {
        {"every policy's valid copies", 0, 0, 0, {80, 81, 84}},
        {"the policy's valid copies", 0, 10, 0, {80, 81}},
        {"the policy's copies, aged too", 0, 10, 1, {80, 81, 83}},
        {"the invalid copy, aged too", 102, 0, 1, {83}},
        {"the invalid copy, valid ones only", 102, 0, 0, {}},
    };
    for (const Case& c : cases) {
        GetMediaListByJobCopyArgs_t args;
        args.selection = "1";  // neither a copy nor a policy needed then
        args.numbers[1] = 2;
        args.numbers[2] = c.copy;
        args.numbers[3] = c.policy;
        args.includeAgedData = c.includeAged;
        GetMediaListByJobCopyRet_t ret;
        EXPECT_EQ(hx.getMediaListByJobCopy(&args, &ret), 0) << c.what;
        EXPECT_EQ(mediaIds(ret), c.media) << c.what;
    }
}

TEST_F(MediaListsTest, MediaListInputsAndNumberingWithinRunsOfMediaGroups) {
    StandIn standIn("archViewMediaByJobCopy", &recordingMediaList);
    // The second run of group 5 is cut off from the first by group 7, which tells numbering by run
    // from numbering by group.
    g_mediaGroups = {5, 5, 7, 5};
    // Default arguments name no job, copy or policy and are refused before the procedure is
    // called, just as null pointers are.
    GetMediaListByJobCopyArgs_t invalid;
    GetMediaListByJobCopyRet_t ret;
    EXPECT_EQ(hx.getMediaListByJobCopy(&invalid, &ret), -1);
    EXPECT_EQ(hx.getMediaListByJobCopy(nullptr, &ret), -1);
    EXPECT_EQ(hx.getMediaListByJobCopy(&invalid, nullptr), -1);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(capture.contains("Invalid input parameters."));

    ZKGlobalParam::set("ShowAgedDataOption", 1);
    struct Case {
        int64_t given;
        long long passed;
    };
    // A given 0 is passed on although the option says 1, so only -1 asks for the option.
    // 0xFFFFFFFF is positive as a 64-bit number, but its low 32 bits are those of -1, and it is
    // treated the same way.
    for (const Case& c : {Case{-1, 1}, Case{0, 0}, Case{1, 1}, Case{0xFFFFFFFFLL, 1}}) {
        g_calls.clear();
        GetMediaListByJobCopyArgs_t args;
        args.selection = "7";
        args.numbers[1] = 2;
        args.includeAgedData = c.given;
        GetMediaListByJobCopyRet_t list;
        ASSERT_EQ(hx.getMediaListByJobCopy(&args, &list), 0);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(zk::db::asInt64(g_calls[0][1]), 2);
        EXPECT_EQ(zk::db::asInt64(g_calls[0][4]), c.passed) << c.given;
        // The value from the option goes only to the procedure, and the caller's argument stays as
        // given.
        EXPECT_EQ(args.includeAgedData, c.given);
        std::vector<int64_t> seq;
        for (const GetMediaListByJobCopyEl_t& el : list.media) seq.push_back(el.seqInMediaGroup);
        // The count starts again whenever the group differs from that of the row before. Groups 5,
        // 5, 7, 5 give 1, 2, 1, 1, where a count for each group as a whole would end in 3.
        EXPECT_EQ(seq, (std::vector<int64_t>{1, 2, 1, 1}));
    }
}

TEST_F(MediaListsTest, MediaForARestore) {
    GetMediaListByJobCopyRet_t ret;
    EXPECT_EQ(hx.getMediaListForRestoreJob("", &ret), -1);
    EXPECT_EQ(hx.getMediaListForRestoreJob("2", nullptr), -1);
    ret.media.push_back(GetMediaListByJobCopyEl_t{});  // entries on entry stay
    // The text names job 2 first, yet the media of job 1 come first, so the order is that of the
    // query and not of the text.
    ASSERT_EQ(hx.getMediaListForRestoreJob("2,1", &ret), 0);
    EXPECT_EQ(mediaIds(ret), (std::vector<int64_t>{0, 80, 81, 82}));

    injectFetchFault();
    EXPECT_EQ(hx.getMediaListForRestoreJob("2", &ret), 0);  // a failed read still answers 0
    EXPECT_EQ(ret.media.size(), 4u);
    EXPECT_TRUE(capture.contains("DB error: 2011 - "));

    GetMediaListByJobCopyArgs_t args;
    args.selection = "2";
    args.includeAgedData = 0;  // no read of the option to take the fault
    injectFetchFault();
    // The same kind of failed read that the restore call answers with 0 is reported as -1 here.
    EXPECT_EQ(hx.getMediaListByJobCopy(&args, &ret), -1);
}

// ---- media of a copy and its active volumes ------------------------------------

TEST_F(MediaListsTest, MediaOfAPolicyCopy) {
    // Another copy's stream on a group of medium 82.
    sql("INSERT INTO MMVolume (VolumeId, MediaId, MediaGroupId) VALUES (73, 82, 92);"
        "INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES (10, 102, 1, 92)");
    GetMediaListByAGCArgs_t args;
    args.copyId = 101;
    GetMediaListByAGCRet_t ret;
    ASSERT_EQ(hx.getMediaListByAGC(&args, &ret, 0), 0);
    std::vector<std::pair<int, int>> media;
    for (const MMS2GetMediaListByMediaGroup_t& row : ret.media) media.emplace_back(row.o_MediaId, row.o_streamNumber);
    // Medium 82 is now also in group 92, which is stream 1 of copy 102. It must come once, with
    // stream 2 of copy 101, so a pair of 82 and 1 would mean that the streams were not held to the
    // copy asked for.
    EXPECT_EQ(media, (std::vector<std::pair<int, int>>{{80, 1}, {81, 1}, {82, 2}}));
    // The media tables keep no times, counters, further ids or texts: all 0 or
    // empty; every medium listed is in its media group and none is aged.
    std::vector<std::string> rows;
    for (const MMS2GetMediaListByMediaGroup_t& m : ret.media) rows.push_back(whole(m));
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "80||B80|7|0|0|0|0|3|Lib3|0||0|4|||0|0|0|0|0|0|0||0|0|0|0|0|0|0|90|1|0|1",
                        "81||B81|7|0|0|0|0|0||0||0|0|||0|0|0|0|0|0|0||0|0|0|0|0|0|0|90|1|0|1",
                        "82||B82|7|0|0|0|0|0||0||0|0|||0|0|0|0|0|0|0||0|0|0|0|0|0|0|91|2|0|1"}));
    GetMediaListByAGCArgs_t wide;
    wide.copyId = (int64_t{1} << 32) | 101;  // too wide for its column: no media, never copy 101's
    GetMediaListByAGCRet_t none;
    EXPECT_EQ(hx.getMediaListByAGC(&wide, &none, 0), 0);
    EXPECT_TRUE(none.media.empty());

    injectFetchFault();
    EXPECT_EQ(hx.getMediaListByAGC(&args, &ret, 0), 2);
    EXPECT_TRUE(capture.contains("Error retrieving the media list for AGC [101]: ["));

    StandIn standIn("MMS2GetMediaListByMediaGroup", &recordingMediaOfCopy);
    GetMediaListByAGCRet_t listed;
    args.selection = 4;
    ASSERT_EQ(hx.getMediaListByAGC(&args, &listed, 6), 0);
    ASSERT_EQ(g_calls.size(), 1u);
    // The inputs after the leading 0 are the copy, the selection and the third argument of the
    // call, each with its own value so that a swap would show.
    EXPECT_EQ(g_calls[0], (DBRowValues{0LL, 101LL, 4LL, 6LL}));
    ASSERT_EQ(listed.media.size(), 1u);
    EXPECT_EQ(listed.media.front().o_Attributes, 9);
    EXPECT_EQ(listed.media.front().o_guiAttributes, 9);
}

TEST_F(MediaListsTest, ActiveVolumeOfEachMediaGroupOfACopy) {
    // Copy 103: groups 93 (volumes 11 and the newer 15), 94 (none), 95
    // (volume 12), 1 (volume 16), and a stream of no group (0, though volume 17
    // is of group 0). Copy 104: groups 96 and 97, then 98 whose volume does not
    // fit the volume record.
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (103, 10, 3, 'C'), (104, 10, 4, 'D');"
        "INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES (10, 103, 1, 93),"
        " (10, 103, 2, 94), (10, 103, 3, 95), (10, 104, 1, 96), (10, 104, 2, 97), (10, 104, 3, 98),"
        " (10, 103, 4, 1), (10, 103, 5, 0);"
        "INSERT INTO MMVolume (VolumeId, MediaId, MediaGroupId) VALUES (11, 80, 93), (15, 80, 93), (12, 80, 95),"
        " (13, 80, 96), (14, 80, 97), (8589934592, 80, 98), (16, 80, 1), (17, 80, 0);");
    struct Case {
        int64_t copy;
        int status;
        std::vector<uint64_t> volumes;
    };
    // For copy 103 the volumes follow the stream order: 15 for group 93, nothing for 94, 12 for
    // 95, then 16 for group 1, and the stream of group 0 is passed over. For copy 104 the call
    // fails at group 98, whose volume id 8589934592 is 2 to the 33rd, but keeps 13 and 14 found
    // before it. The wide copy id would be 103 if cut to 32 bits, and must find nothing.
    for (const Case& c : {Case{103, 0, {7, 15, 12, 16}}, Case{104, 2, {7, 13, 14}}, Case{102, 0, {7}},
                          Case{(int64_t{1} << 32) | 103, 0, {7}}}) {
        GetActiveVolListForCopyArgs_t args;
        args.copyId = c.copy;
        GetActiveVolListForCopyRet_t ret;
        // An entry present before the call shows that volumes are appended and that the list is
        // not cleared, not even on failure.
        ret.volumeIds.push_back(7);
        EXPECT_EQ(hx.getActiveVolListForCopy(&args, &ret), c.status) << c.copy;
        EXPECT_EQ(ret.volumeIds, c.volumes) << c.copy;
    }
    EXPECT_TRUE(capture.contains("Failed to get the active volume for media group [98]"));

    // Nor the volumes of its first media group without theirs.
    sql("ALTER TABLE MMVolume RENAME TO MMVolumeAside");
    // The volume table is taken away before archStream, because without the streams the call would
    // fail before it looked for a volume. Group 93 is the first of copy 103, so the error names it
    // and no volume is listed.
    GetActiveVolListForCopyArgs_t first;
    first.copyId = 103;
    GetActiveVolListForCopyRet_t noVolume;
    EXPECT_EQ(hx.getActiveVolListForCopy(&first, &noVolume), 2);
    EXPECT_TRUE(noVolume.volumeIds.empty());
    EXPECT_TRUE(capture.contains("Failed to get the active volume for media group [93]"));

    // The media groups of a copy cannot be read without their table.
    sql("DROP TABLE archStream");
    GetActiveVolListForCopyArgs_t unread;
    unread.copyId = 103;
    GetActiveVolListForCopyRet_t none;
    EXPECT_EQ(hx.getActiveVolListForCopy(&unread, &none), 2);
    EXPECT_TRUE(none.volumeIds.empty());
    EXPECT_TRUE(capture.contains("Error fetching Mediagroups for copy  [103]"));
}

}  // namespace
