// A volume reported archived by a media agent, through post: marked in a
// transaction of the handler's own that every failure rolls back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "service/siloarchiving/SiloMsgs.h"
#include "tests/service/siloarchiving/SiloFixture.h"
#include "tests/support/ProcedureStandIn.h"

namespace {

using namespace silotest;
using zk::db::faults::Point;

// Posts archived-volume reports to a fresh handler and checks three things together: the status
// answered, SiloStatus in the catalogue, and the captured log. The fixture's rows are the starting
// point, with volume 1 at SiloStatus 0 and success moving it to 2. Failures are made with injected
// database faults, a substituted procedure or a different peer name. Each of them must answer 2
// and leave volume 1 at 0.
class SiloVolumeDoneTest : public SiloFixture {
protected:
    ZKA_SetSiloVolumeDoneResp_t volumeDone(uint64_t volumeId, const std::string& peer = "ma3") {
        InProcessNetwork net(peer);
        ZkSessionSend session(&net);
        ArchiveManagerHX hx(&session);
        ZKA_SetSiloVolumeDoneReq_t req{77, 0, volumeId};
        zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
        hx.post(0x0D000133, 0, &buffer);
        EXPECT_EQ(net.replies().size(), 1u);
        // The size check above does not stop the test, so this return keeps replies()[0] from
        // being read on an empty list. Status -1 matches neither 0 nor 2, so the caller's check
        // fails too.
        if (net.replies().empty()) return {-1, -1};
        EXPECT_EQ(net.replies()[0].code, 0x0D000134u);
        return net.replies()[0].as<ZKA_SetSiloVolumeDoneResp_t>();
    }

    long long siloStatusOf(int volumeId) {
        return catalog.scalar("SELECT SiloStatus FROM MMVolume WHERE VolumeId = " + std::to_string(volumeId));
    }
};

// ma3 hosts only the data path of copy 102, yet it may report volume 1 of copy 101. The logged
// count is 2 because archive files 1 and 2 both lie on volume 1. Volume 3, of the same store, must
// stay at 0.
TEST_F(SiloVolumeDoneTest, AnyMediaAgentMarksTheVolumeMigrated) {
    const auto reply = volumeDone(1);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.reserved, 0);
    EXPECT_EQ(siloStatusOf(1), 2);
    EXPECT_EQ(siloStatusOf(3), 0);
    EXPECT_TRUE(capture.contains("Set siloVolume [1] migrated numOfAFs [2]"));
}

TEST_F(SiloVolumeDoneTest, AnUnsentReplyIsLoggedAndTheVolumeStaysMigrated) {
    InProcessNetwork net("ma3");
    net.setFailSends(true);
    ZkSessionSend session(&net);
    ArchiveManagerHX hx(&session);
    ZKA_SetSiloVolumeDoneReq_t req{77, 0, 1};
    zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
    hx.post(0x0D000133, 0, &buffer);
    // A failed send leaves no recorded reply, so the log and the catalogue are the only evidence
    // here. SiloStatus 2 shows that the lost answer does not undo the mark.
    EXPECT_TRUE(net.replies().empty());
    EXPECT_TRUE(capture.contains("Error sending response: ["));
    EXPECT_EQ(siloStatusOf(1), 2);
}

// Every failure answers 2 and leaves the volume as it was.
TEST_F(SiloVolumeDoneTest, FailuresAnswerStatusTwoAndRollBack) {
    const struct Case {
        const char* what;
        std::optional<Point> fault;
        const char* object;
        const char* peer;
        const char* logged;
    } cases[] = {
        {"start fails", Point::Start, "", "ma3", "Error starting transaction: "},
        {"procedure fails", Point::Call, "archSetSiloVolumeMigrated", "ma3",
         "Encountered a DB error for siloVolume [1]: "},
        {"commit fails", Point::Commit, "", "ma3", "Error committing transaction: [2011, "},
        {"a client that is no media agent", std::nullopt, "", "cl",
         "Client [913] is not a media agent: the request is refused."},
        {"a peer that is no client", std::nullopt, "", "stranger",
         "The peer of the session is not a known client: the request is refused."},
    };
    // The cases share one catalogue and one capture. Each relies on the one before having left
    // volume 1 at 0, and each looks for a log text of its own, since earlier lines stay captured.
    for (const Case& c : cases) {
        if (c.fault) zk::db::faults::injectNext(*c.fault, 2011, c.object);
        EXPECT_EQ(volumeDone(1, c.peer).status, 2) << c.what;
        EXPECT_EQ(siloStatusOf(1), 0) << c.what;
        EXPECT_TRUE(capture.contains(c.logged)) << c.what;
    }
}

// A procedure that writes and then answers no row leaves nothing behind.
TEST_F(SiloVolumeDoneTest, NoRowFromTheProcedureRollsItsWritesBack) {
    zk::test::ProcedureStandIn standIn("archSetSiloVolumeMigrated", [](zk::db::ProcCall& call) {
        return call.exec("UPDATE MMVolume SET SiloStatus = 2 WHERE VolumeId = ?", {call.input(0)});
    });
    EXPECT_EQ(volumeDone(1).status, 2);
    EXPECT_EQ(siloStatusOf(1), 0);
    EXPECT_EQ(volumeDone(99).status, 2);
    EXPECT_TRUE(capture.contains("Encountered a DB error for siloVolume [99]: "));
}

TEST_F(SiloVolumeDoneTest, UnknownVolumeAnswersStatusTwo) {
    EXPECT_EQ(volumeDone(99).status, 2);
    // The id is 4294967297, whose low 32 bits are 1. If it were cut to 32 bits, volume 1 would be
    // marked and the check below would read 2.
    EXPECT_EQ(volumeDone(uint64_t{1} << 32 | 1).status, 2);  // not volume 1
    EXPECT_EQ(siloStatusOf(1), 0);
}

}  // namespace
