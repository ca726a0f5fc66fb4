// What media agents ask about a job, served through post: the media agent of
// the job, the data mover type of an archive file copy, the server's time and
// the storage policy switch of a subclient.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/msg/XMLHandler.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "platform/seams/Seams.h"
#include "service/mediaagentqueries/JobQueriesMsgs.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"

namespace {

// Request codes of the messages under test. The post helper expects each answer under the request
// code plus one, so 0x0D00002B is answered as 0x0D00002C.
constexpr uint64_t kServerTime = 0x0D00002B;
constexpr uint64_t kDataMoverType = 0x0D0000A3;
constexpr uint64_t kMediaAgentOfJob = 0x0D000114;
constexpr uint64_t kPolicySwitch = 0x0D000203;
// Option bits of the job look-up. 1 asks the catalogue tables instead of the list saved in memory;
// 2 makes the number an archive file id instead of a job id.
constexpr uint64_t kAskCatalog = 1;
constexpr uint64_t kMatchArchFile = 2;

// What a test keeps of a name reply once the request is over. The status starts at -1, so a test
// that expects 0 also fails when no reply reached the sink.
struct NameReply {
    std::string name;
    bool nullName = false;
    int64_t status = -1;
};

// On the media-agent kit: pool 53 is served by an NDMP host and is the default
// path of copy 102 through data path 8; archive file 900 of policy 10 lives on
// its primary copy 101.
class JobQueriesTest : public matest::MediaAgentTest {
protected:
    // The base SetUp comes first because the statements below update rows that the kit has put in
    // the catalogue. XMLHandler is reset here and in TearDown because tests count its recorded
    // requests.
    void SetUp() override {
        MediaAgentTest::SetUp();
        XMLHandler::reset();
        // Copy 102 loses its flagged data path before path 8 is added with Flag 1, so path 8 is
        // its one default. The NDMPHostId of 5 on pool 53 is what makes a copy written there
        // answer data mover type 2.
        sql("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, DrivePoolType, MasterPoolId, ClientId, NDMPHostId)"
            " VALUES (53, 'dp53', 7, 60, 911, 5);"
            "UPDATE MMDataPath SET Flag = 0 WHERE CopyId = 102;"
            "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES (8, 102, 53, 911, 1);"
            "INSERT INTO archFile (id, quadrelId, archGroupId, jobId, name) VALUES (900, 2, 10, 77, 'af900')");
    }

    // Sends one request through a fresh network, session and manager, and returns the single reply
    // by value. Reply comes first in the template list so that callers name it and let Request be
    // deduced. The peer and its kind decide who seems to ask, which matters to the policy switch.
    // Replies that hold pointers need a sink instead, as in mediaAgentOf.
    template <class Reply, class Request>
    Reply post(uint64_t code, const Request* request, const std::string& peer = "ma1",
               InProcessPeer kind = InProcessPeer::Remote) {
        InProcessNetwork net(peer, kind);
        ZkSessionSend session(&net);
        ArchiveManagerHX served(&session);
        // The buffer wants a pointer to writable data, while callers pass a const request, so a
        // local copy is sent. A null request sends no buffer at all.
        Request copy = request ? *request : Request{};
        zksDatabuf buffer{sizeof copy, sizeof copy, 0, &copy};
        served.post(code, 0, request ? &buffer : nullptr);
        EXPECT_EQ(net.replies().size(), 1u);
        // EXPECT_EQ records a failure but does not stop, so this return keeps the lines below from
        // indexing an empty list.
        if (net.replies().empty()) return Reply{};
        EXPECT_EQ(net.replies()[0].code, code + 1);
        return net.replies()[0].template as<Reply>();
    }

    // Asks for the media agent name of a job, or of an archive file when the options hold 2. The
    // manager here is a new one, not the fixture's hx, yet it finds names saved through hx: the
    // saved list is shared between manager objects.
    NameReply mediaAgentOf(uint64_t number, uint64_t options) {
        InProcessNetwork net("ma1");
        NameReply seen;
        // The reply carries the name as a pointer, so the text is copied inside the sink, while
        // the reply is being sent. Null is noted apart from empty because a std::string cannot be
        // built from null, and the tests require an empty name rather than a null one.
        net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
            const auto* reply = static_cast<const ZKA_GetMediaAgentNameByJobIdResp_t*>(data);
            seen.nullName = reply->mediaAgentName == nullptr;
            if (reply->mediaAgentName) seen.name = reply->mediaAgentName;
            seen.status = reply->status;
        });
        ZkSessionSend session(&net);
        ArchiveManagerHX served(&session);
        ZKA_GetMediaAgentNameByJobIdReq_t req{number, options};
        zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
        served.post(kMediaAgentOfJob, 0, &buffer);
        EXPECT_EQ(net.replies().size(), 1u);
        return seen;
    }

    // The request takes the copy before the archive file, the reverse of this helper's parameters.
    // The leading 2 is the quadrelId under which SetUp stores file 900, and 77 is that file's
    // jobId.
    ZKA_GetDatamoverTypeResp_t dataMoverType(uint64_t archFileId, uint64_t copyId) {
        const ZKA_GetDatamoverTypeReq_t req{2, copyId, archFileId, 77};
        return post<ZKA_GetDatamoverTypeResp_t>(kDataMoverType, &req);
    }

    // Asks to switch the policy of subclient 500 of client 900 under quadrelId 2. The job id
    // varies per call because a switch is recorded per job, and policyKind selects which of the
    // subclient's policies the peer is checked against.
    ZKA_SetArchGroupBySubClientPropertyResp_t switchPolicy(int jobId, int policyKind, const std::string& peer = "ma1",
                                                           InProcessPeer kind = InProcessPeer::Remote) {
        const ZKA_SetArchGroupBySubClientPropertyReq_t req{2, 900, 0, 0, 500, jobId, policyKind};
        return post<ZKA_SetArchGroupBySubClientPropertyResp_t>(kPolicySwitch, &req, peer, kind);
    }

    // MAX over no rows is NULL, which COALESCE turns into -1. So -1 means nothing was recorded, 0
    // means that no move was needed, and another value is the policy moved to, such as 40.
    long long recordedSwitch(int jobId) {
        return catalog.scalar("SELECT COALESCE(MAX(numValue), -1) FROM JMJobOptions WHERE optionType = 98 AND jobId = " +
                              std::to_string(jobId));
    }

    // The seams and XMLHandler are global, so a wall clock or a scripted reply set by one test
    // would otherwise reach the next one.
    void TearDown() override {
        zk::seams::resetAll();
        XMLHandler::reset();
    }
};

// The rows below depend on their order, since a look-up that finds an entry also removes it. Job
// 7001 gives maA, then maB, then nothing. 7201 is compared with job ids until option 2 is set;
// then it takes maC, which leaves nothing for job 7002. Finding nothing still answers status 0.
TEST_F(JobQueriesTest, SavedMediaAgentsAnswerOneListLookUpEachOldestFirst) {
    hx.saveMediaAgentNameByJobId(7001, 7101, "maA");
    hx.saveMediaAgentNameByJobId(7001, 7102, "maB");
    hx.saveMediaAgentNameByJobId(7002, 7201, "maC");
    EXPECT_TRUE(capture.contains("MediaAgent name [maA] has been saved in memory for jobId [7001] archFileId [7101]."));
    const struct Case {
        const char* what;
        uint64_t number, options;
        const char* name;
    } cases[] = {
        {"the oldest entry of the job", 7001, 0, "maA"},
        {"then the next one", 7001, 0, "maB"},
        {"then none", 7001, 0, ""},
        {"an archive file id without option 2", 7201, 0, ""},
        {"an archive file id with option 2", 7201, kMatchArchFile, "maC"},
        {"taken out by that look-up", 7002, 0, ""},
    };
    for (const Case& c : cases) {
        const NameReply reply = mediaAgentOf(c.number, c.options);
        EXPECT_EQ(reply.name, c.name) << c.what;
        EXPECT_FALSE(reply.nullName) << c.what;
        EXPECT_EQ(reply.status, 0) << c.what;
    }
    EXPECT_TRUE(capture.contains("MediaAgent name [maB] was found in memory."));
    EXPECT_TRUE(capture.contains("MediaAgent name was not found in memory."));
}

// With option 1 the name comes from the client of the job's reserved resources, and failing that
// from the policy in its job info row. Job 7301 holds reservation 1 of client 911, which is ma2.
// Job 7302 has no reservation and reaches ma1 through policy 10. Job 7304 has a row, but under
// quadrelId 3, so it counts as missing and answers 100.
TEST_F(JobQueriesTest, CatalogueLookUpTakesReservedResourcesThenThePolicyAndLeavesTheList) {
    sql("INSERT INTO MMResourceToJob (ReservationId, JobId_l) VALUES (1, 7301);"
        "INSERT INTO MMResource (ReservationId, ClientId) VALUES (1, 911);"
        "INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId, dataPolicy) VALUES (7302, 2, 500, 10),"
        " (7303, 2, 500, 0), (7304, 3, 500, 10)");
    // Saved for the job that the catalogue also knows, to tell the two sources apart: the
    // catalogue look-up must answer ma2, not this name.
    hx.saveMediaAgentNameByJobId(7301, 0, "saved");
    const struct Case {
        const char* what;
        uint64_t jobId;
        const char* name;
        int64_t status;
        const char* logged;
    } cases[] = {
        {"the client of the reserved resources", 7301, "ma2", 0, "MediaAgent name [ma2] was found via resource table."},
        {"the media agent of the job's policy", 7302, "ma1", 0,
         "MediaAgent name [ma1] was found via getMediaAgentByAGC."},
        {"a job without a policy", 7303, "", 3, "Failed to get MediaAgent for archGroupId [0] appId [500]."},
        {"a job of another deployment only", 7304, "", 100,
         "Failed to get client and storage policy via job info table]."},
    };
    for (const Case& c : cases) {
        const NameReply reply = mediaAgentOf(c.jobId, kAskCatalog);
        EXPECT_EQ(reply.name, c.name) << c.what;
        EXPECT_FALSE(reply.nullName) << c.what;
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_TRUE(capture.contains(c.logged)) << c.what;
    }
    // The saved name is still there, so the catalogue look-up neither read nor removed it.
    EXPECT_EQ(mediaAgentOf(7301, 0).name, "saved");
}

TEST_F(JobQueriesTest, CatalogueReadErrorsFallBackOrAnswerTheError) {
    sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId, dataPolicy) VALUES (7402, 2, 500, 10)");
    // This fault hits the first fetch, the one on the resource table. The error is logged and the
    // look-up goes on to the job's policy, which gives ma1.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    EXPECT_EQ(mediaAgentOf(7402, kAskCatalog).name, "ma1");
    EXPECT_TRUE(capture.contains("Failed to get MediaAgent name via resource table]."));
    // Two faults are queued, one for each fetch: the resource table fails first, then the job
    // info. With no source left, the second error's own code 2011 becomes the status.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    const NameReply reply = mediaAgentOf(7402, kAskCatalog);
    EXPECT_EQ(reply.status, 2011);
    EXPECT_EQ(reply.name, "");
}

// Type 1 is a media agent and type 2 an NDMP host; failures leave the type 0. Copy 102 leads
// through data path 8 to pool 53 and so to type 2. File 900 with copy 0 goes by policy 10 to its
// primary copy 101 and so to type 1. Status 28 means that no type was found, 34 that both ids are
// 0, and 2 that an id such as 2 to the power of 40 does not fit the procedure's parameter.
TEST_F(JobQueriesTest, DataMoverTypeOfAnArchiveFileCopy) {
    const struct Case {
        const char* what;
        uint64_t archFileId, copyId;
        uint32_t type;
        int64_t status;
    } cases[] = {
        {"the media agent moves the data", 900, 101, 1, 0},
        {"an NDMP host's pool", 0, 102, 2, 0},
        {"the primary copy of the file's policy", 900, 0, 1, 0},
        {"a copy without a data path", 900, 999, 0, 28},
        {"a file without a policy", 901, 0, 0, 28},
        {"neither file nor copy", 0, 0, 0, 34},
        {"ids too wide for the procedure", 1ull << 40, 101, 0, 2},
    };
    for (const Case& c : cases) {
        const auto reply = dataMoverType(c.archFileId, c.copyId);
        EXPECT_EQ(reply.dataMoverType, c.type) << c.what;
        EXPECT_EQ(reply.status, c.status) << c.what;
    }
    EXPECT_TRUE(capture.contains("Can't get data mover type because both archCopyId [0] and archFileId [0] are invalid."));
    EXPECT_TRUE(capture.contains(
        "Failed to retrieve datamover type from archFileId [900] quadrelId [2] archCopyId [999]: MMError [28]"));
}

TEST_F(JobQueriesTest, DataMoverTypeDatabaseErrorAnswersTwoAndDetailFollowsTheSwitch) {
    // The fault is tied to the procedure's name, so another call would not use it up. The database
    // code 2011 is not passed on: this request answers 2, unlike the media agent look-up above.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archDataMoverType");
    EXPECT_EQ(dataMoverType(900, 101).status, 2);
    EXPECT_TRUE(capture.contains("Failed to retrieve datamover type from archFileId [900] quadrelId [2] archCopyId [101]: "));
    EXPECT_FALSE(capture.contains("Got datamover type"));
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    // The switch is kept in a static field; -1 makes the next request read the setting again.
    // Without it the value read earlier would stay in force.
    ArchiveManagerHX::diagnosticLogging = -1;
    EXPECT_EQ(dataMoverType(900, 101).status, 0);
    EXPECT_TRUE(capture.contains("Got datamover type [1] from archFileId [900] quadrelId [2] archCopyId [101]"));
    // The static field outlives the fixture, so the switch is turned off and marked unread again
    // for the tests that follow.
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    ArchiveManagerHX::diagnosticLogging = -1;
}

TEST_F(JobQueriesTest, ServerTimeIsTheWallClock) {
    zk::seams::setWallClock([] { return int64_t{1700000123}; });
    // The request has no body. Its type cannot be deduced from nullptr, so the reply type is named
    // twice, and the second one merely fills the template parameter.
    const auto reply = post<ZKA_GetHubrixTimeResp_t, ZKA_GetHubrixTimeResp_t>(kServerTime, nullptr);
    EXPECT_EQ(reply.currentTime, 1700000123);
}

// The subclient's data policy 10 writes through ma1 and ma2, its log policy
// 20 through ma3. Its properties call for no other policy, so a request that
// reaches the move answers 0 and records that no switch was made.
// Subclient 501 of client 922 writes to policy 40, whose copy ma2 also serves.
TEST_F(JobQueriesTest, PolicySwitchOnlyForAPeerOfTheSubclientsPolicy) {
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, dataArchGrpID, logArchGrpID) VALUES (501, 922, 33, 40,"
        " 40)");
    // Kind 0 checks the peer against data policy 10 and kind 4 against log policy 20, which is why
    // ma3 passes with 4 and is refused with 0. The local host process passes although it is not a
    // media agent of the policy.
    const struct Case {
        const char* what;
        const char* peer;
        InProcessPeer kind;
        int policyKind;
        bool reachesMove;
    } cases[] = {
        {"a media agent of the data policy", "ma2", InProcessPeer::Remote, 0, true},
        {"a media agent of the log policy for the log kind", "ma3", InProcessPeer::Remote, 4, true},
        {"a media agent of the log policy for the data kind", "ma3", InProcessPeer::Remote, 0, false},
        {"a client that hosts no data path", "client1", InProcessPeer::Remote, 0, false},
        {"a peer that is no client", "stranger", InProcessPeer::Remote, 0, false},
        {"the other host process", "zkd", InProcessPeer::LocalHostProcess, 0, true},
    };
    // A new job id for each row keeps the records apart: a policy recorded for a job would be
    // answered without a new check, and recordedSwitch reads by job.
    int jobId = 7500;
    for (const Case& c : cases) {
        // Without this, the log line of an earlier row would satisfy the check for a later one.
        capture.clear();
        const auto reply = switchPolicy(++jobId, c.policyKind, c.peer, c.kind);
        // archGroupId is 0 whether the request is refused or no move is needed, so the status, the
        // log line and the record tell the two apart.
        EXPECT_EQ(reply.status, c.reachesMove ? 0 : 2) << c.what;
        EXPECT_EQ(reply.archGroupId, 0u) << c.what;
        EXPECT_EQ(capture.contains("No need to update storage policy for current client [900], appId [500]."),
                  c.reachesMove)
            << c.what;
        EXPECT_EQ(recordedSwitch(jobId), c.reachesMove ? 0 : -1) << c.what;
    }
    EXPECT_TRUE(XMLHandler::requests().empty());
}

// A switch whose reply cannot be sent is still made and recorded; the lost
// reply is logged.
TEST_F(JobQueriesTest, APolicySwitchWhoseReplyCannotBeSentIsLogged) {
    // The request is posted by hand because the post helper expects exactly one reply, and here
    // none gets through. The local host process is used as the peer so that the request gets past
    // the peer check.
    InProcessNetwork net("zkd", InProcessPeer::LocalHostProcess);
    net.setFailSends(true);
    ZkSessionSend session(&net);
    ArchiveManagerHX served(&session);
    ZKA_SetArchGroupBySubClientPropertyReq_t req{2, 900, 0, 0, 500, 7600, 0};
    zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
    served.post(kPolicySwitch, 0, &buffer);
    EXPECT_TRUE(
        capture.contains("Error: Falied to send response ZKA_SET_ARCHGROUP_BY_SUBCLIENT_PROPERTY_RESP - error ["));
    EXPECT_EQ(recordedSwitch(7600), 0);
}

// The subclient's property names policy 40: the move goes through the
// subclient-properties request, and the switch is recorded when the reply
// carries no error.
TEST_F(JobQueriesTest, PolicySwitchMovesTheSubclientThroughThePropertiesRequest) {
    sql("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal) VALUES (500, 'Storage Policy', '40')");
    // A reply element without an error entry inside counts as success.
    XMLHandler::scriptReply({0, "<r type=\"30.677\"/>", ""});
    auto reply = switchPolicy(7901, 0);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.archGroupId, 40u);
    EXPECT_EQ(recordedSwitch(7901), 40);
    ASSERT_EQ(XMLHandler::requests().size(), 1u);
    // The tag packs two numbers, the first in the upper 16 bits: 30 and 676 give 1966756. The
    // scripted reply is of type 30.677, the next number.
    EXPECT_EQ(XMLHandler::requests()[0].tagId, (30 << 16) | 676);
    EXPECT_TRUE(capture.contains("Reassociate subclient [500] to new storage policy id [40] succeeded."));

    // The nested entry carries the error: 5 becomes the status of the answer and "refused" the
    // message in the log.
    XMLHandler::scriptReply({0,
                             "<r type=\"30.677\"><l f=\"1.1\"><r type=\"30.678\"><n f=\"6.6\">5</n>"
                             "<t f=\"2.2\">refused</t></r></l></r>",
                             ""});
    reply = switchPolicy(7902, 0);
    EXPECT_EQ(reply.status, 5);
    EXPECT_EQ(reply.archGroupId, 0u);
    // A failed move leaves no record, so a later request of the same job is not answered as if it
    // had been done.
    EXPECT_EQ(recordedSwitch(7902), -1);
    EXPECT_TRUE(capture.contains("Failed to update storage policy [40] for quadrelId [2] and subclient [500]. "
                                 "error[5], message [refused]"));
}

TEST_F(JobQueriesTest, PolicySwitchRecordedEarlierIsAnsweredWithoutMovingAgain) {
    // The three records differ in one point each: 7601 holds a policy under quadrelId 2, 7602
    // holds 0, and 7603 holds a policy under quadrelId 3. Just the first is answered from its
    // record.
    sql("INSERT INTO JMJobOptions (jobId, quadrelId, optionType, optionName, numValue) VALUES"
        " (7601, 2, 98, 'Initial storage policy change for SAP HANA has been done', 20),"
        " (7602, 2, 98, 'Initial storage policy change for SAP HANA has been done', 0),"
        " (7603, 3, 98, 'Initial storage policy change for SAP HANA has been done', 20)");
    auto reply = switchPolicy(7601, 0);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.archGroupId, 20u);
    EXPECT_TRUE(capture.contains(
        "Staorge policy has been changed for current job [7601], skip the update for client [900], subclient [500]"));
    EXPECT_FALSE(capture.contains("No need to update storage policy"));
    // A recorded 0 (no move was needed) or a record of another deployment checks again.
    for (int jobId : {7602, 7603}) {
        capture.clear();
        reply = switchPolicy(jobId, 0);
        EXPECT_EQ(reply.status, 0) << jobId;
        EXPECT_TRUE(capture.contains("No need to update storage policy for current client [900], appId [500]."))
            << jobId;
    }
}

TEST_F(JobQueriesTest, PolicySwitchDatabaseErrors) {
    // The peer's check cannot read the subclient: refused.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    // The first fetch of a remote request belongs to the peer check. When it fails the request is
    // refused, although ma1 does serve the policy.
    auto reply = switchPolicy(7701, 0);
    EXPECT_EQ(reply.status, 2);
    EXPECT_TRUE(capture.contains("Failed to read the storage policy copy of subclient [500]: "));
    EXPECT_FALSE(capture.contains("No need to update storage policy"));
    // The recorded switch cannot be read: the move is tried.
    sql("INSERT INTO JMJobOptions (jobId, quadrelId, optionType, optionName, numValue) VALUES"
        " (7702, 2, 98, 'Initial storage policy change for SAP HANA has been done', 20);"
        "ALTER TABLE JMJobOptions RENAME TO JMJobOptionsAway");
    // The table is renamed rather than a single fetch made to fail, so each statement on it fails.
    // Job 7702 has policy 20 on record; reaching the "No need" line shows that the record was not
    // used. The answer is still 0.
    reply = switchPolicy(7702, 0, "zkd", InProcessPeer::LocalHostProcess);
    EXPECT_EQ(reply.status, 0);
    EXPECT_TRUE(capture.contains("Failed to read job option JM_SAP_HANA_HAVE_ARCHGRP_CHANGED: error ["));
    EXPECT_TRUE(capture.contains("No need to update storage policy for current client [900], appId [500]."));
}

TEST_F(JobQueriesTest, SubclientWithoutPolicyCopyIsRefused) {
    // ma1 is accepted for this subclient in other tests, so the refusal comes from the missing
    // data policy and not from the peer.
    sql("UPDATE APP_Application SET dataArchGrpID = 0 WHERE id = 500");
    const auto reply = switchPolicy(7801, 0);
    EXPECT_EQ(reply.status, 2);
    EXPECT_TRUE(capture.contains("Subclient [500] has no storage policy copy: the request is refused."));
}

}  // namespace
