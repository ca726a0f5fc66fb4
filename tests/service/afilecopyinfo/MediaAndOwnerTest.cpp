// The medium of an archive-file copy (with the exported-medium event and
// alert) and the owner of an archive file.
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "service/afilecopyinfo/CopyInfoMsgs.h"
#include "service/afilequeries/ArchFileMediaMsgs.h"
#include "tests/service/afilecopyinfo/CopyInfoFixture.h"

namespace {

using copyinfotest::CopyInfoTest;

// Posts medium and owner requests through the fixture and checks the replies, the log, and the
// events and alerts raised on the way; one test calls the worker on ArchiveManagerHX directly
// instead. The expected ids come from catalogue rows the fixture sets up, such as file 600 with
// copies 101 and 102. The tests add rows, settings or injected faults of their own. Several checks
// read the capture of the latest request, so where a test clears it matters.
constexpr uint64_t kMedia = 0x0D0000EA;
constexpr uint64_t kOwner = 0x0D0000B5;
constexpr int kEventMediaExported = 0x2000018B;
// This code is injected at the fetch, yet the reply is expected to carry status 2, so the database
// code itself does not reach the client.
constexpr int kDiskIoError = 2010;

TEST_F(CopyInfoTest, TheMediumOfACopyIsThatOfItsFirstChunk) {
    // Failures answer zeros beside a status that tells them apart: 34 for archive file 0, 1 from
    // the copy look-up, 2 when no medium could be read.
    const struct {
        const char* what;
        // Copy ids are 64 bits wide so that (1 << 32) | 102 fits. Cut to 32 bits it would become
        // 102 and answer medium 41; the expected status 2 shows that it is not cut.
        uint64_t archFileId, copyId;
        bool fault;
        int32_t mediaId, mediaType, location;
        int64_t status;
    } cases[] = {
        {"a named copy", 600, 102, false, 41, 8, 3, 0},
        {"copy 0: the copy of precedence 0", 600, 0, false, 40, 7, 1, 0},
        {"archive file 0", 0, 101, false, 0, 0, 0, 34},
        {"a copy without chunks", 601, 101, false, 0, 0, 0, 2},
        {"a copy too wide for its column", 600, (uint64_t{1} << 32) | 102, false, 0, 0, 0, 2},
        {"an unknown archive file: the copy look-up's code", 699, 0, false, 0, 0, 0, 1},
        {"a failed read", 600, 101, true, 0, 0, 0, 2},
    };
    for (const auto& c : cases) {
        // Injected right before the post, so the next fetch is the request's own. Without the
        // fault, copy 101 of file 600 would answer medium 40, type 7, location 1, as the copy 0
        // case does.
        if (c.fault) zk::db::faults::injectNext(zk::db::faults::Point::Fetch, kDiskIoError);
        // The request takes the copy before the file, the reverse of the table's order. Both are
        // 64-bit numbers, so a swap would still compile.
        const auto reply = post<ZKA_GetArchFileMedia61Resp_t>(kMedia, ZKA_GetArchFileMedia61Req_t{2, c.copyId,
                                                                                                  c.archFileId});
        EXPECT_EQ(reply.mediaId, c.mediaId) << c.what;
        EXPECT_EQ(reply.mediaType, c.mediaType) << c.what;
        EXPECT_EQ(reply.mediaLocation, c.location) << c.what;
        EXPECT_EQ(reply.status, c.status) << c.what;
    }
    // Under diagnostic logging the medium found is named in the log.
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    ArchiveManagerHX::diagnosticLogging = -1;  // read the switch again at the next request
    post<ZKA_GetArchFileMedia61Resp_t>(kMedia, ZKA_GetArchFileMedia61Req_t{2, 102, 600});
    // The switch is a static of ArchiveManagerHX and outlives this test, so it is turned off and
    // marked for reading again before later tests run.
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    ArchiveManagerHX::diagnosticLogging = -1;
    EXPECT_TRUE(capture.contains(
        "archFileId [600] quadrelId [2] archCopyId [102] has mediaId [41] mediaType [8] mediaLocation [3]"));
}

TEST_F(CopyInfoTest, TheWorkerResolvesCopy0IntoTheRequestAndLeavesTheStatusToItsCaller) {
    // No session is needed, because the worker fills resp in place and sends nothing.
    ArchiveManagerHX hx(nullptr);
    ZKA_GetArchFileMedia61Req_t req{2, 0, 600};
    ZKA_GetArchFileMedia61Resp_t resp;
    // 77 is none of the statuses the cases above expect, so finding it afterwards shows that the
    // worker did not write the field.
    resp.status = 77;
    EXPECT_EQ(hx.getArchFileMedia(&req, resp), 0);
    // The resolved copy is written back into the caller's request: 0 goes in, 101 comes out.
    EXPECT_EQ(req.copyId, 101u);
    EXPECT_EQ(resp.mediaId, 40);
    EXPECT_EQ(resp.status, 77);
}

// Medium 40 lies in library 71 ("Lib71") and is kept at export location 5.
// Medium 39 lies in library 72.
TEST_F(CopyInfoTest, AnExportedMediumRaisesAnEventAndAnAlert) {
    const struct {
        const char* what;
        // Setups add up, since none is undone: the medium exported by the second case stays
        // exported in those after it, and the last case drops the table the third one emptied.
        // Reordering the cases changes what they test.
        const char* setup;
        const char* place;  // in the event; null: no event
        const char* alert;  // export location and library in the alert; null: no alert
    } cases[] = {
        {"a medium in a library", "", nullptr, nullptr},
        {"an exported medium", "UPDATE MMMedia SET MediaLocation = 3 WHERE MediaId = 40", "Vault's shelf",
         "export location [5] library [71]"},
        {"an exported medium at no known export location", "DELETE FROM MMMediaExportLocation", "",
         "export location [0] library [71]"},
        {"an exported medium of no library", "UPDATE MMMediaLocation SET LibraryId = 0 WHERE MediaId = 40", "", nullptr},
        {"an exported medium the media manager cannot describe", "DROP TABLE MMMediaExportLocation", nullptr, nullptr},
    };
    // Medium 39 and library 72 are there to be passed over: a look-up that ignored the medium's id
    // could answer them instead of library 71.
    sql("INSERT INTO MMMediaLocation (MediaId, LibraryId) VALUES (39, 72), (40, 71);"
        "INSERT INTO MMLibrary (LibraryId, AliasName) VALUES (71, 'Lib71'), (72, 'Lib72');"
        "INSERT INTO MMMediaExportLocation (MediaId, ExportLocationId, LocationName) VALUES (40, 5, 'Vault''s shelf')");
    for (const auto& c : cases) {
        if (*c.setup) sql(c.setup);
        // Clearing here gives each case its own count of events. The check after the loop needs
        // the last case's output, so nothing may clear the capture in between.
        capture.clear();
        post<ZKA_GetArchFileMedia61Resp_t>(kMedia, ZKA_GetArchFileMedia61Req_t{2, 101, 600});
        int events = 0;
        for (const auto& e : capture.events()) {
            if (e.messageId != kEventMediaExported) continue;
            ++events;
            EXPECT_EQ(e.severity, "Major") << c.what;
            ASSERT_EQ(e.args.size(), 2u) << c.what;
        }
        // An empty place still means one event, with nothing between its brackets; a null place
        // means no event.
        EXPECT_EQ(events, c.place ? 1 : 0) << c.what;
        if (c.place) {
            EXPECT_TRUE(capture.contains(std::string("Media [BC40] required for Stub recovery job is exported and "
                                                     "curently at [") + c.place + "]"))
                << c.what;
        }
        // The medium of no library raises the event but no alert, so the two are checked
        // separately.
        EXPECT_EQ(capture.contains("Alert [0x200000b3]"), c.alert != nullptr) << c.what;
        if (c.alert) {
            EXPECT_TRUE(capture.contains("Alert [0x200000b3] type [2002] category [2008] option [0] immediate [0] "
                                         "clear [0]: media [40] label [BC40] " + std::string(c.alert) +
                                         " fields [0x60301]"))
                << c.what;
        }
    }
    EXPECT_TRUE(capture.contains("Unable to get media info for Media [40]."));
}

TEST_F(CopyInfoTest, TheOwnerOfAnArchiveFileIsItsSubclientsClient) {
    const struct {
        const char* what;
        // 600 + (1ull << 32) is 4294967896, whose low 32 bits are 600; a narrowed id would answer
        // client1.
        uint64_t archFileId;
        std::string name;
        uint64_t clientId, subclientId, status;
    } cases[] = {
        {"an archive file", 600, "client1", 900, 500, 0},
        {"an unknown archive file", 699, "", 0, 0, 2},
        {"an id too wide for its column, never file 600 of its low half", 600 + (1ull << 32), "", 0, 0, 2},
        {"a client that cannot be named", 605, "", 0, 0, 2},
    };
    for (const auto& c : cases) {
        capture.clear();
        // The reply is checked inside the callback because clientName is a pointer, valid only
        // while the reply is being handed over. The copy returned further down is read for its
        // numbers only.
        post<ZKA_AfileToClientIdResp_t>(kOwner, ZKA_AfileToClientIdReq_t{2, c.archFileId},
                                        [&](const ZKA_AfileToClientIdResp_t& reply) {
                                            // Building a std::string from null is undefined, so
                                            // this must stop the callback first. A failed owner
                                            // look-up still answers an empty name, not null.
                                            ASSERT_NE(reply.clientName, nullptr) << c.what;
                                            EXPECT_EQ(std::string(reply.clientName), c.name) << c.what;
                                            EXPECT_EQ(reply.clientId, c.clientId) << c.what;
                                            EXPECT_EQ(reply.subclientId, c.subclientId) << c.what;
                                            EXPECT_EQ(reply.status, c.status) << c.what;
                                        });
    }
    // Reads the output of the last case, file 605, as the capture is cleared before each post.
    EXPECT_TRUE(capture.contains("Failed to translate client Id 999 to client name."));

    // An owner that cannot be found is no client's, not client 0's.
    sql("INSERT INTO APP_Client (id, name) VALUES (0, 'client0')");
    // With client 0 now in the catalogue, translating the zero id of an unfound owner would
    // succeed; status 2 shows that the failure is still reported.
    const auto unknown = post<ZKA_AfileToClientIdResp_t>(kOwner, ZKA_AfileToClientIdReq_t{2, 699});
    EXPECT_EQ(unknown.status, 2u);
    EXPECT_EQ(unknown.subclientId, 0u);
}

}  // namespace
