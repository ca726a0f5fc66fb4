// Killing running jobs through the job controller, on the sleep seam: gone
// after the kill, gone after the force kill, never gone, and the requests
// that cannot be sent.
#include <string>
#include <vector>

#include "platform/jobs/ZKJobCtrlGUIAPI.h"
#include "platform/settings/ZKPI_Hubrix.h"
#include "tests/service/policydeletion/policy/PolicyDeletionTestKit.h"

namespace {

using policydeletiontest::PolicyDeletionTest;
using Behaviour = ZKJobCtrlGUIAPI::Behaviour;

class KillJobsTest : public PolicyDeletionTest {
public:
    void SetUp() override {
        PolicyDeletionTest::SetUp();
        ZKJobCtrlGUIAPI::reset();
        // The pause is recorded before the comparison, so m_failingLook counts from 1 and its
        // default 0 never matches. The fault is planted during the pause and so hits the fetch of
        // the look that follows.
        zk::seams::setSleeper([this](uint64_t ms) {
            m_slept.push_back(ms);
            if (m_slept.size() == m_failingLook) zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2010);
        });
        runningBackup(7);
        runningBackup(9);
        runningBackup(11);
    }
    void TearDown() override {
        ZKJobCtrlGUIAPI::reset();
        PolicyDeletionTest::TearDown();
    }
    static std::vector<std::string> operations() {
        std::vector<std::string> sent;
        for (const auto& request : ZKJobCtrlGUIAPI::requests()) sent.push_back(request.operation);
        return sent;
    }

    std::vector<uint64_t> m_slept;
    size_t m_failingLook = 0;  // the look after this pause meets a database error
};

TEST_F(KillJobsTest, JobsGoneAfterTheKill) {
    ZKJobCtrlGUIAPI::setBehaviour(Behaviour{.removeOnKill = true});
    ASSERT_EQ(hx.killJobs("7,9", "policy deleted"), 0);
    const auto requests = ZKJobCtrlGUIAPI::requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (ZKJobCtrlGUIAPI::Request{"kill", ZKPI_Hubrix().getHubrixHostName(), {7, 9},
                                                     "policy deleted"}));
    EXPECT_EQ(m_slept, std::vector<uint64_t>{10000});
    // Job 11 was not in the list and is the one row left of the three.
    EXPECT_EQ(count("JMJobInfo"), 1);
}

TEST_F(KillJobsTest, JobsGoneAfterTheForceKill) {
    ZKJobCtrlGUIAPI::setBehaviour(Behaviour{.removeOnForceKill = true});
    ASSERT_EQ(hx.killJobs("7,9", "policy deleted"), 0);
    EXPECT_EQ(operations(), (std::vector<std::string>{"kill", "forceKill"}));
    EXPECT_EQ(ZKJobCtrlGUIAPI::requests()[1].jobIds, (std::vector<int>{7, 9}));
    EXPECT_EQ(m_slept, (std::vector<uint64_t>{10000, 10000}));
}

// With "7,9,11" and 9 running on, the first pause removes 7 and 11, the look still finds 9, the
// force kill removes it and the second look finds none.
TEST_F(KillJobsTest, AJobOfTheListStillRunningAfterTheKillTakesTheForceKill) {
    // The other two jobs end during the first pause; the one named runs on,
    // wherever it stands in the list.
    const struct {
        const char* list;
        int runsOn;
    } cases[] = {{"7,9,11", 9}, {"7,9,11", 7}, {"7,9,11", 11}, {"7,9", 7}, {"7,9", 9}};
    for (const auto& c : cases) {
        const int runsOn = c.runsOn;
        SCOPED_TRACE(std::string(c.list) + " " + std::to_string(runsOn));
        sql("DELETE FROM JMJobInfo");
        for (int jobId : {7, 9, 11})
            sql("INSERT INTO JMJobInfo (jobId, quadrelId, opType, state) VALUES (" + std::to_string(jobId) +
                ", 2, 4, 1)");
        ZKJobCtrlGUIAPI::reset();
        m_slept.clear();
        // This replaces the fixture's sleeper, so m_failingLook has no effect here. runsOn is
        // captured by value because the sleeper outlives the loop pass that set it.
        zk::seams::setSleeper([this, runsOn](uint64_t ms) {
            m_slept.push_back(ms);
            if (m_slept.size() == 1) sql("DELETE FROM JMJobInfo WHERE jobId <> " + std::to_string(runsOn));
        });
        ZKJobCtrlGUIAPI::setBehaviour(Behaviour{.removeOnForceKill = true});
        ASSERT_EQ(hx.killJobs(c.list, "policy deleted"), 0);
        EXPECT_EQ(operations(), (std::vector<std::string>{"kill", "forceKill"}));
        EXPECT_EQ(m_slept, (std::vector<uint64_t>{10000, 10000}));
        EXPECT_EQ(count("JMJobInfo"), 0);
    }
}

TEST_F(KillJobsTest, JobsNeverGoneGiveUpAfterThirteenLooks) {
    ASSERT_EQ(hx.killJobs("7,9", "policy deleted"), -1);
    EXPECT_EQ(operations(), (std::vector<std::string>{"kill", "forceKill"}));
    // One pause follows the kill and twelve follow the force kill; those twelve of 10000 ms make
    // the 2 minutes in the logged line.
    EXPECT_EQ(m_slept, std::vector<uint64_t>(13, 10000));
    EXPECT_TRUE(log.contains("Unable to kill running jobs within 2 mins. Please kill following jobs[7,9] and retry "
                             "operation"));
}

TEST_F(KillJobsTest, AJobTableErrorAfterTheForceKillGivesUp) {
    // Look 1 follows the kill, look 2 still finds job 7 after the force kill, and look 3 fails,
    // which ends the wait at once instead of using up the remaining pauses.
    m_failingLook = 3;
    ASSERT_EQ(hx.killJobs("7", "r"), -1);
    EXPECT_EQ(operations(), (std::vector<std::string>{"kill", "forceKill"}));
    EXPECT_EQ(m_slept.size(), 3u);
}

TEST_F(KillJobsTest, AJobTableErrorAfterTheKillGoesOnToTheForceKill) {
    // The kill has already removed job 7, but the failed look cannot show that, so the force kill
    // is sent anyway and the second look gives success.
    m_failingLook = 1;
    ZKJobCtrlGUIAPI::setBehaviour(Behaviour{.removeOnKill = true});
    ASSERT_EQ(hx.killJobs("7", "r"), 0);
    EXPECT_EQ(operations(), (std::vector<std::string>{"kill", "forceKill"}));
}

TEST_F(KillJobsTest, EmptyOrMalformedListsContactNobody) {
    EXPECT_EQ(hx.killJobs("", "r"), 0);
    // 4294967303 is 2^32 + 7, which would become job 7 if cut to 32 bits.
    for (const char* list : {"7,x", "7,,9", "7) OR (1=1", "-7", "0", "4294967303", " 7"})
        EXPECT_EQ(hx.killJobs(list, "r"), -1) << list;
    EXPECT_EQ(ZKJobCtrlGUIAPI::initCalls(), 0);
    EXPECT_TRUE(m_slept.empty());
    EXPECT_EQ(count("JMJobInfo"), 3);
}

TEST_F(KillJobsTest, RequestsThatCannotBeSent) {
    struct Case {
        Behaviour behaviour;
        std::vector<std::string> sent;
        size_t pauses;
        const char* line;
    };
    for (const Case& c :
         {Case{Behaviour{.reachable = false}, {}, 0,
               "Failed to initialize job controller object, So unable to suspend the running jobs"},
          Case{Behaviour{.killSent = false}, {}, 0, "Unable to send kill request running jobs"},
          Case{Behaviour{.forceKillSent = false}, {"kill"}, 1, "Unable to send force kill request running jobs"}}) {
        // Requests are cleared for each case, since the expected list covers that case alone.
        ZKJobCtrlGUIAPI::reset();
        ZKJobCtrlGUIAPI::setBehaviour(c.behaviour);
        m_slept.clear();
        EXPECT_EQ(hx.killJobs("7", "r"), -1) << c.line;
        // A request that could not be sent is not recorded, so the failed force kill leaves just
        // "kill", after the one pause that precedes it.
        EXPECT_EQ(operations(), c.sent) << c.line;
        EXPECT_EQ(m_slept.size(), c.pauses) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
}

}  // namespace
