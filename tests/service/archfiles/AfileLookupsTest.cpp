// The archive file, policy, copy, chunk-map and last-archive-file requests,
// posted through the dispatcher on a small catalogue and read back from the
// network stand-in; the in-process forms beside them.
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/records/GetLastAfileByAppRetHX.h"
#include "frame/records/InProcessArgs.h"
#include "service/archfiles/AfileLookupMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

// Posts lookup requests, either as bare 64-bit words or as typed records, and compares the one
// reply, and in places the log, with the rows that the fixture inserts. Texts and arrays that a
// reply points to are copied by a network sink during the send, because the struct read back
// afterwards holds just the pointers. Extra rows, renamed tables and injected faults build the
// special cases; a renamed table stays gone for the rest of its test, so those cases come last.
// Calls made directly on hx answer by return value and through the caller's record, and post no
// reply.
struct Words3 {
    uint64_t w1, w2, w3;
};
// Two requests share this shape with different meanings. 0x0D00001B takes it as subclient, policy,
// two words left 0 here, and the switch for the copy list; 0x0D00000F takes it as deployment, an
// unread word, archive file, copy and another unread word.
struct Words5 {
    uint64_t w1, w2, w3, w4, w5;
};
struct Words6 {
    uint64_t w1, w2, w3, w4, w5, w6;
};
struct Word1 {
    uint64_t w1;
};

// 2147483647 is the largest signed 32-bit number. Sent in place of a copy id, it brings back the
// same chunk map as copy 201, on which file 5 is valid.
constexpr uint64_t kFirstValidCopy = 2147483647;
// 4294967301, whose low 32 bits are 5: cut to 32 bits it would find archive file 5 and answer with
// real data.
constexpr uint64_t kTooWide = (1ull << 32) + 5;

class AfileLookupsTest : public commontest::CommonTest {
protected:
    // Copies go in as 201, 203, 202 and chunks as 400, 300, so a reply that followed insertion
    // order would fail the order checks. File 6 is newer than 5 but not valid, which is what
    // separates the searches with and without the valid-only flag.
    void SetUp() override {
        CommonTest::SetUp();
        // Policy 20 has three copies (201 the default), policy 30 only its
        // default copy, policy 40 a default copy that has no row.
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (20, 'SP20', 201), (30, 'SP30', 301), (40, 'SP40', 999);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES"
            " (201, 20, 1, 'Primary'), (203, 20, 3, 'Third'), (202, 20, 2, 'Second'), (301, 30, 1, 'Only');"
            "INSERT INTO MMDataPath (CopyId, Flag, DrivePoolId) VALUES (201, 1, 55), (202, 0, 66);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, objName1, flags, appId, fileType, cTime, jobId,"
            " backupLevel, isValid) VALUES"
            " (5, 'afile5', 2, 20, 'obj5', 6, 700, 3, 1000, 99, 2, 1),"
            " (6, 'afile6', 2, 20, 'obj6', 0, 700, 4, 2000, 100, 1, 0),"
            " (7, 'afile7', 2, 20, '', 0, 700, 3, 3000, 101, 1, 1);"
            // Archive file 5 on copy 201: chunk 400 is its second piece, 300 its first.
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (5, 2, 201, 1), (6, 2, 201, 1);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId,"
            " physicalOffset, logicalOffset, physicalSize, logicalSize) VALUES"
            " (400, 5, 2, 201, 2, 2, 100, 110, 50, 55), (300, 5, 2, 201, 1, 2, 0, 0, 100, 110);"
            "INSERT INTO archChunk (id, quadrelId, volumeId, fileMarkerNo) VALUES (400, 2, 71, 4), (300, 2, 70, 3);"
            "INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId) VALUES (70, 'V70', 1, 11), (71, 'V71', 1, 11);"
            "INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId) VALUES (1, 'DISK1', 10001);");
    }

};

// File id, policy and deployment must all match one row. No match answers type 0 with status 100;
// a failed fetch passes its own code through, here 2011.
TEST_F(AfileLookupsTest, DataTypeOfAnArchiveFile) {
    const struct {
        Words3 request;  // archFileId, archGroupId, quadrelId
        int64_t dataType, status;
    } cases[] = {
        {{5, 20, 2}, 3, 0},
        {{6, 20, 2}, 4, 0},
        {{5, 30, 2}, 0, 100},         // another policy: no such row, the no-more-rows code
        {{5, 20, 3}, 0, 100},         // another deployment's file 5 is not in the catalogue
        {{kTooWide, 20, 2}, 0, 100},  // never the file of the id's low half
    };
    for (const auto& c : cases) {
        net.clearReplies();
        Words3 request = c.request;
        post(0x0D000029, request);
        auto reply = onlyReply<ZKA_GetAfileDataTypeResp_t>(0x0D00002A);
        EXPECT_EQ(reply.dataType, c.dataType) << c.request.w1 << "/" << c.request.w2;
        EXPECT_EQ(reply.status, c.status) << c.request.w1 << "/" << c.request.w2;
    }
    net.clearReplies();
    injectFetchFault(2011);
    Words3 request{5, 20, 2};
    post(0x0D000029, request);
    EXPECT_EQ(onlyReply<ZKA_GetAfileDataTypeResp_t>(0x0D00002A).status, 2011);
    EXPECT_TRUE(capture.contains("Error retrieving archFile [5] archGroup [20] quadrel [2]"));
}

// The middle word of the request is 0 although file 5 belongs to policy 20, so the lookup goes by
// file id and deployment and the reply supplies the policy.
TEST_F(AfileLookupsTest, ArchiveFileEntryByMessageAndInProcess) {
    std::vector<std::string> texts;
    net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
        const auto* reply = static_cast<const ZKA_GetAfileInfoResp_t*>(data);
        // The entry of a missing file has a null name, and building a string from null is
        // undefined, so the texts are copied after this check.
        if (reply->entry.name) texts = {reply->entry.name, reply->entry.objName, reply->entry.thirdText};
    });
    ZKA_GetAfileInfoReq_t request{5, 0, 2};
    post(0x0D00004C, request);
    auto reply = onlyReply<ZKA_GetAfileInfoResp_t>(0x0D00004D);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.entry.archFileId, 5u);
    EXPECT_EQ(reply.entry.archGroupId, 20u);
    EXPECT_EQ(reply.entry.fileType, 3u);
    EXPECT_EQ(reply.entry.jobId, 99u);
    EXPECT_EQ(texts, (std::vector<std::string>{"afile5", "obj5", "N/A"}));

    // A missing file answers 2 with an empty entry.
    net.clearReplies();
    texts.clear();
    ZKA_GetAfileInfoReq_t missing{8, 0, 2};
    post(0x0D00004C, missing);
    reply = onlyReply<ZKA_GetAfileInfoResp_t>(0x0D00004D);
    EXPECT_EQ(reply.status, 2);
    EXPECT_EQ(reply.entry.archFileId, 0u);
    EXPECT_EQ(reply.entry.name, nullptr);
    EXPECT_TRUE(capture.contains("Error retriving archFile [8] quadrel [2]"));
    net.clearReplies();
    ZKA_GetAfileInfoReq_t otherDeployment{5, 0, 3};
    post(0x0D00004C, otherDeployment);
    EXPECT_EQ(onlyReply<ZKA_GetAfileInfoResp_t>(0x0D00004D).status, 2) << "file 5 is deployment 2's only";

    // In-process the caller's record is filled and its texts are the caller's.
    net.clearReplies();
    ZKA_GetAfileInfoResp_t resp;
    ASSERT_EQ(hx.getArchFileInfo(&request, resp), 0);
    EXPECT_STREQ(resp.entry.name, "afile5");
    EXPECT_EQ(resp.entry.cTime, 1000u);
    // The three texts belong to the caller, who releases them with std::free, not delete.
    std::free(resp.entry.name);
    std::free(resp.entry.objName);
    std::free(resp.entry.thirdText);
    ZKA_GetAfileInfoResp_t none;
    EXPECT_EQ(hx.getArchFileInfo(&missing, none), 2);
    EXPECT_TRUE(net.replies().empty());
}

TEST_F(AfileLookupsTest, PolicyWithItsCopies) {
    std::vector<uint64_t> copyIds;
    std::string policyText;
    net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
        const auto* reply = static_cast<const ZKA_GetArchGroupResp_t*>(data);
        copyIds.clear();
        for (uint64_t i = 0; i < reply->copyCount; ++i) copyIds.push_back(reply->copyIds[i]);
        policyText = reply->policyText;
    });
    // Subclient 701 keeps its data on policy 1. Copy 199 of policy 20 comes
    // last by its number, first by its id.
    sql("INSERT INTO APP_Application (id, clientId, dataArchGrpID) VALUES (701, 900, 1)");
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (199, 20, 4, 'Fourth')");
    const struct {
        // An archGroupId of 0 leaves the choice to the subclient: 701 leads to policy 1 and gets
        // status 3, 700 has no row and gets 2. With withCopies 0 the list is left out although
        // policy 20 has four copies.
        uint64_t appId, archGroupId, withCopies;
        int64_t status;
        uint64_t quadrelId, defaultCopy;
        std::vector<uint64_t> copyIds;
        const char* policyText;
    } cases[] = {
        {700, 20, 1, 0, 2, 201, {201, 202, 203, 199}, ""},  // the default copy first, the others in copy order
        {700, 20, 0, 0, 2, 201, {}, ""},
        {700, 30, 1, 0, 2, 301, {}, ""},  // only the default copy: no list
        {701, 0, 1, 3, 0, 0, {}, "Internal DB error"},
        {700, 50, 1, 2, 0, 0, {}, "Internal DB error"},  // no such policy
        {700, 0, 1, 2, 0, 0, {}, "Internal DB error"},   // no such subclient
    };
    for (const auto& c : cases) {
        net.clearReplies();
        Words5 request{c.appId, c.archGroupId, 0, 0, c.withCopies};
        post(0x0D00001B, request);
        auto reply = onlyReply<ZKA_GetArchGroupResp_t>(0x0D00001C);
        EXPECT_EQ(reply.status, c.status) << c.archGroupId;
        EXPECT_EQ(reply.quadrelId, c.quadrelId) << c.archGroupId;
        EXPECT_EQ(reply.archGroupId, c.status == 0 ? c.archGroupId : 0u) << c.archGroupId;
        EXPECT_EQ(reply.defaultCopy, c.defaultCopy) << c.archGroupId;
        EXPECT_EQ(copyIds, c.copyIds) << c.archGroupId;
        EXPECT_EQ(policyText, c.policyText) << c.archGroupId;
    }
    EXPECT_TRUE(capture.contains("Failed to retrieve archive group for appId [700]."));

    // Copies that cannot be read fail the request: never a policy without copies.
    sql("ALTER TABLE archGroupCopy RENAME TO archGroupCopyGone");
    net.clearReplies();
    Words5 request{700, 20, 0, 0, 1};
    post(0x0D00001B, request);
    auto reply = onlyReply<ZKA_GetArchGroupResp_t>(0x0D00001C);
    EXPECT_EQ(reply.status, 2);
    EXPECT_EQ(reply.copyCount, 0u);
    EXPECT_EQ(policyText, "Internal DB error");
    EXPECT_TRUE(capture.contains("Error opening cursor in AMHX::getArchGroup()"));
}

TEST_F(AfileLookupsTest, CopyNamesAndDrivePool) {
    std::vector<std::string> names;
    net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
        const auto* reply = static_cast<const ZKA_GetAgroupCopyInfoResp_t*>(data);
        // Both pointers go straight into strings, so even the reply for a missing copy has to
        // carry empty texts, not null ones.
        names = {reply->copyName, reply->policyName};
    });
    const struct {
        uint64_t copyId;
        // The drive pool comes from a data path whose Flag is 1: copy 201 gives 55, while copy 202
        // has pool 66 under Flag 0 and answers 0.
        int64_t status, drivePoolId;
        std::vector<std::string> names;
    } cases[] = {
        {201, 0, 55, {"Primary", "SP20"}},
        {202, 0, 0, {"Second", "SP20"}},  // its data path is not the default one
        {999, 100, 0, {"", ""}},
    };
    for (const auto& c : cases) {
        net.clearReplies();
        ZKA_GetAgroupCopyInfoReq_t request{c.copyId};
        post(0x0D000061, request);
        auto reply = onlyReply<ZKA_GetAgroupCopyInfoResp_t>(0x0D000062);
        EXPECT_EQ(reply.status, c.status) << c.copyId;
        EXPECT_EQ(reply.drivePoolId, c.drivePoolId) << c.copyId;
        EXPECT_EQ(names, c.names) << c.copyId;
    }
}

TEST_F(AfileLookupsTest, ChunkMapOfAnArchiveFileCopy) {
    std::vector<ChunkMapMsg_t> chunks;
    net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
        const auto* reply = static_cast<const ZKA_GetChunkMapResp_t*>(data);
        chunks.clear();
        for (uint32_t i = 0; i < reply->chunkCount; ++i) chunks.push_back(reply->chunks[i]);
    });
    for (uint64_t copy : {uint64_t{201}, kFirstValidCopy}) {
        net.clearReplies();
        Words5 request{2, 0, 5, copy, 0};  // quadrelId, unread, archFileId, archCopyId, unread
        post(0x0D00000F, request);
        auto reply = onlyReply<ZKA_GetChunkMapResp_t>(0x0D000010);
        EXPECT_EQ(reply.status, 0);
        ASSERT_EQ(reply.chunkCount, 2u) << copy;
        ASSERT_EQ(chunks.size(), 2u);
        // Ascending chunk id: the first piece lies in chunk 300.
        EXPECT_EQ(chunks[0].chunkNumber, 1);
        EXPECT_EQ(chunks[0].volumeId, 70);
        EXPECT_EQ(chunks[0].fileMarkerNo, 3);
        EXPECT_EQ(chunks[1].chunkNumber, 2);
        EXPECT_EQ(chunks[1].volumeId, 71);
        // The second piece starts where the first ends: 0 + 100 in physical and 0 + 110 in logical
        // terms.
        EXPECT_EQ(chunks[1].physicalOffset, 100);
        EXPECT_EQ(chunks[1].logicalOffset, 110);
        EXPECT_EQ(chunks[1].physicalSize, 50);
        EXPECT_EQ(chunks[1].logicalSize, 55);
    }
    // File 6 has a copy row but no mapped chunk, and the wide id matches nothing: both are an
    // empty success with a null list. Read as file 5, the wide id would bring two chunks.
    for (Words5 request : {Words5{2, 0, 6, 201, 0}, Words5{2, 0, kTooWide, 201, 0}}) {
        net.clearReplies();
        chunks.clear();
        post(0x0D00000F, request);
        auto reply = onlyReply<ZKA_GetChunkMapResp_t>(0x0D000010);
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.chunkCount, 0u);
        EXPECT_EQ(reply.chunks, nullptr);
    }
    net.clearReplies();
    // A fetch that fails answers its raw code and no chunks, so a caller cannot mistake a partly
    // read map for a whole one.
    injectFetchFault(2011);
    Words5 request{2, 0, 5, 201, 0};
    post(0x0D00000F, request);
    auto reply = onlyReply<ZKA_GetChunkMapResp_t>(0x0D000010);
    EXPECT_EQ(reply.status, 2011);
    EXPECT_EQ(reply.chunkCount, 0u);
    EXPECT_TRUE(capture.contains("Error retrieving chunk map: "));

    // The mappings cannot be read at all: the request fails before any chunk.
    sql("ALTER TABLE archChunkMapping RENAME TO archChunkMappingGone");
    net.clearReplies();
    post(0x0D00000F, request);
    reply = onlyReply<ZKA_GetChunkMapResp_t>(0x0D000010);
    EXPECT_EQ(reply.status, 2001);
    EXPECT_EQ(reply.chunkCount, 0u);
    EXPECT_TRUE(capture.contains("Error retrieving chunk map: no such table: archChunkMapping"));
}

// The four requests run without clearing in between, so four replies are expected at the end and
// the log lines are checked together after the switch is off again.
TEST_F(AfileLookupsTest, DiagnosticLoggingNamesWhatWasFound) {
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    ArchiveManagerHX::diagnosticLogging = -1;  // read the switch again at the next request
    Words3 dataType{6, 20, 2};
    post(0x0D000029, dataType);
    ZKA_GetAfileInfoReq_t info{7, 0, 2};
    post(0x0D00004C, info);
    Words5 policy{700, 20, 0, 0, 1};
    post(0x0D00001B, policy);
    // Of subclient 700's files, 7 is from 3000 and so too late; 6, from 2000, is the newest left
    // and is named although it is not valid.
    Words3 last{700, 0, 2500};
    post(0x0D00005A, last);
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    ArchiveManagerHX::diagnosticLogging = -1;
    EXPECT_EQ(net.replies().size(), 4u);
    EXPECT_TRUE(capture.contains("Got dataType [4] for archFile [6] archGroup [20] quadrel [2]"));
    EXPECT_TRUE(capture.contains("Got archFile [7] quadrel [2]"));
    EXPECT_TRUE(capture.contains("AMHX::getArchGroup(): returns archGroupId [20]"));
    EXPECT_TRUE(capture.contains("Got archFileId [6] quadrelId [2] for appId [700] beforeTime [2500]"));
}

// The message form reads two rows: the policy for its default copy, then that copy for its number.
// Policy 40 passes the first step and fails the second, so it answers 999 together with copy 0 and
// status 100; policy 50 fails at the first and answers 0 for both.
TEST_F(AfileLookupsTest, DefaultCopyByMessageAndInProcess) {
    const struct {
        uint64_t archGroupId;
        int64_t copy, defaultCopy, status;
    } cases[] = {
        {20, 1, 201, 0},
        {40, 0, 999, 100},  // the default copy's row is missing: one reply with the code
        {50, 0, 0, 100},
    };
    for (const auto& c : cases) {
        net.clearReplies();
        Word1 request{c.archGroupId};
        post(0x0D000023, request);
        auto reply = onlyReply<ZKA_GetDefaultAgroupCopyResp_t>(0x0D000024);
        EXPECT_EQ(reply.copy, c.copy) << c.archGroupId;
        EXPECT_EQ(reply.defaultCopy, c.defaultCopy) << c.archGroupId;
        EXPECT_EQ(reply.status, c.status) << c.archGroupId;
    }
    EXPECT_TRUE(capture.contains("Error retrieving archive group copy in AMHX::getDefaultCopy()"));

    net.clearReplies();
    GetDefaultCopyArgsHX_t args;
    args.archGroupId = 40;  // the copy row is not read in-process
    GetDefaultCopyRetHX_t ret;
    // Policy 40 answered 100 by message, but in-process it succeeds with 999.
    EXPECT_EQ(hx.getDefaultCopy(&args, &ret), 0);
    EXPECT_EQ(ret.defaultCopy, 999);
    args.archGroupId = 50;
    EXPECT_EQ(hx.getDefaultCopy(&args, &ret), -1);
    EXPECT_EQ(hx.getDefaultCopy(&args, nullptr), -1);
    EXPECT_TRUE(capture.contains("AMHX::getDefaultCopy() called with NULL return structure pointer"));
    EXPECT_TRUE(net.replies().empty());
}

TEST_F(AfileLookupsTest, LastArchiveFileOfAnApplication) {
    std::string name;
    net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
        const auto* reply = static_cast<const AfileInfoListMsg_t*>(data);
        // A null name is read as an empty text, which is what the rows without a match expect.
        name = reply->name ? reply->name : "";
    });
    // Archive file 8 is older than 5 under a higher id: the newest wins, not
    // the last written. Archive file 9 is another subclient's; 10 was made
    // after 2038.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, isValid) VALUES"
        " (8, 'afile8', 2, 20, 700, 3, 900, 1), (9, 'afile9', 2, 20, 701, 3, 2400, 1),"
        " (10, 'afile10', 2, 20, 700, 3, 3000000000, 1)");
    // With beforeTime 2500, files 8, 5 and 6 qualify with times 900, 1000 and 2000, so 6 wins;
    // with flag 1 the invalid 6 drops out and 5 wins. Type 4 with flag 1 leaves nothing, as 6 is
    // the one file of that type, and by 500 there is none yet. 3000000000 exceeds a signed 32-bit
    // number and must still reach file 10.
    const struct {
        Words6 request;  // appId, unread, beforeTime, fileType, flags, unread
        uint64_t archFileId, status;
        const char* name;
    } cases[] = {
        {{700, 0, 2500, 0, 0, 0}, 6, 0, "afile6"},  // valid or not
        {{700, 0, 2500, 0, 1, 0}, 5, 0, "afile5"},  // valid ones only
        {{700, 0, 3000, 3, 0, 0}, 7, 0, "afile7"},  // at beforeTime counts
        {{700, 0, 3000000000, 3, 0, 0}, 10, 0, "afile10"},  // a time after 2038 is no id: it goes whole
        {{700, 0, 2500, 4, 1, 0}, 0, 1, ""},
        {{700, 0, 500, 0, 0, 0}, 0, 1, ""},
    };
    for (const auto& c : cases) {
        net.clearReplies();
        name.clear();
        Words6 request = c.request;
        post(0x0D00013B, request);
        auto reply = onlyReply<AfileInfoListMsg_t>(0x0D00005B);
        EXPECT_EQ(reply.archFileId, c.archFileId) << c.request.w3 << "/" << c.request.w4 << "/" << c.request.w5;
        // field11 carries the status: 0 for a file found, 1 for none, 2 for a failed read.
        EXPECT_EQ(reply.field11, c.status) << c.request.w3 << "/" << c.request.w4 << "/" << c.request.w5;
        EXPECT_EQ(name, c.name);
    }
    // The first form asks for any type, valid or not.
    net.clearReplies();
    Words3 first{700, 0, 2500};
    post(0x0D00005A, first);
    EXPECT_EQ(onlyReply<AfileInfoListMsg_t>(0x0D00005B).archFileId, 6u);

    net.clearReplies();
    // Unlike the data type request, this one does not pass 2011 on but answers 2 with archive file
    // id 0.
    injectFetchFault(2011);
    post(0x0D00005A, first);
    auto failed = onlyReply<AfileInfoListMsg_t>(0x0D00005B);
    EXPECT_EQ(failed.field11, 2u);
    EXPECT_EQ(failed.archFileId, 0u);

    // A reply that cannot be sent is reported to the caller.
    net.setFailSends(true);
    GetLastAfileByAppArgsHX_t args;
    args.appId = 700;
    args.beforeTime = 2500;
    // With no return record the answer has to be sent, so the failing send shows up as the return
    // value.
    EXPECT_EQ(session.getLastAfileByApp(&args, nullptr), 0x10000002);
    EXPECT_TRUE(capture.contains("ZKSession returned error while sending response"));

    // Sends are still set to fail, yet this call answers 0: with a record to fill it does not
    // depend on one.
    GetLastAfileByAppRetHX_t ret;
    EXPECT_EQ(hx.getLastAfileByApp(&args, &ret), 0);
    EXPECT_EQ(ret.archFileId, 6);
    EXPECT_EQ(ret.name, "afile6");
}

}  // namespace
