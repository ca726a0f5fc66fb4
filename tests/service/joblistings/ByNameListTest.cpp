// The archive files found through a name with the volumes of the named one,
// served through post.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "service/archfiles/AfileByNameMsgs.h"
#include "tests/service/joblistings/JobListingsKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

using namespace joblistingstest;

constexpr uint64_t kByName = 0x0D0001A7;

// The defaulted comparison covers all four fields, so whole lists of volumes can be compared at
// once.
struct Volume {
    uint64_t id, mediaId, mediaType;
    std::string barcode;
    bool operator==(const Volume&) const = default;
};

// A copy of one reply that holds its texts as strings, so checks do not rely on the reply's own
// memory. Status and counts start at 99, which no test expects, so a listing that was not filled
// in fails.
struct ByNameListing {
    int64_t status = 99;
    uint32_t count = 99, volumeCount = 99;
    std::vector<std::tuple<uint64_t, uint64_t, uint64_t, std::string, uint64_t, uint64_t>> files;  // 0-3, 11, 12
    std::vector<Volume> volumes;
    std::vector<uint64_t> head;  // the six words of the named archive file
    // Turns false at the first entry whose other texts are missing or not empty, and stays true
    // when there are no entries.
    bool otherTextsEmpty = true;
};

ByNameListing readByName(const ZKA_GetAfileListforJobByAFNameResp_t& r) {
    ByNameListing seen;
    seen.status = r.status;
    seen.count = r.count;
    seen.volumeCount = r.volumeCount;
    // A null entry list is skipped whatever the count says, so count and files can differ and are
    // worth checking separately.
    for (uint32_t i = 0; r.entries && i < r.count; ++i) {
        const AfileInfoListMsg_t& e = r.entries[i];
        // A null name becomes a visible marker, because building a std::string from a null pointer
        // is undefined.
        seen.files.emplace_back(e.archFileId, e.archGroupId, e.quadrelId, e.name ? e.name : "<null>", e.flags, e.jobId);
        seen.otherTextsEmpty = seen.otherTextsEmpty && e.objName && !*e.objName && e.thirdText && !*e.thirdText;
    }
    for (uint32_t i = 0; r.volumes && i < r.volumeCount; ++i)
        seen.volumes.push_back({r.volumes[i].volumeId, r.volumes[i].mediaId, r.volumes[i].mediaType,
                                r.volumes[i].barcode ? r.volumes[i].barcode : "<null>"});
    // The order matters to the check of head: for f1 it reads application 500, its type 33,
    // creation time 1000 and copy 101, followed by zeros.
    seen.head = {r.appId, r.appType, r.creationTime, r.archCopyId, r.streamNum, r.mediaGroupId, r.zero};
    return seen;
}

// A named archive file whose procedure row carries an offset.
int rowWithOffset(zk::db::ProcCall& call) {
    // The last column, 4096, is the offset. The inputs are ignored, so requests with different
    // flags get the same row and only the handling of the reply can differ.
    call.yield({1LL, 7LL, 2LL, 500LL, 33LL, 1000LL, 10LL, 101LL, 0LL, 0LL, std::string("f1"), 4096LL});
    return 0;
}

class ByNameList : public JobListingsTest {
protected:
    // Earlier replies are cleared so that the one read belongs to this request. The job id 4242 is
    // the same in each request, yet the files listed are those of the named file's own job.
    ByNameListing list(const char* name, uint64_t flags = 0, int64_t copyPrecedence = -1) {
        net.clearReplies();
        ZKA_GetAfileByName80Req_t req;
        req.fileName = name;
        req.jobId = 4242;
        req.copyPrecedence = copyPrecedence;
        req.flags = flags;
        return ask<ZKA_GetAfileListforJobByAFNameResp_t>(kByName, req, &readByName);
    }
};

TEST_F(ByNameList, TheJobsOtherArchiveFilesThenTheNamedOneWithItsVolumes) {
    const ByNameListing got = list("f1");
    EXPECT_EQ(got.status, 0);
    using File = std::tuple<uint64_t, uint64_t, uint64_t, std::string, uint64_t, uint64_t>;
    // The named file comes last although its id is the lowest. The two trailing zeros are the
    // flags and the job id field, which stay 0 when no offset was asked for.
    EXPECT_EQ(got.files, (std::vector<File>{{2, 10, 2, "f2", 0, 0}, {3, 10, 2, "f5", 0, 0}, {1, 10, 2, "f1", 0, 0}}));
    EXPECT_TRUE(got.otherTextsEmpty);
    // Three chunks on volumes 7, 7 and 9: each volume once, in order.
    EXPECT_EQ(got.volumes, (std::vector<Volume>{{7, 70, 3, "BC70"}, {9, 90, 4, "BC90"}}));
    EXPECT_EQ(got.head, (std::vector<uint64_t>{500, 33, 1000, 101, 0, 0, 0}));
}

TEST_F(ByNameList, TheDiagnosticSwitchLogsTheNamedFileItsVolumesAndEachEntry) {
    diagnostics("1");
    EXPECT_EQ(list("f1", 0, 1).status, 0);
    // Switched off before the checks, so that a failure below does not leave the logging on.
    diagnostics("0");
    // The request carried no flags; 40960 is 0xA000, the 0x8000 and 0x2000 that are added before
    // the procedure is called.
    EXPECT_TRUE(capture.contains("Found archFileId [1] quadrelId [2] archCopyId [101] for fileName [f1] appId [0] "
                                 "instanceId [0] clientId [0] copyPrecedence [1] flags [40960]."));
    EXPECT_TRUE(capture.contains("Got [2] volumes in mediaGroup [0] stream [0] for archFileId [1] quadrelId [2] "
                                 "archCopyId [101]"));
    EXPECT_TRUE(capture.contains("AFId [2] AGId [10] QDId [2] AFName[f2] flags = [0] offset = [0]"));
    EXPECT_TRUE(capture.contains("AFId [1] AGId [10] QDId [2] AFName[f1] flags = [0] offset = [0]"));
}

TEST_F(ByNameList, RefusalsOfTheProcedureAnswerWithoutEntries) {
    // The doubled quote is SQL's way to write one quote, so file 22 is named o'brien. Files 20 and
    // 21 share a name and a copy, which makes that name ambiguous. All three belong to job 8,
    // which already has file 9, hence the count of 4 below.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) VALUES"
        " (20, 'twice', 2, 10, 500, 1, 8, 1), (21, 'twice', 2, 10, 500, 1, 8, 1), (22, 'o''brien', 2, 10, 500, 1, 8, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (20, 2, 101, 1),"
        " (21, 2, 101, 1), (22, 2, 101, 1)");
    const struct {
        const char* name;
        int64_t status;
        uint32_t count;
    } cases[] = {
        {"nope", 1, 0},      // no archive file bears the name
        {"f4", 1, 0},        // only an invalid one: the procedure gives no row
        {"twice", 149, 0},   // two archive files bear the name
        {"o'brien", 0, 4},   // a name holding a quote is data: with job 8's files 9, 20 and 21
    };
    for (const auto& c : cases) {
        const ByNameListing got = list(c.name);
        EXPECT_EQ(got.status, c.status) << c.name;
        EXPECT_EQ(got.count, c.count) << c.name;
        if (c.status != 0) {
            EXPECT_EQ(got.volumeCount, 0u) << c.name;
        }
    }
    EXPECT_TRUE(capture.contains("Archive file name [nope] was not found in database."));
    EXPECT_TRUE(capture.contains("Duplicate archive files found for name [twice]"));
}

TEST_F(ByNameList, AnOffsetIsReportedOnlyWhenAsked) {
    // The original is put back right after the two requests and before any ASSERT, since a failing
    // ASSERT leaves the test at once and would keep the replacement in place for later tests.
    const zk::db::ProcBody original = zk::db::replaceProcedure("archFileByName", &rowWithOffset);
    const ByNameListing plain = list("f1");
    const ByNameListing withOffset = list("f1", 0x4000);
    zk::db::replaceProcedure("archFileByName", original);
    ASSERT_EQ(plain.files.size(), 1u);
    ASSERT_EQ(withOffset.files.size(), 1u);
    EXPECT_EQ(std::get<4>(plain.files[0]), 0u);
    EXPECT_EQ(std::get<5>(plain.files[0]), 0u);
    // With 0x4000 asked for, the same row gives an entry that has this flag set and carries the
    // offset 4096 in its job id field; without it both fields are 0.
    EXPECT_EQ(std::get<4>(withOffset.files[0]), 0x4000u);
    EXPECT_EQ(std::get<5>(withOffset.files[0]), 4096u);
}

// The procedure lists the named file's job (0x2000) by name (0x8000)
// whatever the request asked, beside the request's own bits.
TEST_F(ByNameList, TheProcedureIsAlwaysAskedForTheJobByName) {
    zk::test::ProcedureStandIn recording("archFileByName", &zk::test::recordingBody);
    // The record is shared by its users, so it is emptied before the request, to make the count of
    // 1 hold, and again at the end.
    zk::test::g_recordedInputs.clear();
    list("f1", 0x200);
    ASSERT_EQ(zk::test::g_recordedInputs.size(), 1u);
    const zk::db::DBRowValues& inputs = zk::test::g_recordedInputs[0];
    ASSERT_EQ(inputs.size(), 9u);
    EXPECT_EQ(inputs[0], zk::db::DBValue(std::string("f1")));
    // The request's 0x200 is bit 9 and also reaches the procedure as an input of its own, with the
    // value 1.
    EXPECT_EQ(inputs[6], zk::db::DBValue(1LL));  // the bit-9 option
    // 0x200 from the request plus 0x2000 and 0x8000 gives 0xA200: the added bits do not displace
    // the caller's.
    EXPECT_EQ(inputs[8], zk::db::DBValue(0xA200LL));
    zk::test::g_recordedInputs.clear();
}

TEST_F(ByNameList, ADatabaseErrorAnswersStatus2) {
    // The database's own code, 2011, is not passed on; the reply carries the general status 2.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archFileByName");
    const ByNameListing got = list("f1");
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.count, 0u);
    EXPECT_EQ(got.volumeCount, 0u);

    // The named file's volumes cannot be read (the first fetch after the
    // name's rows): no entries either.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 5, 2011);
    const ByNameListing unread = list("f1");
    // Removes the fault if the request made too few fetches to reach it, so that it cannot strike
    // a later test.
    zk::db::faults::clearAll();
    // The named file had been found by then, yet the reply holds neither entries nor volumes: a
    // partial listing is not sent with an error.
    EXPECT_EQ(std::make_tuple(unread.status, unread.count, unread.volumeCount), std::make_tuple(2, 0u, 0u));
    EXPECT_TRUE(capture.contains("Failed to retrieve chunk for archFileId [1] quadrelId [2] copyId [101]"));
}

}  // namespace
