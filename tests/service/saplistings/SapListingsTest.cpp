// The SAP archive-file lists: versions 61, 110 and 110V2 through the
// dispatcher, the argument form and version 60 called in-process, and the
// worker's narrowing by client, instance, archive file and time.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtable.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/saplistings/SapListMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

// Version 110 has no reply code here because it is answered with version 61's; only 110V2 has a
// reply of its own.
constexpr uint64_t kSap61 = 0x0D0000DC, kSap110 = 0x0D0001C1, kSap110V2 = 0x0D0001FD;
constexpr uint64_t kSap61Reply = 0x0D0000DD, kSap110V2Reply = 0x0D0001FE;

// An entry as the tests compare it: the words of version 60, the barcode and
// (110V2 only) the chunk's deployment and the creation time.
struct Entry {
    // One type for all the reply forms, so that their entries can be compared field by field. The
    // -1 defaults mark what a form does not carry, as opposed to a 0 that was sent.
    AfileListForSAP60Msg_t afile;
    std::string barcode;
    int64_t chunkQuadrelId = -1;
    int64_t cTime = -1;
};

// What one reply said. Status 99 is expected by no test, so it shows that no reply was read; count
// is kept as sent, apart from the number of entries copied.
struct Listed {
    uint64_t code = 0;
    uint64_t status = 99;
    uint32_t count = 0;
    std::vector<Entry> entries;

    // The archive file ids in the order of the reply, since most tests check both the choice and
    // the order by them.
    std::vector<int64_t> fileIds() const {
        std::vector<int64_t> ids;
        for (const Entry& e : entries) ids.push_back(e.afile.archFileId);
        return ids;
    }
};

// Calls of archFileByNameJob, counted on the way to its body.
int g_calls = 0;
zk::db::ProcBody g_body = nullptr;
// Passes the call on unchanged, so counting does not alter what a request finds.
int countingBody(zk::db::ProcCall& call) {
    ++g_calls;
    return g_body(call);
}

// Subclient 600 (client 900, instance 3) has "SAPDB.BKP" three times: file 1
// (created 1000, job 70, archive file flag 1, copy flag 1, on disk), file 2
// (2000, job 71, copy flag 0x10, on tape) and file 3 (3000, job 72, copy flags
// 0x4 and aged 0x100); "O'Brien.BKP" is file 7 and "NOCHUNK.BKP" file 8, which
// has no chunk 1; "TWIN.BKP" files 9 and 10 were created at the same time.
// None of the other "SAPDB.BKP" files is to be found: file 4 is subclient
// 601's, file 5 is not valid, and the file 2 of deployment 3 (with a copy on
// stream 9) is not on the deployment asked for. Every copy is on copy 101.
class SapListings : public commontest::CommonTest {
protected:
    // File 8's only chunk mapping has chunk number 2, which makes a search for chunk 1 fail. Files
    // 9 and 10 agree in time and job, so only the id can decide between them. The rows that must
    // not be found also have the name SAPDB.BKP, so each is kept out by its subclient, validity or
    // deployment and not by its name.
    void SetUp() override {
        CommonTest::SetUp();
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'SP', 101);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (101, 10, 1, 'Primary');"
            "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet) VALUES (600, 900, 61, 3, 4);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, flags, isValid)"
            " VALUES (1, 'SAPDB.BKP', 2, 10, 600, 1, 1000, 70, 1, 1), (2, 'SAPDB.BKP', 2, 10, 600, 1, 2000, 71, 0, 1),"
            " (3, 'SAPDB.BKP', 2, 10, 600, 1, 3000, 72, 0, 1), (7, 'O''Brien.BKP', 2, 10, 600, 1, 4000, 73, 0, 1),"
            " (8, 'NOCHUNK.BKP', 2, 10, 600, 1, 5000, 74, 0, 1), (4, 'SAPDB.BKP', 2, 10, 601, 1, 2500, 75, 0, 1),"
            " (5, 'SAPDB.BKP', 2, 10, 600, 1, 2600, 76, 0, 0), (2, 'SAPDB.BKP', 3, 10, 600, 1, 2700, 71, 0, 1),"
            " (9, 'TWIN.BKP', 2, 10, 600, 1, 6000, 77, 0, 1), (10, 'TWIN.BKP', 2, 10, 600, 1, 6000, 77, 0, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, flags, streamNum) VALUES"
            " (1, 2, 101, 1, 1, 1), (2, 2, 101, 1, 16, 2), (3, 2, 101, 1, 260, 3), (7, 2, 101, 1, 0, 1),"
            " (8, 2, 101, 1, 0, 1), (4, 2, 101, 1, 0, 1), (5, 2, 101, 1, 0, 1), (2, 3, 101, 1, 0, 9),"
            " (9, 2, 101, 1, 0, 1), (10, 2, 101, 1, 0, 1);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
            " VALUES (501, 1, 2, 101, 1, 2), (502, 2, 2, 101, 1, 2), (503, 3, 2, 101, 1, 2), (507, 7, 2, 101, 1, 2),"
            " (508, 8, 2, 101, 2, 2), (509, 9, 2, 101, 1, 2), (510, 10, 2, 101, 1, 2);"
            "INSERT INTO archChunk (id, quadrelId, volumeId, fileMarkerNo) VALUES (501, 2, 70, 5), (502, 2, 71, 6),"
            " (503, 2, 70, 7), (507, 2, 70, 8), (508, 2, 70, 9), (509, 2, 70, 10), (510, 2, 70, 11);"
            "INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId) VALUES (70, 'V70', 1, 11),"
            " (71, 'V71', 2, 11);"
            "INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId, MediaLocation) VALUES (1, 'DISK1', 10001, 3),"
            " (2, 'TAPE2', 5, 4);"
            "INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId, flags) VALUES"
            " (10, 101, 1, 11, 0);");
        // With the option at 1, a request without flag 0x8 lists aged data too. That is why file 3
        // appears in the tests that pass flags 0.
        ZKGlobalParam::set("ShowAgedDataOption", "1");
        g_calls = 0;
        // The body in use is saved in g_body before any request runs, because countingBody calls
        // through it.
        g_body = zk::db::replaceProcedure("archFileByNameJob", &countingBody);
    }
    // Without this the next SetUp would save countingBody as the body to call, and it would call
    // itself without end.
    void TearDown() override { zk::db::replaceProcedure("archFileByNameJob", g_body); }

    // An entry for subclient 600 on deployment 2. Job 0 means any job; client, instance and
    // archive file keep their defaults, and a test that narrows by them sets them afterwards.
    static AfileQueryForSAP110Msg_t query(const char* name, uint64_t jobId = 0) {
        AfileQueryForSAP110Msg_t q;
        q.afileName = name;
        q.quadrelId = 2;
        q.appId = 600;
        q.jobId = jobId;
        return q;
    }

    // Copies a reply of any form into a Listed. The form's entry type decides at compile time
    // which fields are read, so a new reply form needs no branch of its own as long as its fields
    // have the same names.
    template <class Resp>
    static void read(Listed& seen, const void* data) {
        const auto& reply = *static_cast<const Resp*>(data);
        seen.status = reply.status;
        seen.count = reply.count;
        for (uint32_t i = 0; i < reply.count; ++i) {
            Entry e;
            // Versions 61 and 110V2 wrap the words of version 60 in a member and add a barcode. In
            // version 60 the entry is those words itself, so the barcode stays empty.
            if constexpr (requires { reply.entries[i].afile; }) {
                e.afile = reply.entries[i].afile;
                e.barcode = reply.entries[i].barcode;
            } else {
                e.afile = reply.entries[i];
            }
            // Only 110V2 has these two fields; for the other forms they stay at -1.
            if constexpr (requires { reply.entries[i].cTime; }) {
                e.chunkQuadrelId = reply.entries[i].chunkQuadrelId;
                e.cTime = reply.entries[i].cTime;
            }
            seen.entries.push_back(e);
        }
    }

    // Reads every reply sent on the session while the pointers in it are valid.
    void watch(Listed& seen) {
        // The recorded replies are cleared here, so a count of them afterwards covers only what
        // was sent since this call.
        net.clearReplies();
        net.setSink([&seen](uint64_t code, uint64_t, const void* data, size_t) {
            // The code is noted before the form is chosen, so a reply with an unexpected code is
            // still reported by its number while the status stays at 99.
            seen.code = code;
            if (code == kSap61Reply) read<ZKA_GetAfileListForSAP61Resp_t>(seen, data);
            if (code == kSap110V2Reply) read<ZKA_GetAfileListForSAP110V2Resp_t>(seen, data);
            if (code == 0x0D0000CD) read<ZKA_GetAfileListForSAP60Resp_t>(seen, data);
        });
    }

    // Posts one request code with the query entries, copy precedence 0.
    Listed ask(uint64_t code, std::vector<AfileQueryForSAP110Msg_t> queries, uint64_t flags = 0) {
        // The queries are always given in the 110V2 form and converted to the form that the code
        // needs, so one test can loop over the versions with the same input. Exactly one reply is
        // expected for each request.
        Listed seen;
        watch(seen);
        if (code == kSap61) {
            std::vector<AfileQueryForSAP61Msg_t> entries;
            // Version 61's entry has four fields only, so a client, instance or archive file set
            // in the query is not sent. Tests of those bounds call the worker instead.
            for (const auto& q : queries) entries.push_back({q.afileName, q.quadrelId, q.appId, q.jobId});
            ZKA_GetAfileListForSAP61Req_t req;
            req.count = static_cast<uint32_t>(entries.size());
            req.entries = entries.data();
            req.flags = flags;
            post(code, req);
        } else {
            ZKA_GetAfileListForSAP110V2Req_t req;
            req.count = static_cast<uint32_t>(queries.size());
            req.entries = queries.data();
            req.flags = flags;
            if (code == kSap110) {
                ZKA_GetAfileListForSAP110Req_t req110;
                // The 110 request is built on the 110V2 one, so assigning the base part fills it.
                // It is still posted as its own type, together with its own code.
                static_cast<ZKA_GetAfileListForSAP110V2Req_t&>(req110) = req;
                post(code, req110);
            } else {
                post(code, req);
            }
        }
        EXPECT_EQ(net.replies().size(), 1u);
        // Versions 61 and 110 share a reply code, and 110V2 must not be answered with it.
        EXPECT_EQ(seen.code, code == kSap110V2 ? kSap110V2Reply : kSap61Reply);
        return seen;
    }

    // Counts lines and not occurrences: a line that holds the fragment twice counts once.
    int linesWith(const std::string& fragment) const {
        int count = 0;
        for (const auto& line : capture.lines()) count += line.text.find(fragment) != std::string::npos;
        return count;
    }
};

TEST_F(SapListings, TheFormsAnswerTheSameEntriesInTheReverseOfTheOrderFound) {
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    zk::settings::resetOnceValues();
    // The same question in three forms, with the log kept across them. The counts of 3 below
    // therefore mean one line for each form.
    const Listed v61 = ask(kSap61, {query("SAPDB.BKP")});
    const Listed v110 = ask(kSap110, {query("SAPDB.BKP")});
    const Listed v110V2 = ask(kSap110V2, {query("SAPDB.BKP")});
    EXPECT_EQ(linesWith("Input: appId [600] afileName [SAPDB.BKP] quadrelId [2] jobId [0] copyPrecedence [0] "
                        "includeAgedData[1]"),
              3);  // the worker's line goes on
    // Flags 3 are put together from two rows: file 1 has flag 1 on the archive file and flag 1 on
    // its copy, and the two show as separate bits.
    EXPECT_EQ(linesWith("backupJobId [70] archFileId [1] quadrelId[2] archCopyId[101] afileFlags [3] chunkId [501] "
                        "volumeId [70] mediaId [1] mediaType [10001], args->flags[0]"),
              3);
    for (const Listed* seen : {&v61, &v110, &v110V2}) {
        EXPECT_EQ(seen->status, 0u);
        EXPECT_EQ(seen->fileIds(), (std::vector<int64_t>{1, 2, 3}));  // the procedure gives newest first
    }
    ASSERT_EQ(v110V2.entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Compares all the words of version 60 at once, so a field that only one form fills is
        // noticed without being named here.
        EXPECT_EQ(std::memcmp(&v110.entries[i].afile, &v110V2.entries[i].afile, sizeof(AfileListForSAP60Msg_t)), 0);
        EXPECT_EQ(std::memcmp(&v61.entries[i].afile, &v110V2.entries[i].afile, sizeof(AfileListForSAP60Msg_t)), 0);
        EXPECT_EQ(v110.entries[i].barcode, v110V2.entries[i].barcode);
        EXPECT_EQ(v110.entries[i].cTime, -1);  // version 110 has no such field
    }
    const AfileListForSAP60Msg_t& first = v110V2.entries[0].afile;
    // Follows file 1 through the joined tables: copy 101 on stream 1, chunk 501 at file marker 5
    // of volume 70, which lies on medium 1 of type 10001.
    EXPECT_EQ((std::vector<int64_t>{first.quadrelId, first.archGroupId, first.archFileId,
                                    static_cast<int64_t>(first.afileFlags), first.streamNum, first.archCopyId,
                                    first.mediaId, first.mediaTypeId, first.volumeId, first.fileMarkerNo,
                                    first.chunkNumber, first.chunkId, first.backupJobId}),
              (std::vector<int64_t>{2, 10, 1, 0x3, 1, 101, 1, 10001, 70, 5, 1, 501, 70}));
    EXPECT_EQ(v110V2.entries[0].barcode, "V70");  // disk media: the volume name
    EXPECT_EQ(std::make_tuple(v110V2.entries[0].chunkQuadrelId, v110V2.entries[0].cTime), std::make_tuple(2, 1000));
    // Each flag shows in its own entry only.
    EXPECT_EQ(std::make_tuple(v110V2.entries[1].afile.afileFlags, v110V2.entries[2].afile.afileFlags),
              std::make_tuple(0x10ull, 0x4ull));
    // For tape the medium's own bar code is given, not the volume name V71.
    EXPECT_EQ(std::make_tuple(v110V2.entries[1].barcode, v110V2.entries[1].afile.mediaId),
              std::make_tuple(std::string("TAPE2"), 2));
}

TEST_F(SapListings, TheRequestFlagsShapeTheList) {
    // The expected ids are in reply order, the reverse of the order found. In the first case the
    // entries find file 3 and then file 7, so the reply is 7, 3. File 3 is the aged one: 0x8 alone
    // drops it although the option is 1, and 0x18 brings it back.
    struct Case {
        const char* what;
        uint64_t flags;
        std::vector<AfileQueryForSAP110Msg_t> queries;
        std::vector<int64_t> files;
    } cases[] = {
        {"0x1: one archive file per query entry, the newest", 0x1,
         {query("SAPDB.BKP"), query("O'Brien.BKP")}, {7, 3}},
        {"0x1 of two created at the same time keeps the higher id", 0x1, {query("TWIN.BKP")}, {10}},
        {"a job narrows the search", 0, {query("SAPDB.BKP", 71)}, {2}},
        {"0x8 without 0x10 leaves aged data out whatever the option", 0x8, {query("SAPDB.BKP")}, {1, 2}},
        {"0x18 takes aged data in", 0x18, {query("SAPDB.BKP")}, {1, 2, 3}},
        {"a name with a quote is matched as data", 0, {query("O'Brien.BKP")}, {7}},
    };
    // Version 110 is left out of the loop, as the test above shows that it gives the same entries
    // as the other two.
    for (const Case& c : cases)
        for (uint64_t code : {kSap61, kSap110V2}) {
            const Listed seen = ask(code, c.queries, c.flags);
            EXPECT_EQ(seen.status, 0u) << c.what;
            EXPECT_EQ(seen.fileIds(), c.files) << c.what << " " << code;
        }

    // Flag 0x1000 skips the search for the chunk and medium. That is why file 8, which has no
    // chunk 1, is listed here with status 0, while without the flag it makes the request fail with
    // status 2.
    const Listed noMedia = ask(kSap110V2, {query("SAPDB.BKP"), query("NOCHUNK.BKP")}, 0x1000);
    EXPECT_EQ(noMedia.status, 0u);
    ASSERT_EQ(noMedia.fileIds(), (std::vector<int64_t>{8, 1, 2, 3}));  // found 3, 2, 1, 8
    for (const Entry& e : noMedia.entries) {
        EXPECT_EQ((std::vector<int64_t>{e.afile.mediaId, e.afile.mediaTypeId, e.afile.volumeId, e.afile.fileMarkerNo,
                                        e.afile.chunkNumber, e.afile.chunkId, e.chunkQuadrelId}),
                  (std::vector<int64_t>(7, 0)));
        EXPECT_EQ(e.barcode, "");
    }
    // 0x1 alone still looks the medium up.
    const Listed withMedia = ask(kSap110V2, {query("SAPDB.BKP")}, 0x1);
    // File 3 is the newest and aged, and is taken because the option is 1. Its chunk 503 lies on
    // volume 70, hence medium 1 and the volume name as bar code.
    ASSERT_EQ(withMedia.fileIds(), (std::vector<int64_t>{3}));
    EXPECT_EQ(std::make_tuple(withMedia.entries[0].afile.mediaId, withMedia.entries[0].barcode),
              std::make_tuple(1, std::string("V70")));
}

// In text mode too the name reaches the procedure as data.
TEST_F(SapListings, TextModeMatchesANameWithAQuoteAsData) {
    // The switch is static and outlives the test, so it is set back right after the request and
    // before the check.
    DBtable::b_newDBBase = false;
    const Listed seen = ask(kSap61, {query("O'Brien.BKP")});
    DBtable::b_newDBBase = true;
    EXPECT_EQ(seen.fileIds(), (std::vector<int64_t>{7}));
}

TEST_F(SapListings, AnEntryThatFindsNothingEndsTheRequest) {
    for (uint64_t code : {kSap61, kSap110, kSap110V2}) {
        // Reset for each version, since the counter runs on across requests. The empty request
        // must leave it at 0, so the 1 expected after the next request is that request's own.
        g_calls = 0;
        Listed seen = ask(code, {});
        EXPECT_EQ(std::make_tuple(seen.status, seen.count, g_calls), std::make_tuple(0ull, 0u, 0)) << code;

        capture.clear();
        // The first entry finds nothing, so the request ends with status 1 after a single
        // procedure call. The second entry, which would find three files, is never searched.
        seen = ask(code, {query("MISSING.BKP", 5), query("SAPDB.BKP")});
        EXPECT_EQ(std::make_tuple(seen.status, seen.count, g_calls), std::make_tuple(1ull, 0u, 1)) << code;
        EXPECT_EQ(linesWith("No qualified archive file found for appId [600], jobId[5]"), 1) << code;

        // With the order turned round, the files found before the failing entry are kept and the
        // status is 0. A missing name is therefore reported as status 1 only when nothing was
        // found before it.
        seen = ask(code, {query("SAPDB.BKP"), query("MISSING.BKP")});
        EXPECT_EQ(seen.status, 0u) << code;
        EXPECT_EQ(seen.fileIds(), (std::vector<int64_t>{1, 2, 3})) << code;
    }
}

TEST_F(SapListings, AMissingChunkOneOrADatabaseErrorIsStatus2) {
    for (uint64_t code : {kSap61, kSap110, kSap110V2}) {
        capture.clear();
        // The file itself is found, but its chunk 1 is not. The whole request then fails with no
        // entries, unlike a name that finds nothing, which gives status 1.
        Listed seen = ask(code, {query("NOCHUNK.BKP")});
        EXPECT_EQ(std::make_tuple(seen.status, seen.count), std::make_tuple(2ull, 0u)) << code;
        EXPECT_EQ(linesWith("Cursor ArchChunkByAfileCopy failed for archFileId [8], quadrelId[2], copyId[101]"), 1);

        capture.clear();
        injectFetchFault(2011);
        // Flags 0x18 settle the question of aged data in the request. With flags 0 the option
        // would be read first and that read would take the injected fault in place of the archive
        // file search.
        seen = ask(code, {query("SAPDB.BKP", 70)}, 0x18);
        EXPECT_EQ(std::make_tuple(seen.status, seen.count), std::make_tuple(2ull, 0u)) << code;
        EXPECT_EQ(linesWith("Failed to find archive file for appId [600], jobId[70]"), 1) << code;
    }
}

// Version 60 reads neither 0x1 nor 0x1000; the argument form lists in the
// order found, without media. Without a session both send nothing.
TEST_F(SapListings, VersionSixtyAndTheArgumentFormReplyOnTheSession) {
    Listed seen;
    watch(seen);
    AfileQueryForSAP61Msg_t entry{"SAPDB.BKP", 2, 600, 0};
    ZKA_GetAfileListForSAP60Req_t v60;
    v60.count = 1;
    v60.entries = &entry;
    // Both flags are set to show that they are ignored. Had 0x1 been read there would be one file
    // and not three, and with 0x1000 the chunk id of the second entry would be 0 and not 502.
    v60.flags = 0x1001;
    EXPECT_EQ(session.getArchFileListForSAP(&v60), 0);
    EXPECT_EQ(seen.code, 0x0D0000CDu);
    EXPECT_EQ(seen.fileIds(), (std::vector<int64_t>{1, 2, 3}));
    ASSERT_EQ(seen.entries.size(), 3u);
    EXPECT_EQ(seen.entries[1].afile.chunkId, 502);

    // The copied reply still points to the sender's entries, so these are copied one by one inside
    // the sink. Afterwards only argEntries is used.
    ZKA_GetAfileListForSAPResp_t argReply;
    std::vector<AfileListForSAPMsg_t> argEntries;
    net.clearReplies();
    net.setSink([&](uint64_t code, uint64_t, const void* data, size_t) {
        argReply = *static_cast<const ZKA_GetAfileListForSAPResp_t*>(data);
        for (uint32_t i = 0; i < argReply.count; ++i) argEntries.push_back(argReply.entries[i]);
    });
    GetAfileListForSAPArgsHX_t args;
    args.appId = 600;
    args.quadrelId = 2;
    args.afileName = "SAPDB.BKP";
    args.flags = 0x8;
    EXPECT_EQ(session.getArchFileListForSAP(&args), 0);
    ASSERT_EQ(net.replies().size(), 1u);
    EXPECT_EQ(net.replies()[0].code, 0x0D00007Bu);
    ASSERT_EQ(argEntries.size(), 2u);  // aged file 3 left out
    // The procedure finds file 2 before file 1, and this form keeps that order where the others
    // reverse it. Flags are combined as in the other forms: 0x10 for file 2 and 0x3 for file 1.
    EXPECT_EQ(std::make_tuple(argEntries[0].archFileId, argEntries[0].backupJobId, argEntries[0].afileFlags),
              std::make_tuple(2, 71, 0x10ull));
    EXPECT_EQ(std::make_tuple(argEntries[1].archFileId, argEntries[1].backupJobId, argEntries[1].afileFlags),
              std::make_tuple(1, 70, 0x3ull));

    net.clearReplies();
    args.afileName = "MISSING.BKP";
    // The calls now go through hx and not through the session. The return value tells a database
    // failure, 2, from an answer: finding nothing is an answer, so it returns 0.
    EXPECT_EQ(hx.getArchFileListForSAP(&args), 0);  // status 1
    v60.flags = 0x18;  // no read of the option to take the fault
    injectFetchFault(2011);
    EXPECT_EQ(hx.getArchFileListForSAP(&v60), 2);
    EXPECT_TRUE(net.replies().empty());
}

// The worker narrows by client, instance, archive file id and creation time
// when they are above 0.
TEST_F(SapListings, TheWorkerNarrowsByClientInstanceFileAndTime) {
    // Each case changes one or two bounds and leaves the rest at 0, which is no bound. The times
    // are inclusive at both ends, as 2000 to 2000 still finds file 2, created at 2000. Client 900
    // + 4294967296 would become 900 if cut to 32 bits and would then find three files.
    struct Case {
        uint64_t clientId, instance, afileId, fromTime, toTime;
        std::vector<int64_t> files;
    } cases[] = {
        {900, 3, 0, 0, 0, {1, 2, 3}}, {901, 0, 0, 0, 0, {}}, {0, 4, 0, 0, 0, {}},     {0, 0, 2, 0, 0, {2}},
        {0, 0, 0, 1500, 0, {2, 3}},   {0, 0, 0, 0, 2500, {1, 2}}, {0, 0, 0, 1500, 2500, {2}},
        {0, 0, 0, 2000, 2000, {2}},
        {900 + (1ull << 32), 3, 0, 0, 0, {}},  // a client too wide for its input is never client 900
    };
    for (const Case& c : cases) {
        AfileQueryForSAP110Msg_t q = query("SAPDB.BKP");
        q.clientId = c.clientId;
        q.instance = c.instance;
        q.afileId = c.afileId;
        ZKA_GetAfileListForSAP110V2Req_t req;
        req.count = 1;
        req.entries = &q;
        req.fromTime = c.fromTime;
        req.toTime = c.toTime;
        // Media play no part in these searches, so the lookup is skipped and the entries carry
        // empty bar codes.
        req.flags = 0x1000;
        ZKA_GetAfileListForSAP110V2Resp_t resp;
        // Finding nothing is told by status 1 in the response; the call itself still returns 0.
        EXPECT_EQ(hx.getArchFileListForSAP(&req, resp), 0);
        EXPECT_EQ(resp.status, c.files.empty() ? 1u : 0u);
        std::vector<int64_t> files;
        for (uint32_t i = 0; i < resp.count; ++i) {
            files.push_back(resp.entries[i].afile.archFileId);
            // The caller owns what the worker hands back: each entry's bar code and then the
            // array. The bar codes go first because the pointers to them are in the array.
            std::free(resp.entries[i].barcode);
        }
        std::free(resp.entries);
        EXPECT_EQ(files, c.files) << c.clientId << " " << c.instance << " " << c.afileId << " " << c.fromTime << " "
                                  << c.toTime;
    }
}

// Every bound of the worker's search holds only above 0, and a bound of 1 is a
// bound: file 6 was stamped before 1970 (-1), and subclient 601 is client
// 901's, of instance 5. Each file comes from its lowest valid copy of its own
// deployment: file 11 has an invalid copy on copy 1 besides its copy 2; file
// 12 is on copy 2 only, though the file 12 of deployment 3 (created at 3700)
// is on copy 1.
TEST_F(SapListings, TheWorkerTakesEachBoundAboveZeroAndEachFilesOwnLowestValidCopy) {
    // The new files fall around the old ones in time: file 6 at -1 comes before file 1, and files
    // 11 and 12 at 3500 and 3600 come after file 3. The chunk mappings for deployment 3 belong to
    // its own files 2 and 12, which share their ids with files of deployment 2.
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (102, 10, 2, 'Second');"
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet) VALUES (601, 901, 61, 5, 4);"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, flags, isValid) VALUES"
        " (6, 'SAPDB.BKP', 2, 10, 600, 1, -1, 69, 0, 1), (11, 'SAPDB.BKP', 2, 10, 600, 1, 3500, 78, 0, 1),"
        " (12, 'SAPDB.BKP', 2, 10, 600, 1, 3600, 79, 0, 1), (12, 'SAPDB.BKP', 3, 10, 600, 1, 3700, 79, 0, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, flags, streamNum) VALUES"
        " (6, 2, 101, 1, 0, 1), (11, 2, 101, 0, 0, 1), (11, 2, 102, 1, 0, 1), (12, 2, 102, 1, 0, 1),"
        " (12, 3, 101, 1, 0, 1);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
        " VALUES (506, 6, 2, 101, 1, 2), (511, 11, 2, 102, 1, 2), (512, 12, 2, 102, 1, 2), (520, 2, 3, 101, 1, 3),"
        " (521, 12, 3, 101, 1, 3);"
        "INSERT INTO archChunk (id, quadrelId, volumeId, fileMarkerNo) VALUES (506, 2, 70, 12), (511, 2, 70, 13),"
        " (512, 2, 70, 14), (520, 3, 70, 15), (521, 3, 70, 16);");
    // Written as file@copy with a space after each, oldest file first, which is the reverse of the
    // order found. Files 11 and 12 show copy 102 because neither has a valid copy 101 in
    // deployment 2.
    const char* const all = "6@101 1@101 2@101 3@101 11@102 12@102 ";
    // Bounds of 1 show that the limit is above 0 and not above 1. From 1 drops only file 6,
    // created at -1, and until 1 keeps only that file. Deployment 0 adds deployment 3's files 2
    // and 12, placed by their times 2700 and 3700. Client 901 and instance 5 exist but belong to
    // subclient 601, while the query asks for 600. Copy precedence 1 leaves out file 11, whose
    // copy there is not valid.
    struct Case {
        const char* name;
        uint64_t quadrelId, jobId, clientId, instance, afileId, fromTime, toTime, copyPrecedence;
        const char* files;
    } cases[] = {
        {"no bound", 2, 0, 0, 0, 0, 0, 0, 0, all},
        {"any deployment", 0, 0, 0, 0, 0, 0, 0, 0, "6@101 1@101 2@101 2@101 3@101 11@102 12@102 12@101 "},
        {"deployment 1", 1, 0, 0, 0, 0, 0, 0, 0, ""},
        {"job 1", 2, 1, 0, 0, 0, 0, 0, 0, ""},
        {"job 71", 2, 71, 0, 0, 0, 0, 0, 0, "2@101 "},
        {"client 1", 2, 0, 1, 0, 0, 0, 0, 0, ""},
        {"client 901", 2, 0, 901, 0, 0, 0, 0, 0, ""},
        {"instance 1", 2, 0, 0, 1, 0, 0, 0, 0, ""},
        {"instance 5", 2, 0, 0, 5, 0, 0, 0, 0, ""},
        {"archive file 1", 2, 0, 0, 0, 1, 0, 0, 0, "1@101 "},
        {"from 1", 2, 0, 0, 0, 0, 1, 0, 0, "1@101 2@101 3@101 11@102 12@102 "},
        {"until 1", 2, 0, 0, 0, 0, 0, 1, 0, "6@101 "},
        {"copy 1", 2, 0, 0, 0, 0, 0, 0, 1, "6@101 1@101 2@101 3@101 "},
        {"copy 2", 2, 0, 0, 0, 0, 0, 0, 2, "11@102 12@102 "},
    };
    for (const Case& c : cases) {
        AfileQueryForSAP110Msg_t q = query("SAPDB.BKP", c.jobId);
        // Replaces the deployment 2 that query() fills in, because some cases ask for another one
        // or for any.
        q.quadrelId = c.quadrelId;
        q.clientId = c.clientId;
        q.instance = c.instance;
        q.afileId = c.afileId;
        ZKA_GetAfileListForSAP110V2Req_t req;
        req.count = 1;
        req.entries = &q;
        req.fromTime = c.fromTime;
        req.toTime = c.toTime;
        req.copyPrecedence = c.copyPrecedence;
        req.flags = 0x1000;
        ZKA_GetAfileListForSAP110V2Resp_t resp;
        EXPECT_EQ(hx.getArchFileListForSAP(&req, resp), 0) << c.name;
        // An empty expected list stands for status 1, so a case needs no status of its own.
        EXPECT_EQ(resp.status, *c.files ? 0u : 1u) << c.name;
        std::string files;
        for (uint32_t i = 0; i < resp.count; ++i) {
            // The copy id is listed next to the file, since two files with the same id in
            // different deployments, such as 12@102 and 12@101, could not be told apart by the id
            // alone.
            files += std::to_string(resp.entries[i].afile.archFileId) + "@" +
                     std::to_string(resp.entries[i].afile.archCopyId) + " ";
            std::free(resp.entries[i].barcode);
        }
        std::free(resp.entries);
        EXPECT_EQ(files, c.files) << c.name;
    }
}

}  // namespace
