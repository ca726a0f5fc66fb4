// The look-ups by archive file name and name pattern and the chunks of the
// named file's job, posted through the dispatcher on a small catalogue and read
// back (arrays included) from the network stand-in while the reply is sent.
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/archfiles/AfileByNameMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

// Holds a volume by value, the barcode as a std::string, so the copy outlives the reply's arrays,
// which are read only while the reply is sent. The defaulted operator== lets whole lists be
// compared in one check, order included.
struct Volume {
    uint64_t id, mediaId, mediaType;
    std::string barcode;
    bool operator==(const Volume&) const = default;
};

std::vector<Volume> volumesOf(const VolumeInfoMsg_t* volumes, uint32_t count) {
    std::vector<Volume> out;
    // With a count of 0 the pointer is never touched, so a reply whose volumes pointer is null
    // gives an empty list.
    for (uint32_t i = 0; i < count; ++i)
        out.push_back({volumes[i].volumeId, volumes[i].mediaId, volumes[i].mediaType, volumes[i].barcode});
    return out;
}

// Copy 101 of file 600 lies in chunks 300, 400 and 500 on volumes 70, 71 and 70, so volume 70
// appears once and comes first. The look-ups by name give the volume name V70 for media type 10001
// but the medium's barcode TAPE2 for type 5; the chunk reply differs on this point.
const std::vector<Volume> kVolumesOf600 = {{70, 1, 10001, "V70"}, {71, 2, 5, "TAPE2"}};

// A stand-in for the name procedure that keeps the inputs it was called with
// and answers with the rows set here.
struct NameCall {
    std::string name;
    // The numbers start at -1, a value no test expects, so an input that was never recorded cannot
    // pass for a 0 or a 1.
    long long includeAged = -1, firstOption = -1, secondOption = -1, flags = -1, copyPrecedence = -1;
};
// The replacement procedure is a plain function and carries no state of its own, so its inputs and
// rows live in these globals. TearDown empties g_rows but leaves g_call as it is; a test must run
// a look-up before it reads g_call.
NameCall g_call;
std::vector<zk::db::DBRowValues> g_rows;

// Builds a result row by position, so the order must stay that of the procedure's columns. The
// second value has two meanings: beside a real file id it is the job, beside id -1 it is the
// reason for a refusal. The fixed values describe file 600 on copy 101, matching the catalogue, so
// later reads of its volumes and chunks find real rows.
zk::db::DBRowValues nameRow(long long archFileId, long long reasonOrJob, long long offset = 0) {
    return {archFileId, reasonOrJob, 2LL, 500LL, 33LL, 1000LL, 10LL, 101LL, 3LL, 11LL, std::string("af600"), offset};
}

int recordingNameProc(zk::db::ProcCall& call) {
    // The braces fill NameCall in the order its fields are declared, not in the order of the
    // procedure's inputs; that is why input 4, the copy precedence, comes last. Moving a field in
    // the struct means moving its input here.
    g_call = {call.textInput(0), call.intInput(5), call.intInput(6), call.intInput(7), call.intInput(8),
              call.intInput(4)};
    for (const auto& row : g_rows) call.yield(row);
    return 0;
}

class ArchFileByNameTest : public commontest::CommonTest {
protected:
    // Chunk 500 is shared: file 600 takes bytes 0 to 29 and file 601 the 40 from offset 30, which
    // adds up to its physical size of 70. Volumes 71 and 72 sit on the same medium 2, so both are
    // expected with barcode TAPE2 and only the volume id tells them apart. Many expected values
    // below come straight from these rows, so a change here must be followed through the tests.
    void SetUp() override {
        CommonTest::SetUp();
        // Job 77 wrote archive files 600 (three chunks on copy 101, one on
        // copy 102) and 601 (its piece in chunk 500, shared with 600); job 78
        // wrote 620, which has no chunks. 'dup' names two files.
        sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance) VALUES (500, 900, 33, 800);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy) VALUES (101, 10, 1), (102, 10, 2);"
            "INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES (10, 101, 3, 11);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
            " (600, 'af600', 2, 10, 500, 4, 1000, 77, 1), (601, 'af601', 2, 10, 500, 5, 1001, 77, 1),"
            " (610, 'dup', 2, 10, 500, 4, 0, 79, 1), (611, 'dup', 2, 10, 500, 4, 0, 79, 1),"
            " (620, 'nochunks', 2, 10, 500, 4, 0, 78, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES"
            " (600, 2, 101, 1, 3), (600, 2, 102, 1, 1), (601, 2, 101, 1, 3), (610, 2, 101, 1, 3),"
            " (611, 2, 101, 1, 3), (620, 2, 101, 1, 3);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId,"
            " physicalOffset, logicalOffset, physicalSize, logicalSize) VALUES"
            " (300, 600, 2, 101, 1, 2, 0, 0, 100, 110), (400, 600, 2, 101, 2, 2, 0, 0, 200, 220),"
            " (500, 600, 2, 101, 3, 2, 0, 0, 30, 33), (500, 601, 2, 101, 1, 2, 30, 33, 40, 44),"
            " (700, 600, 2, 102, 1, 2, 0, 0, 330, 363);"
            "INSERT INTO archChunk (id, quadrelId, volumeId, fileMarkerNo, version, physicalSize, logicalSize) VALUES"
            " (300, 2, 70, 3, 1, 100, 110), (400, 2, 71, 4, 1, 200, 220), (500, 2, 70, 5, 2, 70, 77),"
            " (700, 2, 72, 1, 1, 330, 363);"
            "INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId) VALUES"
            " (70, 'V70', 1, 11), (71, 'V71', 2, 11), (72, 'V72', 2, 12);"
            "INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId) VALUES (1, 'DISK1', 10001), (2, 'TAPE2', 5);");
    }
    void TearDown() override {
        // m_replaced is null unless the test swapped the procedure. Putting the kept body back
        // stops later tests from reading made-up rows.
        if (m_replaced) zk::db::replaceProcedure("archFileByName", m_replaced);
        g_rows.clear();
    }
    void standInNameProc(std::vector<zk::db::DBRowValues> rows) {
        g_rows = std::move(rows);
        // Only the first call swaps the procedure; later calls in the same test just change the
        // rows. A second swap would overwrite the kept body with recordingNameProc itself, and
        // TearDown would then leave the replacement in place.
        if (!m_replaced) m_replaced = zk::db::replaceProcedure("archFileByName", &recordingNameProc);
    }

    template <int Version>
    ZKA_GetAfileByNameReq<Version> request(const char* name, uint64_t flags = 0, int64_t precedence = 0,
                                           uint64_t appId = 0) {
        ZKA_GetAfileByNameReq<Version> req;
        req.fileName = name;
        // No archive file in the catalogue belongs to job 5, so a reply that names job 77 must
        // have taken it from the file found and not from the request.
        req.jobId = 5;
        req.appId = appId;
        req.copyPrecedence = precedence;
        req.flags = flags;
        return req;
    }

    // Posts the request and keeps what the reply's arrays held while it was sent.
    template <class Resp, class Req>
    Resp ask(uint64_t code, Req& req, uint64_t replyCode) {
        // Replies of earlier requests are dropped first because onlyReply expects a single one,
        // and many tests ask several times.
        net.clearReplies();
        // Emptied before posting, so a list left by the previous request cannot satisfy a check on
        // this one.
        volumes.clear();
        post(code, req);
        return onlyReply<Resp>(replyCode);
    }
    // The callback is handed the raw reply and casts it without looking at the reply code, so it
    // must match the reply type the test asks for. A test that asks for several types cannot keep
    // one such callback for all of them.
    void keepVolumes(auto pick) {
        net.setSink([pick](uint64_t, uint64_t, const void* data, size_t) { pick(data); });
    }

    std::vector<Volume> volumes;
    // Null means the real procedure is still in place; otherwise this is the body TearDown has to
    // restore.
    zk::db::ProcBody m_replaced = nullptr;
};

TEST_F(ArchFileByNameTest, Version61FindsTheFileAndItsVolumes) {
    keepVolumes([this](const void* data) {
        auto* r = static_cast<const ZKA_GetAfileByName61Resp_t*>(data);
        volumes = volumesOf(r->volumes, r->volumeCount);
    });
    // The precedence of -1 is sent on purpose: the look-up falls to copy 101 as it does for 0, and
    // the handler writes the change into this very request object, which is checked at the end.
    auto req = request<61>("af600", 0, -1);
    auto reply = ask<ZKA_GetAfileByName61Resp_t>(0x0D0000DE, req, 0x0D0000DF);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.afile.quadrelId, 2u);
    EXPECT_EQ(reply.afile.archGroupId, 10u);
    EXPECT_EQ(reply.afile.archFileId, 600u);
    EXPECT_EQ(reply.appId, 500);
    EXPECT_EQ(reply.appType, 33);
    EXPECT_EQ(reply.archCopyId, 101);
    EXPECT_EQ(reply.streamNum, 3);
    EXPECT_EQ(reply.mediaGroupId, 11);
    // Three chunks on two volumes: each volume once, in the order of its first chunk.
    EXPECT_EQ(reply.volumeCount, 2u);
    EXPECT_EQ(volumes, kVolumesOf600);
    EXPECT_EQ(req.copyPrecedence, 0);  // -1 is stored back as 0

    // Precedence 2 selects the group copy with id 102. Its only chunk, 700, is on volume 72, so
    // the list shrinks from two volumes to one.
    auto second = request<61>("af600", 0, 2);
    reply = ask<ZKA_GetAfileByName61Resp_t>(0x0D0000DE, second, 0x0D0000DF);
    EXPECT_EQ(reply.archCopyId, 102);
    EXPECT_EQ(volumes, (std::vector<Volume>{{72, 2, 5, "TAPE2"}}));
}

TEST_F(ArchFileByNameTest, SingleFileStatusesByVersion) {
    // The by-name replies fold two reasons into status 1, while the chunk reply keeps them apart:
    // 49 for a name that does not exist, 50 for a name whose files do not fit the request, here
    // application 999 against the file's 500. A duplicate name gives 149 everywhere. A file
    // without chunks is still found, so its status is 0 with empty arrays.
    const struct {
        const char* what;
        const char* name;
        uint64_t appId;
        int64_t v61, v80, chunks;
    } cases[] = {
        {"name unknown to the catalogue", "missing", 0, 1, 1, 49},
        {"known name, nothing qualifies", "af600", 999, 1, 1, 50},
        {"several files of the name", "dup", 0, 149, 149, 149},
        {"a file without chunks", "nochunks", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto r61 = request<61>(c.name, 0, 0, c.appId);
        auto reply61 = ask<ZKA_GetAfileByName61Resp_t>(0x0D0000DE, r61, 0x0D0000DF);
        EXPECT_EQ(reply61.status, c.v61) << c.what;
        EXPECT_EQ(reply61.volumeCount, 0u) << c.what;
        // Without volumes the array pointer itself has to be null, not merely paired with a count
        // of 0.
        EXPECT_EQ(reply61.volumes, nullptr) << c.what;
        auto r80 = request<80>(c.name, 0, 0, c.appId);
        EXPECT_EQ((ask<ZKA_GetAfileByName80Resp_t>(0x0D000140, r80, 0x0D000141).found.status), c.v80) << c.what;
        auto rc = request<0>(c.name, 0, 0, c.appId);
        auto chunks = ask<ZKA_GetAfileChunksByNameResp_t>(0x0D0000F8, rc, 0x0D0000F9);
        EXPECT_EQ(chunks.status, c.chunks) << c.what;
        EXPECT_EQ(chunks.chunkCount, 0u) << c.what;
        EXPECT_EQ(chunks.volumeCount, 0u) << c.what;
    }
    EXPECT_TRUE(capture.contains("Archive file name [missing] was not found in database."));
    EXPECT_TRUE(capture.contains("Duplicate archive files found for name [dup]"));
}

TEST_F(ArchFileByNameTest, FlagsBecomeTheProcedureInputs) {
    // One good row lets each kind of request pass the name step, and its ids exist in the
    // catalogue, so the reads that follow work as usual.
    standInNameProc({nameRow(600, 77)});
    // With the option at 1, aged data is included unless the request decides for itself. Bit 0x8
    // says that it does, and bit 0x10 is then the answer: 0x18 gives 1 and 0x8 gives 0, while 0x10
    // alone leaves the option in charge.
    ASSERT_EQ(ZKGlobalParam::set("ShowAgedDataOption", "1"), 0);
    // For version 80, bit 0x200 sets the first option and adding 0x400 sets the second. The last
    // row, 0x608, is 0x400 + 0x200 + 0x8: aged data is refused by the request, the first option is
    // set, and the second stays 0 despite its bit.
    const struct {
        uint64_t code;
        uint64_t flags;
        long long aged, first, second;
    } cases[] = {
        {0x0D0000DE, 0x600, 1, 0, 0},  // version 61 passes no option
        {0x0D000140, 0x600, 1, 1, 1},
        {0x0D000140, 0x200, 1, 1, 0},
        {0x0D000140, 0x1, 1, 0, 0},  // a neighbouring bit is no option
        {0x0D000140, 0x10, 1, 0, 0},   // bit 0x10 without 0x8: the option decides
        {0x0D000140, 0x8, 0, 0, 0},    // the request's own choice
        {0x0D000140, 0x18, 1, 0, 0},
        {0x0D00017B, 0x600, 1, 1, 1},  // the pattern list always passes the second option
        {0x0D00017B, 0x0, 1, 0, 1},
        {0x0D0000F8, 0x608, 0, 1, 0},  // chunks by name never does
    };
    for (const auto& c : cases) {
        auto req = request<0>("af600", c.flags, -1);
        net.clearReplies();
        post(c.code, req);
        // Asserted rather than expected: without exactly one reply, g_call could still hold the
        // inputs of the previous case.
        ASSERT_EQ(net.replies().size(), 1u);
        EXPECT_EQ(g_call.includeAged, c.aged) << std::hex << c.code << " " << c.flags;
        EXPECT_EQ(g_call.firstOption, c.first) << std::hex << c.code << " " << c.flags;
        EXPECT_EQ(g_call.secondOption, c.second) << std::hex << c.code << " " << c.flags;
        // The flags also reach the procedure whole, even for version 61, which derives no option
        // from them.
        EXPECT_EQ(g_call.flags, static_cast<long long>(c.flags)) << std::hex << c.code;
        EXPECT_EQ(g_call.copyPrecedence, 0) << std::hex << c.code;
    }
}

TEST_F(ArchFileByNameTest, Version80CreationTimeAndOffset) {
    // The value is 4294967301, just past 32 bits, so its upper half is 1 and its lower half 5. The
    // reply is expected to carry the full number in offSet and only the upper half in offSetHigh.
    constexpr long long kOffset = (1LL << 32) + 5;
    // The offset is answered only when bit 0x4000 is set and the row's offset is above zero. In
    // the other cases both fields stay 0; for -7 this also keeps a sign-extended upper half out of
    // the reply.
    const struct {
        uint64_t flags;
        long long offset;
        int64_t offSet, offSetHigh;
    } cases[] = {
        {0x4000, kOffset, kOffset, 1},
        {0x0, kOffset, 0, 0},
        {0x1, kOffset, 0, 0},
        {0x4000, 0, 0, 0},
        {0x4000, -7, 0, 0},
    };
    for (const auto& c : cases) {
        standInNameProc({nameRow(600, 77, c.offset)});
        auto req = request<80>("af600", c.flags);
        auto reply = ask<ZKA_GetAfileByName80Resp_t>(0x0D000140, req, 0x0D000141);
        EXPECT_EQ(reply.found.status, 0);
        EXPECT_EQ(reply.found.creationTime, 1000);
        // Only the name row is made up here. The volumes are still read from the catalogue for
        // file 600 on copy 101, hence two.
        EXPECT_EQ(reply.found.volumeCount, 2u);
        EXPECT_EQ(reply.offSet, c.offSet) << c.flags << " " << c.offset;
        EXPECT_EQ(reply.offSetHigh, c.offSetHigh) << c.flags << " " << c.offset;
    }
}

TEST_F(ArchFileByNameTest, PatternListsEveryMatchWithItsVolumes) {
    // The entries hold arrays of their own, so both levels are copied while the reply is being
    // sent; afterwards only the count and status are read from the returned struct.
    std::vector<std::vector<Volume>> perEntry;
    std::vector<uint64_t> ids;
    net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
        auto* r = static_cast<const ZKA_GetAFileListByNamePattern100Resp_t*>(data);
        // The callback runs again for the second request, so it starts from empty lists instead of
        // adding to the first result.
        perEntry.clear();
        ids.clear();
        for (uint32_t i = 0; i < r->afileCount; ++i) {
            ids.push_back(r->afiles[i].afile.archFileId);
            perEntry.push_back(volumesOf(r->afiles[i].volumes, r->afiles[i].volumeCount));
        }
    });
    auto req = request<100>("af6%");
    auto reply = ask<ZKA_GetAFileListByNamePattern100Resp_t>(0x0D00017B, req, 0x0D00017C);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.afileCount, 2u);
    EXPECT_EQ(ids, (std::vector<uint64_t>{600, 601}));
    ASSERT_EQ(perEntry.size(), 2u);
    EXPECT_EQ(perEntry[0], kVolumesOf600);
    // File 601 has just its piece in chunk 500, so it shares volume 70 with file 600 and must not
    // inherit volume 71 from the entry before it.
    EXPECT_EQ(perEntry[1], (std::vector<Volume>{{70, 1, 10001, "V70"}}));
    EXPECT_TRUE(capture.contains("Total [2] archive files found for fileNamePattern [af6%]"));

    // A pattern without a match is answered with status 1 and no entries, the same status a single
    // look-up gives for an unknown name.
    auto none = request<100>("zz%");
    reply = ask<ZKA_GetAFileListByNamePattern100Resp_t>(0x0D00017B, none, 0x0D00017C);
    EXPECT_EQ(reply.status, 1);
    EXPECT_EQ(reply.afileCount, 0u);
}

TEST_F(ArchFileByNameTest, PatternNeverListsARefusalRow) {
    std::vector<uint64_t> ids;
    net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
        auto* r = static_cast<const ZKA_GetAFileListByNamePattern100Resp_t*>(data);
        ids.clear();
        for (uint32_t i = 0; i < r->afileCount; ++i) ids.push_back(r->afiles[i].afile.archFileId);
    });
    // A row with file id -1 is a refusal whatever its second column says: 149, 49 or the arbitrary
    // 7. It is left out wherever it stands, before or after a good row, and does not spoil the
    // status. Only when no row remains does the list answer 1; the reason is not passed on as it
    // is in the single look-ups.
    const struct {
        std::vector<zk::db::DBRowValues> rows;
        int64_t status;
        std::vector<uint64_t> ids;
    } cases[] = {
        {{nameRow(-1, 149)}, 1, {}},
        {{nameRow(-1, 49)}, 1, {}},
        {{nameRow(-1, 149), nameRow(600, 77)}, 0, {600}},
        {{nameRow(600, 77), nameRow(-1, 7)}, 0, {600}},
    };
    for (const auto& c : cases) {
        standInNameProc(c.rows);
        auto req = request<100>("af%");
        auto reply = ask<ZKA_GetAFileListByNamePattern100Resp_t>(0x0D00017B, req, 0x0D00017C);
        EXPECT_EQ(reply.status, c.status) << c.rows.size();
        EXPECT_EQ(ids, c.ids) << c.rows.size();
    }
}

TEST_F(ArchFileByNameTest, ChunksOfTheNamedFilesJob) {
    // Each chunk becomes one line of text, so a single comparison covers the fields, the order and
    // the number of chunks, and a failure prints the differing chunk in readable form.
    std::vector<std::string> chunks;
    net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
        auto* r = static_cast<const ZKA_GetAfileChunksByNameResp_t*>(data);
        chunks.clear();
        for (uint32_t i = 0; i < r->chunkCount; ++i) {
            const ArchFileChunkMsg_t& c = r->chunks[i];
            chunks.push_back(std::string(c.archFileName) + "#" + std::to_string(c.archFileId) + " t" +
                             std::to_string(c.fileType) + ":" + std::to_string(c.chunkNumber) + "@" +
                             std::to_string(c.chunkId) + " v" + std::to_string(c.volumeId) + " p" +
                             std::to_string(c.physicalOffset) + "+" + std::to_string(c.physicalSize) + "/" +
                             std::to_string(c.chunkPhysicalSize) + " fm" + std::to_string(c.fileMarkerNumber) +
                             " ver" + std::to_string(c.chunkVersion) + " mg" + std::to_string(c.mediaGroupId));
        }
        volumes = volumesOf(r->volumes, r->volumeCount);
    });
    // Deployment 3's job 77 wrote an archive file 600 too, on copy 101 in its
    // chunk 800; deployment 3 has a chunk 300 of its own. None of it is the job's.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
        " (600, 'other600', 3, 10, 500, 4, 1000, 77, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES (600, 3, 101, 1, 2);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId,"
        " physicalOffset, logicalOffset, physicalSize, logicalSize) VALUES (800, 600, 3, 101, 1, 3, 0, 0, 90, 99);"
        "INSERT INTO archChunk (id, quadrelId, volumeId, fileMarkerNo, version, physicalSize, logicalSize) VALUES"
        " (800, 3, 70, 8, 1, 90, 99), (300, 3, 72, 9, 1, 900, 990);");
    // Archive file 601 goes on in chunk 600, on a volume the media tables do not know, behind the
    // empty chunk 450 committed ahead of it with the same number.
    sql("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId,"
        " physicalOffset, logicalOffset, physicalSize, logicalSize) VALUES (600, 601, 2, 101, 2, 2, 70, 0, 25, 25),"
        " (450, 601, 2, 101, 2, 2, 70, 0, 0, 0);"
        "INSERT INTO archChunk (id, quadrelId, volumeId, fileMarkerNo, version, physicalSize, logicalSize) VALUES"
        " (600, 2, 99, 7, 1, 25, 25), (450, 2, 70, 6, 1, 0, 0);");
    // The name only leads to the job and copy: asking for af601 returns the chunks of file 600 as
    // well, because job 77 wrote both.
    auto req = request<0>("af601");
    auto reply = ask<ZKA_GetAfileChunksByNameResp_t>(0x0D0000F8, req, 0x0D0000F9);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.afile.archFileId, 601u);
    EXPECT_EQ(reply.jobId, 77);
    EXPECT_EQ(reply.archCopyId, 101);
    EXPECT_EQ(reply.mediaGroupId, 11);
    // Three chunks of file 600 and three of file 601 on copy 101. Chunk 700 belongs to copy 102,
    // and deployment 3's chunk 800 shares only the ids, so neither counts.
    EXPECT_EQ(reply.chunkCount, 6u);
    // In the fourth line, p30+40/70 reads as offset 30, 40 bytes for this file, 70 bytes for the
    // whole chunk. Files come in id order and then by chunk number; chunks 450 and 600 both have
    // number 2 and follow by chunk id, the empty one included. Volume 99 is in no media table, so
    // its media group is 0 while the chunk is still listed.
    EXPECT_EQ(chunks, (std::vector<std::string>{"af600#600 t4:1@300 v70 p0+100/100 fm3 ver1 mg11",
                                                "af600#600 t4:2@400 v71 p0+200/200 fm4 ver1 mg11",
                                                "af600#600 t4:3@500 v70 p0+30/70 fm5 ver2 mg11",
                                                "af601#601 t5:1@500 v70 p30+40/70 fm5 ver2 mg11",
                                                "af601#601 t5:2@450 v70 p70+0/0 fm6 ver1 mg11",
                                                "af601#601 t5:2@600 v99 p70+25/25 fm7 ver1 mg0"}));
    // The procedure gives the medium's barcode, also for disk; an unknown volume has no medium.
    EXPECT_EQ(volumes, (std::vector<Volume>{{70, 1, 10001, "DISK1"}, {71, 2, 5, "TAPE2"}, {99, 0, 0, ""}}));
}

TEST_F(ArchFileByNameTest, ReadFailuresAnswerTwo) {
    // An injected fault serves one call of the named procedure, so it is set again before each
    // request that has to fail.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archFileByName");
    auto r61 = request<61>("af600");
    EXPECT_EQ((ask<ZKA_GetAfileByName61Resp_t>(0x0D0000DE, r61, 0x0D0000DF).status), 2);
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archFileByName");
    auto r100 = request<100>("af%");
    EXPECT_EQ((ask<ZKA_GetAFileListByNamePattern100Resp_t>(0x0D00017B, r100, 0x0D00017C).status), 2);
    EXPECT_TRUE(capture.contains("Failed to find archive files for fileNamePattern [af%]"));
    // This time the name step succeeds and the chunk read after it fails, which is why the message
    // can already name job 77, deployment 2 and copy 101. The reply still carries no chunks.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archFileChunkByJobCopy");
    auto rc = request<0>("af600");
    auto chunks = ask<ZKA_GetAfileChunksByNameResp_t>(0x0D0000F8, rc, 0x0D0000F9);
    EXPECT_EQ(chunks.status, 2);
    EXPECT_EQ(chunks.chunkCount, 0u);
    EXPECT_TRUE(capture.contains("Failed to retrieve archive files and chunks for jobId [77] quadrelId [2] archCopyId [101]"));
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archFileByName");
    chunks = ask<ZKA_GetAfileChunksByNameResp_t>(0x0D0000F8, rc, 0x0D0000F9);
    EXPECT_EQ(chunks.status, 2);
    // The name step itself failed, so no job was found and the field stays 0.
    EXPECT_EQ(chunks.jobId, 0);
    EXPECT_TRUE(capture.contains("Error in ArchFileByName for fileName [af600]"));

    // The volumes cannot be read: the file is not answered, and in the list
    // the entries already filled go out with the count.
    sql("DROP TABLE MMVolume");
    EXPECT_EQ((ask<ZKA_GetAfileByName61Resp_t>(0x0D0000DE, r61, 0x0D0000DF).status), 2);
    EXPECT_TRUE(capture.contains("Failed to retrieve chunk for archFileId [600] quadrelId [2] copyId [101] with Error:"));
    auto list = ask<ZKA_GetAFileListByNamePattern100Resp_t>(0x0D00017B, r100, 0x0D00017C);
    EXPECT_EQ(list.status, 2);
}

TEST_F(ArchFileByNameTest, DiagnosticLoggingNamesTheFoundFileItsChunksAndVolumes) {
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    ArchiveManagerHX::diagnosticLogging = -1;  // read the switch again at the next request
    // The application is given as 500, the owner of the file, so that it both qualifies the
    // look-up and shows up in the logged line.
    auto r61 = request<61>("af600", 0, 0, 500);
    EXPECT_EQ((ask<ZKA_GetAfileByName61Resp_t>(0x0D0000DE, r61, 0x0D0000DF).status), 0);
    EXPECT_TRUE(capture.contains("Found archFileId [600] quadrelId [2] archCopyId [101] for fileName [af600] appId [500]"));
    EXPECT_TRUE(capture.contains("Got [2] volumes in mediaGroup [11] stream [3] for archFileId [600] quadrelId [2] "
                                 "archCopyId [101]"));
    EXPECT_TRUE(capture.contains("volumeId [71] mediaId [2] mediaType [5] barcode[TAPE2]"));
    // The captured text is emptied between requests, so a line logged for one kind of request
    // cannot satisfy the checks of the next.
    capture.clear();
    // The pattern matches files 600 and 601. The checks look at 601, the second entry, to show
    // that logging goes on past the first.
    auto pattern = request<100>("af60%", 0, 0, 500);
    EXPECT_EQ((ask<ZKA_GetAFileListByNamePattern100Resp_t>(0x0D00017B, pattern, 0x0D00017C).status), 0);
    EXPECT_TRUE(capture.contains("Found archFileId [601] quadrelId [2] archCopyId [101] for fileNamePattern [af60%] "
                                 "appId [500]"));
    EXPECT_TRUE(capture.contains("Got [1] volumes in mediaGroup [11] stream [3] for archFileId [601]"));
    capture.clear();
    auto chunks = request<0>("af601", 0, 0, 500);
    EXPECT_EQ((ask<ZKA_GetAfileChunksByNameResp_t>(0x0D0000F8, chunks, 0x0D0000F9).status), 0);
    EXPECT_TRUE(capture.contains("Found archive file of jobId [77] for name [af601] appId [500]"));
    EXPECT_TRUE(capture.contains("Got archive files and chunks for jobId [77] quadrelId [2] archCopyId [101]"));
    EXPECT_TRUE(capture.contains("archFileId [601] archFileName [af601] physicalSize [40] archChunkId [500] volumeId[70]"));
    EXPECT_TRUE(capture.contains("volumeId [70] mediaId [1] mediaType [10001]"));
    // The switch and its cached value outlive the test, so both are put back. The checks above are
    // all EXPECT, which do not leave the function, so this is reached even when one of them fails.
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    ArchiveManagerHX::diagnosticLogging = -1;
}

TEST_F(ArchFileByNameTest, AShortVersion80RequestIsRefusedInsideTheEntry) {
    char shortRequest[8] = {};
    // The buffer is built by hand and posted on the session directly, because the usual helper
    // takes a complete request object. Its 8 bytes cannot hold the name and the numeric fields of
    // a version 80 request.
    zksDatabuf buffer{sizeof(shortRequest), sizeof(shortRequest), 0, shortRequest};
    session.post(0x0D000140, 0, &buffer);
    const auto reply = onlyReply<ZKA_GetAfileByName80Resp_t>(0x0D000141);
    // The refusal is still an ordinary reply under the usual reply code, with status 34 and no
    // volumes, so the caller is not left waiting.
    EXPECT_EQ(reply.found.status, 34);
    EXPECT_EQ(reply.found.volumeCount, 0u);
}

}  // namespace
