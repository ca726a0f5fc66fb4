/*
 * Drives an ArchiveManagerHX over an in-process network with two requests, a subclient's mount
 * path list and the stream array of an archive file's job, and checks replies, log lines and the
 * inputs that reach a database procedure. The handler reads the catalogue that the fixture filled,
 * and the network's sink hands the reply to read() during the send. read() copies the lists behind
 * the reply's pointers into mountPaths or streams, while the returned record serves for its plain
 * numbers. `code` must hold the request's code before the post, since read() picks the reply
 * layout by it.
 */
#include <array>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/clients/MangleHostName.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/zksDatabuf.h"
#include "platform/net/ZkSessionSend.h"
#include "service/datapath/MountPathMsgs.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

using zk::db::DBValue;

struct MountPath {
    uint64_t id, mediaAgentId;
    std::string path, mangled;
};

struct Stream {
    uint64_t number;
    std::vector<uint64_t> files;
};

// Subclient 500 of client1 (900) writes to copy 101: its default data path
// reaches drive pool 50 (master pool 60) through ma1 (910), its second one pool
// 51 (master pool 61) through ma2 (911). Job 12 wrote archive files 4000-4004
// on copy 101: three on stream 1 and two on stream 2.
class MountPathsTest : public matest::MediaAgentTest {
protected:
    void SetUp() override {
        // The base class goes first: the rows below refer to subclient 500, archive group 10 and
        // copy 101, none of which is inserted here.
        MediaAgentTest::SetUp();
        // File 4005 is a decoy: it belongs to the same job and lies on stream 1 of copy 101, but
        // has file type 2, so a request for type 1 must leave it out.
        sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
            " (4000, 'a', 2, 10, 500, 1, 100, 12, 1), (4001, 'b', 2, 10, 500, 1, 101, 12, 1),"
            " (4002, 'c', 2, 10, 500, 1, 102, 12, 1), (4003, 'd', 2, 10, 500, 1, 103, 12, 1),"
            " (4004, 'e', 2, 10, 500, 1, 104, 12, 1), (4005, 'idx', 2, 10, 500, 2, 105, 12, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES"
            " (4000, 2, 101, 1, 1), (4001, 2, 101, 1, 1), (4002, 2, 101, 1, 1), (4003, 2, 101, 1, 2),"
            " (4004, 2, 101, 1, 2), (4005, 2, 101, 1, 1)");
        // The sink runs while the reply is being sent, when the arrays behind its pointers can
        // still be followed.
        net.setSink([this](uint64_t, uint64_t, const void* data, size_t) { read(data); });
    }

    // Kept out of SetUp so that a test can first ask with no mount path present. Id 1 lies on the
    // second data path's pool and ids 2 and 3 on the default one's, so the right order 2, 3, 1
    // differs from plain id order.
    void addMountPaths() {
        sql("INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathName) VALUES"
            " (1, 61, '/mnt/b'), (2, 60, '/mnt/a'), (3, 60, '/mnt/c')");
    }

    template <class Reply, class Request>
    Reply post(uint64_t code, Request& req) {
        net.clearReplies();
        zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
        served.post(code, 0, &buffer);
        EXPECT_EQ(net.replies().size(), 1u);
        // EXPECT_EQ does not stop the test, so a missing reply gives an empty record instead of
        // indexing an empty vector.
        return net.replies().empty() ? Reply{} : net.replies()[0].template as<Reply>();
    }

    void read(const void* data) {
        // A reply without entries thus leaves both lists empty. If no reply arrives, read() does
        // not run and the old contents stay; post() reports that case.
        mountPaths.clear();
        streams.clear();
        if (code == 0x0D0001F5) {
            const auto* reply = static_cast<const ZKA_GetSubclientMountpathListResp_t*>(data);
            for (uint32_t i = 0; i < reply->count; ++i) {
                const MountpathInfoMsg_t& e = reply->mountPaths[i];
                mountPaths.push_back({e.MountPathId, e.MediaAgentId, e.MountPath, e.MangledMediaAgentName});
            }
            return;
        }
        const auto* reply = static_cast<const ZKA_getStreamArrayFromArchFileResp_t*>(data);
        EXPECT_STREQ(reply->reservedText, "");
        for (uint32_t i = 0; i < reply->streamCount; ++i) {
            const StreamArrayMsg_t& e = reply->streams[i];
            streams.push_back({e.streamNum, std::vector<uint64_t>(e.archFileIds, e.archFileIds + e.fileCount)});
        }
    }

    ZKA_GetSubclientMountpathListResp_t mountPathsOf(uint64_t appId) {
        code = 0x0D0001F5;
        ZKA_GetSubclientMountpathListReq_t req;
        req.appId = appId;
        req.secondSwitch = 1;
        return post<ZKA_GetSubclientMountpathListResp_t>(code, req);
    }

    // The id is 64 bits wide so that tests can pass values beyond 32 bits. Deployment 2 and group
    // 10 match the files of job 12.
    ZKA_getStreamArrayFromArchFileResp_t streamsOf(uint64_t archFileId, uint32_t fileType = 1) {
        code = 0x0D000194;
        ZKA_getStreamArrayFromArchFileReq_t req;
        req.archFileId = archFileId;
        req.quadrelId = 2;
        req.archGroupId = 10;
        req.copyPrecedence = 1;
        req.fileType = fileType;
        return post<ZKA_getStreamArrayFromArchFileResp_t>(code, req);
    }

    // The session takes the network's address and the manager the session's, so these three must
    // be declared, and thus built, in this order.
    InProcessNetwork net{"client1"};
    ZkSessionSend session{&net};
    ArchiveManagerHX served{&session};
    uint64_t code = 0;
    std::vector<MountPath> mountPaths;
    std::vector<Stream> streams;
};

TEST_F(MountPathsTest, TheSubclientsMountPathsComeWithTheirMediaAgents) {
    addMountPaths();
    const auto reply = mountPathsOf(500);
    EXPECT_EQ(reply.status, 0u);
    ASSERT_EQ(reply.count, 3u);
    ASSERT_EQ(mountPaths.size(), 3u);
    // The default data path's mount paths first.
    EXPECT_EQ(mountPaths[0].path, "/mnt/a");
    EXPECT_EQ(mountPaths[0].id, 2u);
    EXPECT_EQ(mountPaths[0].mediaAgentId, 910u);
    EXPECT_EQ(mountPaths[1].path, "/mnt/c");
    EXPECT_EQ(mountPaths[2].path, "/mnt/b");
    EXPECT_EQ(mountPaths[2].mediaAgentId, 911u);
    EXPECT_EQ(mountPaths[0].mangled, "ma1.net*ma1*8400*8401");
}

// Under the diagnostic logging setting each listed mount path is written to the log.
TEST_F(MountPathsTest, DiagnosticLoggingRecordsEachListedMountPath) {
    addMountPaths();
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    // -1 makes the manager read the setting again instead of using a kept value. The member is
    // static, so it is reset once more after the setting returns to 0, or later tests would log
    // too.
    ArchiveManagerHX::diagnosticLogging = -1;
    EXPECT_EQ(mountPathsOf(500).status, 0u);
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    ArchiveManagerHX::diagnosticLogging = -1;
    EXPECT_TRUE(capture.contains(
        " MountPath [/mnt/b] MountPathId [1] MediaAgentId [911] MangledMediaAgentName [ma2.net*ma2*8400*8401]"));
    EXPECT_TRUE(capture.contains("Got the list of MountPaths  for input SubClient [500]"));
}

// After the default data path, the others by priority, then by id: a third
// data path of copy 101 (id 8, drive pool 52 of master pool 60 through ma3).
TEST_F(MountPathsTest, TheOtherDataPathsFollowByPriorityThenById) {
    addMountPaths();
    // Path 8's drive pool belongs to master pool 60 like the default path's, so ids 2 and 3 are
    // listed twice: mount paths are not merged across data paths.
    sql("INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag, Priority) VALUES"
        " (8, 101, 52, 912, 0, 0)");
    struct Case {
        int priorityOf2;
        std::vector<uint64_t> ids;
    };
    // With priority 0, paths 2 and 8 tie and the lower id goes first: 2, 3 from the default path,
    // 1 from path 2, then 2, 3 from path 8. With priority 1, path 2 falls behind path 8, and mount
    // path 1 moves to the end.
    for (const Case& c : {Case{0, {2, 3, 1, 2, 3}}, Case{1, {2, 3, 2, 3, 1}}}) {
        sql("UPDATE MMDataPath SET Priority = " + std::to_string(c.priorityOf2) + " WHERE DataPathId = 2");
        mountPathsOf(500);
        std::vector<uint64_t> ids;
        for (const MountPath& m : mountPaths) ids.push_back(m.id);
        EXPECT_EQ(ids, c.ids) << "priority of data path 2: " << c.priorityOf2;
    }
    // The default data path leads whatever its priority; a path through a
    // client the catalogue does not know (9) names it by empty names and no ports.
    sql("UPDATE MMDataPath SET Priority = 5 WHERE DataPathId = 1;"
        "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag, Priority) VALUES"
        " (9, 101, 51, 999, 0, 9)");
    // Priorities are now 5 for the default path, 0 for path 8, 1 for path 2 and 9 for path 9. That
    // gives 2, 3 (default), 2, 3 (path 8), 1 (path 2) and 1 (path 9).
    mountPathsOf(500);
    std::vector<uint64_t> ids;
    for (const MountPath& m : mountPaths) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<uint64_t>{2, 3, 2, 3, 1, 1}));
    ASSERT_FALSE(mountPaths.empty());
    EXPECT_EQ(mountPaths.back().mangled, MangleHostName("", "", 0, 0));
}

TEST_F(MountPathsTest, NoMountPathOrAnotherClientsSubclientOrAFailedReadListNothing) {
    // Must run before addMountPaths(). Status 96 means a known subclient without mount paths, as
    // against 2 for a refused or failed request.
    EXPECT_EQ(mountPathsOf(500).status, 96u) << "no mount path yet";
    EXPECT_TRUE(capture.contains("There are no Mount paths are available. "));
    addMountPaths();
    EXPECT_EQ(mountPathsOf(501).status, 2u) << "no such subclient";
    EXPECT_TRUE(capture.contains("ArchGetSubclientMountpathList returned error code [2] "));
    EXPECT_EQ(mountPathsOf(1ull << 40).status, 2u) << "an id too wide names no subclient";
    // The fault hits the next fetch, so it is set right before the request it is meant for.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2005);
    const auto failed = mountPathsOf(500);
    EXPECT_EQ(failed.status, 2u) << "a failed read is no list";
    EXPECT_EQ(failed.count, 0u);
    EXPECT_TRUE(mountPaths.empty());
}

// So is a peer whose client row holds an id too wide for the column: it
// names no client, never client 900 of its low half.
TEST_F(MountPathsTest, APeerThatIsNoKnownClientIsRefused) {
    addMountPaths();
    // 4294968196 is 2^32 + 900. Cut to 32 bits it would become 900, the owner of subclient 500,
    // and the peer would get client1's list.
    sql("INSERT INTO APP_Client (id, name, net_hostname) VALUES (4294968196, 'wide', 'wide.net')");
    // The status is 2 in all four cases, so the log line tells them apart: two are refused by the
    // list procedure, one fails at the client look-up and one at the network layer.
    struct Case {
        const char* peer;
        const char* line;
    } cases[] = {
        {"ma1", "ArchGetSubclientMountpathList returned error code [2] "},  // not its subclient
        {"wide", "ArchGetSubclientMountpathList returned error code [2] "},
        {"stranger", "Failed to fetch client information from appmgr for client[stranger]. "},
        {"", "Failed to fetch remote client information from network layer. "},
    };
    for (const auto& c : cases) {
        InProcessNetwork other{c.peer};
        other.setSink([this](uint64_t, uint64_t, const void* data, size_t) { read(data); });
        ZkSessionSend otherSession{&other};
        ArchiveManagerHX hxOther{&otherSession};
        // The first two cases expect the same line; without this the second could match the first
        // one's.
        capture.clear();
        ZKA_GetSubclientMountpathListReq_t req;
        req.appId = 500;
        zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
        code = 0x0D0001F5;
        hxOther.post(code, 0, &buffer);
        ASSERT_EQ(other.replies().size(), 1u);
        const auto reply = other.replies()[0].as<ZKA_GetSubclientMountpathListResp_t>();
        EXPECT_EQ(reply.status, 2u) << c.peer;
        EXPECT_EQ(reply.count, 0u);
        EXPECT_TRUE(capture.contains(c.line)) << c.peer;
    }
}

TEST_F(MountPathsTest, APeerKnownByItsNetworkHostNameIsItsClient) {
    addMountPaths();
    InProcessNetwork byHost{"client1.net"};
    ZkSessionSend hostSession{&byHost};
    ArchiveManagerHX hxByHost{&hostSession};
    ZKA_GetSubclientMountpathListReq_t req;
    req.appId = 500;
    zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
    hxByHost.post(0x0D0001F5, 0, &buffer);
    ASSERT_EQ(byHost.replies().size(), 1u);
    const auto reply = byHost.replies()[0].as<ZKA_GetSubclientMountpathListResp_t>();
    EXPECT_EQ(reply.status, 0u);
    EXPECT_GT(reply.count, 0u);
}

// The catalogue's own list does not change with the switches or the value;
// the procedure gets them as the request gives them, with the asking client.
TEST_F(MountPathsTest, TheSwitchesBecomeOptionBitsBesideTheValueAndTheClient) {
    zk::test::ProcedureStandIn recording("ArchGetSubclientMountpathList", &zk::test::recordingBody);
    // A nonzero switch sets the bit of its position (1, 2 or 4), whatever its size: second = 9
    // gives 2, and {3, 1, 2} gives 1 + 2 + 4 = 7.
    const struct {
        uint32_t first, second, third;
        long long options;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 9, 0, 2}, {0, 0, 1, 4}, {3, 1, 2, 7}};
    for (const auto& c : cases) {
        zk::test::g_recordedInputs.clear();
        // The value is 2^32 + 12 and the procedure is expected to get 12, the low 32 bits.
        ZKA_GetSubclientMountpathListReq_t req{500, c.first, c.second, c.third, (1ull << 32) + 12};
        code = 0x0D0001F5;
        EXPECT_EQ(post<ZKA_GetSubclientMountpathListResp_t>(code, req).status, 0u);
        EXPECT_EQ(zk::test::g_recordedInputs, (std::vector<zk::db::DBRowValues>{{500LL, c.options, 12LL, 900LL}}))
            << c.options;
    }
    zk::test::g_recordedInputs.clear();
}

TEST_F(MountPathsTest, AJobsArchiveFilesComeStreamByStream) {
    // Never listed: archive file 4001's copy on copy 102, archive file 4003 of
    // deployment 3 (job 13), archive file 4006 of deployment 3's job 12 and
    // archive file 4007 of job 14.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
        " (4003, 'd3', 3, 10, 500, 1, 103, 13, 1), (4006, 'f3', 3, 10, 500, 1, 106, 12, 1),"
        " (4007, 'o2', 2, 10, 500, 1, 107, 14, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES"
        " (4001, 2, 102, 1, 2), (4003, 3, 101, 1, 3), (4006, 3, 101, 1, 2), (4007, 2, 101, 1, 1)");
    // File 4003 lies on stream 2, yet both streams are expected: the file leads to its job 12 and
    // copy 101, and the reply lists that job's files of the asked type on that copy.
    const auto reply = streamsOf(4003);
    EXPECT_EQ(reply.status, 0u);
    EXPECT_EQ(reply.copyId, 101u);
    EXPECT_EQ(reply.primaryCopyId, 101u);
    EXPECT_EQ(reply.backupJobId, 12u);
    EXPECT_EQ(reply.quadrelId, 2u);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].number, 1u);
    EXPECT_EQ(streams[0].files, (std::vector<uint64_t>{4000, 4001, 4002}));
    EXPECT_EQ(streams[1].number, 2u);
    EXPECT_EQ(streams[1].files, (std::vector<uint64_t>{4003, 4004}));

    EXPECT_EQ(streamsOf(4003, 7).status, 0u) << "no archive file of that type";
    EXPECT_TRUE(streams.empty());
    EXPECT_EQ(streamsOf(4999).status, 1u) << "no copy holds it: no procedure call";
    EXPECT_TRUE(capture.contains("Error in getting archGroupCopy for ArchFile [4999]"));
    EXPECT_EQ(streamsOf((1ull << 32) + 4003).status, 1u) << "an id too wide names no file, never file 4003";
    EXPECT_TRUE(streams.empty());
    // The fault is bound to the list procedure, so the copy look-up before it still succeeds and
    // the status is 2, not the 1 that a file without a copy gets.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archGetStreamArrayFromArchFile");
    EXPECT_EQ(streamsOf(4003).status, 2u) << "a failed read is no empty list";
    EXPECT_TRUE(capture.contains("Error in executing ArchGetStreamArrayFromArchFile with inputs archFileId [4003]"));

    // A list whose reply cannot be sent is logged.
    net.setFailSends(true);
    // Built by hand because post() expects exactly one recorded reply, and this send is meant to
    // fail. `code` still holds the request code from the last streamsOf().
    ZKA_getStreamArrayFromArchFileReq_t req;
    req.archFileId = 4003;
    req.quadrelId = 2;
    req.archGroupId = 10;
    req.copyPrecedence = 1;
    req.fileType = 1;
    zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
    served.post(code, 0, &buffer);
    net.setFailSends(false);
    EXPECT_TRUE(capture.contains("Error sending response ZKA_GET_STREAMARRAY_FROM_ARCHFILE_RESP - error ["));
}

// Rows that the procedure stand-in answers: stream number, archive file,
// files announced for the stream, streams announced.
std::vector<std::array<long long, 4>> g_rows;
// Plays the list procedure. It is installed through a plain function pointer, which cannot
// capture, so its rows come from a global. It returns 0 for success, so a status of 2 in the test
// below stems from the handler's own count checks.
int announcedRows(zk::db::ProcCall& call) {
    for (const auto& r : g_rows)
        call.yield({DBValue(r[0]), DBValue(r[1]), DBValue(12LL), DBValue(101LL), DBValue(2LL), DBValue(r[2]),
                    DBValue(r[3])});
    return 0;
}

TEST_F(MountPathsTest, RowsBeyondWhatWasAnnouncedEndTheListWithStatus2) {
    const zk::db::ProcBody original = zk::db::replaceProcedure("archGetStreamArrayFromArchFile", &announcedRows);
    // The counts in a row announce places and the rows fill them. In the third-stream case the
    // first two rows take both places, so the third ends the list with status 2, and the two
    // streams already taken still go out. Too few rows are no error: three files announced and one
    // row give 4000, 0, 0.
    struct Case {
        const char* what;
        std::vector<std::array<long long, 4>> rows;
        uint64_t status;
        std::vector<Stream> streams;
        const char* line;
    } cases[] = {
        {"exactly as announced",
         {{1, 4000, 3, 2}, {1, 4001, 3, 2}, {1, 4002, 3, 2}, {2, 4003, 2, 2}, {2, 4004, 2, 2}},
         0,
         {{1, {4000, 4001, 4002}}, {2, {4003, 4004}}},
         nullptr},
        {"a third stream",
         {{1, 4000, 1, 2}, {2, 4003, 1, 2}, {3, 4004, 1, 2}},
         2,
         {{1, {4000}}, {2, {4003}}},
         "Error from ArchGetStreamArrayFromArchFile. StreamCount exceeded [2]"},
        {"a third file of a stream of two",
         {{1, 4000, 2, 1}, {1, 4001, 2, 1}, {1, 4002, 2, 1}},
         2,
         {{1, {4000, 4001}}},
         "Error from ArchGetStreamArrayFromArchFile. Stream Count for Stream [1] exceeded [2]"},
        {"no stream announced", {{1, 4000, 1, 0}}, 2, {}, "StreamCount exceeded [0]"},
        {"announced files no row fills stay 0", {{1, 4000, 3, 1}}, 0, {{1, {4000, 0, 0}}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_rows = c.rows;
        capture.clear();
        // File 4000 has a copy in the catalogue; without one the request would end before it
        // reached the replaced procedure.
        EXPECT_EQ(streamsOf(4000).status, c.status);
        ASSERT_EQ(streams.size(), c.streams.size());
        for (size_t i = 0; i < streams.size(); ++i) {
            EXPECT_EQ(streams[i].number, c.streams[i].number);
            EXPECT_EQ(streams[i].files, c.streams[i].files);
        }
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line));
        }
    }
    zk::db::replaceProcedure("archGetStreamArrayFromArchFile", original);
}

}  // namespace
